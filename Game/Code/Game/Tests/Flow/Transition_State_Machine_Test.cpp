// Tests of the transition state machine: a gate transition and the walk-in after the load, a
// forced restart, and the portal's leaving test, each walked through by a table of events.
#include "Flow_Test_Host.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Transition_State_Machine.h"
#include "System/Command_Line_Options.h"

#include <functional>
#include <gtest/gtest.h>

using namespace JQZ_ORVO;
using namespace Flow_Test;

namespace {

// Walks the transition state machine through tables of actions and checks, after each, its state
// number, its log lines, and the overlay effects and sounds it asked for. A gate transition passes
// through 4 for the door, 5 for landing, 1 for running out, 6 for the fade out and 7 for black;
// Level_Start then leads through 2 and 3 back to 0. A forced one begins at 6. Update drives the
// door, ground and walking states, while Pre_Update times the fade out. Events to the machine are
// dispatched at once, but the transition_execute it posts waits until a test dispatches.
constexpr float Transition_Step = 1.0f / 60.0f;

// An empty list is an expectation too: the action must log, start or request nothing. In the
// overlay texts the effect number comes first, "r" marks a fade out and a final "i" an instant
// one.
struct Row {
    const char* what;
    std::function<void()> act;
    s32 state;                     // the state after the action
    std::vector<std::string> log;  // lines the action logs, in order (only these)
    std::vector<std::string> overlay; // overlay effects the action starts
    std::vector<std::string> trace;   // sounds and requests of the action
};

class Transition_Test : public ::testing::Test {
protected:
    void Post_Gate(u32 item)
    {
        const Transition_Gate_Event gate = {item};
        m_host.m_system_events->Post(Event_Ids::transition_gate, &gate, sizeof(gate), Event_Post_Local);
        m_host.Dispatch();
    }
    void Post_Forced(u32 type, u32 level, u32 portal)
    {
        const Transition_Forced_Event forced = {type, level, portal};
        m_host.m_system_events->Post(Event_Ids::transition_forced, &forced, sizeof(forced), Event_Post_Local);
        m_host.Dispatch();
    }
    // Players stand one unit apart, player i at x + i, so player 0 is the last to pass a gate that
    // faces positive and player 1 the last for one facing negative.
    void Place_Players(float x)
    {
        for (u32 i = 0; i < m_host.m_players.Get_Player_Count(); ++i)
            m_host.m_players.Get_Player(i)->Teleport({x + static_cast<float>(i), 0.0f}, true);
    }
    void Run(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            // The log is cleared before the action, and the two Take calls below empty their
            // lists, so a row sees just its own output.
            m_host.m_log->Clear();
            row.act();
            EXPECT_EQ(m_machine.Get_State(), row.state) << row.what;
            std::vector<std::string> lines;
            // Lines from other parts of the host are skipped. The prefix is 26 characters long, so
            // the row tables hold the bare message.
            for (const std::string& line : m_host.m_log->Texts())
                if (line.rfind("Transition_State_Machine: ", 0) == 0)
                    lines.push_back(line.substr(26));
            EXPECT_EQ(lines, row.log) << row.what;
            EXPECT_EQ(m_host.m_overlay.Take(), row.overlay) << row.what;
            EXPECT_EQ(m_host.Take_Trace(), row.trace) << row.what;
        }
    }

    Host m_host{true};
    // Built from the host, as is the catcher below, so the host has to be declared first.
    Transition_State_Machine m_machine{m_host};
    Event_Catcher m_execute{m_host.m_system_events.Get(), Event_Ids::transition_execute};
};

} // namespace

TEST_F(Transition_Test, A_Gate_Transition_Leaves_Through_The_Door_And_Walks_In_At_The_Portal)
{
    Transition_Obj& gate = m_host.Add_Gate(5);
    gate.m_x = 10.0f;
    gate.m_faces_positive = true;
    Transition_Obj* portal = &m_host.Add_Gate(9);
    portal->m_walk_in_x = 30.0f;
    Place_Players(0.0f);
    // Switched off first, so that enabled input at the end can be credited to the machine.
    m_host.m_players.Set_Input_Enabled(false);

    // At 9.0 player 0's body begins at 8.825, short of the gate at 10; at 10.6 it begins at 10.425
    // and is through. The fade is still running after 0.5 s and over after 1.1 s. The gate event
    // that comes during it changes nothing, so a single execute event follows.
    Run({
        {"gate event", [&] { Post_Gate(5); }, 4, {"Gate Event"}, {}, {}},
        {"door still shut", [&] { m_machine.Update(Transition_Step); }, 4, {}, {}, {}},
        {"door opens", [&] { gate.m_state = Transition_Obj::state_open; m_machine.Update(Transition_Step); }, 5, {"Door is open"}, {}, {}},
        {"a player in the air", [&] { m_host.m_players.m_all_on_ground = false; m_machine.Update(Transition_Step); }, 5, {}, {}, {}},
        {"both on the ground", [&] { m_host.m_players.m_all_on_ground = true; m_machine.Update(Transition_Step); }, 1,
         {"Players are on ground", "Player(s) running out"}, {}, {}},
        {"players still inside", [&] { Place_Players(9.0f); m_machine.Update(Transition_Step); }, 1, {}, {}, {}},
        {"players past the door", [&] { Place_Players(10.6f); m_machine.Update(Transition_Step); }, 6, {"Effect out"}, {"1 r -"}, {}},
        {"gate event while fading", [&] { Post_Gate(5); }, 6,
         {"Gate Event", "Event ignored, already has an active level transition."}, {}, {}},
        {"fade not over", [&] { m_machine.Pre_Update(0.5f); }, 6, {}, {}, {}},
        {"fade over", [&] { m_machine.Pre_Update(0.6f); }, 7, {"Screen is black", "Initiate"}, {}, {}},
    });
    EXPECT_EQ(gate.m_flags & Transition_Obj::flag_in_use, Transition_Obj::flag_in_use);
    EXPECT_FALSE(m_host.m_controls.m_enabled) << "rumble is off while the screen is black";
    m_host.Dispatch();
    ASSERT_EQ(m_execute.Words().size(), 1u);
    // The second word is the gate's id. A forced transition leaves it 0 and carries its level in
    // the third word instead.
    EXPECT_EQ(m_execute.Words()[0], (std::vector<u32>{1, 5, 0, 0}));

    Run({
        {"level starts at portal 9", [&] { m_machine.Level_Start(9); }, 2,
         {"Level_Start", "Doing a portal transition", "Player(s) running in"}, {}, {}},
        {"delay in of 0: first step fades in", [&] { m_machine.Update(Transition_Step); }, 3, {"Waiting this player"}, {"1 - -"}, {}},
        {"players still walking", [&] { m_machine.Update(Transition_Step); }, 3, {}, {}, {}},
        {"players arrived", [&] {
             // Nothing moves the players in this test, so ending their automatic walk by hand
             // stands for their arrival.
             m_host.m_players.Get_Player(0)->Get_Auto_Walk().Deactivate();
             m_host.m_players.Get_Player(1)->Get_Auto_Walk().Deactivate();
             m_machine.Update(Transition_Step);
         }, 0, {"This player done running", "Done"}, {}, {}},
    });
    EXPECT_TRUE(m_host.m_controls.m_enabled) << "rumble is restored at the level start";
    EXPECT_EQ(portal->m_state, Transition_Obj::state_closing);
    EXPECT_TRUE(portal->m_flags & Transition_Obj::flag_in_use);
    // The two players are sent to either side of the portal's walk-in point of 30, half a unit
    // each way, so they do not stop on one spot.
    EXPECT_EQ(m_host.m_players.Get_Player(0)->Get_Auto_Walk().Get_Target_X(), 29.5f);
    EXPECT_EQ(m_host.m_players.Get_Player(1)->Get_Auto_Walk().Get_Target_X(), 30.5f);
    EXPECT_TRUE(m_host.m_players.Get_Player(0)->Is_Input_Enabled()) << "leaving state 3 enables input";
    EXPECT_EQ(m_machine.Get_Pending_Event().m_type, Transition_Type::invalid);
}

TEST_F(Transition_Test, The_Walk_In_Waits_The_Tuned_Delay_Before_The_Fade_In)
{
    // The delay is a global shared with the other tests, which expect the fade in at the first
    // step; it is put back at the end.
    const float saved = g_transition_delay_in;
    g_transition_delay_in = 0.5f;
    m_host.Add_Gate(9);
    Run({
        {"level starts at portal 9", [&] { m_machine.Level_Start(9); }, 2,
         {"Level_Start", "Doing a portal transition", "Player(s) running in"}, {}, {}},
        {"0.4 s in: still waiting", [&] { m_machine.Update(0.4f); }, 2, {}, {}, {}},
        {"0.6 s in: fades in", [&] { m_machine.Update(0.2f); }, 3, {"Waiting this player"}, {"1 - -"}, {}},
    });
    g_transition_delay_in = saved;
}

TEST_F(Transition_Test, Forced_Transitions_Fade_With_The_Effect_Of_Their_Type_And_Sound_After_The_First)
{
    m_host.m_players.Set_Input_Enabled(false);
    // The first fade out and the first fade in are silent; later ones ask for sound 5 going out
    // and sound 6 coming in. Effect 4 is still running at 1.9 s and over at 2.1 s. In the last row
    // the pending event is replaced while the running fade goes on, so no second overlay effect is
    // started.
    Run({
        {"forced, first fade out: silent", [&] { Post_Forced(Transition_Type::other_entry, 3, 0); }, 6, {"Effect out"},
         {"1 r -"}, {}},
        {"black", [&] { m_machine.Pre_Update(1.01f); }, 7, {"Screen is black", "Initiate"}, {}, {}},
        {"no portal, first fade in: silent", [&] { m_machine.Level_Start(0); }, 0, {"Level_Start", "Done"}, {"1 - -"}, {}},
        {"restart after death", [&] { Post_Forced(Transition_Type::death_restart, 3, 0); }, 6, {"Effect out"},
         {"4 r -"}, {"sound 5"}},
        {"effect 4 lasts 2 s", [&] { m_machine.Pre_Update(1.9f); }, 6, {}, {}, {}},
        {"after 2 s", [&] { m_machine.Pre_Update(0.2f); }, 7, {"Screen is black", "Initiate"}, {}, {}},
        {"fade in with sound", [&] { m_machine.Level_Start(0); }, 0, {"Level_Start", "Done"}, {"4 - -"}, {"sound 6"}},
        {"checkpoint reset", [&] { Post_Forced(Transition_Type::checkpoint_reset, 3, 0); }, 6, {"Effect out"},
         {"5 r -"}, {"sound 5"}},
        {"a forced one replaces it and fades again", [&] { Post_Forced(Transition_Type::other_entry_2, 4, 8); }, 6,
         {}, {}, {}},
    });
    EXPECT_FALSE(m_host.m_players.Get_Player(0)->Is_Input_Enabled()) << "state 8 from Level_Start leaves input alone";
    m_host.Dispatch();
    const auto executed = m_execute.Words();
    // Four forced events were posted, but only two fades reached black, and the execute event is
    // posted there.
    ASSERT_EQ(executed.size(), 2u);
    EXPECT_EQ(executed[0], (std::vector<u32>{Transition_Type::other_entry, 0, 3, 0}));
    EXPECT_EQ(executed[1], (std::vector<u32>{Transition_Type::death_restart, 0, 3, 0}));
    // The checkpoint reset has been overwritten by the later event, together with its target
    // portal.
    EXPECT_EQ(m_machine.Get_Pending_Event().m_type, Transition_Type::other_entry_2);
    EXPECT_EQ(m_machine.Get_Pending_Event().m_target_portal_id, 8u);
}

TEST_F(Transition_Test, Skipping_The_Level_Waits_Goes_Black_At_Once_And_Keeps_The_Fade_In)
{
    // Options are global to the process, so they are reset before and after; otherwise the flag
    // would shorten the fades of later tests.
    Reset_Command_Line_Option_Values();
    ASSERT_TRUE(Get_Command_Line_Options()->Parse_Arg("-skip_level_waits"));
    Run({
        {"forced: instant fade out", [&] { Post_Forced(Transition_Type::other_entry, 3, 0); }, 6, {"Effect out"},
         {"1 r i"}, {}},
        {"black at the next step", [&] { m_machine.Pre_Update(Transition_Step); }, 7, {"Screen is black", "Initiate"}, {}, {}},
        {"the fade in as ever", [&] { m_machine.Level_Start(0); }, 0, {"Level_Start", "Done"}, {"1 - -"}, {}},
    });
    Reset_Command_Line_Option_Values();
}

TEST_F(Transition_Test, The_Games_First_Start_Fades_Out_As_Every_Transition_Does)
{
    // No level on screen yet: the fade out still runs its course (and plays no level-end sound).
    m_host.m_level = 0;
    Run({
        {"first start: a fade out", [&] { Post_Forced(Transition_Type::other_entry, 3, 0); }, 6, {"Effect out"},
         {"1 r -"}, {}},
        {"not black at the next step", [&] { m_machine.Pre_Update(Transition_Step); }, 6, {}, {}, {}},
    });
    // Once a level shows, leaving it fades as ever.
    m_host.m_level = 3;
    Run({
        {"the fade in", [&] { m_machine.Level_Start(0); }, 0, {"Level_Start", "Done"}, {"1 - -"}, {}},
        {"leaving: a fade", [&] { Post_Forced(Transition_Type::other_entry, 4, 0); }, 6, {"Effect out"}, {"1 r -"},
         {"sound 5"}},
    });
}

TEST_F(Transition_Test, Players_Who_Jumped_Into_The_Gate_And_Never_Land_Still_Leave_After_Three_Seconds)
{
    Transition_Obj& gate = m_host.Add_Gate(5);
    gate.m_x = 10.0f;
    gate.m_faces_positive = true;
    Place_Players(9.0f);
    m_host.m_players.m_all_on_ground = false;
    // The wait for landing runs out between 2.9 and 3.1 s, and the machine goes on to running out
    // as if the players had landed. From there only their position counts: at 11.0 player 0's body
    // begins at 10.825, beyond the gate, though nobody is on the ground.
    Run({
        {"gate event", [&] { Post_Gate(5); }, 4, {"Gate Event"}, {}, {}},
        {"door opens", [&] { gate.m_state = Transition_Obj::state_open; m_machine.Update(Transition_Step); }, 5, {"Door is open"}, {}, {}},
        {"still in the air", [&] { m_machine.Update(2.9f); }, 5, {}, {}, {}},
        {"falling past the gate for three seconds", [&] { m_machine.Update(0.2f); }, 1,
         {"Players still in the air; running out", "Player(s) running out"}, {}, {}},
        {"beyond the gate, still falling", [&] { Place_Players(11.0f); m_machine.Update(Transition_Step); }, 6, {"Effect out"}, {"1 r -"}, {}},
        {"fade over", [&] { m_machine.Pre_Update(1.1f); }, 7, {"Screen is black", "Initiate"}, {}, {}},
    });
    m_host.Dispatch();
    EXPECT_EQ(m_execute.Words().size(), 1u) << "the level change is asked for";
}

TEST_F(Transition_Test, Players_Leave_A_Portal_On_Its_Facing_Side_Or_After_Three_Seconds)
{
    struct Case {
        bool faces_positive;
        float players_x; // player 0's position; player 1 stands 1 to the right; body half width 0.175
        bool out;
    };
    const Case cases[] = {
        {true, 10.2f, true},   // min x 10.025 beyond the portal at 10
        {true, 10.1f, false},  // min x 9.925: still in the door
        {true, 5.0f, false},
        {false, 8.8f, true},   // max x 9.975 before the portal
        {false, 8.9f, false},  // max x 10.075
        {false, 20.0f, false},
    };
    for (const Case& c : cases) {
        // Removes the gate of the previous case, so that id 5 means the one added below.
        m_host.Clear_Gates();
        Transition_Obj& gate = m_host.Add_Gate(5);
        gate.m_x = 10.0f;
        gate.m_faces_positive = c.faces_positive;
        gate.m_state = Transition_Obj::state_open;
        // A new machine for each case starts from a clean state. The fixture's own machine hears
        // the gate event as well, but it is neither updated nor checked here.
        Transition_State_Machine machine(m_host);
        Post_Gate(5);
        // The gate is already open and the players are on the ground, so two updates are enough:
        // one from 4 to 5, the next from 5 to 1.
        machine.Update(Transition_Step);
        machine.Update(Transition_Step);
        ASSERT_EQ(machine.Get_State(), Transition_State_Machine::transition_state_running_out);
        Place_Players(c.players_x);
        machine.Update(Transition_Step);
        EXPECT_EQ(machine.Get_State() == Transition_State_Machine::transition_state_effect_out, c.out)
            << c.faces_positive << " " << c.players_x;
        if (!c.out) {
            // A blocked player cannot stall the transition.
            machine.Update(2.9f);
            EXPECT_EQ(machine.Get_State(), Transition_State_Machine::transition_state_running_out);
            // Brings the time spent running out from about 2.9 to 3.1 s, past the limit of three
            // seconds, so the fade starts wherever the players stand.
            machine.Update(0.2f);
            EXPECT_EQ(machine.Get_State(), Transition_State_Machine::transition_state_effect_out);
        }
    }
}
