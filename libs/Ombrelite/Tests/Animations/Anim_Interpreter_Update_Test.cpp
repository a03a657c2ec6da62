// Tests of the interpreter's update: triggers, states and cross-fades, sampling, layers and events.
#include "Anim_Test_Support.h"

#include <cmath>

using namespace JQZ_Ombrelite_Jul_2007;
using namespace Anim_Test;
using JQZ_ORVO::Quat;

namespace {

// Ninety degrees in radians, the turn that the packed walk reaches at its last key. A quaternion
// stores half the angle, so the half-way pose of 45 degrees is checked against the sine and cosine
// of Half_Pi / 4, about 0.383 and 0.924.
constexpr float Half_Pi = 1.5707964f;

// Two bones; animations: 0 stand (x 0), 1 walk (x 0 -> 2 and 0 -> 4 over a second, events), 2 ahead (x 1),
// 3 late (keys at 0.5 and 1.5), 4 twist (90 degrees about z), 5 packed walk with a turn.
const char* const k_Skeleton = R"(
version 15
slot_words 6
bones 2
parents 0 0
layer replace
layer additive mask 0
mask 0 255
input move symbol idle run
variable entered 0
variable turned 0
variable ticks 0
trigger move idle run on_run
main main
anim stand raw 1.0
key 0.0  0 0 0 0 0 0 1  0 0 0 0 0 0 1
anim walk raw 1.0
key 0.0  0 0 0 0 0 0 1  0 0 0 0 0 0 1
key 1.0  2 0 0 0 0 0 1  4 0 0 0 0 0 1
event 0.0 100
event 0.5 101
event 1.0 102
anim ahead scaleless 1.0
key 0.0  1 0 0 0 0 0 1  1 0 0 0 0 0 1
anim late raw 2.0
key 0.5  1 0 0 0 0 0 1  0 0 0 0 0 0 1
key 1.5  3 0 0 0 0 0 1  0 0 0 0 0 0 1
anim twist raw 1.0
key 0.0  0 0 0 0 0 0.70710678 0.70710678  0 0 0 0 0 0.70710678 0.70710678
anim packed_walk packed 1.0
key 0.0  0 0 0 0 0 0 1  0 0 0 0 0 0 1
key 1.0  2 0 0 0 0 0.70710678 0.70710678  4 0 0 0 0 0.70710678 0.70710678

function on_run private
body
  var turned
  push 1
  fn add
  set_var turned
  ret

# Plays animation param 0 on its own clock (local 0); param 1 is not in the restart mask.
function playing params 2 locals 2 mask 1 duration 1
entry
  push 1
  set_local 1
  drop
  var entered
  push 1
  fn add
  set_var entered
  ret
body
  local 0
  fn dt
  fn add
  set_local 0
  param 0
  local 0
  fn play
  drop
  ret

# Raises the events of animation 1 between its old and new clock and plays it.
function stepping params 1 locals 2
body
  local 0
  fn dt
  fn add
  set_local 1
  drop
  param 0
  local 0
  local 1
  false
  fn events
  drop
  param 0
  local 1
  fn play
  drop
  local 1
  set_local 0
  ret

# Raises animation 1's events between two fixed times.
function events_between params 2
body
  push 1
  param 0
  param 1
  false
  fn events
  ret
)";

// Enters playing(anim, extra) on layer with the given priority, equal_wins and fade.
std::string Enter_Playing(int anim, int extra, int layer, int priority, bool equal_wins, float fade, bool force = false)
{
    // The two parameters of playing go on the stack first, then the eight words that enter takes:
    // layer, priority, equal_wins, fade, three fixed words and force. The hand-written calls in
    // the event test follow the same order, so a change here has to be made there too.
    return "  push " + std::to_string(anim) + "\n  push " + std::to_string(extra) + "\n  push " + std::to_string(layer) +
           "\n  push " + std::to_string(priority) + (equal_wins ? "\n  true" : "\n  false") + "\n  push.f " +
           std::to_string(fade) + "\n  true\n  push 0\n  true\n" + (force ? "  true\n" : "  false\n") +
           "  enter playing\n";
}

// The given functions follow the skeleton, because after an entry or body the assembler reads each
// line as an instruction until the next function starts. set_var leaves its value on the stack,
// hence the drop before ret; the 0 of the default body is then what main returns.
std::string With_Functions(const std::string& functions, const std::string& main_body = "  push 0\n")
{
    return std::string(k_Skeleton) + functions + "function main\nbody\n" + main_body + "  var ticks\n  push 1\n  fn add\n  set_var ticks\n  drop\n  ret\n";
}

float X(const Script_Instance& s, JQZ_ORVO::u32 bone) { return s.Final(bone).m_t[0]; }

// playing adds dt to local 0 and returns that clock, which is why Layer_Result reads 0.25. At that
// time walk gives 2 x 0.25 = 0.5 for bone 0 and 4 x 0.25 = 1 for bone 1. At 1.25 the clock is past
// the last key, and the bones hold 2 and 4.
TEST(Anim_Interpreter_Update, A_State_Samples_Between_Keys_And_Holds_The_Last_Key)
{
    Script_Instance s(With_Functions("function go params 0\nbody\n" + Enter_Playing(1, 0, 0, 1, false, 0) + "  ret\n"));
    ASSERT_TRUE(s.m_bound);
    EXPECT_EQ(s.Call("go"), Anim_Key_True);
    s.Update(0.25f);
    EXPECT_FLOAT_EQ(X(s, 0), 0.5f);
    EXPECT_FLOAT_EQ(X(s, 1), 1.0f);
    EXPECT_FLOAT_EQ(s.Word(s.Layer_Word(0, Layer_Result)), 0.25f);
    // The slot's key cursor remembers the animation and the key found.
    EXPECT_EQ(s.m_state[s.m_view.Key_Cursor(0, 0)], 1u);
    s.Update(1.0f);
    EXPECT_FLOAT_EQ(X(s, 0), 2.0f);
    EXPECT_FLOAT_EQ(X(s, 1), 4.0f);
    // The low 16 bits of the cursor hold the animation index and the high 16 bits the key, so this
    // is animation 1 at key 1.
    EXPECT_EQ(s.m_state[s.m_view.Key_Cursor(0, 0)], 1u | (1u << 16));
    // Going back in time searches downward from the cursor.
    s.Call("go"); // same state, same masked parameter: no restart
    // Slot storage holds the two parameters first, so word 2 is local 0, the clock. A restart
    // would have set it back to 0 instead of leaving 1.25.
    EXPECT_FLOAT_EQ(s.Word(s.m_view.Slot_Storage(0, 0) + 2), 1.25f);
}

// The keys of late lie at 0.5 and 1.5 with x 1 and 3. A clock of 0.25 must give 1 and not
// extrapolate below it, 1.0 gives 1 + 2 x 0.5 = 2, and 6.0 stays at 3.
TEST(Anim_Interpreter_Update, Sampling_Before_The_First_Key_Gives_Key_Zero)
{
    Script_Instance s(With_Functions("function go\nbody\n" + Enter_Playing(3, 0, 0, 1, false, 0) + "  ret\n"));
    s.Call("go");
    s.Update(0.25f);
    EXPECT_FLOAT_EQ(X(s, 0), 1.0f);
    s.Update(0.75f); // 1.0: half way
    EXPECT_FLOAT_EQ(X(s, 0), 2.0f);
    s.Update(5.0f);
    EXPECT_FLOAT_EQ(X(s, 0), 3.0f);
}

// The packed form stores translations as half floats and quaternion parts in 15 bits, so its
// results are compared with a tolerance. The scaleless form keeps full floats and has a single key
// here, so exact equality holds.
TEST(Anim_Interpreter_Update, Packed_And_Scaleless_Frames_Decode)
{
    Script_Instance s(With_Functions("function go\nbody\n" + Enter_Playing(5, 0, 0, 1, false, 0) + "  ret\n"));
    s.Call("go");
    s.Update(0.5f);
    EXPECT_NEAR(X(s, 0), 1.0f, 2e-3f);
    EXPECT_NEAR(X(s, 1), 2.0f, 2e-3f);
    const Quat q = s.Final(1).m_q;
    EXPECT_NEAR(q.z, std::sin(Half_Pi / 4), 1e-3f);
    EXPECT_NEAR(q.w, std::cos(Half_Pi / 4), 1e-3f);
    Script_Instance t(With_Functions("function go\nbody\n" + Enter_Playing(2, 0, 0, 1, false, 0) + "  ret\n"));
    t.Call("go");
    t.Update(0.1f);
    EXPECT_EQ(X(t, 0), 1.0f);
    EXPECT_EQ(X(t, 1), 1.0f);
}

TEST(Anim_Interpreter_Update, A_Trigger_Fires_Once_Per_Change)
{
    // The variables start at word 2 in listing order: entered is word 2, turned word 3 and ticks
    // word 4. on_run counts in turned, so the idle to run change must raise it once, holding run
    // must not raise it again, and a second change after going back to idle makes it 2.
    Script_Instance s(With_Functions(""));
    ASSERT_TRUE(s.m_bound);
    s.Update(0.1f);
    EXPECT_EQ(s.Word(2 + 1), 0.0f);
    ASSERT_TRUE(s.Set_Symbol("move", "run"));
    s.Update(0.1f);
    EXPECT_EQ(s.Word(2 + 1), 1.0f);
    s.Update(0.1f);
    EXPECT_EQ(s.Word(2 + 1), 1.0f);
    s.Set_Symbol("move", "idle");
    s.Update(0.1f);
    s.Set_Symbol("move", "run");
    s.Update(0.1f);
    EXPECT_EQ(s.Word(2 + 1), 2.0f);
    EXPECT_EQ(s.Word(2 + 2), 5.0f); // the main function ran every update
}

// The entry code of playing counts in the entered variable, so that word tells a real restart from
// a call that only touched the layer. The priorities rise from 1 to 5 over the calls, so no entry
// is refused for its priority and only the parameter mask and force decide.
TEST(Anim_Interpreter_Update, Entering_The_Current_State_Again)
{
    const std::string functions = "function walk\nbody\n" + Enter_Playing(1, 0, 0, 1, false, 0) + "  ret\n" +
                                  "function walk_high\nbody\n" + Enter_Playing(1, 7, 0, 3, false, 0) + "  ret\n" +
                                  "function walk_forced\nbody\n" + Enter_Playing(1, 0, 0, 4, false, 0, true) + "  ret\n" +
                                  "function stand\nbody\n" + Enter_Playing(0, 0, 0, 5, false, 0) + "  ret\n";
    Script_Instance s(With_Functions(functions));
    ASSERT_TRUE(s.m_bound);
    const JQZ_ORVO::u32 entered = 2;
    EXPECT_EQ(s.Call("walk"), Anim_Key_True);
    EXPECT_EQ(s.Word(entered), 1.0f);
    // Unchanged masked parameter, unmasked one changed, no force: only the priority moves.
    EXPECT_EQ(s.Call("walk_high"), Anim_Key_False);
    EXPECT_EQ(s.Word(entered), 1.0f);
    EXPECT_EQ(s.Word(s.Layer_Word(0, Layer_Priority)), 3.0f);
    EXPECT_EQ(s.Call("walk_forced"), Anim_Key_True);
    EXPECT_EQ(s.Word(entered), 2.0f);
    // A changed masked parameter restarts the state.
    EXPECT_EQ(s.Call("stand"), Anim_Key_True);
    EXPECT_EQ(s.Word(entered), 3.0f);
    // The newest state sits in slot 0 and the one it replaced moves to slot 1. Even with a fade of
    // 0 the older one is still there, since no update has run since the entry.
    EXPECT_EQ(s.Word(s.m_view.Slot_Storage(0, 0)), 0.0f);
    EXPECT_EQ(s.Word(s.m_view.Slot_Storage(0, 1)), 1.0f);
}

// The layer holds priority 2 after the first call. An equal 2 without equal_wins loses, and a 1
// loses even with equal_wins, because the flag settles ties only. Layer 9 is refused since the set
// has two layers. Animation 1 must still be in slot 0 after these three refusals.
TEST(Anim_Interpreter_Update, Equal_Priority_Wins_Only_When_Asked)
{
    const std::string functions = "function first\nbody\n" + Enter_Playing(1, 0, 0, 2, false, 0) + "  ret\n" +
                                  "function tie\nbody\n" + Enter_Playing(0, 0, 0, 2, false, 0) + "  ret\n" +
                                  "function tie_wins\nbody\n" + Enter_Playing(0, 0, 0, 2, true, 0) + "  ret\n" +
                                  "function lower\nbody\n" + Enter_Playing(0, 0, 0, 1, true, 0) + "  ret\n" +
                                  "function bad_layer\nbody\n" + Enter_Playing(0, 0, 9, 9, true, 0) + "  ret\n";
    Script_Instance s(With_Functions(functions));
    EXPECT_EQ(s.Call("first"), Anim_Key_True);
    EXPECT_EQ(s.Call("tie"), Anim_Key_False);
    EXPECT_EQ(s.Call("lower"), Anim_Key_False);
    EXPECT_EQ(s.Call("bad_layer"), Anim_Key_False);
    EXPECT_EQ(s.Word(s.m_view.Slot_Storage(0, 0)), 1.0f);
    EXPECT_EQ(s.Call("tie_wins"), Anim_Key_True);
    EXPECT_EQ(s.Word(s.m_view.Slot_Storage(0, 0)), 0.0f);
    EXPECT_EQ(s.m_context->m_sp, 0u);
}

// A layer keeps four slots with the newest in slot 0. After entering animations 0 to 4 the slots
// hold 4, 3, 2 and 1, and animation 0 is gone. All five entries use priority 1, so they need
// equal_wins to succeed.
TEST(Anim_Interpreter_Update, The_Fifth_State_Pushes_The_Oldest_Out)
{
    std::string functions;
    for (int i = 0; i < 5; ++i)
        functions += "function enter" + std::to_string(i) + "\nbody\n" + Enter_Playing(i, 0, 0, 1, true, 1.0f) + "  ret\n";
    Script_Instance s(With_Functions(functions));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.Call("enter" + std::to_string(i)), Anim_Key_True);
    for (JQZ_ORVO::u32 slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(s.Slot_State(0, slot), static_cast<JQZ_ORVO::s32>(s.m_image.Function("playing")));
        EXPECT_EQ(s.Word(s.m_view.Slot_Storage(0, slot)), static_cast<float>(4 - slot));
    }
    // Fade time is relative: 1.0 x the duration local (1 second).
    EXPECT_EQ(s.Word(s.Layer_Word(0, Layer_Slot_Duration)), 1.0f);
}

TEST(Anim_Interpreter_Update, A_Cross_Fade_Weights_The_Older_Pose_By_Its_Logistic_Curve)
{
    // stand has x 0 and ahead has x 1, so x reads directly as the weight of the newer state. At
    // the start the older weight is 1 / (1 + e^-6), about 0.9975, which leaves x near 0.0025
    // rather than exactly 0.
    const std::string functions = "function stand\nbody\n" + Enter_Playing(0, 0, 0, 1, true, 0) + "  ret\n" +
                                  "function ahead\nbody\n" + Enter_Playing(2, 0, 0, 1, true, 1.0f) + "  ret\n";
    Script_Instance s(With_Functions(functions));
    s.Call("stand");
    s.Update(0.1f);
    EXPECT_EQ(X(s, 0), 0.0f);
    s.Call("ahead");
    s.Update(0.0f); // just started: u = 1
    const float older = 1.0f / (1.0f + std::exp(-6.0f));
    EXPECT_NEAR(X(s, 0), 1.0f - older, 1e-5f);
    s.Update(0.5f); // half way: u = 0.5, w = 0.5
    EXPECT_NEAR(X(s, 0), 0.5f, 1e-5f);
    s.Update(0.5f); // finished: the older slot is dropped
    EXPECT_EQ(X(s, 0), 1.0f);
    EXPECT_EQ(s.Slot_State(0, 1), -1);
}

// The mask gives bone 0 weight 0 and bone 1 weight 255, so the 90 degree twist must reach bone 1
// alone. The base layer supplies x 1 for both bones.
TEST(Anim_Interpreter_Update, An_Additive_Layer_Adds_Its_Rotation_Through_Its_Mask)
{
    const std::string functions = "function base\nbody\n" + Enter_Playing(2, 0, 0, 1, true, 0) + "  ret\n" +
                                  "function twist\nbody\n" + Enter_Playing(4, 0, 1, 1, true, 0) + "  ret\n";
    Script_Instance s(With_Functions(functions));
    s.Call("base");
    s.Call("twist");
    s.Update(0.1f);
    EXPECT_EQ(X(s, 0), 1.0f); // translation untouched by the additive layer
    EXPECT_EQ(s.Final(0).m_q, Quat::Identity()); // mask weight 0
    EXPECT_NEAR(s.Final(1).m_q.z, 0.70710678f, 1e-6f);
    EXPECT_NEAR(s.Final(1).m_q.w, 0.70710678f, 1e-6f);
    EXPECT_EQ(s.Word(s.Layer_Word(1, Layer_Weight)), 1.0f);
}

TEST(Anim_Interpreter_Update, A_Layer_That_Fades_Out_Is_Cleared)
{
    // fade_layer gets layer 0 and a fade time of 1 second, so the weight is 0.5 after half a
    // second and 0 after a whole one. Clearing the layer frees its slot, and with nothing left to
    // contribute x returns to 0.
    const std::string functions = "function base\nbody\n" + Enter_Playing(2, 0, 0, 1, true, 0) + "  ret\n" +
                                  "function fade\nbody\n  push 0\n  push 5\n  push 1\n  fn fade_layer\n  ret\n";
    Script_Instance s(With_Functions(functions));
    s.Call("base");
    s.Update(0.1f);
    s.Call("fade");
    s.Update(0.5f);
    EXPECT_FLOAT_EQ(s.Word(s.Layer_Word(0, Layer_Weight)), 0.5f);
    EXPECT_EQ(X(s, 0), 1.0f); // the first contributing layer counts fully
    s.Update(0.5f);
    EXPECT_EQ(s.Word(s.Layer_Word(0, Layer_Weight)), 0.0f);
    EXPECT_EQ(s.Slot_State(0, 0), -1);
    EXPECT_EQ(X(s, 0), 0.0f);
}

TEST(Anim_Interpreter_Update, Dt_Zero_Still_Runs_Triggers_And_Main_But_Stops_The_Clocks)
{
    const std::string functions = "function ahead\nbody\n" + Enter_Playing(1, 0, 0, 1, true, 1.0f) + "  ret\n";
    Script_Instance s(With_Functions(functions));
    s.Call("ahead");
    s.Set_Symbol("move", "run");
    s.Update(0.0f);
    EXPECT_EQ(s.Word(2 + 1), 1.0f);
    EXPECT_EQ(s.Word(2 + 2), 1.0f);
    // The slot timer starts at 1 on entry and is still there, and the clock in local 0 has not
    // moved, because both advance by dt.
    EXPECT_EQ(s.Word(s.Layer_Word(0, Layer_Slot_Timer)), 1.0f);
    EXPECT_EQ(s.Word(s.m_view.Slot_Storage(0, 0) + 2), 0.0f);
}

// stepping keeps its old clock in local 0 and the new one in local 1, so each update covers the
// times after the old clock up to and including the new one. Going from 0.8 to 0.2 wraps round the
// end, which takes in the events at 1.0 and 0.0; they come out in listing order, 100 before 102.
// Equal times raise nothing.
TEST(Anim_Interpreter_Update, Animation_Events_Between_Two_Times)
{
    const std::string functions =
        "function step\nbody\n  push 1\n  push 0\n  push 1\n  true\n  push 0\n  true\n  push 0\n  true\n  false\n  enter stepping\n  ret\n"
        "function wrapped\nbody\n  push.f 0.8\n  push.f 0.2\n  push 0\n  push 2\n  true\n  push 0\n  true\n  push 0\n  true\n  true\n  enter events_between\n  ret\n"
        "function same\nbody\n  push.f 0.5\n  push.f 0.5\n  push 0\n  push 3\n  true\n  push 0\n  true\n  push 0\n  true\n  true\n  enter events_between\n  ret\n";
    Script_Instance s(With_Functions(functions));
    s.Call("step");
    s.Update(0.5f);
    ASSERT_EQ(s.m_event_count, 1); // not the event at exactly "from" (0.0); the one at exactly "to"
    EXPECT_EQ(s.m_events[0].m_id, 101u);
    EXPECT_EQ(s.m_events[0].m_value, 0.0f);
    s.Update(0.5f);
    ASSERT_EQ(s.m_event_count, 1);
    EXPECT_EQ(s.m_events[0].m_id, 102u);
    s.Call("wrapped");
    s.Update(0.1f);
    ASSERT_EQ(s.m_event_count, 2);
    EXPECT_EQ(s.m_events[0].m_id, 100u);
    EXPECT_EQ(s.m_events[1].m_id, 102u);
    EXPECT_EQ(s.Word(s.Layer_Word(0, Layer_Result)), Anim_Key_True);
    // wrapped and same enter one state that has no restart mask, so a change of its times alone
    // would not restart it; both calls pass force as true for that reason.
    s.Call("same");
    s.Update(0.1f);
    EXPECT_EQ(s.m_event_count, 0);
    EXPECT_EQ(s.Word(s.Layer_Word(0, Layer_Result)), Anim_Key_False);
}

// Each emit carries the pushed number as its value, so event 1000 + i has value i. With room for
// 16, the last one kept is 1015 with value 15, and the entry after it must stay untouched.
TEST(Anim_Interpreter_Update, The_Seventeenth_Event_Is_Dropped)
{
    std::string body;
    for (int i = 0; i < 17; ++i)
        body += "  push " + std::to_string(i) + "\n  emit " + std::to_string(1000 + i) + "\n  drop\n";
    Script_Instance s(With_Functions("", body));
    s.Update(0.1f, 16);
    ASSERT_EQ(s.m_event_count, 16);
    EXPECT_EQ(s.m_events[15].m_id, 1015u);
    EXPECT_EQ(s.m_events[15].m_value, 15.0f);
    EXPECT_EQ(s.m_events[16].m_id, 0u);
    // Without a buffer nothing is collected.
    Anim_Lisp_Interpreter::Update(*s.m_context, nullptr, 0.1f, nullptr, 16);
    EXPECT_EQ(s.m_event_count, 16);
}

// Index -1 stands for entry 0 of the table, -2 for entry 1, and so on. Entry 1 is null and -3 lies
// past the table's count of 2; both must give x 0 instead of keeping the 7 of the earlier pose.
// The rising priorities let each entry replace the one before.
TEST(Anim_Interpreter_Update, External_Poses_Play_By_Negative_Index)
{
    Bone_Pose_Frame pose[2] = {{{7, 0, 0}, 0, Quat::Identity()}, {{8, 0, 0}, 0, Quat::Identity()}};
    const Bone_Pose_Frame* table[2] = {pose, nullptr};
    const std::string functions = "function go\nbody\n" + Enter_Playing(-1, 0, 0, 1, true, 0) + "  ret\n" +
                                  "function absent\nbody\n" + Enter_Playing(-2, 0, 0, 2, true, 0) + "  ret\n" +
                                  "function beyond\nbody\n" + Enter_Playing(-3, 0, 0, 3, true, 0) + "  ret\n";
    Script_Instance s(With_Functions(functions, "  push 1\n  fn ext_pose\n  drop\n  push 0\n"), table, 2);
    ASSERT_TRUE(s.m_bound);
    s.Call("go");
    s.Update(0.1f);
    EXPECT_EQ(X(s, 0), 7.0f);
    EXPECT_EQ(X(s, 1), 8.0f);
    s.Call("absent");
    s.Update(0.1f);
    EXPECT_EQ(X(s, 0), 0.0f);
    s.Call("beyond");
    s.Update(0.1f);
    EXPECT_EQ(X(s, 0), 0.0f);
}

} // namespace
