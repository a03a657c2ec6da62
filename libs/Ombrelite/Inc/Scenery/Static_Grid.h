// Static grids: the fixed scenery of a static-grid block on a regular grid of cells.
#pragma once

#include "Containers/Array.h"
#include "Engine/Scene_Stream.h"
#include "Scenery/Tridex_Object.h"
#include "Visibility/Space_Partition.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Holds one render object per instance of its block and visits only the cells under a query's
/// bounds, each instance once per query. A block that fails its checks holds nothing.
class Static_Grid final : public Static_Space_Partition<Tridex_Object> {
public:
    /// Over the static-grid block of handle (which must be loaded); the block stays referenced.
    Static_Grid(Scene_Stream& stream, const Resource_Handle& block);
    ~Static_Grid() override;

    /// Hands out every instance listed in the cells under the checker's bounds whose box passes
    /// its test.
    void Query(const Volume_Checker& checker, Processor<Tridex_Object>& processor) override;

    /// Number of instances (0 when the block was refused).
    JQZ_ORVO::u32 Get_Instance_Count() const { return m_objects.Size(); }
    /// The object of instance i (null when the instance was refused).
    Tridex_Object* Get_Object(JQZ_ORVO::u32 i) const { return m_objects[i]; }

private:
    bool Check_Payload(const Block_Payload& payload);

    Resource_Handle m_block;
    const JQZ_ORVO::u8* m_payload = nullptr; // null when the block was missing or refused
    float m_origin_x = 0, m_origin_z = 0, m_cell_x = 0, m_cell_z = 0;
    JQZ_ORVO::s32 m_columns = 0, m_rows = 0;
    const JQZ_ORVO::u8* m_cells = nullptr;
    const JQZ_ORVO::u8* m_instances = nullptr;
    JQZ_ORVO::Array<Tridex_Object*> m_objects;
    JQZ_ORVO::Array<JQZ_ORVO::u32> m_stamps;
    JQZ_ORVO::u32 m_current_stamp = 1;
};

/// A static grid over the fetched static-grid block of handle.
JQZ_ORVO::Ref_Ptr<Static_Grid> Make_Static_Grid(const Resource_Handle& block, Scene_Stream& stream);

} // namespace JQZ_Ombrelite_Jul_2007
