// Tests of the cutscene and death state machines, each walked through by a table of events.
#include "Flow_Test_Host.h"
#include "Game/Cutscene_State_Machine.h"
#include "Game/Death_State_Machine.h"
#include "Network/Lockstep/Controller_Buffer.h"

#include <functional>
#include <gtest/gtest.h>

using namespace JQZ_ORVO;
using namespace Flow_Test;

namespace {

// One frame at 60 per second, about 0.017 s. It is short beside the fades and the 1.5 s death
// wait, so a row that uses it checks a decision, not the passing of time.
constexpr float Step = 1.0f / 60.0f;

// Starts from a zeroed frame and sets at most the bit at index action_skip, so no other input can
// influence the machine.
Player_Input_Frame Frame(bool skip)
{
    Player_Input_Frame frame = {};
    if (skip)
        frame.m_state.m_pressed = 1u << Cutscene_State_Machine::action_skip;
    return frame;
}

// One step of a walk-through. The lists are compared exactly and in order, so an empty one is a
// check too: the step must have recorded nothing.
struct Cutscene_Row {
    const char* what;
    std::function<void()> act;
    s32 state;
    std::vector<std::string> overlay;
    std::vector<std::string> trace;
};

// The parameter is the host's coop flag, so each TEST_P runs once with one player and once with
// two.
class Cutscene_Test : public ::testing::TestWithParam<bool> {
protected:
    // Take and Take_Trace empty the recordings, so a row sees only what happened since the row
    // before it. A failed row does not stop the walk, and later rows may then fail as a
    // consequence.
    void Run(const std::vector<Cutscene_Row>& rows)
    {
        for (const Cutscene_Row& row : rows) {
            row.act();
            // Posted events must be delivered here, or the catchers would still be empty when a
            // test reads them after Run.
            m_host.Dispatch();
            EXPECT_EQ(m_machine.Get_State(), row.state) << row.what;
            EXPECT_EQ(m_host.m_overlay.Take(), row.overlay) << row.what;
            EXPECT_EQ(m_host.Take_Trace(), row.trace) << row.what;
        }
    }
    // The second frame is passed only in a coop game; with one player the machine gets null and
    // skip_2 has no effect.
    void Step_With(bool skip_1, bool skip_2)
    {
        const Player_Input_Frame f2 = Frame(skip_2);
        m_machine.Update(Step, Frame(skip_1), m_host.Is_Coop_Game() ? &f2 : nullptr);
    }

    // The order of these members matters: the machine and the catchers use the host, so it is
    // built first and destroyed last, after the catchers have removed themselves from its event
    // manager.
    Host m_host{GetParam()};
    Cutscene_State_Machine m_machine{m_host};
    Event_Catcher m_start{m_host.m_game_events.Get(), Event_Ids::cutscene_start};
    Event_Catcher m_end{m_host.m_game_events.Get(), Event_Ids::cutscene_end};
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Players, Cutscene_Test, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Coop" : "Single"; });

TEST_P(Cutscene_Test, A_Cutscene_With_The_Overlay_Is_Skipped_By_Every_Player_And_Gives_Control_Back)
{
    const bool coop = GetParam();
    Player_Actor& p1 = *m_host.m_players.Get_Player(0);
    // The fade is still running at 0.5 s and over at 0.5 + 0.6 = 1.1 s. The skip pressed at 0.5 s
    // must be ignored, since state 2 is still reached. From there one player's skip is enough
    // alone, while in coop the state stays 2.
    Run({
        {"start", [&] { m_machine.Start(42, true, false); }, 1, {"3 r -"}, {}},
        {"fading out", [&] { m_machine.Update(0.5f, Frame(true), nullptr); }, 1, {}, {}},
        {"faded", [&] { m_machine.Update(0.6f, Frame(false), nullptr); }, 2, {"3 - -", "2 r i"}, {"pause entities"}},
        {"player 1 skips", [&] { Step_With(true, false); }, coop ? 2 : 4, coop ? std::vector<std::string>{} : std::vector<std::string>{"3 r -"}, {}},
    });
    // Player 1 no longer presses skip in this step, so the machine has to remember the earlier
    // press for the two skips to add up.
    if (coop)
        Run({{"player 2 skips too", [&] { Step_With(false, true); }, 4, {"3 r -"}, {}}});
    // Skipping has only begun the fade back: input, camera and HUD must stay with the cutscene
    // until it is finished.
    EXPECT_FALSE(p1.Is_Input_Enabled());
    EXPECT_TRUE(p1.Is_Awesome());
    EXPECT_TRUE(m_host.m_cameras[1]->Is_Cutscene_Mode());
    EXPECT_FALSE(m_host.m_hud.Is_Visible());
    // The fade back takes the same path: not over at 0.9 s, over at 1.1 s. State 5 then holds,
    // even against new skips, until End is called.
    Run({
        {"fading back", [&] { m_machine.Update(0.9f, Frame(false), nullptr); }, 4, {}, {}},
        {"ended", [&] { m_machine.Update(0.2f, Frame(false), nullptr); }, 5, {"2 - i", "3 - -"}, {"resume entities"}},
        {"stays ended", [&] { Step_With(true, true); }, 5, {}, {}},
        {"the script ends it", [&] { m_machine.End(); }, 0, {}, {}},
    });
    EXPECT_TRUE(p1.Is_Input_Enabled());
    EXPECT_FALSE(p1.Is_Awesome());
    EXPECT_FALSE(m_host.m_cameras[0]->Is_Cutscene_Mode());
    EXPECT_TRUE(m_host.m_hud.Is_Visible());
    EXPECT_EQ(m_host.m_controls.m_stops, 1);
    // Exactly one start and one end event, each with the id 42 as its only word; a repeated event
    // or an extra word would fail.
    EXPECT_EQ(m_start.Words(), (std::vector<std::vector<u32>>{{42}}));
    EXPECT_EQ(m_end.Words(), (std::vector<std::vector<u32>>{{42}}));
    EXPECT_EQ(m_machine.Get_Cutscene_Id(), 0u);
}

TEST_P(Cutscene_Test, Keeping_Control_Ends_At_The_Skip_And_Restores_The_Hud_At_The_Next_Level)
{
    // With the third argument of Start true, Skip goes from state 2 straight to 5, without the
    // fade of state 4 and without resuming the entities.
    Run({
        {"start without overlay", [&] { m_machine.Start(7, false, true); }, 1, {"2 r -"}, {}},
        {"faded", [&] { m_machine.Update(1.1f, Frame(false), nullptr); }, 2, {}, {"pause entities"}},
        {"script skips", [&] { m_machine.Skip(); }, 5, {"2 - -"}, {}},
        {"a second skip does nothing", [&] { m_machine.Skip(); }, 5, {}, {}},
    });
    // Control stays with the cutscene: players paused, no input, HUD hidden until the next level.
    EXPECT_FALSE(m_host.m_players.Get_Player(0)->Is_Input_Enabled());
    EXPECT_FALSE(m_host.m_hud.Is_Visible());
    EXPECT_EQ(m_end.Words(), (std::vector<std::vector<u32>>{{7}}));
    // Destroying the level with the cutscene still active only has to leave a warning here. The
    // reset is checked after On_Level_Enter, which returns to state 0 and clears both effects
    // instantly.
    m_machine.On_Level_Destroy();
    EXPECT_TRUE(m_host.m_log->Has_Line("Cutscene active on Level_Destroy!"));
    Run({
        {"level entered", [&] { m_machine.On_Level_Enter(); }, 0, {"3 - i", "2 - i"}, {}},
        {"level started", [&] { m_machine.On_Level_Start(); }, 0, {}, {}},
    });
    EXPECT_TRUE(m_host.m_log->Has_Line("Cutscene was active on Level_Destroy, resetting state."));
    EXPECT_TRUE(m_host.m_hud.Is_Visible());
}

TEST_P(Cutscene_Test, A_Cutscene_Is_Ignored_While_Every_Player_Is_Dead)
{
    // Going by the player count covers one player as well as two; a single survivor would let the
    // cutscene start.
    for (u32 i = 0; i < m_host.m_players.Get_Player_Count(); ++i)
        m_host.m_players.Get_Player(i)->Kill(Default_Damage_Info());
    m_machine.Start(5, true, false);
    EXPECT_FALSE(m_machine.Is_Active());
    EXPECT_TRUE(m_host.m_overlay.Take().empty());
    EXPECT_TRUE(m_host.m_players.Get_Player(0)->Is_Input_Enabled());
}

namespace {

// While the wait runs, waiting and latched are both true. Waiting false with latched true means
// the restart has been requested and must not be requested again.
struct Death_Row {
    const char* what;
    std::function<void()> act;
    bool waiting;
    bool latched;
    std::vector<std::string> trace;
};

class Death_Test : public ::testing::Test {
protected:
    void Run(const std::vector<Death_Row>& rows)
    {
        for (const Death_Row& row : rows) {
            row.act();
            EXPECT_EQ(m_machine.Is_Waiting(), row.waiting) << row.what;
            EXPECT_EQ(m_machine.Is_Latched(), row.latched) << row.what;
            EXPECT_EQ(m_host.Take_Trace(), row.trace) << row.what;
        }
    }
    // Goes through the actor's own Kill and Revive, so the machine finds the deaths by looking at
    // the players in its next Update.
    void Set_Alive(u32 player, bool alive)
    {
        Player_Actor& p = *m_host.m_players.Get_Player(player);
        if (alive)
            p.Revive();
        else
            p.Kill(Default_Damage_Info());
    }

    // Two players, because the wait may begin only when both are dead.
    Host m_host{true};
    Death_State_Machine m_machine{m_host};
};

} // namespace

TEST_F(Death_Test, Death_Waits_Aborts_On_Revival_Waits_For_The_Cutscene_And_Restarts_Once)
{
    // Only the first word, level 300, shows up in the expected transition; the 12 is not passed on
    // and the value is 0.
    m_host.m_save->Get_Last_Checkpoint().Set(Saved_Location{{300, 12}});
    // The wait starts anew after a revival: 1.0 s passed before it, yet the second death waits
    // again. Time that runs out during a cutscene is not lost, as a single frame after its end is
    // enough to restart. Reset clears the latch while both players are still dead, so the next
    // Update begins another wait.
    Run({
        {"one player dead", [&] { Set_Alive(0, false); m_machine.Update(Step); }, false, false, {}},
        {"both dead", [&] { Set_Alive(1, false); m_machine.Update(Step); }, true, true, {}},
        {"revived within 1.5 s", [&] { m_machine.Update(1.0f); Set_Alive(1, true); m_machine.Update(Step); }, false, false, {}},
        {"dead again", [&] { Set_Alive(1, false); m_machine.Update(Step); }, true, true, {}},
        {"time up during a cutscene", [&] { m_host.m_cutscene_active = true; m_machine.Update(1.6f); }, true, true, {}},
        {"the cutscene ends", [&] { m_host.m_cutscene_active = false; m_machine.Update(Step); }, false, true,
         {"transition 2 300 0"}},
        {"latched: no second restart", [&] { m_machine.Update(5.0f); m_machine.Update(Step); }, false, true, {}},
        {"reset at the next level", [&] { m_machine.Reset(); m_machine.Update(Step); }, true, true, {}},
        {"a leaving transition reverts", [&] { m_machine.Revert(); }, false, false, {}},
    });
    // Three waits began: at the first double death, at the second and after Reset. Only the
    // revival counts as an abort; Reset and Revert do not log one.
    EXPECT_EQ(m_host.m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "Death conditions met. Waiting..."), 3);
    EXPECT_EQ(m_host.m_log->Count("Aborting death"), 1);
    EXPECT_TRUE(m_host.m_log->Contains(JQZ_Core_Dec_2005::Log_Channel_Warning, "Death_State_Machine: Reverted."));
}

TEST_F(Death_Test, The_Restart_Goes_Where_The_Mode_And_The_Saved_Places_Say)
{
    struct Case {
        const char* what;
        bool story;
        float time_left;
        Saved_Location checkpoint;
        Saved_Location teleporter;
        std::vector<std::string> trace;
    };
    // A teleporter with a nonzero level wins over the checkpoint and passes its second word on:
    // {500, 6} gives type 7, level 500, value 6. Outside story mode 1.5 s left allows the restart
    // and exactly 1.0 s does not, while story mode restarts even at 0.
    const Case cases[] = {
        {"story, no checkpoint: the current level", true, 0.0f, {{0, 0}}, {{0, 0}}, {"transition 2 77 0"}},
        {"story, checkpoint level", true, 0.0f, {{300, 4}}, {{0, 0}}, {"transition 2 300 0"}},
        {"back to the challenge teleporter", true, 0.0f, {{300, 4}}, {{500, 6}}, {"transition 7 500 6"}},
        {"arcade with time", false, 1.5f, {{300, 4}}, {{0, 0}}, {"transition 2 300 0"}},
        {"arcade, 1.0 s left: never", false, 1.0f, {{300, 4}}, {{0, 0}}, {}},
        {"challenge, no time left: never", false, 0.2f, {{300, 4}}, {{0, 0}}, {}},
    };
    for (const Case& c : cases) {
        m_host.m_story = c.story;
        m_host.m_time_left = c.time_left;
        m_host.m_save->Get_Last_Checkpoint().Set(c.checkpoint);
        m_host.m_save->Get_Last_Challenge_Teleporter().Set(c.teleporter);
        // The cases share one machine and nobody is revived between them, so Reset is what lets
        // the next case wait and restart again.
        m_machine.Reset();
        Set_Alive(0, false);
        Set_Alive(1, false);
        // The first update starts the wait, the second passes its 1.5 s and the third leaves a
        // frame for the request. The trace is read once after them, so it does not matter which
        // update asks.
        m_machine.Update(Step);
        m_machine.Update(1.6f);
        m_machine.Update(Step);
        EXPECT_EQ(m_host.Take_Trace(), c.trace) << c.what;
        // The teleporter must be used up by the restart; if it stayed set, it would also win over
        // the checkpoint at the next death.
        if (c.teleporter.m_words[0] != 0) {
            EXPECT_EQ(m_host.m_save->Get_Last_Challenge_Teleporter().Get().m_words[0], 0u) << c.what;
        }
    }
}
