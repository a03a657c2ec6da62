// The level's object scene: six dynamic partitions by object size and up to eight static grids.
#pragma once

#include "Scenery/Static_Grid.h"
#include "Engine/Component_Interface.h"
#include "Scenery/Tridex_Object_Source.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Static scenery and the objects of scene meshes.
class Normal_Object_Scene final : public Tridex_Object_Source {
public:
    /// Partitions 0 to 4: the factory's object grids with cells 32 to 512; 5: its plain partition.
    Normal_Object_Scene(const AA_Box& bounds, Space_Partition_Factory& factory);
    ~Normal_Object_Scene() override = default;

    /// Makes static grid i from each non-zero block id (replacing the previous grid i).
    void Load_Static_Grids(Scene_Stream& stream, const JQZ_ORVO::u32 block_ids[8]);
    /// The partition for object: by its mesh's partition bits; partition 5 when none fits.
    Object_Partition_Ref Choose_Partition(const Tridex_Object& object) const;
    /// Hands every object the dynamic partitions find for view to processor.
    void Process(const View_Setup& view, Tridex_Object_Processor& processor) override;

    /// Stores a caller's table (not copied); it changes nothing a pass hands out.
    void Set_Range_Table(const float* begin, const float* end)
    {
        m_range_begin = begin;
        m_range_end = end;
    }
    /// Dynamic partition i (0 to 5; may be empty).
    const Object_Partition_Ref& Get_Partition(JQZ_ORVO::u32 i) const { return m_dynamic[i]; }
    /// Static grid i (0 to 7; may be empty).
    Static_Grid* Get_Static_Grid(JQZ_ORVO::u32 i) const { return m_static[i].Get(); }

private:
    Object_Partition_Ref m_dynamic[8];
    JQZ_ORVO::Ref_Ptr<Static_Grid> m_static[8];
    const float* m_range_begin = nullptr;
    const float* m_range_end = nullptr;
};

/// Self-drawing nodes in one drawable partition; registered under the level's id.
class Tridex_Drawable_Scene final : public Tridex_Object_Source,
                                    public Component_Interface_Base<Tridex_Drawable_Scene> {
public:
    /// Registers under id and takes the factory's drawable grid with cell size 64.
    Tridex_Drawable_Scene(JQZ_ORVO::u32 id, const AA_Box& bounds, Space_Partition_Factory& factory);
    ~Tridex_Drawable_Scene() override;
    /// Lets each drawable the partition finds for view submit its objects to processor.
    void Process(const View_Setup& view, Tridex_Object_Processor& processor) override;
    /// The drawable partition.
    const Drawable_Partition_Ref& Get_Partition() const { return m_partition; }

private:
    Drawable_Partition_Ref m_partition;
};

/// Deletes every object of the array and frees it.
void Delete_Object_Array(JQZ_ORVO::Array<Tridex_Object*>& objects);

} // namespace JQZ_Ombrelite_Jul_2007
