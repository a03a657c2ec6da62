// Tests of the interpreter against hostile byte code: each fault stops the script with a log line.
#include "Anim_Test_Support.h"

using namespace JQZ_Ombrelite_Jul_2007;
using namespace Anim_Test;

namespace {

// One layer, two variables, one input; "main" is the last code of the script, so its tail is the end.
std::string Hostile(const std::string& main_body, const std::string& functions = "")
{
    // Extra functions go in ahead of main, so main keeps the last bytes of the script and a
    // missing operand there runs off the end, as `op 3` needs. Nothing is appended after
    // main_body, so a case must write its own `ret`, or leave it out on purpose. The helper
    // functions carry limits for the cases to break: `big` takes 4 params and 4 locals, 8 words
    // against slots of 6, and `late_duration` names local 5 while it has one.
    return R"(
version 15
slot_words 6
bones 2
parents 0 0
layer replace
input in0 number 3
variable v0 5
variable v1 6
main main
anim walk raw 1.0
key 0.0  0 0 0 0 0 0 1  0 0 0 0 0 0 1
key 1.0  2 0 0 0 0 0 1  4 0 0 0 0 0 1
function holder params 1 locals 1
body
  param 0
  push 0
  fn play
  ret
function big params 4 locals 4
body
  push 0
  ret
function late_duration locals 1 duration 5
body
  push 0
  ret
function self
body
  call self
  ret
)" + functions + "function main locals 1\nbody\n" + main_body;
}

// Enters holder(anim 0) on layer 0.
const char* const k_Enter_Holder = "push 0\npush 0\npush 1\ntrue\npush 0\ntrue\npush 0\ntrue\nfalse\nenter holder\ndrop\n";

// m_main is the whole body of main, and m_log is the text the single error line must contain. A
// row should therefore hold one fault only.
struct Hostile_Case {
    const char* m_name;
    std::string m_main;
    const char* m_log;
};

// The state word of layer 0's slot 0: 2N + V + 14 with N = 1, V = 2.
const std::string k_Slot0_State = "18";

// Rows that look alike reach different limits. Endless pushes grow the stack until it is full,
// while the endless loop leaves the stack alone and is ended by the run limit. The damaged slot
// row enters `holder` first and then writes 1e9 over the slot's state word, because the bad record
// is only noticed when a live slot is used.
const Hostile_Case k_Cases[] = {
    {"unknown opcode", "op 200\nret\n", "Unknown opcode!"},
    {"unknown built-in", "push 1\nfn 99\nret\n", "Unknown internal function!"},
    {"jump outside", "jmp 65000\n", "code offset outside the script"},
    {"operand past the end", "op 3\n", "operand outside the script"},
    {"endless pushes", "L:\npush 1\njmp L\n", "stack overflow"},
    {"drop of nothing", "drop\ndrop\npush 0\nret\n", "stack underflow"},
    {"return of nothing", "ret\n", "stack underflow"},
    {"built-in without arguments", "fn add\nret\n", "stack underflow"},
    {"endless loop", "L:\njmp L\n", "runs too long"},
    {"endless recursion", "call self\nret\n", "calls nested too deep"},
    {"state word past the block", "word.w 60000\nret\n", "state word outside the block"},
    {"state word written past the block", "push 1\nset_word.w 60000\nret\n", "state word outside the block"},
    {"variable past the block", "push 1\nset_var.w 60000\nret\n", "state word outside the block"},
    {"parameter past the stack", "param.w 300\nret\n", "parameter outside the frame"},
    {"local past the stack", "push 1\nset_local.w 300\nret\n", "local outside the frame"},
    {"call outside", "call 65000\nret\n", "function record outside the script"},
    {"call without its arguments", "call holder\nret\n", "stack underflow"},
    {"state outside", "push 0\npush 0\npush 1\ntrue\npush 0\ntrue\npush 0\ntrue\nfalse\nenter 65500\nret\n", "state record outside the script"},
    {"state without its operands", "push 1\nenter holder\nret\n", "stack underflow"},
    {"state larger than its slot", "push 1\npush 2\npush 3\npush 4\npush 0\npush 1\ntrue\npush 0\ntrue\npush 0\ntrue\nfalse\nenter big\nret\n", "state frame larger than its slot"},
    {"duration local outside", "push 0\npush 1\ntrue\npush 0\ntrue\npush 0\ntrue\nfalse\nenter late_duration\nret\n", "duration local outside the frame"},
    {"switch table past the end", "push 1\nop 50\n.u16 60000\n.u16 0\n", "switch table outside the script"},
    {"damaged slot state", std::string(k_Enter_Holder) + "push.f 1e9\nset_word " + k_Slot0_State + "\nret\n", "state record outside the script"},
};

// Every row must bind without trouble, so the fault is met while the script runs and not when its
// header is checked.
TEST(Anim_Interpreter_Hostile, Faults_Stop_The_Script_With_A_Log_Line)
{
    for (const Hostile_Case& c : k_Cases) {
        SCOPED_TRACE(c.m_name);
        // Created before the script, and anew for each row, so the count of exactly one error
        // covers binding as well as the update.
        Log_Capture log;
        Script_Instance s(Hostile(c.m_main));
        ASSERT_TRUE(s.m_bound);
        const JQZ_ORVO::u32 words = Anim_State_Block_Size(s.m_view);
        s.Update(0.1f);
        EXPECT_TRUE(log.Has(c.m_log)) << (log.Errors().empty() ? std::string("no log line") : log.Errors()[0]);
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_TRUE(s.m_context->m_stopped);
        // The word just past the block's computed size holds a guard value. The rows that write to
        // word 60000 must be refused, not clipped to the nearest word.
        EXPECT_EQ(s.m_state[words], 0xDEADBEEFu); // nothing written past the state block
        EXPECT_EQ(s.Final(0).m_t[0], 0.0f);
        EXPECT_EQ(s.Final(1).m_q, JQZ_ORVO::Quat::Identity());
        // A stopped script stays quiet: no more runs, no more log lines.
        s.Update(0.1f);
        // `holder` is a real function record, so a bad offset is not what makes this call return
        // 0.
        EXPECT_EQ(Anim_Lisp_Interpreter::Call_Function(*s.m_context, s.m_image.Function("holder"), false), 0.0f);
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(s.m_context->m_sp, 0u);
    }
}

// No update runs here, so the fault comes from the direct call alone.
TEST(Anim_Interpreter_Hostile, A_Call_From_Game_Code_Is_Checked_Too)
{
    Log_Capture log;
    Script_Instance s(Hostile("push 0\nret\n", "function bad\nbody\n  op 255\n  ret\n"));
    ASSERT_TRUE(s.m_bound);
    // True although the function faults: the result says that the name was found, not that the
    // body finished. Callers have to look at m_stopped for that.
    EXPECT_TRUE(Anim_Lisp_Interpreter::Call_By_Name(*s.m_context, "bad"));
    EXPECT_TRUE(log.Has("Unknown opcode!"));
    EXPECT_TRUE(s.m_context->m_stopped);
    // Offset 60000 would be a fault of its own, but the context has already stopped, so the call
    // gives 0 and adds no second line.
    EXPECT_EQ(Anim_Lisp_Interpreter::Call_Function(*s.m_context, 60000, false), 0.0f);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST(Anim_Interpreter_Hostile, Runtime_Operands_Out_Of_Range_Do_Not_Stop_The_Script)
{
    // A NaN layer, a far animation index and a damaged key cursor are values, not faults.
    const std::string cursor_word = std::to_string(1 * 2 + 2 + 18 + 4 * 6); // layer 0, slot 0 key cursor
    Log_Capture log;
    // 1e30 and 3e9 do not fit a signed 32-bit integer, and C++ leaves such a conversion from float
    // undefined. Operands like these have to be bounded before they are used as an index.
    Script_Instance s(Hostile(std::string(k_Enter_Holder) +
                              "push.f 1e30\npush 1\ntrue\npush 0\ntrue\npush 0\ntrue\ntrue\npush 0\nfn sqrt\nenter holder\ndrop\n"
                              "push.f -1e9\nset_word " + cursor_word + "\ndrop\n"
                              "push.f 3e9\nfn anim_length\ndrop\n"
                              "push 0\npush 0\nfn sqrt\nfn ext_pose\nret\n"));
    ASSERT_TRUE(s.m_bound);
    s.Update(0.1f);
    // The second update works on the state the first one left after the key cursor was
    // overwritten.
    s.Update(0.1f);
    EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
    EXPECT_FALSE(s.m_context->m_stopped);
}

TEST(Anim_Interpreter_Hostile, Absent_Context_Bindings_Are_Refused)
{
    Log_Capture log;
    Script_Instance s(Hostile("push 0\nret\n"));
    ASSERT_TRUE(s.m_bound);
    // Four words cannot hold this script's state: the first slot's state word alone is number 18.
    std::vector<JQZ_ORVO::u32> small(4);
    EXPECT_FALSE(Anim_Lisp_Interpreter::Check_Header(*s.m_context, s.m_image.Set(), s.m_image.Size(), small.data(), 4,
                                                     nullptr, 0));
    EXPECT_TRUE(log.Has("state block"));
    EXPECT_FALSE(Anim_Lisp_Interpreter::Check_Header(*s.m_context, nullptr, 0, small.data(), 4, nullptr, 0));
    // The same context was just refused twice, and it must still accept an update.
    s.Update(0.1f);
    EXPECT_EQ(s.m_event_count, 0);
}

} // namespace
