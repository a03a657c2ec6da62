// The built data's decorations in-process: each level built by the game's level manager from the
// packed stream, its locator-export script run, and the decorations stepped as the gameplay frame
// steps them, with the game's particle manager and the sound-event layer on a silent output.
#include "Boot_Data_Test.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Particle_Internal.h"

#include "Audio/Audio_System.h"
#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Engine/DG_Collection.h"
#include "Engine/DG_Transform.h"
#include "Events/Event_Manager.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Decor/Audio_Decorations.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Entities/Decor/Particle_Decoration.h"
#include "Game/Entities/Decor/Scene_Decoration.h"
#include "Game/Level_Manager.h"
#include "Game/Level_Particle_Source.h"
#include "Game/World/Particle_Manager.h"
#include "Game/World/World_Topology.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "Resources/Resource_Set.h"
#include "Scenery/Blend_Object_Impl.h"
#include "Scripting/Scripting.h"
#include "System/Audio/Audio_Event.h"
#include "System/Master_Stream_Container.h"
#include "Views/View_Manager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

constexpr float Step_Time = 1.0f / 60.0f;

// The blend object of the first node below the scene decoration's root that has one.
Blend_Object_Impl* Find_Cloth(const Scene_Decoration& scene)
{
    const DG_Transform* root = scene.Get_Transform_Node();
    const DG_Collection* collection = root != nullptr ? Find_DG_Collection(root->Get_Id()) : nullptr;
    for (u32 i = 0; collection != nullptr && i < collection->Get_Component_Count(); ++i)
        if (const auto* child = dynamic_cast<const DG_Collection*>(collection->Get_Component(i)))
            if (auto* blend = dynamic_cast<Blend_Object_Impl*>(Find_Blend_Object(child->Get_Id())))
                return blend;
    return nullptr;
}

// The sound files an event project's events name ("sound=<file>").
std::vector<std::string> Sounds_Named_By(const std::string& project)
{
    std::ifstream in(project);
    std::vector<std::string> sounds;
    std::string word;
    while (in >> word)
        if (word.rfind("sound=", 0) == 0)
            sounds.push_back(word.substr(6));
    return sounds;
}

class World_Decor_Test : public Boot_Data_Test {
protected:
    void SetUp() override
    {
        const char* audio = getenv("TESSERY_AUDIO_DIR");
        ASSERT_NE(nullptr, audio);
        m_audio_dir = std::filesystem::absolute(audio);
        Boot_Data_Test::SetUp();
        if (HasFatalFailure())
            return;

        JQZ_PLAT_Audio_Oct_2004::Create_Audio_System(m_audio);
        m_audio->Init("");
        m_audio->Load_Event_File("tessery.fev", false);
        Audio_Event::Init_Event_Table();

        Create_Event_Manager(m_events, false);
        Set_Event_Managers(m_events.Get(), nullptr);
        m_level_services.events = m_events.Get();
        Create_Collision_Manager(m_collision);
        m_views = std::make_unique<View_Manager>();
        m_cameras[0] = Ref_Ptr<Ingame_Camera>(new Ingame_Camera(1));
        m_cameras[1] = Ref_Ptr<Ingame_Camera>(new Ingame_Camera(2));
        Create_World_Topology(m_topology);
        m_topology->Load(nullptr);
    }
    // The event project and the sounds it names, as they lie beside the program.
    void Place_Files() override
    {
        std::filesystem::copy_file(m_audio_dir / "tessery.fev", "tessery.fev");
        for (const std::string& sound : Sounds_Named_By("tessery.fev"))
            if (!std::filesystem::exists(sound))
                std::filesystem::copy_file(m_audio_dir / sound, sound);
    }

    void TearDown() override
    {
        Leave();
        m_topology = Ref_Ptr<World_Topology>();
        m_cameras[0] = m_cameras[1] = Ref_Ptr<Ingame_Camera>();
        m_views.reset();
        m_collision.Reset();
        Set_Event_Managers(nullptr, nullptr);
        m_events.Reset();
        Audio_Event::Reset_Event_Table();
        m_audio.Reset();
        Boot_Data_Test::TearDown();
    }

    void Step_More() override
    {
        if (m_levels)
            m_levels->Update_Resources();
    }

    // Loads and builds the level as the game's level creation does, then runs its spawner.
    void Enter(const char* level)
    {
        Leave();
        m_levels = std::make_unique<Level_Manager>();
        m_level_services.collision = m_collision.Get();
        m_levels->Set_Level_Services(&m_level_services);
        m_levels->Load_Level(m_topology.Get(), Generate_MiniMD5(level));
        ASSERT_TRUE(Step_Until([&] { return m_levels->Is_Level_Loaded(); }));
        m_levels->Build_Level(false, m_cameras[0], m_cameras[1]);
        m_particles = Create_Particle_Manager(m_levels->Get_Particle_Source());
        m_particle_adapter = std::make_unique<Level_Decoration_Particles>(*m_particles);
        Create_Decoration_Manager(m_decorations);
        m_decorations->Set_Particles(m_particle_adapter.get());
        m_decorations->Set_Level(&m_level_services);
        m_level_services.decorations = m_decorations.Get();
        m_levels->Run_Spawner(m_cameras[0], m_cameras[1]);
    }

    // The level's end, in the order of the game's level destruction.
    void Leave()
    {
        m_decorations.Reset();
        m_level_services.decorations = nullptr;
        m_particle_adapter.reset();
        m_particles.Reset();
        if (m_levels)
            m_levels->Unload_Layers();
        m_levels.reset();
    }

    // One gameplay step of what the decorations depend on: the decorations with a player and the
    // camera at the level's origin, the particle manager, the layers' levels and the sounds.
    void Step()
    {
        const float player[2] = {0.0f, 0.0f};
        const float camera[2] = {0.0f, 0.0f};
        m_decorations->Update(Step_Time, player, 1, camera);
        m_particles->Update(Step_Time, View_Box{-20.0f, -20.0f, 20.0f, 20.0f});
        m_views->Update_Game_Levels(Step_Time);
        m_views->Update_Game_Levels_Post(Step_Time);
        // What a drawn frame does for each layer: its object sources (the particles) step.
        for (s32 layer = 0; layer < 5; ++layer)
            if (Level* level = m_levels->Get_Layer_Level(layer)) {
                level->m_minidex->Begin_Frame();
                level->m_minidex->Update(Step_Time);
                level->m_minidex->End_Frame();
            }
        m_audio->Update();
    }

    template <class T>
    T* Find(const std::string& id)
    {
        return dynamic_cast<T*>(m_decorations->Find(Generate_MiniMD5(id.c_str())));
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    std::filesystem::path m_audio_dir;
    Owner_Ptr<JQZ_PLAT_Audio_Oct_2004::Audio_System> m_audio;
    Owner_Ptr<Event_Manager> m_events;
    Owner_Ptr<Collision_Manager> m_collision;
    /// The level the manager builds and the decorations belong to.
    Level_Services m_level_services;
    std::unique_ptr<View_Manager> m_views;
    Ref_Ptr<Ingame_Camera> m_cameras[2];
    Ref_Ptr<World_Topology> m_topology;
    std::unique_ptr<Level_Manager> m_levels;
    Owner_Ptr<Particle_Manager> m_particles;
    std::unique_ptr<Level_Decoration_Particles> m_particle_adapter;
    Owner_Ptr<Decoration_Manager> m_decorations;
};

const char* const g_levels[] = {"levels.meadow_gate", "levels.quarry_steps"};

// The part of a level's name after "levels.": its decorations' ids start with it.
std::string Short_Name(const char* level) { return std::string(level).substr(7); }

} // namespace

TEST_F(World_Decor_Test, Each_Level_Places_A_Scene_A_Particle_And_A_Point_Audio_Decoration_All_Active)
{
    for (const char* level : g_levels) {
        SCOPED_TRACE(level);
        Enter(level);
        const std::string name = Short_Name(level);
        struct Expected {
            std::string id;
            s32 kind;
        };
        std::vector<Expected> expected = {{name + "_flag", 1}, {name + "_sparks", 0}, {name + "_wind", 3}};
        // The meadow also puts up a board behind each of its two signs.
        if (name == "meadow_gate")
            expected.insert(expected.end(), {{name + "_shrine_board", 1}, {name + "_teleporter_board", 1}});
        ASSERT_EQ(expected.size(), m_decorations->Get_Count());
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.id);
            const Decoration* decoration = m_decorations->Find(Generate_MiniMD5(e.id.c_str()));
            ASSERT_NE(nullptr, decoration);
            EXPECT_EQ(e.kind, decoration->Get_Kind());
            EXPECT_EQ(m_levels->Get_Gameplay_Layer(), decoration->Get_Def().layer_idx);
            EXPECT_TRUE(decoration->Is_Active());
        }
        // The flag is its level's scene with its pole and its cloth under the one wave animation.
        const Scene_Decoration* flag = Find<Scene_Decoration>(name + "_flag");
        ASSERT_NE(nullptr, flag);
        EXPECT_EQ(1u, flag->Get_Meshes().Get_Count());
        EXPECT_EQ(1u, flag->Get_Blend_Mesh_Count());
        EXPECT_EQ(1u, flag->Get_Blend_Animator_Count());
    }
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

TEST_F(World_Decor_Test, The_Flag_Waves_Step_By_Step)
{
    for (const char* level : g_levels) {
        SCOPED_TRACE(level);
        Enter(level);
        Scene_Decoration* flag = Find<Scene_Decoration>(Short_Name(level) + "_flag");
        ASSERT_NE(nullptr, flag);
        Blend_Object_Impl* cloth = Find_Cloth(*flag);
        ASSERT_NE(nullptr, cloth);
        ASSERT_EQ(1u, cloth->Get_Meshes().size());
        const Blend_Mesh& mesh = *cloth->Get_Meshes()[0];
        ASSERT_EQ(2u, mesh.m_weights.size());
        // The cloth hangs from the flag's place: its bounds follow the decoration's placement.
        Step();
        AA_Box box;
        cloth->Get_Bounds(box);
        EXPECT_FLOAT_EQ(-9.8f, box.m_min.x);
        EXPECT_FLOAT_EQ(-7.3f, box.m_max.x);
        // The wave's weight on the second shape rises over the first second and falls back over the
        // next: it never drops while rising (the player holds a frame's value near the frame's
        // edges) and grows over every quarter second.
        std::vector<float> weights;
        for (int step = 0; step < 120; ++step) {
            weights.push_back(mesh.m_weights[1]);
            EXPECT_NEAR(1.0f, mesh.m_weights[0] + mesh.m_weights[1], 1e-5f);
            Step();
        }
        EXPECT_LT(weights[0], 0.05f);
        EXPECT_GT(weights[60], 0.95f);
        EXPECT_LT(weights[119], 0.05f);
        for (int step = 1; step <= 60; ++step)
            ASSERT_GE(weights[step], weights[step - 1]) << step;
        for (int step = 15; step <= 60; step += 15)
            EXPECT_GT(weights[step], weights[step - 15]) << step;
    }
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

TEST_F(World_Decor_Test, The_Sparks_Rise_From_Their_Place_And_Keep_Coming)
{
    for (const char* level : g_levels) {
        SCOPED_TRACE(level);
        Enter(level);
        Particle_Decoration* sparks = Find<Particle_Decoration>(Short_Name(level) + "_sparks");
        ASSERT_NE(nullptr, sparks);
        auto* instance = dynamic_cast<Particle_Effect_Instance_Impl*>(sparks->Get_Instance());
        ASSERT_NE(nullptr, instance);
        Ref_Ptr<Particle_Effect> effect =
            m_particles->Get_Effect(m_levels->Get_Gameplay_Layer(), Generate_MiniMD5((std::string(level) + ".sparks").c_str()), -1);
        auto* impl = dynamic_cast<Particle_Effect_Impl*>(effect.Get());
        ASSERT_NE(nullptr, impl);
        ASSERT_TRUE(impl->Is_Loaded());
        // Three seconds: longer than any spark lives, so those alive now were born while it ran.
        for (int step = 0; step < 180; ++step)
            Step();
        impl->Wait_For_Tasks();
        EXPECT_FALSE(instance->Is_Emission_Done());
        const Emitter_Runtime& emitter = *impl->Runtimes()[0];
        // 30 a second living 1.2 to 1.8 s: some 36 to 54 alive at any time.
        EXPECT_GT(emitter.m_live, 20u);
        EXPECT_LT(emitter.m_live, 80u);
        for (u32 i = 0; i < emitter.m_live; ++i) {
            const Particle& p = emitter.m_particles[i];
            EXPECT_NEAR(10.0f, p.x, 3.0f) << i;
            EXPECT_GT(p.y, -6.5f) << i;
            EXPECT_LT(p.y, 0.0f) << i;
        }
    }
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}

TEST_F(World_Decor_Test, The_Wind_Plays_At_Its_Place_On_The_Silent_Output)
{
    for (const char* level : g_levels) {
        SCOPED_TRACE(level);
        Enter(level);
        Audio_Point_Decoration* wind = Find<Audio_Point_Decoration>(Short_Name(level) + "_wind");
        ASSERT_NE(nullptr, wind);
        EXPECT_GE(Audio_Event::Find_By_Name("amb_wind_loop"), 0);
        ASSERT_FALSE(wind->Get_Control().Is_Empty());
        Step();
        EXPECT_TRUE(wind->Get_Control().Is_Playing());
    }
    EXPECT_EQ(std::vector<std::string>{}, m_log->Texts_Of(JQZ_Core_Dec_2005::Log_Channel_Error));
}
