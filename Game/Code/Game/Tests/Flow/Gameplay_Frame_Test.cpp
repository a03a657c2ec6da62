// Tests of the gameplay step: the order in which the level's parts run, what a tutorial popup, a
// cutscene and a signed-out user hold back, and the lock-step gate with one and two players.
#include "Flow_Test_Host.h"

#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Camera/Ingame_Camera_Provider.h"
#include "Game/Collision/Collision_Manager_Impl.h"
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Game/Game_Manager.h"
#include "Game/Level_Manager.h"
#include "Game/Level_Script.h"
#include "Game/Arcade_Score.h"
#include "Game/World/Particle_Manager.h"
#include "Game/World/Physical_Particle_Manager.h"
#include "Game/Tutorial_Popups.h"
#include "Game/World/World_Topology.h"
#include "Network/Lockstep/Controller_Buffer.h"
#include "System/Save_Game_Data.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Runs single gameplay steps on a game whose level parts are replaced by ones that append their
// name to a shared trace, then compares that trace with the expected order. Traced_Game swaps the
// parts in once the real ones are built, and Scripted_Buffer decides whether a step may run, from
// the local input and the partner's frames a test hands in. A test calls Start first, which builds
// the game and its level and empties the trace, then sets up its condition, steps, and takes the
// trace. A co-op step needs the partner's frame delivered beforehand, or it is held and leaves no
// trace.
constexpr float Frame_Step = 1.0f / 60.0f;
using Trace = std::vector<std::string>;

struct Traced_Script : Level_Script {
    explicit Traced_Script(Trace& t) : trace(t) {}
    void Update(float, float) override { trace.push_back("level script"); }
    void End_Arcade_Run() override { trace.push_back("end arcade run"); }
    Trace& trace;
};
// Both overrides leave out the base class, so no physics runs and the trace shows just the moment
// of each call.
struct Traced_Collision : Collision_Manager_Impl {
    explicit Traced_Collision(Trace& t) : trace(t) {}
    void Step(float) override { trace.push_back("physics step"); }
    void Report_Overlaps() override { trace.push_back("overlaps"); }
    Trace& trace;
};
// Players are not moved by a step, since the base update is not called; a test that needs a
// position has to set it.
struct Traced_Players : Player_Manager {
    explicit Traced_Players(Trace& t) : trace(t) {}
    void Update(const Player_Input_Frame&, const Player_Input_Frame&, float) override { trace.push_back("players"); }
    Trace& trace;
};
struct Traced_Bullets : Bullet_Manager {
    explicit Traced_Bullets(Trace& t) : trace(t) {}
    void Update(float) override { trace.push_back("bullets"); }
    // Keeps the box of the latest draw, so a test can check the window that bullets are drawn for
    // as well as the call itself.
    void Render(float, const View_Box& box) override
    {
        trace.push_back("bullet graphics");
        last_box = box;
    }
    Trace& trace;
    View_Box last_box = {};
};
struct Traced_Decorations : Decoration_Manager {
    explicit Traced_Decorations(Trace& t) : trace(t) {}
    void Update(float, const float* positions, u32 count, const float*) override
    {
        // The count becomes part of the entry, so the expected order also checks how many
        // positions are passed: "decorations 1" for one player and "decorations 2" in co-op.
        trace.push_back("decorations " + std::to_string(count));
        if (count > 0)
            first_x = positions[0];
    }
    Trace& trace;
    float first_x = 0.0f;
};
struct Traced_Physical : Physical_Particle_Manager {
    explicit Traced_Physical(Trace& t) : trace(t) {}
    void Update(float) override { trace.push_back("physical particles"); }
    Trace& trace;
};
struct Traced_Particles : Particle_Manager {
    explicit Traced_Particles(Trace& t) : trace(t) {}
    void Update(float, const View_Box&) override { trace.push_back("particles"); }
    Trace& trace;
};
struct Traced_Popups : Tutorial_Popups {
    explicit Traced_Popups(Trace& t) : Tutorial_Popups(nullptr, false), trace(t) {}
    // Returning true holds the game: the step then goes straight on to the hud and skips the
    // script, physics, entities and the other parts between them.
    bool Update(float, s32, Game_Controller* first, Game_Controller* second) override
    {
        // Noted before the hold is returned, so the popups appear in the trace even on a step they
        // stop.
        trace.push_back("popups");
        // What the popups would read: the continue action (22) on each frame, "-" for no frame.
        seen = std::string(first != nullptr && first->Was_Pressed(22) ? "1" : "0") +
               (second == nullptr ? "-" : second->Was_Pressed(22) ? "1" : "0");
        return hold;
    }
    Trace& trace;
    bool hold = false;
    std::string seen;
};
struct Traced_Camera : Ingame_Camera {
    // The id goes to the base class alone; the trace is labelled with the player index the step
    // passes, so the cameras with ids 1 and 2 appear as "camera 0" and "camera 1".
    Traced_Camera(u32 id, Trace& t) : Ingame_Camera(id), trace(t) {}
    void Update(float, const Player_Input_Frame&, u32 player) override
    {
        trace.push_back("camera " + std::to_string(player));
    }
    Trace& trace;
};
struct Traced_Hud : Hud_Overlay {
    explicit Traced_Hud(Trace& t) : Hud_Overlay(false), trace(t) {}
    // The cutscene flag is written into the entry, which lets a trace comparison check the flag
    // along with the order.
    void Update(float, bool cutscene) override { trace.push_back(cutscene ? "hud (cutscene)" : "hud"); }
    Trace& trace;
};

// A lock-step of the test's making: the local frame comes from the test, and the partner's frame
// of each step is handed in by the test; a step runs once the partner's frame of it is there.
class Scripted_Buffer : public Controller_Buffer {
public:
    // The input is kept by reference to the game's m_input, so a change a test makes there is seen
    // the next time a local frame is taken.
    Scripted_Buffer(u32 players, const Input_Frame_State& input)
        : Controller_Buffer(1, 0), m_players(players), m_input(input)
    {
    }

    // Returns the number of steps released, 0 or 1. On 0 the game holds the step and asks again at
    // its next update, and m_step stays where it is.
    u32 Push_Local_Frame(Game_Controller*, s32, u32 request, float) override
    {
        // The local frame is fixed at the first call for a step. Later calls for the same held
        // step keep it, so a button let go during the wait still counts as pressed when the step
        // runs.
        if (!m_local_taken) {
            m_local = {m_input, request};
            m_local_taken = true;
        }
        // With one player there is nobody to wait for, so the step is released on each call.
        if (m_players == 2 && !m_present[m_step % window])
            return 0;
        m_released[0] = m_local;
        m_released[1] = {};
        if (m_players == 2) {
            m_released[1] = m_remote[m_step % window];
            // Freeing the slot matters because it is used again eight steps later: without this,
            // step 8 would run on the frame of step 0.
            m_present[m_step % window] = false;
        }
        ++m_step;
        // Lets the next call take a fresh local frame for the new step.
        m_local_taken = false;
        return 1;
    }
    // An index beyond 1 falls back to the first player's frame, which keeps the read inside the
    // array.
    const Player_Input_Frame& Get_Player_Frame(u32 player) const override { return m_released[player < 2 ? player : 0]; }
    void Send_Input_Packet() override {}

    // The partner's frame of a step; one outside the window of steps ahead is dropped.
    void Arrive(u32 step, const Player_Input_Frame& frame)
    {
        // When step 3 is next, steps 3 to 10 are accepted. Step 1 is stale, and step 11 would land
        // in slot 3 and overwrite the frame still waited for.
        if (step < m_step || step >= m_step + window)
            return;
        m_remote[step % window] = frame;
        m_present[step % window] = true;
    }

private:
    static constexpr u32 window = 8;
    u32 m_players;
    const Input_Frame_State& m_input;
    u32 m_step = 0;
    bool m_local_taken = false;
    Player_Input_Frame m_local = {};
    Player_Input_Frame m_remote[window] = {};
    bool m_present[window] = {};
    Player_Input_Frame m_released[2] = {};
};

// Delivers a notify event into the trace, to show where the step dispatches.
class Notify_Tracer : public Event_Listener {
public:
    void Handle_Event(u32, const Event_Payload_View&) override
    {
        // The listener is registered before a game exists, so there may be no trace to write to
        // until Start has set one.
        if (m_trace != nullptr)
            m_trace->push_back("events");
    }
    u32 Get_Event_Id() const override { return Event_Ids::player_menu_state; }
    Trace* m_trace = nullptr;
};

Game_Session_Parameters Params(bool coop, s32 mode)
{
    Game_Session_Parameters p = Game_Session_Parameters::Make_Default();
    p.m_bytes[0] = coop ? 1 : 0;
    p.m_bytes[2] = 1;
    p.Set_Game_Mode(mode);
    return p;
}

class Traced_Game : public Game_Manager {
public:
    // The hud is replaced here and not with the level parts; m_trace is already constructed when
    // the body runs, so the reference is valid.
    Traced_Game(bool coop, s32 mode) : Game_Manager(Params(coop, mode), false)
    {
        m_hud.Reset(new Traced_Hud(m_trace));
    }
    void Create_Level_Parts() override
    {
        // The base has to build its parts first: run afterwards, it would put the real ones back
        // in place of the traced ones.
        Game_Manager::Create_Level_Parts();
        const bool coop = Is_Coop_Game();
        m_level_script.Reset(m_script = new Traced_Script(m_trace));
        m_collision_manager.Reset(new Traced_Collision(m_trace));
        Traced_Players* players = new Traced_Players(m_trace);
        // The replacement manager starts without the players the base made, so they are created
        // again before it is installed: one player, or two in co-op, with index 0 as the local
        // one.
        players->Create_Players(coop);
        players->Set_Local_Player_Index(0);
        m_player_manager.Reset(players);
        // The raw pointer is a view for the tests; the owning member holds the object, and another
        // Create_Level_Parts replaces both.
        m_bullet_manager.Reset(m_bullets = new Traced_Bullets(m_trace));
        m_decoration_manager.Reset(m_decorations = new Traced_Decorations(m_trace));
        m_physical_particle_manager.Reset(new Traced_Physical(m_trace));
        m_particle_manager.Reset(new Traced_Particles(m_trace));
        m_tutorial_popups.Reset(m_popups = new Traced_Popups(m_trace));
        m_cameras[0] = Ref_Ptr<Ingame_Camera>(new Traced_Camera(1, m_trace));
        m_cameras[1] = Ref_Ptr<Ingame_Camera>(new Traced_Camera(2, m_trace));
        m_controller_buffer.Reset(m_scripted_buffer = new Scripted_Buffer(coop ? 2 : 1, m_input));
    }
    void Update_Entities(float) override { m_trace.push_back("entities"); }
    // A test sets m_user to -1 to play a signed-out user.
    s32 Get_Active_User_Index() const override { return m_user; }
    bool Is_System_UI_On() const override { return m_system_ui; }

    // Swapping with an empty trace hands over the entries and clears the member, so the next Take
    // returns just what was added since.
    Trace Take()
    {
        Trace t;
        t.swap(m_trace);
        return t;
    }

    Trace m_trace;
    Input_Frame_State m_input = {};
    Scripted_Buffer* m_scripted_buffer = nullptr;
    s32 m_user = 0;
    bool m_system_ui = false;
    Traced_Script* m_script = nullptr;
    Traced_Bullets* m_bullets = nullptr;
    Traced_Decorations* m_decorations = nullptr;
    Traced_Popups* m_popups = nullptr;
};

// The whole step in order, for one player; the co-op step adds the second camera.
const Trace g_full_step = {"events",      "popups",       "level script",  "physics step",    "overlaps",
                           "entities",    "players",      "bullets",       "decorations 1",   "physical particles",
                           "camera 0",    "particles",    "hud"};

class Gameplay_Frame_Test : public ::testing::Test {
protected:
    Gameplay_Frame_Test()
    {
        Create_Event_Manager(m_system_events, true);
        Create_Event_Manager(m_game_events, false);
        Set_Event_Managers(m_game_events.Get(), m_system_events.Get());
        m_game_events->Add_Listener(&m_notify);
    }
    // The listener is a member declared after the event manager and so destroyed before it; it has
    // to be removed by hand while both still exist.
    ~Gameplay_Frame_Test() override
    {
        m_game.reset();
        m_game_events->Remove_Listener(&m_notify);
        Set_Event_Managers(nullptr, nullptr);
    }
    // A new game with its level built (the step is run directly, as in gameplay).
    void Start(bool coop, s32 mode = Game_Session_Parameters::Mode_Story)
    {
        // The old game is destroyed before the system events are cleared, so events it leaves
        // queued do not reach the new game.
        m_game.reset();
        m_system_events->Clear();
        m_game = std::make_unique<Traced_Game>(coop, mode);
        m_game->Level_Create();
        // Drops whatever building the level traced, so a test starts from an empty trace.
        m_game->Take();
        // The trace belongs to the game, so the listener has to be pointed at the new one after
        // each start.
        m_notify.m_trace = &m_game->m_trace;
    }
    void Post_Notify()
    {
        const u32 payload = 0;
        // Posts without dispatching: "events" enters the trace only when the step itself
        // dispatches the game's events, which shows where in the order that happens.
        m_game_events->Post(Event_Ids::player_menu_state, &payload, sizeof(payload), Event_Post_Local);
    }
    // The peer's frame of a step arriving through the system event manager.
    void Peer_Frame(u32 step, u32 request, u32 pressed = 0)
    {
        Player_Input_Frame frame = {};
        frame.m_request = request;
        frame.m_state.m_pressed = pressed;
        m_game->m_scripted_buffer->Arrive(step, frame);
    }
    // Returns the player, counted from 1, and the request, with {0, 0} for none. A pause in the
    // partner's frame gives {2, Frame_Request_Pause}.
    std::pair<u32, u32> Menu_Request()
    {
        u32 player, request;
        m_game->Take_Goal_Result(player, request);
        return {player, request};
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Owner_Ptr<Event_Manager> m_system_events;
    Owner_Ptr<Event_Manager> m_game_events;
    Flow_Test::Recording_Overlay m_overlay;
    Notify_Tracer m_notify;
    std::unique_ptr<Traced_Game> m_game;
};

} // namespace

TEST_F(Gameplay_Frame_Test, One_Step_Runs_The_Level_In_Its_Fixed_Order)
{
    Trace coop_step = g_full_step;
    coop_step[8] = "decorations 2";
    // Index 10 is "camera 0", so inserting at 11 puts the second camera right after it and before
    // the particles.
    coop_step.insert(coop_step.begin() + 11, "camera 1");
    for (const bool coop : {false, true}) {
        Start(coop);
        // Without the partner's frame of step 0 the co-op step would be held and the trace would
        // be empty.
        if (coop)
            Peer_Frame(0, 0);
        Post_Notify();
        m_game->Update_Gameplay(Frame_Step);
        EXPECT_EQ(m_game->Take(), coop ? coop_step : g_full_step) << (coop ? "co-op" : "single");
        EXPECT_TRUE(m_game_events->Is_Locked());
        // The level time and the time played in the save advance by the same single step.
        EXPECT_FLOAT_EQ(m_game->Get_Level_Time(), Frame_Step);
        Ref_Ptr<Save_Game_Data> save;
        m_game->Get_Save_Game(save);
        EXPECT_FLOAT_EQ(save->Get_Time_Played().Get(), Frame_Step);
    }
}

TEST_F(Gameplay_Frame_Test, Bullets_Are_Drawn_Once_Per_Frame_However_Many_Steps_It_Holds)
{
    Start(false);
    m_game->Update_Gameplay(Frame_Step);
    m_game->Update_Gameplay(Frame_Step);
    // Discards the two steps, so the count below covers the drawn frame. The full step has no
    // "bullet graphics" entry: drawing belongs to Update_Frame.
    m_game->Take();
    m_game->Update_Frame(Frame_Step);
    const Trace frame = m_game->Take();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "bullet graphics"), 1);
}

TEST_F(Gameplay_Frame_Test, Popups_Cutscenes_Transitions_And_A_Signed_Out_User_Hold_Back_Their_Parts)
{
    Trace cutscene_step = g_full_step;
    cutscene_step.erase(cutscene_step.begin() + 1); // no popups during a cutscene
    cutscene_step.back() = "hud (cutscene)";
    Trace transition_step = g_full_step;
    // Index 1 is the popups entry, which a transition leaves out just as a cutscene does; the hud
    // keeps its ordinary form here.
    transition_step.erase(transition_step.begin() + 1);
    struct Case {
        const char* what;
        std::function<void(Traced_Game&)> set_up;
        Trace expected;
        bool time_runs;
        bool locked_after;
    };
    // Level time stands still in all four cases, yet in the cutscene and the transition the
    // simulation parts still run. The signed-out user stops the step before it dispatches events,
    // hence the empty trace and the unlocked manager.
    const Case cases[] = {
        {"a popup holds the game", [](Traced_Game& g) { g.m_popups->hold = true; }, {"events", "popups", "hud"}, false,
         true},
        {"a cutscene", [](Traced_Game& g) { g.Start_Cutscene(3, false, false); }, cutscene_step, false, true},
        {"a transition", [this](Traced_Game&) {
             const Transition_Forced_Event forced = {Transition_Type::other_entry, 5, 0};
             m_system_events->Post(Event_Ids::transition_forced, &forced, sizeof(forced), Event_Post_Local);
             // Dispatched at once, so the transition is already under way when the step under test
             // begins.
             m_system_events->Dispatch(Frame_Step);
         }, transition_step, false, true},
        {"the user signed out", [](Traced_Game& g) { g.m_user = -1; }, {}, false, false},
    };
    for (const Case& c : cases) {
        Start(false);
        c.set_up(*m_game);
        // Setting up a case may trace or log something; clearing both here leaves just the step's
        // own output to compare.
        m_game->Take();
        m_log->Clear();
        Post_Notify();
        m_game->Update_Gameplay(Frame_Step);
        EXPECT_EQ(m_game->Take(), c.expected) << c.what;
        EXPECT_EQ(m_game->Get_Level_Time() > 0.0f, c.time_runs) << c.what;
        EXPECT_EQ(m_game_events->Is_Locked(), c.locked_after) << c.what;
        // The message is expected in exactly the case that leaves the manager unlocked, the
        // signed-out user.
        EXPECT_EQ(m_log->Has_Line("User has signed out of the machine, failing and quitting."), !c.locked_after)
            << c.what;
        // A step that stopped early leaves the posted event in the queue; it must not be delivered
        // to a later game.
        m_game_events->Clear();
    }
}

TEST_F(Gameplay_Frame_Test, The_Co_Op_Step_Waits_For_The_Peers_Frame_And_Runs_When_It_Arrives)
{
    Start(true);
    struct Row {
        const char* what;
        std::function<void()> act;
        bool ran;                     // the simulation part of the step ran
        std::pair<u32, u32> request;  // the pending menu request after it
    };
    // The buffer's step number moves on only in rows that run. Row three releases step 0, so step
    // 2 alone cannot run in row four; step 1 then runs, and step 2 follows from its stored frame.
    // Step 3 is next in the last row, where the frame of step 1 is dropped.
    const Row rows[] = {
        {"no peer frame: held", [] {}, false, {0, 0}},
        {"still none: held", [] {}, false, {0, 0}},
        {"step 0 arrives late", [&] { Peer_Frame(0, Frame_Request_Pause); }, true, {2, Frame_Request_Pause}},
        {"step 2 arrives before step 1", [&] { Peer_Frame(2, 0); }, false, {0, 0}},
        {"step 1 arrives", [&] { Peer_Frame(1, 0); }, true, {0, 0}},
        {"step 2 was there already", [] {}, true, {0, 0}},
        {"a stale frame of step 1 does not release step 3", [&] { Peer_Frame(1, 0); }, false, {0, 0}},
    };
    // Posted once, before the held rows: the event waits in the queue until the first step that
    // runs.
    Post_Notify();
    for (const Row& row : rows) {
        row.act();
        m_game->Update_Gameplay(Frame_Step);
        const Trace trace = m_game->Take();
        EXPECT_EQ(!trace.empty(), row.ran) << row.what;
        if (row.ran) {
            // The first step that runs has 14 entries, the 13 of the full step and the second
            // camera. Later ones have no event to deliver and so 13.
            EXPECT_EQ(trace.size(), g_full_step.size() + 1 - (trace.front() == "events" ? 0 : 1)) << row.what;
        }
        EXPECT_EQ(Menu_Request(), row.request) << row.what;
        EXPECT_TRUE(m_game_events->Is_Locked()) << row.what;
    }
    // Seven updates but three released steps: a held step adds no level time.
    EXPECT_FLOAT_EQ(m_game->Get_Level_Time(), 3 * Frame_Step);
}

TEST_F(Gameplay_Frame_Test, The_Local_Frame_Of_A_Held_Step_Is_Taken_Once)
{
    Start(true);
    m_game->m_input.m_pressed = 1u << 8; // the teleporter action, pressed while the step waits
    const Challenge_Teleporter_Event teleporter = {40, 41, 1, {}};
    m_game_events->Post(Event_Ids::challenge_teleporter, &teleporter, sizeof(teleporter), Event_Post_Local);
    // No partner frame has arrived, so this update is held, but the buffer has already taken the
    // local frame with the press in it.
    m_game->Update_Gameplay(Frame_Step);
    // The button is let go before the step runs; the press below can therefore come only from the
    // frame taken earlier.
    m_game->m_input.m_pressed = 0;
    Peer_Frame(0, 0);
    m_game->Update_Gameplay(Frame_Step);
    // The handler ran in this step's dispatch; the frame of the held step still carries the press.
    u32 level, object;
    m_game->Get_Teleporter_Activation(level, object);
    EXPECT_EQ(level, 40u);
    EXPECT_EQ(object, 41u);
    EXPECT_TRUE(m_game->Get_Player_Manager()->Get_Player(1)->Is_Awesome());
    Peer_Frame(1, 0);
    // A new step takes a new local frame, now without the press, so the level falls back to 0
    // while the object id stays.
    m_game->Update_Gameplay(Frame_Step);
    m_game->Get_Teleporter_Activation(level, object);
    EXPECT_EQ(level, 0u) << "without the press only the object id is kept";
    EXPECT_EQ(object, 41u);
}

TEST_F(Gameplay_Frame_Test, The_System_Ui_Asks_For_A_Pause_Only_In_A_Game_Of_One_Player)
{
    struct Case {
        bool coop;
        bool cutscene;
        std::pair<u32, u32> request;
    };
    for (const Case& c : {Case{false, false, {1, 1}}, Case{true, false, {0, 0}}, Case{false, true, {0, 0}}}) {
        Start(c.coop);
        if (c.cutscene)
            m_game->Start_Cutscene(1, false, false);
        m_game->m_system_ui = true;
        // Delivered so that the co-op step really runs; a held step would show no request either
        // and prove nothing.
        if (c.coop)
            Peer_Frame(0, 0);
        m_game->Update_Gameplay(Frame_Step);
        EXPECT_EQ(Menu_Request(), c.request) << c.coop << c.cutscene;
    }
}

TEST_F(Gameplay_Frame_Test, Time_Limits_End_An_Arcade_Run_Once_And_Time_Out_A_Challenge)
{
    Start(false, Game_Session_Parameters::Mode_Arcade);
    m_game->On_Level_Started();
    // Set after On_Level_Started, which takes its limit from the world's own tables.
    m_game->Get_Arcade_Score()->Set_Time_Limit(10.0f);
    Ref_Ptr<Save_Game_Data> save;
    m_game->Get_Save_Game(save);
    // The first step reaches about 9.967, under the limit of 10. The next three bring the clock to
    // about 10.017, so the limit is passed within them.
    save->Get_Time_Played().Set(9.95f);
    m_game->Update_Gameplay(Frame_Step);
    EXPECT_EQ(std::count(m_game->m_trace.begin(), m_game->m_trace.end(), "end arcade run"), 0);
    for (int i = 0; i < 3; ++i)
        m_game->Update_Gameplay(Frame_Step);
    // The trace is not emptied between the steps, so a count of 1 covers all four of them.
    EXPECT_EQ(std::count(m_game->m_trace.begin(), m_game->m_trace.end(), "end arcade run"), 1);
    // The arcade clock follows the time played in the save, which is why setting the save's time
    // above was enough to move it.
    EXPECT_FLOAT_EQ(m_game->Get_Arcade_Score()->Get_Clock(), save->Get_Time_Played().Get());

    Start(false, Game_Session_Parameters::Mode_Challenge);
    m_game->On_Level_Started();
    m_game->Resume();
    // The limit falls between the second and third step, so the run of four steps goes past it
    // with one to spare and would reveal a second goal.
    m_game->Get_Arcade_Score()->Set_Time_Limit(2.5f * Frame_Step);
    Flow_Test::Event_Catcher ends(m_system_events.Get(), Event_Ids::challenge_end);
    for (int i = 0; i < 4; ++i)
        m_game->Update_Gameplay(Frame_Step);
    // The goal waits in the system event queue, so the catcher sees it after this dispatch.
    m_system_events->Dispatch(Frame_Step);
    ASSERT_EQ(ends.m_payloads.size(), 1u) << "the time-out posts one goal of kind 3";
    EXPECT_EQ(ends.Words()[0][0], 1u) << "kind 3 ends the challenge as timed out";
    EXPECT_TRUE(m_game->Is_Paused());
}

// The clock runs against the world's own limits: the arcade chapter's, or the co-op room's of the
// level played; a game without one never runs out.
TEST_F(Gameplay_Frame_Test, The_Time_Limit_Is_The_Arcade_Chapters_Or_The_Rooms)
{
    Start(false, Game_Session_Parameters::Mode_Arcade);
    // The chapter has to be entered before On_Level_Started, which reads the limit from the
    // topology.
    ASSERT_TRUE(m_game->Get_World_Topology()->Set_Arcade_Chapter(0, Room_Entry{0x1234u, 300.0f, -1}));
    m_game->On_Level_Started();
    EXPECT_FLOAT_EQ(m_game->Get_Arcade_Score()->Get_Time_Limit(), 300.0f);
    Ref_Ptr<Save_Game_Data> save;
    m_game->Get_Save_Game(save);
    // One step brings the clock to about 299.017, still short of 300.
    save->Get_Time_Played().Set(299.0f);
    m_game->Update_Gameplay(Frame_Step);
    EXPECT_EQ(std::count(m_game->m_trace.begin(), m_game->m_trace.end(), "end arcade run"), 0) << "a second left";

    // A fresh game has a fresh topology without the chapter entered above, so even 100000 seconds
    // do not end the run.
    Start(false, Game_Session_Parameters::Mode_Arcade);
    m_game->On_Level_Started();
    m_game->Get_Save_Game(save);
    save->Get_Time_Played().Set(100000.0f);
    m_game->Update_Gameplay(Frame_Step);
    EXPECT_EQ(std::count(m_game->m_trace.begin(), m_game->m_trace.end(), "end arcade run"), 0) << "no chapter limit";

    Start(false, Game_Session_Parameters::Mode_Challenge);
    // The room is entered under the id of the level being played, which is how its 45 seconds are
    // found.
    const u32 level = m_game->Get_Level_Manager()->Get_Level_Id();
    ASSERT_TRUE(m_game->Get_World_Topology()->Set_Coop_Room(0, Room_Entry{level, 45.0f, 0}));
    m_game->On_Level_Started();
    EXPECT_FLOAT_EQ(m_game->Get_Arcade_Score()->Get_Time_Limit(), 45.0f);
}

TEST_F(Gameplay_Frame_Test, The_Viewport_Checker_Sees_Each_Camera_Window_Enlarged_By_A_Tenth)
{
    Start(true);
    // A camera 74 units away sees 2 hw x 2 hh about its position at the logical 16:9 aspect.
    float hw, hh;
    Get_View_Half_Extents(74.0f, hw, hh);
    const float reach = hw * 1.1f;
    // For a half width of 16 the reach is 17.6: this box spans 17.0 to 17.5, past the plain window
    // and inside the enlarged one, while the next starts at 17.7, just outside.
    View_Object* near_edge = m_game->Get_Viewport_Checker()->Add_Copy({reach - 0.6f, 0.0f, reach - 0.1f, 1.0f});
    View_Object* outside = m_game->Get_Viewport_Checker()->Add_Copy({reach + 0.1f, 0.0f, reach + 0.4f, 1.0f});
    View_Object* second = m_game->Get_Viewport_Checker()->Add_Copy({100.0f, 0.0f, 101.0f, 1.0f});
    // The traced camera's update does not move it, so the second camera stays at x = 100, where it
    // alone can see the third box.
    m_game->Get_Ingame_Camera(1)->Set_Location({100.0f, 0.0f, 0.0f}, false);
    Peer_Frame(0, 0);
    m_game->Update_Gameplay(Frame_Step);
    EXPECT_EQ(near_edge->m_entered, 1);
    EXPECT_EQ(outside->m_inside, 0);
    EXPECT_EQ(second->m_inside, 1);
    EXPECT_EQ(second->m_second_view, 1);
    // Bullets (at the drawn frame) and particles get the local camera's box grown by 2 on every side.
    m_game->Update_Frame(Frame_Step);
    const View_Box box = m_game->m_bullets->last_box;
    // The bullet box grows from the plain half extents, without the tenth added for the viewport
    // checker: 16 by 9 would give -18, -11, 18, 11.
    EXPECT_EQ(std::vector<float>({box.min_x, box.min_y, box.max_x, box.max_y}),
              std::vector<float>({-hw - 2.0f, -hh - 2.0f, hw + 2.0f, hh + 2.0f}));
}

TEST_F(Gameplay_Frame_Test, The_Popups_Read_The_Steps_Frames_Of_Each_Player)
{
    Start(false);
    m_game->m_input.m_pressed = 1u << 22;
    m_game->Update_Gameplay(Frame_Step);
    EXPECT_EQ(m_game->m_popups->seen, "1-");

    Start(true);
    Peer_Frame(0, 0, 1u << 22);
    m_game->Update_Gameplay(Frame_Step);
    // The press is in the partner's frame alone; the new game's own input starts empty, so the
    // first digit is 0.
    EXPECT_EQ(m_game->m_popups->seen, "01");
}
