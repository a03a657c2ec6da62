// Two co-op games in one process, one of them forging what it sends: a frame request its partner's
// state does not allow is refused and ends the partner's game on a network error within a second;
// one it allows changes nothing the two games would disagree on, or, where only the receiving game
// acts on it (a transition's start or a level's end that a genuine partner could have asked for
// first), parts them, and the step hash ends both at the first step they take apart.
#include "Two_Games_Fixture.h"

#include "Events/Event_Ids.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Actors/Actor_States.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Level_Manager.h"
#include "Game/Level_Script.h"
#include "Game/Transition_State_Machine.h"
#include "Network/Lockstep/Controller_Buffer.h"
#include "Core/Log_Capture.h"
#include "Util/Task_Sequence.h"

#include "lauxlib.h"
#include "lua.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace JQZ_ORVO;
using namespace Two_Games;

namespace {

// The input frame of the forging machine's buffer that carries the forged request.
constexpr u32 Forged_Frame = 150;

// Sets request on every sample of an outgoing input packet that covers the frame: every resend of
// the frame carries it alike, as a partner's own request would.
void Forge_Request(std::vector<u8>& message, u32 frame, u32 request)
{
    if (message.size() != 4 + Player_Input_Packet::Size || message[0] != Event_Ids::player_input_data ||
        message[1] != 0 || message[2] != 0 || message[3] != 0)
        return;
    Player_Input_Packet packet;
    if (!packet.Decode(message.data() + 4, Player_Input_Packet::Size))
        return;
    for (u32 i = 0; i < packet.m_controller_data_count; ++i) {
        const u32 first = packet.m_controller_data_frame_start + 2 * i;
        if (frame == first || frame == first + 1)
            packet.m_frames[i].m_bytes[8] = u8((packet.m_frames[i].m_bytes[8] & 3u) | (request << 2));
    }
    u8 bytes[Player_Input_Packet::Size];
    packet.Encode(bytes);
    std::copy(bytes, bytes + sizeof bytes, message.begin() + 4);
}

struct Forgery {
    std::string m_name;
    bool m_from_client;
    u32 m_request;
    // Refused: the receiving game ends on a network error within a second of taking it. Else it
    // takes it and the games go on alike.
    bool m_refused;
};

// Every request value from the client outside any transition; from the host the ones that matter
// most. Only 0 and the two pause requests may come at any time; a transition's start and a level's
// end need the receiving game's own transition, and no other value is ever sent.
std::vector<Forgery> Make_Forgeries()
{
    std::vector<Forgery> rows;
    for (u32 request = 0; request < 64; ++request)
        rows.push_back({"From_The_Client_" + std::to_string(request), true, request, request > Frame_Request_Save_Failed});
    for (u32 request : {Frame_Request_Pause, Frame_Request_Save_Failed, 3u, 61u, Frame_Request_Transition_Start,
                        Frame_Request_Level_End})
        rows.push_back({"From_The_Host_" + std::to_string(request), false, request, request > Frame_Request_Save_Failed});
    return rows;
}

// The golem's arena: no tutorial page holds its first steps, so what a step takes it acts on.
class Two_Games_Forgery_Test_Base : public Two_Games_Test {
protected:
    const char* Level_Name() const override { return "levels.golem_arena"; }

    struct Forging {
        Machine& forger;
        Machine& judge;
    };
    // The forger's input packets rewritten on their way to ask for request at the forged frame;
    // the other machine judges them.
    Forging Forge(bool from_client, u32 request)
    {
        Machine& forger = from_client ? m_client : m_host;
        forger.m_network.m_tamper = [request](std::vector<u8>& message) {
            Forge_Request(message, Forged_Frame, request);
        };
        return {forger, from_client ? m_host : m_client};
    }
};

class Two_Games_Forgery_Test : public Two_Games_Forgery_Test_Base, public ::testing::WithParamInterface<Forgery> {};


} // namespace

TEST_P(Two_Games_Forgery_Test, Is_Refused_Or_Changes_Nothing)
{
    const Forgery& c = GetParam();
    const auto [forger, judge] = Forge(c.m_from_client, c.m_request);
    ASSERT_TRUE(Both_In_Gameplay());

    // Frames until the judge's game has an error, or well past the frame and its limit.
    const u32 guard_frames = 20 * (Forged_Frame + 120);
    u32 last_step = 0;
    u32 last_step_frame = 0;
    u32 frame = 0;
    for (; frame < guard_frames && judge.m_network.Get_Error().Is_None(); ++frame) {
        Frame();
        if (judge.Gameplay_Steps() != last_step) {
            last_step = judge.Gameplay_Steps();
            last_step_frame = frame;
        }
        if (!c.m_refused && judge.Gameplay_Steps() >= Forged_Frame + 120 && forger.Gameplay_Steps() >= Forged_Frame + 120)
            break;
    }

    if (c.m_refused) {
        ASSERT_EQ(u32(Network_Error::synchronize), judge.m_network.Get_Error().Get_Code()) << "the request was taken";
        EXPECT_LE(last_step, Forged_Frame) << "no step ran past the forged frame";
        EXPECT_GE(last_step + 30, Forged_Frame) << "refused at the forged frame, not before";
        // From the last step before the refusal to the error: within the limit.
        EXPECT_LE(frame - last_step_frame, 60u);
        // The refused game takes no more steps.
        const u32 stopped = judge.Gameplay_Steps();
        for (u32 i = 0; i < 120; ++i)
            Step_More();
        EXPECT_EQ(stopped, judge.Gameplay_Steps());
    } else {
        EXPECT_TRUE(judge.m_network.Get_Error().Is_None()) << judge.m_network.Get_Error().Get_Code();
        EXPECT_TRUE(forger.m_network.Get_Error().Is_None()) << forger.m_network.Get_Error().Get_Code();
        for (u32 step = 1; step <= Forged_Frame + 120; ++step)
            ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
        // The forger's own frame did not carry it (it was forged on the way), so only the judge
        // asked its screen for the page.
        bool asked = false;
        for (const auto& page : judge.m_pages)
            asked = asked || page.second.second == c.m_request;
        EXPECT_EQ(c.m_request != Frame_Request_None, asked) << "the request reached the game";
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, Two_Games_Forgery_Test, ::testing::ValuesIn(Make_Forgeries()),
                         [](const ::testing::TestParamInfo<Forgery>& info) { return info.param.m_name; });


namespace {

// Where the host's forced transition (a restart, asked for by the host's game) stands on the
// receiving machine when it takes the forged frame.
enum class At_Forged_Frame {
    Transition_Pending, // both took its event; no step began its fade yet
    Transition_Fading,  // a step began its fade on both; no step ended the level yet
};

struct Transition_Forgery {
    std::string m_name;
    bool m_from_client;
    u32 m_request;
    At_Forged_Frame m_at;
    // The receiving game acts on it alone (its partner's own frame never asked): the two part,
    // and the step hash ends both at the first step they take apart. Else it changes nothing.
    bool m_parts;
};

// The two requests where the receiving game accepts them, as it must a partner's genuine ones: a
// transition's start while one is pending or fading, a level's end while fading. Nothing the
// receiving game holds tells a forged one from a partner whose fade or event came first.
std::vector<Transition_Forgery> Make_Transition_Forgeries()
{
    std::vector<Transition_Forgery> rows;
    for (bool from_client : {true, false}) {
        const std::string from = from_client ? "From_The_Client_" : "From_The_Host_";
        rows.push_back({from + "62_While_Pending", from_client, Frame_Request_Transition_Start,
                        At_Forged_Frame::Transition_Pending, true});
        rows.push_back({from + "62_While_Fading", from_client, Frame_Request_Transition_Start,
                        At_Forged_Frame::Transition_Fading, false});
        rows.push_back({from + "63_While_Fading", from_client, Frame_Request_Level_End,
                        At_Forged_Frame::Transition_Fading, true});
    }
    return rows;
}

// Steps before the forged frame at which the host's game asks for the restart: its event reaches
// both games within a step or two, and their own frames ask for its start some steps after that,
// and for the level's end some steps after the fade began.
u32 Restart_Ahead(At_Forged_Frame at) { return at == At_Forged_Frame::Transition_Pending ? 3u : 10u; }

class Two_Games_Transition_Forgery_Test : public Two_Games_Forgery_Test_Base,
                                          public ::testing::WithParamInterface<Transition_Forgery> {
protected:
    bool Ended(const Machine& machine) const { return !machine.m_network.Get_Error().Is_None(); }
};

} // namespace

TEST_P(Two_Games_Transition_Forgery_Test, Changes_Nothing_Or_Ends_Both_Games_Where_They_Part)
{
    const Transition_Forgery& c = GetParam();
    const auto [forger, judge] = Forge(c.m_from_client, c.m_request);
    ASSERT_TRUE(Both_In_Gameplay());

    // The restart, then frames until both left the level or either game ended. The forged sample
    // covers the frame and one beside it: the state asked for holds from the step before.
    bool requested = false;
    bool checked = false;
    for (u32 frame = 0; frame < 20 * (Forged_Frame + 120); ++frame) {
        if (!requested && m_host.Gameplay_Steps() + Restart_Ahead(c.m_at) >= Forged_Frame) {
            Game_Context_Scope scope(m_host.m_context);
            m_host.m_game->Request_Transition(JQZ_Core_Dec_2005::Generate_MiniMD5(Level_Name()), 0,
                                              Transition_Type::death_restart);
            requested = true;
        }
        Frame();
        if (!checked && judge.Gameplay_Steps() == Forged_Frame - 2) {
            const Transition_State_Machine& transition = judge.m_game->Get_Transition_State_Machine();
            if (c.m_at == At_Forged_Frame::Transition_Pending) {
                ASSERT_TRUE(transition.Has_Forced_Event() && !transition.Is_Fading()) << "the transition is pending";
            } else {
                ASSERT_TRUE(transition.Is_Fading()) << "the transition fades";
            }
            checked = true;
        }
        if (Ended(judge) || Ended(forger) || (!m_host.m_game->Is_In_Gameplay() && !m_client.m_game->Is_In_Gameplay()))
            break;
    }
    ASSERT_TRUE(checked) << "the receiving game never reached the step before the forged frame";

    // The next level, as the restart leads both there: the forged frame is not forged again there.
    forger.m_network.m_tamper = nullptr;
    if (!Ended(judge) && !Ended(forger)) {
        ASSERT_TRUE(Both_In_Gameplay() || Ended(judge) || Ended(forger)) << "both came back";
        const u32 until = std::max(judge.Gameplay_Steps(), forger.Gameplay_Steps()) + 60;
        for (u32 frame = 0; frame < 20 * 60 && !Ended(judge) && !Ended(forger); ++frame) {
            Frame();
            if (judge.Gameplay_Steps() >= until && forger.Gameplay_Steps() >= until)
                break;
        }
    }

    const Step_Hash_Exchange* exchanges[2] = {judge.m_game->Get_Step_Hash_Exchange(), forger.m_game->Get_Step_Hash_Exchange()};
    if (!c.m_parts) {
        EXPECT_FALSE(Ended(judge)) << judge.m_network.Get_Error().Get_Code();
        EXPECT_FALSE(Ended(forger)) << forger.m_network.Get_Error().Get_Code();
        const u32 last = std::min(judge.Gameplay_Steps(), forger.Gameplay_Steps());
        EXPECT_GT(last, Forged_Frame + 60);
        for (u32 step = 1; step <= last; ++step)
            ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "step " << step;
        return;
    }
    // Parted: the step hash (every step is compared here) ends the games on the network error at
    // the first step they took apart: the forged one, or the first of the next level, which one of
    // them began a step early.
    const bool judge_failed = exchanges[0]->Has_Failed(), forger_failed = exchanges[1]->Has_Failed();
    ASSERT_TRUE(judge_failed || forger_failed) << "the games went on apart";
    const u32 mismatch = judge_failed ? exchanges[0]->Get_Mismatch_Step() : exchanges[1]->Get_Mismatch_Step();
    EXPECT_GE(mismatch + 1, Forged_Frame);
    EXPECT_LE(mismatch, Forged_Frame + 1);
    for (u32 i = 0; i < 2; ++i)
        if (exchanges[i]->Has_Failed()) {
            EXPECT_EQ(u32(Network_Error::synchronize), (i == 0 ? judge : forger).m_network.Get_Error().Get_Code());
        }
}

INSTANTIATE_TEST_SUITE_P(In_Transitions, Two_Games_Transition_Forgery_Test, ::testing::ValuesIn(Make_Transition_Forgeries()),
                         [](const ::testing::TestParamInfo<Transition_Forgery>& info) { return info.param.m_name; });

namespace {

// The first enemy of the game, null when none lives.
Actor_Enemy* First_Enemy(Game_Manager& game)
{
    Entity_Manager* entities = game.Get_Entity_Manager();
    for (u32 slot = 0; entities != nullptr && slot < entities->Get_Entities_Count(); ++slot)
        if (auto* enemy = dynamic_cast<Actor_Enemy*>(entities->Get_Slot(slot)))
            if (enemy->Is_Initialized())
                return enemy;
    return nullptr;
}

// Sets field of the parameter table the reference names to value (the script's own state).
void Set_Param(lua_State* L, s32 ref, const char* field, double value)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    ASSERT_TRUE(lua_istable(L, -1));
    lua_pushnumber(L, value);
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}

} // namespace

TEST_F(Two_Games_Test, Script_State_Changed_In_One_Game_Changes_Its_Step_Hash)
{
    // Script state that decides play, changed in the client's game only after a step both games
    // took alike: each change must change the hash.
    struct Change {
        const char* m_what;
        std::function<void(Game_Manager&)> m_change;
    };
    const Change changes[] = {
        {"a level script value under an id key", [](Game_Manager& g) {
             lua_State* L = g.Get_Level_Script()->Get_Lua_State();
             ASSERT_EQ(0, luaL_dostring(L, "coop_ids = { [generate_minimd5('shown')] = false }"));
             ASSERT_EQ(0, luaL_dostring(L, "coop_ids[generate_minimd5('shown')] = true"));
         }},
        {"a value under an id key deep in a level script table", [](Game_Manager& g) {
             lua_State* L = g.Get_Level_Script()->Get_Lua_State();
             ASSERT_EQ(0, luaL_dostring(L, "coop_ids[generate_minimd5('tips')] = { [generate_minimd5('a')] = { shown = 1 } }"));
         }},
        {"an enemy's main parameters", [](Game_Manager& g) {
             Actor_Enemy* enemy = First_Enemy(g);
             ASSERT_NE(nullptr, enemy);
             Actor_State_Handler* handler = enemy->Get_State_Handler();
             Set_Param(handler->Get_Lua_State(), handler->Get_Main_State().Get_Interface().Get_Local_Params_Ref(), "coop_timer", 1.5);
         }},
        {"an enemy's state parameters", [](Game_Manager& g) {
             Actor_Enemy* enemy = First_Enemy(g);
             ASSERT_NE(nullptr, enemy);
             Actor_State_Handler* handler = enemy->Get_State_Handler();
             ASSERT_LT(handler->Get_Cur_State_Id(), handler->Get_State_Count());
             Set_Param(handler->Get_Lua_State(), handler->Get_State(handler->Get_Cur_State_Id()).Get_Interface().Get_Local_Params_Ref(),
                       "coop_timer", 2.5);
         }},
    };

    ASSERT_TRUE(Both_In_Gameplay());
    // The meadow's generator has let its drifter out by then.
    ASSERT_TRUE(Run_Steps(600, [&] {}));
    const u32 step = std::min(m_host.Gameplay_Steps(), m_client.Gameplay_Steps());
    ASSERT_EQ(m_host.m_hashes[step], m_client.m_hashes[step]) << "both games went alike so far";
    Game_Context_Scope scope(m_client.m_context);
    ASSERT_NE(nullptr, First_Enemy(*m_client.m_game)) << "an enemy lives";
    u32 before = m_client.m_game->Compute_Step_Hash();
    for (const Change& change : changes) {
        change.m_change(*m_client.m_game);
        ASSERT_FALSE(HasFatalFailure()) << change.m_what;
        const u32 after = m_client.m_game->Compute_Step_Hash();
        EXPECT_NE(before, after) << change.m_what << " is part of the hash";
        before = after;
    }
}

namespace {

// A machine that stops (hung, or its program stopped) at a point of its level start-up; the other
// waits for it there.
struct Startup_Hang {
    std::string m_name;
    bool m_client_hangs;
    // The start-up job (by its place in the queue) at which the machine stops.
    s32 m_job;
    // What the waiting machine names when it gives up.
    const char* m_waited_for;
};

// The queue's places: 0 the old level's teardown, 4 the level's load, 5 the meeting once both
// loaded, 7 the meeting once both made their entities. (The two games here share the process's
// loaders, so only one of them stops inside a load.)
const Startup_Hang g_startup_hangs[] = {
    {"Client_Before_Anything", true, 0, "its old level torn down"},
    {"Client_Before_Reporting_Its_Load", true, 5, "its level loaded"},
    {"Host_While_Loading", false, 4, "its level loaded"},
    {"Client_Before_Reporting_Its_Entities", true, 7, "its level's entities made"},
};

// The job a starting game runs (-1 when it runs none).
s32 Startup_Job(const Game_Manager& game)
{
    const Task_Sequence* startup = game.Is_Starting_Up() ? game.Get_Startup_Sequence() : nullptr;
    return startup != nullptr ? startup->Get_Current_Index() : -1;
}

constexpr s32 Load_Job = 4;

class Two_Games_Startup_Hang_Test : public Two_Games_Test, public ::testing::WithParamInterface<Startup_Hang> {
protected:
    // A machine in its own load gets the data before it steps on: the loader threads' pace is
    // this process's, and steps that run meanwhile would count towards the load's own time-out.
    void Await_Load(Machine& machine)
    {
        if (Startup_Job(*machine.m_game) != Load_Job)
            return;
        Game_Context_Scope scope(machine.m_context);
        Level_Manager* levels = machine.m_game->Get_Level_Manager();
        EXPECT_TRUE(Testing::Poll_Until(
            [&] {
                Update_Loaders();
                levels->Update_Resources();
                return levels->Is_Level_Loaded();
            },
            std::chrono::minutes(2)));
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
};

} // namespace

// A partner that stops during the start-up is waited for as long as the start-up may last; then
// the waiting game ends as a start-up that ran out of time does, with its text (the game screen
// shows it on the game error screen).
TEST_P(Two_Games_Startup_Hang_Test, The_Waiting_Machine_Ends_On_The_Start_Up_Time_Out_After_Its_Limit)
{
    const Startup_Hang& c = GetParam();
    Machine& hung = c.m_client_hangs ? m_client : m_host;
    Machine& waiter = c.m_client_hangs ? m_host : m_client;
    const u32 limit_frames = u32(Basic_Task::default_timeout / Step);

    // Both run until the one stops at its job; then only the other, until its game ends or well
    // past its limit. The wait counts from the waiter's last step in its start-up.
    bool stopped = false;
    s32 waiter_job = -1;
    u32 waited = 0;
    for (u32 frame = 0; frame < 20 * 60 * 60 && waited <= limit_frames + 300; ++frame) {
        Update_Loaders();
        stopped = stopped || (hung.m_game->Is_Starting_Up() && Startup_Job(*hung.m_game) >= c.m_job);
        if (!stopped) {
            ASSERT_FALSE(hung.m_game->Is_In_Gameplay()) << "the start-up ended before the stop";
            Await_Load(hung);
            hung.Run_Frame();
        }
        Await_Load(waiter);
        waiter.Run_Frame();
        if (!waiter.m_network.Get_Error().Is_None() || waiter.m_game->Get_Error_Text_Id() != -1)
            break;
        waited = Startup_Job(*waiter.m_game) == waiter_job ? waited + 1 : 0;
        waiter_job = Startup_Job(*waiter.m_game);
        // Half the limit: a partner that is only slow is still waited for.
        if (waited == limit_frames / 2) {
            EXPECT_TRUE(waiter.m_network.Get_Error().Is_None());
        }
    }
    ASSERT_TRUE(stopped) << "the machine never reached job " << c.m_job << "; the other at " << Startup_Job(*waiter.m_game)
                         << " ended with " << waiter.m_network.Get_Error().Get_Code() << " / " << waiter.m_game->Get_Error_Text_Id();
    EXPECT_TRUE(waiter.m_game->Is_Starting_Up());
    EXPECT_EQ(Game_Manager::Error_Startup_Timed_Out, waiter.m_game->Get_Error_Text_Id()) << "the start-up's time-out";
    EXPECT_TRUE(waiter.m_network.Get_Error().Is_None()) << "no network error of its own";
    EXPECT_LE(waited, limit_frames + 60) << "within a second of the limit";
    EXPECT_GE(waited, limit_frames / 2);
    EXPECT_EQ(1u, m_log->Find(std::string("waiting for the partner (") + c.m_waited_for + "): the game ends").size());
    // The hung machine's own game is no business of the waiter's: it shows no error of its own.
    EXPECT_TRUE(hung.m_network.Get_Error().Is_None());
}

INSTANTIATE_TEST_SUITE_P(Hangs, Two_Games_Startup_Hang_Test, ::testing::ValuesIn(g_startup_hangs),
                         [](const ::testing::TestParamInfo<Startup_Hang>& info) { return info.param.m_name; });

