// One story game of the built world in the test's process, as the game screen runs it, with the
// save object the boot makes: what the game installs and switches itself (its save listener, the
// scene's camera culling while a level is built), and what the level it builds takes from the data
// (the players' idle animation frequency, a breakable's solid body).
#include "Boot_Data_Test.h"
#include "Game_Services.h"
#include "Story_Game.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Core/Poll_Until.h"
#include "Events/Event_Manager.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Lua_Accessor.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "Game/Game_Manager.h"
#include "Network/Lockstep/Network_Synchronizer.h"
#include "System/Command_Line_Options.h"
#include "System/Save.h"
#include "Visibility/Game_Space_Partition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

constexpr float Game_Step = 1.0f / 60.0f;

u32 Name_Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

class One_Game_Hooks_Test : public Boot_Data_Test, protected Game_Services {
protected:
    void SetUp() override
    {
        Boot_Data_Test::SetUp();
        if (HasFatalFailure())
            return;
        Reset_Command_Line_Option_Values();
        Open_Game_Services();
        // As the boot does: the (missing) save file loaded before a game starts.
        m_save->Start_Load();
        ASSERT_TRUE(Testing::Poll_Until([&] {
            m_save->Update();
            return m_save->Get_State() != Save_State_Loading;
        }));
        ASSERT_TRUE(Load_Boot_Sets(true));
    }
    void TearDown() override
    {
        m_game.Reset();
        m_sets.clear();
        Close_Game_Services();
        Reset_Command_Line_Option_Values();
        JQZ_Ombrelite_Jul_2007::Set_Space_Partition_Camera_Culling(true);
        Boot_Data_Test::TearDown();
    }
    // The game screen's part of a frame: the save, the system events, the synchronizers, the game.
    void Step_More() override
    {
        if (!m_game)
            return; // the data still loading
        m_save->Update();
        m_system_events->Dispatch(Game_Step);
        m_synchronizers->Update(Game_Step);
        m_game->Update(Game_Step);
    }
    void Start(const char* level) { Create_Game_Manager(m_game, New_Story_Game(Name_Id(level)), false); }
    // Into gameplay; the time the data takes to arrive from the loader threads is the machine's.
    bool Run_Until_Gameplay()
    {
        return Step_Until([&] { return m_game->Is_In_Gameplay() || m_game->Get_Error_Text_Id() >= 0; }) &&
               m_game->Is_In_Gameplay();
    }
    // Frames until the game took steps more gameplay steps (false: a guard of frames ran out).
    bool Run_Steps(u32 steps)
    {
        const u32 until = m_steps + steps;
        for (u32 frame = 0; frame < steps * 20 && m_steps < until; ++frame)
            Frame();
        return m_steps >= until;
    }
    // One frame; it counts the gameplay step it took.
    void Frame()
    {
        Update_Loaders();
        const bool stepping = m_game->Is_In_Gameplay();
        Step_More();
        if (stepping && m_game->Is_In_Gameplay())
            ++m_steps;
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Owner_Ptr<Game_Manager> m_game;
    u32 m_steps = 0;
};

// The game's definitions as the level's factory, noting whether the scene's partitions cull at each
// creation and whether the level was still being created (its start-up job had not finished).
class Culling_Noting_Factory : public Entity_Factory {
public:
    struct Note {
        bool culling;
        bool building;
    };
    Culling_Noting_Factory(Entity_Factory& real, const JQZ_Core_Dec_2005::Scoped_Log_Capture& log)
        : m_real(real), m_log(log)
    {
    }
    Entity_Base* Create_Entity(u32 def_id, u32 obj_id, const Vec2& position, float rotation) override
    {
        m_notes.push_back({JQZ_Ombrelite_Jul_2007::Is_Space_Partition_Camera_Culling(),
                           m_log->Count("Game_Manager::Level_Create") == 1 &&
                               m_log->Count("Job_Load_And_Create_Level: Finish") == 0});
        return m_real.Create_Entity(def_id, obj_id, position, rotation);
    }
    std::vector<Note> m_notes;

private:
    Entity_Factory& m_real;
    const JQZ_Core_Dec_2005::Scoped_Log_Capture& m_log;
};

} // namespace

TEST_F(One_Game_Hooks_Test, The_Game_Listens_For_Finished_Saves_For_Its_Whole_Life)
{
    Start("levels.meadow_gate");
    ASSERT_NE(m_game->Get_Save_Observer(), nullptr);
    EXPECT_EQ(m_save->Get_Save_Listener(), m_game->Get_Save_Observer()) << "installed as the game is made";
    ASSERT_TRUE(Run_Until_Gameplay());
    ASSERT_TRUE(Run_Steps(30));
    EXPECT_FALSE(m_game->Get_Save_Observer()->Is_Finished());

    // A checkpoint saved to disk: the save object tells the listener when it is done, and the next
    // gameplay step clears the note again.
    m_game->Save_Checkpoint(Name_Id("meadow_gate_checkpoint"), true);
    ASSERT_TRUE(m_game->Is_Save_In_Progress());
    bool noted = false;
    ASSERT_TRUE(Testing::Poll_Until([&] {
        m_save->Update();
        noted = m_game->Get_Save_Observer()->Is_Finished();
        return noted || m_save->Get_State() == Save_State_Done || m_save->Get_State() >= Save_State_Failed;
    }));
    ASSERT_TRUE(noted) << "save state " << m_save->Get_State();
    EXPECT_EQ(m_save->Get_State(), Save_State_Done);
    const u32 before = m_steps;
    ASSERT_TRUE(Run_Steps(1));
    EXPECT_EQ(m_steps, before + 1);
    EXPECT_FALSE(m_game->Get_Save_Observer()->Is_Finished()) << "each gameplay step clears the note";
    EXPECT_FALSE(m_game->Is_Save_In_Progress());

    m_game.Reset();
    EXPECT_EQ(m_save->Get_Save_Listener(), nullptr) << "taken back as the game goes";
}

TEST_F(One_Game_Hooks_Test, Camera_Culling_Is_Off_While_The_Level_Is_Built_And_On_Again_After)
{
    Start("levels.meadow_gate");
    Level_Services& level = m_game->Get_Level_Services();
    ASSERT_NE(level.factory, nullptr);
    Culling_Noting_Factory noting(*level.factory, m_log);
    // The game's own factory back before the test's goes (the game may outlive this test's body).
    struct Put_Back {
        Level_Services* level;
        Entity_Factory* factory;
        ~Put_Back()
        {
            if (level != nullptr)
                level->factory = factory;
        }
    } put_back{&level, level.factory};
    level.factory = &noting;
    ASSERT_TRUE(Run_Until_Gameplay());
    ASSERT_TRUE(Run_Steps(240));
    u32 built = 0, later = 0;
    for (const Culling_Noting_Factory::Note& note : noting.m_notes) {
        if (note.building) {
            ++built;
            EXPECT_FALSE(note.culling) << "the level's spawner places its entities with culling off";
        } else {
            ++later;
            EXPECT_TRUE(note.culling) << "entities made once the level stands see culling on";
        }
    }
    EXPECT_GT(built, 0u) << "the meadow's spawner places entities";
    EXPECT_GT(later, 0u) << "the meadow's generator releases a drifter once the level runs";
    EXPECT_TRUE(JQZ_Ombrelite_Jul_2007::Is_Space_Partition_Camera_Culling());

    // Every gameplay step turns it on, and so does the game's end.
    JQZ_Ombrelite_Jul_2007::Set_Space_Partition_Camera_Culling(false);
    ASSERT_TRUE(Run_Steps(1));
    EXPECT_TRUE(JQZ_Ombrelite_Jul_2007::Is_Space_Partition_Camera_Culling()) << "a gameplay step";
    JQZ_Ombrelite_Jul_2007::Set_Space_Partition_Camera_Culling(false);
    level.factory = put_back.factory;
    put_back.level = nullptr;
    m_game.Reset();
    EXPECT_TRUE(JQZ_Ombrelite_Jul_2007::Is_Space_Partition_Camera_Culling()) << "the game's end";
}

TEST_F(One_Game_Hooks_Test, The_Players_Idle_Animation_Frequency_Is_The_Static_Attribute)
{
    // The definitions script sets it (as system.entity_defs.lua may) before the level is built.
    struct Restore {
        ~Restore() { g_random_idle_anim_play_freq = 5.0f; }
    } restore;
    EXPECT_EQ(g_random_idle_anim_play_freq, 5.0f) << "its initial value";
    Start("levels.meadow_gate");
    Entity_Def_Manager* definitions = m_game->Get_Level_Services().entity_defs;
    ASSERT_NE(definitions, nullptr);
    m_scripting->Evaluate_String("PLAYER_set_static_attribute('random_idle_anim_play_freq', 2.5)",
                                 &definitions->Get_Script());
    ASSERT_EQ(g_random_idle_anim_play_freq, 2.5f);
    ASSERT_TRUE(Run_Until_Gameplay());
    const Player_Actor* player = m_game->Get_Player_Manager()->Get_Player(0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Get_Anim_Input_Number(Name_Id("idle_anim_freq")), 2.5f);
}

TEST_F(One_Game_Hooks_Test, A_Breakables_Solid_Body_Is_Scaled_By_Its_Solid_Box_Scale)
{
    Start("levels.meadow_gate");
    ASSERT_TRUE(Run_Until_Gameplay());
    // Two breakable walls east of the players, made in the running level as its spawner makes
    // them: one as the data leaves it, one with its solid box scaled.
    Entity_Manager* entities = m_game->Get_Entity_Manager();
    const Vec2 at = m_game->Get_Player_Manager()->Get_Player(0)->Get_Position();
    Entity_Base* plain = entities->Create_Entity(Name_Id("breakable"), {at.x + 20.0f, at.y}, 0.0f, 0xFFFF);
    Entity_Base* scaled = entities->Create_Entity(Name_Id("breakable"), {at.x + 30.0f, at.y}, 0.0f, 0xFFFF);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(scaled, nullptr);
    ASSERT_TRUE(scaled->Set_Attribute(Name_Id("col_mul_x"), Lua_Attribute_Value::Number(2.0f)));
    ASSERT_TRUE(scaled->Set_Attribute(Name_Id("col_mul_y"), Lua_Attribute_Value::Number(0.5f)));
    ASSERT_TRUE(Run_Steps(2));
    ASSERT_TRUE(plain->Is_Initialized());
    ASSERT_TRUE(scaled->Is_Initialized());
    const Collision_Body* plain_body = plain->Get_Proto() ? plain->Get_Proto()->Get_Collision_Object() : nullptr;
    const Collision_Body* scaled_body = scaled->Get_Proto() ? scaled->Get_Proto()->Get_Collision_Object() : nullptr;
    ASSERT_NE(plain_body, nullptr);
    ASSERT_NE(scaled_body, nullptr);
    const AA_Box_2D a = plain_body->Get_World_Box();
    const AA_Box_2D b = scaled_body->Get_World_Box();
    EXPECT_NEAR(b.max_x - b.min_x, 2.0f * (a.max_x - a.min_x), 1e-3f);
    EXPECT_NEAR(b.max_y - b.min_y, 0.5f * (a.max_y - a.min_y), 1e-3f);
    // The scale leaves the box about the same point of the scene.
    EXPECT_NEAR((b.min_x + b.max_x) * 0.5f - scaled->Get_Position().x, (a.min_x + a.max_x) * 0.5f - plain->Get_Position().x,
                1e-3f);
    // The entity's own box, which takes the hits (its dynamic box scale), is left as it was.
    ASSERT_NE(plain->Get_Collision_Object(), nullptr);
    ASSERT_NE(scaled->Get_Collision_Object(), nullptr);
    const AA_Box_2D c = plain->Get_Collision_Object()->Get_World_Box();
    const AA_Box_2D d = scaled->Get_Collision_Object()->Get_World_Box();
    EXPECT_NEAR(d.max_x - d.min_x, c.max_x - c.min_x, 1e-3f);
    EXPECT_NEAR(d.max_y - d.min_y, c.max_y - c.min_y, 1e-3f);
}
