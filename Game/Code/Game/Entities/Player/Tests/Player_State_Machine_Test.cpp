// Tests of Player_State_Machine: building the table, requests, the order of a change and the control block.
#include "Game/Entities/Player/Player_State_Machine.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include "Core/Log_Capture.h"
#include "Exceptions/Assertion_Report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Log_Channel_Error;
using JQZ_Core_Dec_2005::Log_Capture_Strip_Time;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;

namespace {

/// Every operation the test states ran, in order.
std::vector<std::string> g_calls;

// Joins an operation and a state's name into one entry, such as "Enter State_Falling". The tests
// compare these entries whole, so a change of this format breaks their expected lists.
std::string Text(const char* what, u32 id)
{
    return std::string(what) + " " + Player_States::Get_Name(id);
}

/// A state that records its operations and does what the test scripts into it.
class Recording_State final : public Player_State {
public:
    Recording_State(u32 id, Player_State_Machine& machine) : Player_State(id, machine) {}

    void Enter() override
    {
        g_calls.push_back(Text("Enter", m_state_id));
        // Copied before the scripted change below, so it holds what the machine had set up by the
        // time Enter was called.
        m_controls_at_enter = m_machine->Get_Controls();
        if (m_changes_controls) {
            m_machine->Get_Controls().flags = Player_Control_Flags::Air_Move;
            m_machine->Get_Controls().gravity_scale = 0.5f;
        }
    }
    void Update(float) override
    {
        g_calls.push_back(Text("Update", m_state_id));
        // Each pass overwrites m_next_id, so of {State_Hanging_Ledge, State_Landing} only
        // State_Landing is left. An empty list makes no request.
        for (u32 id : m_requests_on_update)
            m_next_id = id;
    }
    void Apply_Anim_Vars() override { g_calls.push_back(Text("Anim", m_state_id)); }
    void Exit() override
    {
        // The target is read from m_next_id during Exit, so an expected "to State_Jumping" also
        // checks that the machine sets the target before it calls Exit.
        g_calls.push_back(Text("Exit", m_state_id) + " to " + Player_States::Get_Name(m_next_id));
        m_controls_at_exit = m_machine->Get_Controls();
    }

    // Stays in force until the test empties it: every Update of this state makes the same requests
    // again.
    std::vector<u32> m_requests_on_update;
    bool m_changes_controls = false;
    Player_Controls m_controls_at_enter{};
    Player_Controls m_controls_at_exit{};
};

Player_State* Make_Recording_State(u32 id, Player_State_Machine& machine, Player_Actor*)
{
    return new Recording_State(id, machine);
}

Recording_State& Recorder(Player_State_Machine& machine, u32 id)
{
    // The cast holds only for machines whose factory makes a Recording_State for this id. The id
    // must lie inside the table, since Get_State gives null past it and the result is
    // dereferenced.
    return *static_cast<Recording_State*>(machine.Get_State(id));
}

// Only the address counts: the recording factory ignores it and one test compares it with
// Get_Player. There is no object behind it, so nothing may dereference it.
Player_Actor* const c_player = reinterpret_cast<Player_Actor*>(0x1000);

// Gives each test an empty call list and its own log capture, and undoes any change of the jump
// timeout afterwards.
class Player_State_Machine_Test : public ::testing::Test {
protected:
    Player_State_Machine_Test() { g_calls.clear(); }
    // Runs even when an ASSERT ends the test early, so a tuned timeout can't leak into the tests
    // that follow.
    ~Player_State_Machine_Test() override { g_jump_threshold_timeout = m_saved_jump_timeout; }

    /// A machine of recording states that starts falling, with the calls of its construction forgotten.
    Player_State_Machine& Make_Machine()
    {
        m_machine =
            std::make_unique<Player_State_Machine>(c_player, Player_States::State_Falling, &Make_Recording_State);
        // The constructor already changes from State_Undefined to State_Falling and records an
        // Exit, an Enter and an Anim. Without this, each expected list would have to begin with
        // those three.
        g_calls.clear();
        return *m_machine;
    }

    // Read while the fixture is constructed, before the test body can tune the global.
    const float m_saved_jump_timeout = g_jump_threshold_timeout;
    std::unique_ptr<Player_State_Machine> m_machine;
    // Exists before the test body runs, so errors logged while a machine is being constructed are
    // captured too.
    Scoped_Log_Capture m_log{9, Log_Capture_Strip_Time};
};

// The jump buffer time is a parameter because its default follows g_jump_threshold_timeout, which
// tests may tune. The other defaults are fixed numbers.
void Expect_Default_Controls(const Player_Controls& controls, float jump_buffer_time)
{
    EXPECT_EQ(controls.flags, 0xB477u);
    EXPECT_EQ(controls.gravity_scale, 1.0f);
    EXPECT_EQ(controls.accel_scale, 1.0f);
    EXPECT_EQ(controls.decel_scale, 1.0f);
    EXPECT_EQ(controls.jump_buffer_time, jump_buffer_time);
}

} // namespace

TEST_F(Player_State_Machine_Test, Construction_Fills_Every_Id_And_Enters_The_Initial_State)
{
    g_jump_threshold_timeout = 0.25f; // the data may tune it before players exist
    Player_State_Machine machine(c_player, Player_States::State_Falling, &Make_Recording_State);
    for (u32 id = 0; id < Player_States::Count; ++id) {
        // An ASSERT, because the next two checks dereference the pointer.
        ASSERT_NE(machine.Get_State(id), nullptr) << id;
        EXPECT_EQ(machine.Get_State(id)->Get_State_Id(), id);
        EXPECT_EQ(&machine.Get_State(id)->Get_Machine(), &machine);
    }
    // The initial state is entered by a full change out of State_Undefined, so that state's object
    // runs its Exit as well.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Exit State_Undefined to State_Falling", "Enter State_Falling",
                                                 "Anim State_Falling"}));
    EXPECT_EQ(machine.Get_Cur_State_Id(), Player_States::State_Falling);
    EXPECT_EQ(machine.Get_Cur_State(), machine.Get_State(Player_States::State_Falling));
    EXPECT_EQ(machine.Get_Prev_State_Id(), Player_States::State_Undefined);
    // The request that led into the initial state is used up. If it stayed pending, the first
    // Update would skip its step.
    EXPECT_EQ(machine.Get_Next_State_Id(), Player_States::State_Undefined);
    EXPECT_EQ(machine.Get_Player(), c_player);
    Expect_Default_Controls(machine.Get_Controls(), 0.25f);
    EXPECT_TRUE(m_log->Texts_Of(Log_Channel_Error).empty());
}

TEST_F(Player_State_Machine_Test, Without_A_Character_The_Game_Factory_Gives_Inert_States_That_Never_Leave)
{
    Player_State_Machine machine(nullptr, Player_States::State_Falling);
    // Stops before State_Undefined, which has a type of its own and is checked after the loop.
    for (u32 id = 0; id < Player_States::State_Undefined; ++id)
        EXPECT_NE(dynamic_cast<Player_State_Empty*>(machine.Get_State(id)), nullptr) << id;
    EXPECT_NE(dynamic_cast<State_Undefined*>(machine.Get_State(Player_States::State_Undefined)), nullptr);
    for (int step = 0; step < 3; ++step)
        machine.Update(1.0f / 60.0f);
    EXPECT_EQ(machine.Get_Cur_State_Id(), Player_States::State_Falling);
    // Inert states never ask to leave, but a change from outside still works and still records
    // where it came from.
    machine.Change_State(Player_States::State_Hit);
    EXPECT_EQ(machine.Get_Cur_State()->Get_Prev_State_Id(), Player_States::State_Falling);
    Expect_Default_Controls(machine.Get_Controls(), g_jump_threshold_timeout);
}

TEST_F(Player_State_Machine_Test, Change_Runs_Exit_Then_Resets_Controls_Then_Enters_And_Animates)
{
    Player_State_Machine& machine = Make_Machine();
    Recording_State& standing = Recorder(machine, Player_States::State_Standing);
    // Makes the controls differ from the defaults; otherwise the reset during the next change
    // could not be seen.
    standing.m_changes_controls = true;
    machine.Change_State(Player_States::State_Standing);
    // Makes sure the altered controls are in force before the change under test, as the checks of
    // Exit and of the reset depend on them.
    ASSERT_EQ(machine.Get_Controls().flags, u32(Player_Control_Flags::Air_Move));
    g_calls.clear();

    machine.Change_State(Player_States::State_Jumping);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Exit State_Standing to State_Jumping", "Enter State_Jumping",
                                                 "Anim State_Jumping"}));
    Recording_State& jumping = Recorder(machine, Player_States::State_Jumping);
    // Exit still saw the leaving state's controls; Enter saw the defaults.
    EXPECT_EQ(standing.m_controls_at_exit.flags, u32(Player_Control_Flags::Air_Move));
    EXPECT_EQ(standing.m_controls_at_exit.gravity_scale, 0.5f);
    // Exit saw a gravity scale of 0.5 and Enter sees 1, so the reset falls between the two calls.
    Expect_Default_Controls(jumping.m_controls_at_enter, g_jump_threshold_timeout);
    EXPECT_EQ(machine.Get_Cur_State_Id(), Player_States::State_Jumping);
    EXPECT_EQ(machine.Get_Prev_State_Id(), Player_States::State_Standing);
    // The entered state starts without a request, while the state left behind keeps its last
    // target, as the check of standing shows.
    EXPECT_EQ(jumping.Get_Next_State_Id(), Player_States::State_Undefined);
    EXPECT_EQ(jumping.Get_Prev_State_Id(), Player_States::State_Standing);
    EXPECT_EQ(standing.Get_Next_State_Id(), Player_States::State_Jumping);

    machine.Apply_Anim_Vars();
    EXPECT_EQ(g_calls.back(), "Anim State_Jumping");
}

TEST_F(Player_State_Machine_Test, Requesting_The_Current_State_Changes_Nothing)
{
    Player_State_Machine& machine = Make_Machine();
    Recording_State& standing = Recorder(machine, Player_States::State_Standing);
    standing.m_changes_controls = true;
    machine.Change_State(Player_States::State_Standing);
    g_calls.clear();

    // A direct change to the current state returns without Exit, Enter or Anim. The request on the
    // next line takes the other route, through Update.
    machine.Change_State(Player_States::State_Standing);
    machine.Set_Next_State(Player_States::State_Standing);
    machine.Update(0.1f);
    EXPECT_EQ(g_calls, std::vector<std::string>{}); // the pending request also skipped the Update
    // Still the values standing set on entry: a change to the current state must not reset the
    // controls either.
    EXPECT_EQ(machine.Get_Controls().flags, u32(Player_Control_Flags::Air_Move));
    EXPECT_EQ(machine.Get_Controls().gravity_scale, 0.5f);
    // Had the machine treated this as a real change, the previous state would now be
    // State_Standing itself.
    EXPECT_EQ(machine.Get_Prev_State_Id(), Player_States::State_Falling);
    EXPECT_EQ(machine.Get_Next_State_Id(), Player_States::State_Undefined);
}

TEST_F(Player_State_Machine_Test, An_Outside_Request_Skips_The_Step_And_The_Later_Request_Wins)
{
    Player_State_Machine& machine = Make_Machine();
    // State_Falling would ask for State_Landing if its Update ran, so ending in State_Hit with no
    // Update entry proves the step was skipped.
    Recorder(machine, Player_States::State_Falling).m_requests_on_update = {Player_States::State_Landing};
    machine.Set_Next_State(Player_States::State_Dying);
    machine.Set_Next_State(Player_States::State_Hit);
    EXPECT_EQ(machine.Get_Next_State_Id(), Player_States::State_Hit);
    // The machine and its current state both report the pending request, so either can be asked
    // for it.
    EXPECT_EQ(machine.Get_Cur_State()->Get_Next_State_Id(), Player_States::State_Hit);

    machine.Update(0.1f);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"Exit State_Falling to State_Hit", "Enter State_Hit", "Anim State_Hit"}));
    EXPECT_EQ(machine.Get_Cur_State_Id(), Player_States::State_Hit);
    EXPECT_EQ(machine.Get_Next_State_Id(), Player_States::State_Undefined);
    EXPECT_EQ(machine.Get_Cur_State()->Get_Prev_State_Id(), Player_States::State_Falling);
}

TEST_F(Player_State_Machine_Test, A_State_Request_Is_Taken_After_Its_Update_And_Its_Last_Assignment_Wins)
{
    Player_State_Machine& machine = Make_Machine();
    Recorder(machine, Player_States::State_Falling).m_requests_on_update = {Player_States::State_Hanging_Ledge,
                                                                            Player_States::State_Landing};
    machine.Update(0.1f);
    // The state's Update, its Exit and the new state's Enter and Anim all happen within one call
    // of the machine's Update. The new state's own Update waits for the next call.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Update State_Falling", "Exit State_Falling to State_Landing",
                                                 "Enter State_Landing", "Anim State_Landing"}));
    EXPECT_EQ(machine.Get_Cur_State_Id(), Player_States::State_Landing);
    EXPECT_EQ(machine.Get_Next_State_Id(), Player_States::State_Undefined);

    // Without a request the state simply runs.
    g_calls.clear();
    machine.Update(0.1f);
    EXPECT_EQ(g_calls, std::vector<std::string>{"Update State_Landing"});
}

TEST_F(Player_State_Machine_Test, Ids_Past_The_Table_Are_Refused_And_Logged)
{
    Player_State_Machine& machine = Make_Machine();
    // One way to hand the machine a bad id. Each act must log exactly one refusal and leave the
    // machine as it was, since all cases share one machine.
    struct Case {
        const char* name;
        void (*act)(Player_State_Machine&);
    };
    const Case cases[] = {
        {"request 27", [](Player_State_Machine& m) { m.Set_Next_State(27); }},
        {"request max", [](Player_State_Machine& m) { m.Set_Next_State(0xFFFFFFFFu); }},
        {"change 27", [](Player_State_Machine& m) { m.Change_State(27); }},
        {"change max", [](Player_State_Machine& m) { m.Change_State(0xFFFFFFFFu); }},
        {"lookup 27", [](Player_State_Machine& m) { EXPECT_EQ(m.Get_State(27), nullptr); }},
        {"state asks for 99", [](Player_State_Machine& m) {
             // The state writes 99 straight into m_next_id, past the check in Set_Next_State, so
             // the machine has to check the id itself after the state's Update.
             Recorder(m, Player_States::State_Falling).m_requests_on_update = {99};
             m.Update(0.1f);
             // With the script emptied, a second error could come only from a 99 that was kept,
             // and the count of 1 below would fail.
             Recorder(m, Player_States::State_Falling).m_requests_on_update.clear();
             m.Update(0.1f); // the refused request does not come back
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts start afresh for each case; otherwise the second case would already find two
        // refusals.
        m_log->Clear();
        c.act(machine);
        EXPECT_EQ(m_log->Count(Log_Channel_Error, "refused"), 1);
        EXPECT_EQ(machine.Get_Cur_State_Id(), Player_States::State_Falling);
        EXPECT_EQ(machine.Get_Next_State_Id(), Player_States::State_Undefined);
        EXPECT_EQ(machine.Get_Cur_State()->Get_Next_State_Id(), Player_States::State_Undefined);
    }
    // An initial id past the table leaves the machine in "none".
    Player_State_Machine none(c_player, 40, &Make_Recording_State);
    EXPECT_EQ(none.Get_Cur_State_Id(), Player_States::State_Undefined);
    // State_Undefined can be updated like other states: its recorder makes no request, so the
    // machine stays there.
    none.Update(0.1f);
    EXPECT_EQ(none.Get_Cur_State_Id(), Player_States::State_Undefined);
}

namespace {

/// Makes a recording state for every id but: none for 4, one of id 2 again for 3, one of id 30 for 5.
Player_State* Make_Faulty_State(u32 id, Player_State_Machine& machine, Player_Actor*)
{
    switch (id) {
    // The object's own id differs from the one asked for, so it competes for slot 2, which is
    // already taken, and slot 3 gets nothing.
    case 3: return new Recording_State(2, machine);
    case 4: return nullptr;
    case 5: return new Recording_State(30, machine);
    default: return new Recording_State(id, machine);
    }
}

// Collects the text of each assertion in the string passed as context and answers that the program
// should go on, so that the constructor can finish.
int Keep_Report(const char* report, void* context)
{
    static_cast<std::string*>(context)->append(report);
    return Assertion_Answer_Ignore_Now;
}

} // namespace

TEST_F(Player_State_Machine_Test, A_Faulty_Factory_Leaves_None_In_The_Slots_It_Missed)
{
    std::string report;
    Set_Assertion_Answer_Override(Keep_Report, &report);
    Player_State_Machine machine(c_player, Player_States::State_Standing, &Make_Faulty_State);
    // The override holds a pointer to the local report, so it must be removed before that string
    // goes out of scope.
    Set_Assertion_Answer_Override(nullptr, nullptr);

    // This is the literal text of the asserted condition, so rewording the condition in the
    // machine means changing it here too.
    EXPECT_NE(report.find("m_states[new_obj->m_state_id]->m_state_id == Player_States::State_Undefined"),
              std::string::npos)
        << report;
    EXPECT_EQ(machine.Get_State(2)->Get_State_Id(), 2u); // the first registration is kept
    // Missed slots hold an object with the id State_Undefined, not null: 3 got a duplicate, 4 got
    // null and 5 got an id past the table.
    for (u32 id : {3u, 4u, 5u})
        EXPECT_EQ(machine.Get_State(id)->Get_State_Id(), Player_States::State_Undefined) << id;
    EXPECT_EQ(m_log->Count(Log_Channel_Error, "State_Walking registered twice"), 1);
    EXPECT_EQ(m_log->Count(Log_Channel_Error, "no state object for State_Pushing_Wall"), 1);
    EXPECT_EQ(m_log->Count(Log_Channel_Error, "register of state id 30 refused"), 1);
    // Entering a missed id runs the empty state and leaves the machine usable.
    machine.Change_State(4);
    // The machine reports the id it was asked for, although the object in slot 4 calls itself
    // State_Undefined.
    EXPECT_EQ(machine.Get_Cur_State_Id(), 4u);
    machine.Update(0.1f);
    machine.Change_State(Player_States::State_Standing);
    EXPECT_EQ(machine.Get_Prev_State_Id(), 4u);
}
