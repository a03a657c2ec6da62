// The gates the arenas shut for their fights, in the built world played in-process with the levels'
// own scripts: a player standing before a gate that stands open for it as the fight begins is set
// down in the arena beside it; the gate closes, locked, and nobody walks out through it.
#include "World_Game_Test.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Core/Poll_Until.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/World/Game_Events.h"
#include "Network/Lockstep/Network_Synchronizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

class World_Arena_Gate_Test : public World_Game_Test {
protected:
    void SetUp() override
    {
        Boot_Data_Test::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Load_Boot_Sets(true));
        Open_Game_Services();
    }
    void TearDown() override
    {
        m_game.Reset();
        Close_Game_Services();
        m_sets.clear();
        if (HasFailure())
            for (const std::string& line : m_log->Texts())
                std::printf("log: %s\n", line.c_str());
        Boot_Data_Test::TearDown();
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
};

} // namespace

TEST_F(World_Arena_Gate_Test, A_Player_Before_The_Gate_As_The_Fight_Begins_Is_Set_Down_In_The_Arena_And_Stays_In)
{
    // Each arena's gate, the way into the arena from it (+1 east, -1 west), the floor before it, and
    // what begins the fight there: the event its level script shuts the gate on (the last arena's
    // boss begins by itself when a game starts again at its checkpoint). The remembered arena shuts
    // its gate at the meeting, once its first page has been read and every player stands on the
    // floor under the boss, far from the gate: no player stands before it then.
    const struct {
        const char* level;
        const char* gate;
        float inward;
        float floor;
        u32 fight_begins;
    } cases[] = {
        {"levels.golem_arena", "portal_west", 1.0f, -6.0f, 0x28747036u},
        {"levels.spider_arena", "portal_west", 1.0f, -6.0f, 0x71E5111Eu},
        {"levels.shaman_arena", "portal_west", 1.0f, -6.0f, 0x87902D7Cu},
        {"levels.dragon_arena", "portal_west", 1.0f, 0.0f, Generate_MiniMD5("dragon_battle_begins")},
        {"levels.dragon_arena", "portal_east", -1.0f, 0.0f, Generate_MiniMD5("dragon_battle_begins")},
        {"levels.chaos_arena", "portal_west", 1.0f, 123.0f, Generate_MiniMD5("boss_chaos_begin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + c.gate);
        ASSERT_TRUE(Start_In(c.level));
        Level_Services& level = m_game->Get_Level_Services();
        auto* gate = static_cast<Transition_Obj*>(
            m_game->Get_Entity_Manager()->Find_Entity_By_Item_Id(Transition_Obj::type_id, Generate_MiniMD5(c.gate)));
        ASSERT_NE(nullptr, gate);
        const float gate_x = gate->Get_Position().x;
        // Where the test puts the player, no blow of the boss ends the game.
        m_game->Get_Player_Manager()->Set_Invincible(1000.0f);

        // The player stands in the middle of the box where the gate counts it, clear of the strip
        // that would lead it out: the gate opens completely, ready to take it.
        Player().Teleport({gate_x + c.inward * 2.5f, c.floor + 0.5f}, true);
        ASSERT_TRUE(Run_Until([&] { return gate->m_state == Transition_Obj::state_open_completely; }, 120));
        EXPECT_TRUE(gate->Is_Triggable());

        m_log->Clear();
        Level_Obj_Support::Post_Invoke(&level, 1u, -1, 0, -1, 0, c.fight_begins);
        // Shut and locked; the player set down beside it, the gate closes behind nobody.
        EXPECT_TRUE(Run_Until([&] { return gate->m_state == Transition_Obj::state_closed; }, 600))
            << "the gate is in state " << gate->m_state;
        EXPECT_EQ(0u, gate->m_flags & Transition_Obj::flag_unlocked) << "locked";
        EXPECT_EQ(1, m_log->Count("they are set down beside it"));
        EXPECT_GT((Player().Get_Position().x - gate_x) * c.inward, 4.5f) << "out of the box before the gate";
        EXPECT_EQ(0, gate->Get_Players_In_Front());

        // Walked back to it, into its strip, the player finds it shut: no way out.
        for (const float at : {2.5f, 1.0f}) {
            Player().Teleport({gate_x + c.inward * at, c.floor + 0.5f}, true);
            for (int i = 0; i < 120; ++i)
                Run_Frame();
            EXPECT_EQ(Transition_Obj::state_closed, gate->m_state) << at;
            EXPECT_FALSE(gate->Is_Triggable()) << at;
        }
        EXPECT_EQ(0u, gate->m_flags & Transition_Obj::flag_in_use) << "never triggered";
        EXPECT_EQ(0, m_log->Count("Transition triggered."));
        EXPECT_FALSE(m_game->Is_Starting_Up());
    }
}

// Players still walking in through the gate they came by as the fight begins are left to walk on:
// the gate, open only to let them in, closes behind them, locked, and they end their walk clear of
// its box.
TEST_F(World_Arena_Gate_Test, Players_Walking_In_Through_The_Gate_As_The_Fight_Begins_Walk_On_And_It_Shuts_Behind_Them)
{
    const u32 level = Generate_MiniMD5("levels.spider_arena");
    const u32 portal = Generate_MiniMD5("portal_west");
    ASSERT_TRUE(Start_In("levels.spider_arena"));
    m_game->Request_Transition(level, portal, Transition_Type::door);
    // In the middle of the gate's box on the walk in: the fight begins. (How long the level takes to load is the machine's: the guard only catches a hang.)
    Transition_Obj* gate = nullptr;
    float gate_x = 0.0f;
    const auto walking_in_mid_box = [&] {
        Player_Manager* players = m_game->Get_Player_Manager();
        Entity_Manager* entities = m_game->Get_Entity_Manager();
        if (m_log->Count("Player(s) running in") == 0 || m_log->Count("This player done running") > 0 ||
            players == nullptr || entities == nullptr || players->Get_Player(0) == nullptr)
            return false;
        gate = static_cast<Transition_Obj*>(entities->Find_Entity_By_Item_Id(Transition_Obj::type_id, portal));
        if (gate == nullptr)
            return false;
        gate_x = gate->Get_Position().x;
        const float x = Player().Get_Position().x - gate_x;
        return x > 2.0f && x < 3.0f;
    };
    ASSERT_TRUE(Testing::Poll_Until(
        [&] {
            Run_Frame();
            return walking_in_mid_box() || m_game->Get_Error_Text_Id() >= 0;
        },
        std::chrono::minutes(5)));
    ASSERT_TRUE(walking_in_mid_box());
    m_game->Get_Player_Manager()->Set_Invincible(1000.0f);
    m_log->Clear();
    Level_Obj_Support::Post_Invoke(&m_game->Get_Level_Services(), 1u, -1, 0, -1, 0, 0x71E5111Eu);
    ASSERT_TRUE(Run_Until([&] { return m_log->Count("This player done running") > 0; }, 600)) << "the walk in ends";
    for (int i = 0; i < 30; ++i)
        Run_Frame();
    EXPECT_GT(Player().Get_Position().x - gate_x, 4.5f) << "walked on clear of the box";
    EXPECT_EQ(0, m_log->Count("they are set down beside it"));
    EXPECT_TRUE(Run_Until([&] { return gate->m_state == Transition_Obj::state_closed; }, 120))
        << "the gate is in state " << gate->m_state;
    EXPECT_EQ(0u, gate->m_flags & Transition_Obj::flag_unlocked) << "locked";
    EXPECT_EQ(0, gate->Get_Players_In_Front());

    // Walked back into its strip, the player finds it shut.
    Player().Teleport({gate_x + 1.0f, -5.5f}, true);
    for (int i = 0; i < 120; ++i)
        Run_Frame();
    EXPECT_EQ(Transition_Obj::state_closed, gate->m_state);
    EXPECT_EQ(0, m_log->Count("Transition triggered."));
}
