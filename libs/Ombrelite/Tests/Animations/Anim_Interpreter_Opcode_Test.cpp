// Tests of the interpreter's byte code: every opcode and built-in function as a table of small programs.
#include "Anim_Test_Support.h"

#include <cmath>

using namespace JQZ_Ombrelite_Jul_2007;
using namespace Anim_Test;

namespace {

// Truth values are special floats, not 0 and 1. Only the false key counts as false: `push 0`, `fn
// not` gives F, and `jf` does not jump on 0.
constexpr float T = Anim_Key_True;
constexpr float F = Anim_Key_False;
constexpr float V = Anim_Key_Void;
constexpr float Pi = 3.14159265f;

std::string Program_With(const std::string& main_body)
{
    // `ret` is added after main_body, so a body only has to leave its value on the stack.
    // Parameters count in push order: with 10, 20, 30 pushed, `pick` returns param 1, which is 20.
    // The bone moves from the origin to (3, 4, 0), so `bone_distance` gives 5 at key time 1 and
    // 2.5 at 0.5.
    return R"(
version 15
slot_words 8
bones 1
parents 0
layer replace
input in0 number 3
variable v0 5
variable v1 6
main main
anim a raw 2.0
key 0.0  0 0 0  0 0 0 1
key 1.0  3 4 0  0 0 0 1
function pick params 3
body
  param 1
  ret
function pick_wide params 3
body
  param.w 2
  ret
function main locals 2
body
)" + main_body + "\n  ret\n";
}

struct Opcode_Case {
    // The set opcodes leave their value on the stack, hence the `drop` before most read-backs.
    // Without it, 9 stored in local 0 and read again leaves two nines, which `fn add` turns into
    // 18.
    const char* m_code;
    float m_expected;
};

// Some rows pin down edge behaviour. Comparisons have a tolerance: 1 equals 1.00005 but not
// 1.0002. `round` takes halves upward, so -2.5 gives -2. `wrap` treats 0 and 5 as the same point
// (7 gives 2), while `wrap_int` counts both ends as values, six in all (7 gives 1, -1 gives 5).
// `switch` cuts 3.9 to 3. `remap` clamps to the output range, and when its input range is empty it
// gives the low output below that point and the high one at it.
const Opcode_Case k_Opcode_Cases[] = {
    {"nop\npush 1", 1},
    {"push.f 1.5", 1.5f},
    {"push.b -100", -100},
    {"push.s 1000", 1000},
    {"push -2", -2},
    {"push -1", -1},
    {"push 0", 0},
    {"push 7", 7},
    {"true", T},
    {"false", F},
    {"void", V},
    {"push 10\npush 20\npush 30\ncall pick", 20},
    {"push 10\npush 20\npush 30\ncall pick_wide", 30},
    {"push 9\nset_local 1\ndrop\nlocal 1", 9},
    {"push 9\nset_local.w 1\ndrop\nlocal.w 1", 9},
    {"push 9\nset_local 0\nlocal 0\nfn add", 18},
    {"var v1", 6},
    {"var.w v0", 5},
    {"push 2\nset_var v0\ndrop\nvar v0", 2},
    {"push 2\nset_var.w v1\ndrop\nvar.w v1", 2},
    {"input in0", 3},
    {"word.w 0", 3},
    {"push 4\nset_word 0\ndrop\nword 0", 4},
    {"push 4\nset_word.w 1\ndrop\nword 1", 4},
    {"push 1\npush 2\ndrop", 1},
    {"jmp L\npush 1\nret\nL:\npush 2", 2},
    {"false\njf L\npush 1\nret\nL:\npush 2", 2},
    {"true\njf L\npush 1\nret\nL:\npush 2", 1},
    {"push 0\njf L\npush 1\nret\nL:\npush 2", 1},
    {"false\njfv L\npush 1\nL:", V},
    {"true\njfv L\npush 1\nL:", 1},
    {"push 3\nswitch D 1:A 3:B\nD:\npush 0\nret\nA:\npush 10\nret\nB:\npush 30", 30},
    {"push 3.9\nswitch D 1:A 3:B\nD:\npush 0\nret\nA:\npush 10\nret\nB:\npush 30", 30},
    {"push 2\nswitch D 1:A 3:B\nD:\npush 0\nret\nA:\npush 10\nret\nB:\npush 30", 0},
    {"push 7\npush 2\nfn add", 9},
    {"push 7\npush 2\nfn sub", 5},
    {"push 7\npush 2\nfn mul", 14},
    {"push 7\npush 2\nfn div", 3.5f},
    {"push 7\npush 2\nfn fmod", 1},
    {"push 7\nfn neg", -7},
    {"push 1\npush.f 1.00005\nfn eq", T},
    {"push 1\npush.f 1.0002\nfn eq", F},
    {"push 1\npush 2\nfn lt", T},
    {"push 1\npush 2\nfn gt", F},
    {"push 2\npush.f 1.99995\nfn le", T},
    {"push 2\npush 1\nfn le", F},
    {"push 1\npush.f 1.00005\nfn ge", T},
    {"push 1\npush 2\nfn ge", F},
    {"false\nfn not", T},
    {"push 0\nfn not", F},
    {"false\nfalse\nfn or", F},
    {"false\npush 0\nfn or", T},
    {"true\nfalse\nfn and", F},
    {"push 0\npush 1\nfn and", T},
    {"push -3\nfn abs", 3},
    {"push 16\nfn sqrt", 4},
    {"push 0\nfn sin", 0},
    {"push 0\nfn cos", 1},
    {"push 0\nfn tan", 0},
    {"push 1\nfn asin", Pi / 2},
    {"push 1\nfn acos", 0},
    {"push 1\nfn atan", Pi / 4},
    {"push 1\npush -1\nfn atan2", 3 * Pi / 4},
    {"push.f -1.5\nfn floor", -2},
    {"push.f 1.2\nfn ceil", 2},
    {"push.f 2.5\nfn round", 3},
    {"push.f -2.5\nfn round", -2},
    {"push 3\npush 4\nfn min", 3},
    {"push 3\npush 4\nfn max", 4},
    {"push 2\npush 10\nfn pow", 1024},
    {"push 180\nfn rad", Pi},
    {"push.f 3.1415927\nfn deg", 180},
    {"push 2\npush 6\npush.f 0.25\nfn lerp", 3},
    {"push 5\npush 0\npush 3\nfn clamp", 3},
    {"push -1\npush 0\npush 3\nfn clamp", 0},
    {"push 7\npush 0\npush 5\nfn wrap", 2},
    {"push -1\npush 0\npush 5\nfn wrap", 4},
    {"push 3\npush 2\npush 2\nfn wrap", 2},
    {"push 7\npush 0\npush 5\nfn wrap_int", 1},
    {"push -1\npush 0\npush 5\nfn wrap_int", 5},
    {"push 3\npush 2\npush 2\nfn wrap_int", 2},
    {"push 5\npush 0\npush 10\npush 0\npush 100\nfn remap", 50},
    {"push 20\npush 0\npush 10\npush 0\npush 100\nfn remap", 100},
    {"push 4\npush 5\npush 5\npush 0\npush 1\nfn remap", 0},
    {"push 5\npush 5\npush 5\npush 0\npush 1\nfn remap", 1},
    {"push 9\npush 0\npush 1\npush 3\npush 3\nfn remap", 3},
    {"push 0\nfn anim_length", 2},
    {"push 1\nfn anim_length", 0},
    {"push -1\nfn anim_length", 0},
    {"push 0\nfn ext_pose", -99999},
    {"push 0\npush 0\npush 1\nfn bone_distance", 5},
    {"push 0\npush 0\npush.f 0.5\nfn bone_distance", 2.5f},
    {"push 0\npush 1\npush 0\nfn bone_distance", 0},
    {"push 3\npush 0\npush 0\nfn bone_distance", 0},
    {"fn dt", 1.0f / 60.0f},
    {"fn root_identity", T},
    {"push 0\npush 0\nfn play", F},
    {"push 0\npush 0\npush 1\npush 1\nfn events", F},
    {"push 0\npush 5\npush.f 0.5\nfn fade_layer", T},
    {"push 9\npush 5\npush.f 0.5\nfn fade_layer", F},
    {"push 0\nfn layer_result", 0},
    {"push 7\nfn layer_result", 0},
    {"push 1\nemit 42", T},
    {"push 1\npush 2\nfn always", T},
};

TEST(Anim_Interpreter_Opcodes, Each_Program_Gives_Its_Value)
{
    for (const Opcode_Case& c : k_Opcode_Cases) {
        SCOPED_TRACE(c.m_code);
        Log_Capture log;
        Script_Instance s(Program_With(c.m_code));
        ASSERT_TRUE(s.m_bound);
        // Main is called directly with no update before it, so `fn dt` has to give 1/60 without a
        // step from the test.
        const float got = s.Call("main");
        // Large results such as 1024 and -99999 are compared exactly, since neighbouring floats
        // there lie further apart than the 1e-5 tolerance.
        if (std::fabs(c.m_expected) > 1000.0f)
            EXPECT_EQ(got, c.m_expected);
        else
            EXPECT_NEAR(got, c.m_expected, 1e-5f);
        EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
        EXPECT_EQ(s.m_context->m_sp, 0u); // every frame is removed again
    }
}

TEST(Anim_Interpreter_Opcodes, Random_Built_Ins_Use_The_Generator_Range)
{
    // Static, so that the lambda can read it without a capture.
    static int next = 0;
    Anim_Lisp_Interpreter::Set_Random_Source([] { return next; });
    // The bounds are pushed high first, yet results run from 2 to 5 with both ends included, four
    // values in all.
    Script_Instance between(Program_With("push 5\npush 2\nfn rand_int"));
    Script_Instance range(Program_With("push 10\npush 20\nfn rand_range"));
    next = 0;
    EXPECT_EQ(between.Call("main"), 2.0f);
    next = 3;
    EXPECT_EQ(between.Call("main"), 5.0f);
    next = 7; // 2 + 7 mod 4
    EXPECT_EQ(between.Call("main"), 5.0f);
    // 32767 is the top of the generator's range and must reach the upper bound exactly.
    next = 32767;
    EXPECT_EQ(range.Call("main"), 20.0f);
    next = 0;
    EXPECT_EQ(range.Call("main"), 10.0f);
    // The source is set without a context, so it is shared by all scripts and has to be cleared
    // before other tests run. The loop then checks the range without a fixed source.
    Anim_Lisp_Interpreter::Set_Random_Source(nullptr);
    for (int i = 0; i < 50; ++i) {
        const float v = between.Call("main");
        EXPECT_TRUE(v == 2 || v == 3 || v == 4 || v == 5) << v;
    }
}

TEST(Anim_Interpreter_Opcodes, Wrap_Of_Far_Values_Ends)
{
    // At 1e30 subtracting 1 does not change a float, so wrapping by repeated steps would never
    // finish.
    Script_Instance far(Program_With("push.f 1e30\npush 0\npush 1\nfn wrap"));
    const float v = far.Call("main");
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
    // The product overflows to infinity, which has no place in the range; the result is the low
    // bound.
    Script_Instance endless(Program_With("push.f 1e30\npush.f 1e30\nfn mul\npush 0\npush 1\nfn wrap")); // infinity
    EXPECT_EQ(endless.Call("main"), 0.0f);
}

// Priority 5 is accepted and stores the fade time with direction 0. Priority -1 is refused, and
// the layer keeps time 0 and direction 1. The time is read as a float, the direction as a raw
// integer word.
TEST(Anim_Interpreter_Opcodes, Layer_Fade_Applies_Only_Above_The_Layer_Priority)
{
    Script_Instance s(Program_With("push 0\npush 5\npush.f 0.5\nfn fade_layer"));
    ASSERT_TRUE(s.m_bound);
    s.Call("main");
    EXPECT_EQ(s.Word(s.Layer_Word(0, Layer_Fade_Time)), 0.5f);
    EXPECT_EQ(s.m_state[s.Layer_Word(0, Layer_Fade_Direction)], 0u);
    Script_Instance low(Program_With("push 0\npush -1\npush.f 0.5\nfn fade_layer"));
    low.Call("main");
    EXPECT_EQ(low.Word(low.Layer_Word(0, Layer_Fade_Time)), 0.0f);
    EXPECT_EQ(low.m_state[low.Layer_Word(0, Layer_Fade_Direction)], 1u);
}

TEST(Anim_Interpreter_Opcodes, Functions_Are_Called_By_Name)
{
    // `bump` is appended after main's `ret`, so here main is not the last function.
    Script_Instance s(Program_With("push 1\nset_var v0") + R"(
function bump
body
  var v1
  push 1
  fn add
  set_var v1
  ret
)");
    ASSERT_TRUE(s.m_bound);
    EXPECT_TRUE(Anim_Lisp_Interpreter::Call_By_Name(*s.m_context, "bump"));
    // The one input takes two words, so v0 is word 2 and v1 is word 3; v1 starts at 6 and becomes
    // 7.
    EXPECT_EQ(s.Word(2 + 1), 7.0f);
    // Names are case-sensitive. An unknown name returns false and runs nothing, so v1 stays 7.
    EXPECT_FALSE(Anim_Lisp_Interpreter::Call_By_Name(*s.m_context, "Bump"));
    EXPECT_EQ(s.Word(2 + 1), 7.0f);
}

} // namespace
