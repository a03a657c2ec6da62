// Test support: a level over an in-memory stream, with builders for scene, mesh and geometry blocks.
#pragma once

#include "Core/Log_Capture.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"
#include "Scene_Test_Stream.h"
#include "Scenery/View_Setup.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Scene_Test {

using namespace JQZ_Ombrelite_Jul_2007;

/// Collects the objects a pass hands out.
struct Collected : Tridex_Object_Processor {
    void Add(Tridex_Object* object) override { m_objects.push_back(object); }
    std::vector<Tridex_Object*> m_objects;
};

/// One entry of a description node; pointer values are payload offsets to relocate.
struct Entry {
    u32 m_kind;
    u32 m_value;
    bool m_pointer = false;
};

/// Writes a description node; returns its offset.
inline u32 Write_Node(Payload_Builder& p, const JQZ_ORVO::Mtx44& m, const std::vector<Entry>& entries)
{
    p.Align(4);
    const u32 at = p.U16(0);
    p.U16(static_cast<JQZ_ORVO::u16>(entries.size() + 1));
    p.U32(0);
    p.Matrix(m);
    for (const Entry& e : entries) {
        p.U32(e.m_kind);
        if (e.m_pointer)
            p.Ptr(e.m_value);
        else
            p.U32(e.m_value);
    }
    return at;
}

/// Starts a scene payload: root address (to set), 24 unread bytes, eight grid ids.
inline void Begin_Scene(Payload_Builder& p, const u32 (&grid_ids)[8])
{
    p.U32(0);
    for (int i = 0; i < 6; ++i)
        p.U32(0);
    for (u32 id : grid_ids)
        p.U32(id);
}

/// One entry of a parameter record: {id, type (1 int, 3 float, ...), value bits}.
struct Parameter_Entry {
    u32 m_id;
    u32 m_type;
    u32 m_value;
};

/// A 'CLDB' payload of one record without children, holding the entries.
inline Payload_Builder Parameter_Record(const std::vector<Parameter_Entry>& entries)
{
    Payload_Builder c;
    c.U32(0);
    c.U32(0);
    const u32 children = c.U32(0);
    c.U32(0);
    const u32 list = c.U32(0);
    c.U32(0);
    const u32 first = c.Size();
    for (const Parameter_Entry& e : entries)
        for (u32 w : {0u, e.m_id, e.m_type, e.m_value})
            c.U32(w);
    const u32 end = c.Size();
    c.Set_Ptr(children, end);
    c.Set_Ptr(children + 4, end);
    c.Set_Ptr(list, first);
    c.Set_Ptr(list + 4, end);
    return c;
}

/// Fixture: a level with dummy partitions, an in-memory stream and a log listener.
class Scene_Fixture : public ::testing::Test {
protected:
    static constexpr u32 Tag_SCNE = Block_Tag("SCNE");
    static constexpr u32 Tag_MESH = Block_Tag("MESH");
    static constexpr u32 Tag_GEOM = Block_Tag("GEOM");
    static constexpr u32 Tag_CLDB = Block_Tag("CLDB");

    void SetUp() override
    {
        m_level_id = Get_Component_Id_Registry().New_Id();
        m_level = std::make_unique<Level>(m_level_id, AA_Box{{-1000, -1000, -1000}, {1000, 1000, 1000}});
    }
    void TearDown() override { m_level.reset(); }

    /// A 'MESH' block with the partition bits and render slot.
    void Add_Mesh(u32 id, u32 partition_bits = 0, u32 render_slot = 3)
    {
        Payload_Builder p;
        p.U32(partition_bits);
        p.U32(0);
        p.U32(render_slot);
        p.U32(0); // no material
        p.U32(0);
        p.U32(0);
        m_stream.Add_Block(id, Tag_MESH, p);
    }
    /// A 'GEOM' block listing mesh ids with local bounds.
    void Add_Geom(u32 id, const std::vector<u32>& meshes, const AA_Box& bounds = {{-1, -1, -1}, {1, 1, 1}})
    {
        Payload_Builder p;
        for (float f : {bounds.m_min.x, bounds.m_min.y, bounds.m_min.z, bounds.m_max.x, bounds.m_max.y, bounds.m_max.z})
            p.F32(f);
        p.U32(static_cast<u32>(meshes.size()));
        for (u32 m : meshes)
            p.U32(m);
        m_stream.Add_Block(id, Tag_GEOM, p);
    }
    /// Builds the scene object into a new root (placement identity unless given).
    JQZ_ORVO::Owner_Ptr<DG_Collection> Build(const void* scene, const JQZ_ORVO::Mtx44& placement = JQZ_ORVO::Mtx44::Identity(),
                                             bool grids = false)
    {
        JQZ_ORVO::Owner_Ptr<DG_Collection> out;
        m_level->m_factory->Build(out, m_stream, m_level.get(), static_cast<const Scene_Desc*>(scene), &placement, nullptr,
                                  grids);
        return out;
    }
    /// The objects the level's minidex hands out for a plain view.
    std::vector<Tridex_Object*> Collect()
    {
        const View_Setup view(JQZ_ORVO::Mtx44::Identity(), JQZ_ORVO::Mtx44::Identity(), 1.5f, 0.1f, 100.0f, 1.0f);
        Collected c;
        m_level->m_minidex->Process(view, c);
        return c.m_objects;
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Test_Stream m_stream;
    u32 m_level_id = 0;
    std::unique_ptr<Level> m_level;
};

} // namespace Scene_Test
