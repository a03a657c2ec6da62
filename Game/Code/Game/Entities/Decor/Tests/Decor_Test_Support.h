// Test support for decorations: a packed decoration scene instanced into a test level, resources
// that find it and one blend animation, and a recorder of the particle operations.
#pragma once

#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Proto/Tests/Proto_Test_Support.h"

#include "Game/Entities/Decor/Decoration_Kinds.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/World/Viewport_Checker.h"

#include "Anim_Script_Assembler.h"
#include "Blend_Test_Block.h"

#include "Animations/Blend_Animation_Data.h"
#include "Engine/Anim_Script_Format.h"
#include "Events/Event_Manager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace Decor_Test {

using namespace Proto_Test;
using JQZ_ORVO::s32;
using JQZ_ORVO::Vec3;

inline u32 Float_Bits(float f)
{
    u32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

/// "deco_scene": a root with two meshes (the second at x 4), a blend mesh whose own animation is
/// "wave", a particle locator at (2, 1) for "spark" by distance 7.5, a locator without a particle
/// name and a node "sub_node" at (5, 6).
inline std::string Deco_Scene_Description()
{
    auto node = [](const std::string& name, const std::string& translation, const std::string& entries, int count) {
        return "  label " + name + "\n  u16 0 " + std::to_string(count + 1) + "\n  u32 0\n  f32 1 0 0 0  0 1 0 0  0 0 1 0  " +
               translation + " 1\n" + entries;
    };
    std::string s = R"(
manifest word1=7
  entry 0 "deco_scene" scene
block scene SCNE
  pointer root
  f32 -1 -2 0 3 4 0
  u32 0 0 0 0 0 0 0 0
  depends geom
  depends mesh
  depends mbnd
  depends params_root
  depends params_m1
  depends params_blend
  depends params_loc
  depends params_bad
  depends params_sub
)";
    s += node("mesh1", "0 0 0", "  u32 200\n  blockid geom\n  u32 50\n  blockid params_m1\n", 2);
    s += node("mesh2", "4 0 0", "  u32 200\n  blockid geom\n  u32 50\n  blockid params_m1\n", 2);
    s += node("blend", "0 0 0", "  u32 205\n  blockid mbnd\n  u32 50\n  blockid params_blend\n", 2);
    s += node("locator", "2 1 0", "  u32 50\n  blockid params_loc\n", 1);
    s += node("bad_locator", "0 0 0", "  u32 50\n  blockid params_bad\n", 1);
    s += node("sub", "5 6 0", "  u32 50\n  blockid params_sub\n", 1);
    s += node("root", "0 0 0",
              "  u32 50\n  blockid params_root\n  u32 2\n  pointer mesh1\n  u32 2\n  pointer mesh2\n  u32 2\n  pointer blend\n"
              "  u32 2\n  pointer locator\n  u32 2\n  pointer bad_locator\n  u32 2\n  pointer sub\n",
              7);
    s += R"(block geom GEOM
  f32 -1 -1 -1  1 1 1
  u32 1
  blockid mesh
block mesh MESH
  u32 0 0 5 0 0 0
block mbnd MBND
  pointer mbnd_entries
  pointer mbnd_entries
  label mbnd_entries
)";
    s += Params_Block("params_root", {{Md5("root_param"), 1, 1}});
    s += Params_Block("params_m1", {{Md5("mesh_param"), 1, 1}});
    s += Params_Block("params_blend", {{Md5("blend_animation"), 6, Md5("wave")}});
    s += Params_Block("params_loc", {{Md5("item_name"), 6, Md5("particle")},
                                     {0x93FFDA2B, 6, Md5("spark")},
                                     {Md5("activation_type"), 6, Md5("distance")},
                                     {0xB1025606, 3, Float_Bits(7.5f)}});
    s += Params_Block("params_bad", {{Md5("item_name"), 6, Md5("particle")}});
    s += Params_Block("params_sub", {{Md5("item_name"), 6, Md5("sub_node")}});
    return s;
}

/// An effect instance that records what is done to it, one word per call.
class Recording_Instance : public Particle_Effect_Instance {
public:
    void Set_Transform(const JQZ_ORVO::Mtx44& m) override
    {
        m_transform = m;
        m_calls.push_back("transform");
    }
    void Set_Velocities(const Particle_Vec4&, const Particle_Vec4&) override { m_calls.push_back("velocities"); }
    void Attach(const Weak_Handle<DG_Transform>& parent, const JQZ_ORVO::Mtx44& local) override
    {
        m_attached_to = parent.Get();
        m_local = local;
        m_calls.push_back("attach");
    }
    void Set_Transform_With_Velocity(const JQZ_ORVO::Mtx44&, float) override { m_calls.push_back("moved"); }
    void Set_Rate(float rate) override { m_calls.push_back(rate == 0.0f ? "rate 0" : rate == 1.0f ? "rate 1" : "rate"); }
    void Set_Max_Age(float) override {}
    void Reset_Velocity() override {}
    bool Is_Emission_Done() const override { return false; }
    bool Is_Finished() const override { return false; }
    void Kill_Particles() override { m_calls.push_back("kill particles"); }
    void Kill_Sources() override { m_calls.push_back("kill sources"); }
    void Stop() override { m_calls.push_back("stop"); }

    std::vector<std::string> m_calls;
    JQZ_ORVO::Mtx44 m_transform = JQZ_ORVO::Mtx44::Identity();
    DG_Transform* m_attached_to = nullptr;
    JQZ_ORVO::Mtx44 m_local = JQZ_ORVO::Mtx44::Identity();
};

/// An animation script for "deco_scene"'s root: every update it emits event 502 with the number of
/// "player_near" calls so far.
inline const char* Near_Counter_Listing()
{
    return R"(
version 15
slot_words 6
bones 1
parents 0
layer replace
variable near 0
main main
anim stand raw 1.0
key 0.0  0 0 0 0 0 0 1

function player_near
body
  var near
  push 1
  fn add
  set_var near
  ret

function main
body
  var near
  emit 502
  ret
)";
}

/// The packer lines of an assembled animation set; its reference fields become payload offsets.
inline std::string Anim_Set_Lines(Anim_Test::Anim_Set_Image& image)
{
    const JQZ_ORVO::u8* base = image.Data();
    auto word = [&](u32 at) {
        u32 v;
        std::memcpy(&v, base + at, sizeof v);
        return v;
    };
    std::set<u32> references; // offsets of the words that hold stream references into the set
    auto reference = [&](u32 at) {
        if (word(at) != 0)
            references.insert(at);
    };
    const Anim_Stm_Data* set = image.Set();
    for (u32 at : {4u, 12u, 24u})
        reference(at);
    for (s32 i = 0; set->m_animations && i < set->m_animation_count; ++i) {
        const u32 entry = image.Offset_Of(word(4)) + 4 * static_cast<u32>(i);
        reference(entry);
        if (word(entry) == 0)
            continue;
        for (u32 f = offsetof(Bone_Animation_Record, m_parents_begin); f < sizeof(Bone_Animation_Record); f += 4)
            reference(image.Offset_Of(word(entry)) + f);
    }
    for (s32 i = 0; set->m_masks && i < set->m_mask_count; ++i)
        reference(image.Offset_Of(word(12)) + 4 * static_cast<u32>(i));
    std::string lines;
    u32 at = 0;
    for (; at + 4 <= image.Size(); at += 4)
        lines += references.count(at) ? "  pointer " + std::to_string(image.Offset_Of(word(at))) + "\n"
                                      : "  u32 " + std::to_string(word(at)) + "\n";
    for (; at < image.Size(); ++at)
        lines += "  u8 " + std::to_string(base[at]) + "\n";
    return lines;
}

/// "deco_scene" with the near-counting animation script (component kind 109) on its root.
inline std::string Anim_Deco_Scene_Description()
{
    Anim_Test::Anim_Set_Image image;
    std::string error;
    EXPECT_TRUE(Anim_Test::Assemble(Near_Counter_Listing(), image, error)) << error;
    std::string s = Deco_Scene_Description();
    auto replace = [&s](const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            s.replace(at, from.size(), to);
    };
    replace("  depends params_sub\n", "  depends params_sub\n  depends anim\n");
    replace("label root\n  u16 0 8\n", "label root\n  u16 0 9\n");
    replace("  u32 2\n  pointer sub\n", "  u32 2\n  pointer sub\n  u32 109\n  blockid anim\n");
    return s + "block anim ALSC\n" + Anim_Set_Lines(image);
}

/// Records what decorations ask of the particle manager; every spawn hands out a recording
/// instance, kept here too.
class Particle_Recorder : public Decoration_Particles {
public:
    struct Call {
        const char* op;
        s32 layer;
        u32 id;
        s32 slot;
        JQZ_ORVO::Mtx44 transform;
    };
    void Get_Effect(s32 layer, u32 id, s32 slot) override { m_calls.push_back({"effect", layer, id, slot, {}}); }
    void Spawn_Attached(JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance>& out, s32 layer, u32 id, s32 slot) override
    {
        out = New_Instance();
        m_calls.push_back({"attached", layer, id, slot, {}});
    }
    void Spawn_Attached_Current(JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance>& out, u32 id, s32 slot) override
    {
        out = New_Instance();
        m_calls.push_back({"attached_current", -1, id, slot, {}});
    }
    void Spawn_One_Shot(s32 layer, u32 id, const JQZ_ORVO::Mtx44& transform, s32 slot) override
    {
        m_calls.push_back({"one_shot", layer, id, slot, transform});
    }
    void Spawn_One_Shot_Current(u32 id, const JQZ_ORVO::Mtx44& transform, s32 slot) override
    {
        m_calls.push_back({"one_shot_current", -1, id, slot, transform});
    }
    size_t Count(const char* op) const
    {
        size_t n = 0;
        for (const Call& call : m_calls)
            n += std::strcmp(call.op, op) == 0;
        return n;
    }

    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> New_Instance()
    {
        JQZ_ORVO::Ref_Ptr<Recording_Instance> instance(new Recording_Instance);
        m_instances.push_back(instance);
        return JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance>(instance.Get());
    }

    std::vector<Call> m_calls;
    std::vector<JQZ_ORVO::Ref_Ptr<Recording_Instance>> m_instances;
};

/// The packed decoration scene, a decoration manager over it (gameplay layer 2), the viewport
/// checker as the view source and the particle recorder installed.
class Decor_Fixture : public Proto_Fixture, public Decoration_Resources {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        Create_Event_Manager(m_events, false);
        Set_Event_Managers(m_events.Get(), nullptr);
        m_deco_level.events = m_events.Get();
        Seed_Decoration_Rand(1);
        m_manager = std::make_unique<Decoration_Manager>();
        m_manager->Set_Particles(&m_particles);
        m_deco_level.decorations = m_manager.get();
        m_deco_level.collision = m_collision.Get();
        m_deco_level.views = &m_checker;
        m_deco_level.protoscenes = this;
        m_deco_level.decoration_resources = this;
        m_manager->Set_Level(&m_deco_level);
    }
    void TearDown() override
    {
        m_manager.reset();
        m_deco_level = Level_Services();
        Set_Event_Managers(nullptr, nullptr);
        m_events.Reset();
        Proto_Fixture::TearDown();
    }
    std::string Description() override { return Deco_Scene_Description(); }

    Scene_Stream* Get_Scene_Stream() override { return Proto_Fixture::Get_Scene_Stream(); }
    Level* Get_Layer_Level(s32) override { return m_level.get(); }
    s32 Get_Gameplay_Layer() override { return 2; }
    void Find_Scene(Resource_Handle& out, u32 id) override { Proto_Fixture::Find_Scene(out, id, false); }
    void Find_Global_Scene_By_Index(Resource_Handle& out, s32) override { out.Reset(); }
    JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> Find_Blend_Animation(u32 id) override
    {
        JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Blend_Animation_Data> data;
        if (id == Md5("wave"))
            JQZ_Core_Dec_2005::Create_Blend_Animation_Data(data, &m_wave.Block(), Blend_Test_Block::Bytes);
        return data;
    }

    /// A scene decoration record of "deco_scene" in the gameplay layer.
    static Decoration_Def Scene_Def(const char* id, s32 activation)
    {
        Decoration_Def def;
        def.kind = Deco_Scene;
        def.node_name_md5 = Md5(id);
        def.asset_md5 = Md5("deco_scene");
        def.layer_idx = 2;
        def.activation_type = activation;
        return def;
    }
    /// One manager step with the players' {x, y} pairs and the camera at {x, y, z}.
    void Step_With(std::vector<float> players, std::vector<float> camera, float dt = 1.0f / 60.0f)
    {
        m_manager->Update(dt, players.data(), static_cast<u32>(players.size() / 2), camera.data());
    }
    /// One manager step with the first player at (x, y) and the camera at the origin.
    void Step(float x, float y, float dt = 1.0f / 60.0f)
    {
        const float players[2] = {x, y};
        const float camera[3] = {0.0f, 0.0f, -74.0f};
        m_manager->Update(dt, players, 1, camera);
    }

    JQZ_ORVO::Owner_Ptr<Event_Manager> m_events;
    Blend_Test_Block m_wave;
    Particle_Recorder m_particles;
    Viewport_Checker m_checker;
    /// The decorations' level: the manager and the collision world.
    Level_Services m_deco_level;
    std::unique_ptr<Decoration_Manager> m_manager;
};

} // namespace Decor_Test
