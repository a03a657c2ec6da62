// Every level of the built data is closed at both ends: a player who walks into its west or east end
// stops at a wall or a gate and stays on its floor; nobody walks under a wall, off the ground and out
// of the level. Each level runs in-process as the game builds it, one player walking from near each
// end into it.
#include "Built_World_Test.h"

#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Transition_Obj.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Network/Lockstep/Controller_Buffer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using JQZ_ORVO::Vec2;

namespace {

constexpr float Step = 1.0f / 60;

class World_Level_Ends_Test : public Built_World_Test {
protected:
    // One gameplay step with the player pushing left (-1) or right (1).
    void Step_Walking(float x)
    {
        Player_Input_Frame input{};
        input.m_state.m_axes[0] = x;
        const Player_Input_Frame idle{};
        m_events->Dispatch(Step);
        m_collision->Step(Step);
        m_collision->Report_Overlaps();
        m_players->Update(input, idle, Step);
        for (JQZ_ORVO::u32 i = 0; i < m_players->Get_Player_Count(); ++i)
            m_players->Get_Player(i)->Update_Graphics(Step);
        m_entities->Update(Step);
        if (m_bullets)
            m_bullets->Update(Step);
        const Vec2 at = m_players->Get_Player(0)->Get_Position();
        m_view.Update(View_Box{at.x - 14.0f, at.y - 8.0f, at.x + 14.0f, at.y + 8.0f}, nullptr);
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
};

} // namespace

TEST_F(World_Level_Ends_Test, A_Player_Walking_Into_Either_End_Of_A_Level_Stays_On_Its_Floor)
{
    // Each level: where a player starts near its west and its east end (clear of its enemies and
    // ladders, on the floor or on a ledge as high as the lift above it), the floor's height, how far
    // the drawn ground reaches each way, and whether a gate (that opens) stands at each end: there
    // the player leaves through it; elsewhere a wall holds the player in.
    const struct {
        const char* level;
        float west_start, east_start, floor;
        float west_edge, east_edge;
        bool west_gate, east_gate;
        float lift = 0.0f;
    } cases[] = {
        {"levels.meadow_gate", -28.0f, 22.0f, -6.0f, -40.0f, 40.0f, true, true},
        {"levels.quarry_steps", -22.0f, 30.0f, -6.0f, -40.0f, 40.0f, true, true},
        {"levels.quarry_trial", -33.0f, 32.0f, -6.0f, -40.0f, 40.0f, false, false},
        // The hall's west gate stands behind a wall its switch lifts.
        {"levels.objects_hall", -28.0f, 30.0f, -6.0f, -40.0f, 40.0f, false, true},
        {"levels.objects_cellar", -30.0f, 30.0f, -6.0f, -40.0f, 40.0f, false, true},
        {"levels.hollow_camp", -28.0f, 30.0f, -6.0f, -40.0f, 40.0f, true, true},
        // The arenas' east doors are boss doors, shut to a player without their key.
        {"levels.golem_arena", -29.5f, 30.0f, -6.0f, -40.0f, 40.0f, true, false},
        {"levels.spider_arena", -28.0f, 30.0f, -6.0f, -40.0f, 40.0f, true, false},
        {"levels.shaman_arena", -28.0f, 28.0f, -6.0f, -40.0f, 40.0f, true, false},
        // The hub's west gate leads into the memory.
        {"levels.ch0_hub2", -28.0f, 30.0f, -6.0f, -40.0f, 40.0f, true, true},
        {"levels.chaos_arena", -33.0f, 31.0f, 123.0f, -40.0f, 40.0f, true, false, 2.0f},
        {"levels.memory_arena", -33.0f, 31.0f, 127.0f, -40.0f, 40.0f, true, false, 2.0f},
        {"levels.dragon_arena", -175.0f, 245.0f, 0.0f, -189.0f, 262.0f, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Open_Level(c.level, 1000.0f, true);
        ASSERT_FALSE(HasFatalFailure());
        Add_Players_At({c.west_start, c.floor + c.lift});
        const int fell_before = m_log->Count("fell out of the level");
        const struct {
            const char* end;
            float start, dir;
            bool gate;
        } walks[] = {{"west", c.west_start, -1.0f, c.west_gate}, {"east", c.east_start, 1.0f, c.east_gate}};
        for (const auto& walk : walks) {
            SCOPED_TRACE(walk.end);
            Player_Actor& player = *m_players->Get_Player(0);
            m_players->Set_Input_Enabled(true);
            player.Get_Auto_Walk().Deactivate();
            player.Teleport({walk.start, c.floor + c.lift + 0.5f}, true);
            float lowest = c.floor, furthest = walk.start;
            bool gate_took = false;
            // Eight seconds: the end is reached in two, then the player keeps pushing against it.
            for (int i = 0; i < 480 && !gate_took; ++i) {
                Step_Walking(walk.dir);
                const Vec2 at = player.Get_Position();
                lowest = std::min(lowest, at.y);
                furthest = walk.dir < 0.0f ? std::min(furthest, at.x) : std::max(furthest, at.x);
                // A gate that took the player leads it out of the level: the level changes there.
                gate_took = !player.Is_Input_Enabled();
            }
            EXPECT_EQ(walk.gate, gate_took) << (walk.gate ? "the gate let the player out" : "a gate let the player out");
            EXPECT_GT(lowest, c.floor - 1.0f) << "the player fell off the level's end";
            if (!gate_took) {
                EXPECT_GT((furthest - walk.start) * walk.dir, 4.0f) << "the player walked up to the end";
            }
            if (walk.dir < 0.0f)
                EXPECT_GT(furthest, c.west_edge) << "past the drawn ground";
            else
                EXPECT_LT(furthest, c.east_edge) << "past the drawn ground";
        }
        EXPECT_EQ(fell_before, m_log->Count("fell out of the level")) << "nobody came back from below";
        Close_Level();
    }
}

TEST_F(World_Level_Ends_Test, A_Player_Arriving_Through_Any_Gate_Walks_Clear_Into_The_Level)
{
    // As a level change brings players in: from beyond the gate, opened for them, walking to its
    // walk-in point; the game waits for that walk to end before it hands the player its controls,
    // so a walk that runs into a wall or a ledge leaves the player stuck with no input for good.
    // (The trial has no gate: the challenge brings players in and takes them out.)
    const char* const levels[] = {"levels.meadow_gate", "levels.quarry_steps", "levels.objects_hall", "levels.objects_cellar", "levels.hollow_camp",
                                  "levels.golem_arena", "levels.spider_arena", "levels.shaman_arena",
                                  "levels.ch0_hub2", "levels.chaos_arena", "levels.memory_arena",
                                  "levels.dragon_arena"};
    for (const char* level : levels) {
        SCOPED_TRACE(level);
        Open_Level(level, 1000.0f, true);
        ASSERT_FALSE(HasFatalFailure());
        Add_Players_At({0.0f, 0.0f});
        int gates = 0;
        for (JQZ_ORVO::u32 slot = 0; slot < m_entities->Get_Entities_Count(); ++slot) {
            auto* gate = dynamic_cast<Transition_Obj*>(m_entities->Get_Slot(slot));
            if (gate == nullptr)
                continue;
            ++gates;
            SCOPED_TRACE("the gate at x " + std::to_string(gate->Get_Position().x));
            gate->Open_For_Entry();
            // The hall's cellar gate stands behind a wall its stomp switch lifts: the hall's script
            // lifts it for players who come back from the cellar (with the event the switch sends).
            if (std::string(level) == "levels.objects_hall" && gate->Get_Position().x < 0.0f) {
                Level_Obj_Support::Post_Invoke(&m_level_services, 1, -1, 0, -1, 0,
                                               JQZ_Core_Dec_2005::Generate_MiniMD5("objects_hall_cellar"));
                Step_Walking(0.0f);
            }
            m_players->Teleport_Players(gate->Get_Exit_Point(), true);
            m_players->Walk_Players_To(gate->m_walk_in_x);
            // Ten seconds: the walk takes about one.
            int steps = 0;
            for (; steps < 600 && m_players->Is_Any_Player_Walking(); ++steps)
                Step_Walking(0.0f);
            EXPECT_FALSE(m_players->Is_Any_Player_Walking())
                << "stuck at x " << m_players->Get_Player(0)->Get_Position().x << " on the way to "
                << gate->m_walk_in_x;
            m_players->Get_Player(0)->Get_Auto_Walk().Deactivate();
            gate->Close();
        }
        EXPECT_GT(gates, 0) << "every level has a gate";
        Close_Level();
    }
}
