// The dummy partitions: keep every item and cull nothing.
#pragma once

#include "Visibility/Space_Partition.h"

#include <map>

namespace JQZ_Ombrelite_Jul_2007 {

/// Keeps items with their boxes; a query hands out every item whatever the checker.
template <class T>
class Dummy_Space_Partition final : public Space_Partition<T> {
public:
    void Query(const Volume_Checker&, Processor<T>& processor) override
    {
        for (auto& entry : m_items)
            processor.Process(entry.first);
    }
    void Insert(const AA_Box& box, T* item) override { m_items[item] = box; }
    void Remove(T* item) override { m_items.erase(item); }
    void Move(const AA_Box& box, T* item) override { m_items[item] = box; }
    /// Number of items held.
    JQZ_ORVO::u32 Size() const { return static_cast<JQZ_ORVO::u32>(m_items.size()); }

private:
    std::map<T*, AA_Box> m_items;
};

/// Every creation gives a new dummy partition, ignoring bounds and cell size.
class Dummy_Space_Partition_Factory final : public Space_Partition_Factory {
public:
    Object_Partition_Ref Create_Object_Grid(const AA_Box&, float) override
    {
        return Object_Partition_Ref(new Dummy_Space_Partition<Tridex_Object>);
    }
    Object_Partition_Ref Create_Object_Partition(const AA_Box&) override
    {
        return Object_Partition_Ref(new Dummy_Space_Partition<Tridex_Object>);
    }
    Drawable_Partition_Ref Create_Drawable_Grid(const AA_Box&, float) override
    {
        return Drawable_Partition_Ref(new Dummy_Space_Partition<Tridex_Drawable>);
    }
};

} // namespace JQZ_Ombrelite_Jul_2007
