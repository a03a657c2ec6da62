// The dummy partitions: keep every item and cull nothing.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Visibility/Space_Partition.h"

#include <map>

namespace JQZ_Ombrelite_Jul_2007 {

/// Keeps items with their boxes; a query hands out every item whatever the checker, in ascending
/// order of item address (the boxes are never looked at).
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
    /// The box stored for item, or null when it is not held.
    const Partition_Bounds* Find_Bounds(T* item) const
    {
        auto found = m_items.find(item);
        return found == m_items.end() ? nullptr : &found->second;
    }

private:
    std::map<T*, Partition_Bounds> m_items;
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

/// A new dummy factory: what a level made without a factory of its own uses.
inline JQZ_ORVO::Owner_Ptr<Space_Partition_Factory> Create_Dummy_Space_Partition_Factory()
{
    return JQZ_ORVO::Owner_Ptr<Space_Partition_Factory>(new Dummy_Space_Partition_Factory);
}

} // namespace JQZ_Ombrelite_Jul_2007
