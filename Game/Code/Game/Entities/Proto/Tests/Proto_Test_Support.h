// Test support: protoscenes packed into a stream file, read by the real streamer and instanced
// into a level that a test source hands to the scene helpers.
#pragma once

#include "Stream_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"
#include "Engine/Stream_Scene_Source.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Streaming/Stream.h"

#include <cstdio>
#include <memory>
#include <string>

namespace Proto_Test {

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::u32;

inline u32 Md5(const char* text)
{
    return JQZ_Core_Dec_2005::Generate_MiniMD5(text);
}

inline std::string Hex(u32 v)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", v);
    return buffer;
}

/// The attribute ids the pool passes for mesh ids and subsets.
constexpr u32 Mesh_Id_Attribute = 0xE2B11470;
constexpr u32 Subset_Attribute = 0x1ED1C242;

/// A parameter block: (id, type, value word) entries.
inline std::string Params_Block(const std::string& name, const std::vector<std::array<u32, 3>>& entries)
{
    std::string s = "block " + name + " CLDB\n  u32 0 0\n  pointer " + name + "_kids\n  pointer " + name +
                    "_kids\n  pointer " + name + "_entries\n  pointer " + name + "_end\n  label " + name +
                    "_kids\n  label " + name + "_entries\n";
    for (const auto& e : entries)
        s += "  u32 0 " + Hex(e[0]) + " " + std::to_string(e[1]) + " " + Hex(e[2]) + "\n";
    s += "  label " + name + "_end\n";
    return s;
}

/// "proto_a": bounds (-1, -2)..(3, 4); a root with three children: two meshes (mesh ids 7 and 8,
/// subsets 3 and 5) and a tagged node at (2, 1) whose "item_name" is "tag_node", with the values
/// flag 1, speed 2.5, count 42 and ignored (a type that carries none).
inline std::string Proto_A_Description()
{
    std::string s = R"(
manifest word1=7
  entry 0 "proto_a" scene
block scene SCNE
  pointer root
  f32 -1 -2 0 3 4 0
  u32 0 0 0 0 0 0 0 0
  depends geom
  depends mesh
  depends params_root
  depends params_m1
  depends params_m2
  depends params_tag
  label mesh1
  u16 0 3
  u32 0
  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
  u32 200
  blockid geom
  u32 50
  blockid params_m1
  label mesh2
  u16 0 3
  u32 0
  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
  u32 200
  blockid geom
  u32 50
  blockid params_m2
  label tagged
  u16 0 2
  u32 0
  f32 1 0 0 0  0 1 0 0  0 0 1 0  2 1 0 1
  u32 50
  blockid params_tag
  label root
  u16 0 5
  u32 0
  f32 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
  u32 50
  blockid params_root
  u32 2
  pointer mesh1
  u32 2
  pointer mesh2
  u32 2
  pointer tagged
block geom GEOM
  f32 -1 -1 -1  1 1 1
  u32 1
  blockid mesh
block mesh MESH
  u32 0 0 5 0 0 0
)";
    s += Params_Block("params_root", {{Md5("root_param"), 1, 1}});
    s += Params_Block("params_m1", {{Mesh_Id_Attribute, 1, 7}, {Subset_Attribute, 1, 3}});
    s += Params_Block("params_m2", {{Mesh_Id_Attribute, 1, 8}, {Subset_Attribute, 1, 5}});
    // The tagged node also gives values to the properties of the entity it names.
    s += Params_Block("params_tag", {{Md5("item_name"), 6, Md5("tag_node")},
                                     {Md5("flag"), 1, 1},
                                     {Md5("speed"), 3, 0x40200000}, // 2.5f
                                     {Md5("count"), 1, 42},
                                     {Md5("ignored"), 2, 9}});
    return s;
}

/// A level, the packed stream, the source that finds scenes in it by manifest name and a level
/// context whose scene source it is (helpers and entities of m_scene_level instance into m_level;
/// it has no collision world, so their scenes get no bodies).
class Proto_Fixture : public Stream_Test::Scratch_Dir_Test, public Protoscene_Source {
protected:
    void SetUp() override
    {
        Scratch_Dir_Test::SetUp();
        Pack(Description());
        m_stream = Create_Stream("stream.dat");
        m_stream->Open();
        m_source = std::make_unique<Stream_Scene_Source>(*m_stream);
        ASSERT_TRUE(Stream_Test::Pump(*m_stream->Get_Streamer(), [&] {
            m_stream->Update();
            return m_stream->Get_When_Ready() != nullptr;
        }));
        m_level_id = Get_Component_Id_Registry().New_Id();
        m_level = std::make_unique<Level>(m_level_id, AA_Box{{-100, -100, -100}, {100, 100, 100}});
        // Protoscene collision bodies live in the collision world.
        Create_Collision_Manager(m_collision);
        m_scene_level.protoscenes = this;
    }
    void TearDown() override
    {
        m_scene_level = Level_Services();
        m_collision.Reset();
        m_level.reset();
        m_source.reset();
        m_stream->Get_Streamer()->Garbage_Collect();
        m_stream.Reset();
        Scratch_Dir_Test::TearDown();
    }

    virtual std::string Description() { return Proto_A_Description(); }

    Scene_Stream* Get_Scene_Stream() override { return m_source.get(); }
    Level* Get_Gameplay_Level() override { return m_level.get(); }
    void Find_Scene(Resource_Handle& out, u32 name_id, bool global) override
    {
        m_last_global = global;
        out.Reset();
        const JQZ_ORVO::s32 id = m_stream->Get_When_Ready()->Find(0, name_id);
        if (id < 0)
            return;
        m_source->Get_Typed_Block(out, static_cast<u32>(id), Block_Tag("SCNE"));
        Stream_Test::Pump(*m_stream->Get_Streamer(), [&] {
            m_stream->Update();
            return out.Value() != nullptr;
        });
    }

    /// Components the level's root holds (the placed instances).
    u32 Placed_Count() const { return m_level->m_root->Get_Component_Count(); }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    JQZ_ORVO::Ref_Ptr<Stream> m_stream;
    std::unique_ptr<Stream_Scene_Source> m_source;
    u32 m_level_id = 0;
    JQZ_ORVO::Owner_Ptr<Collision_Manager> m_collision;
    std::unique_ptr<Level> m_level;
    Level_Services m_scene_level;
    bool m_last_global = false;
};

} // namespace Proto_Test
