// Anim_Lisp_Interpreter: the byte-code run loop, function and state calls, and the per-update layer walk.
#include "Engine/Anim_Lisp_Interpreter.h"

#include "Anim_Lisp_Internal.h"
#include "Core/Log.h"

#include <cmath>
#include <cstring>

using JQZ_Core_Dec_2005::Add_Bone_Rotation_Scaled;
using JQZ_Core_Dec_2005::Blend_Bone_Frame;
using JQZ_ORVO::s16;
using JQZ_ORVO::s32;
using JQZ_ORVO::s64;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

#include <algorithm>

namespace JQZ_Ombrelite_Jul_2007 {

using namespace Anim_Lisp_Detail;

namespace {

// Shared by the contexts of the whole process, as is the generator's state below; there is no lock
// around either.
int (*g_random_source)() = nullptr;
u32 g_random_state = 1;

// The run-time library's generator unless the owner supplied the game's.
int Next_Random() noexcept
{
    if (g_random_source)
        return g_random_source();
    // The unsigned product wraps at 32 bits, which the generator relies on. From the starting
    // state 1 the next state is 2745024, whose upper half gives 41. Results lie in 0 to 32767.
    g_random_state = g_random_state * 214013u + 2531011u;
    return static_cast<int>((g_random_state >> 16) & 0x7FFF);
}

// The script's data is untrusted: a fault stops the script for good, with one log line.
bool Stop(Anim_Lisp_Context& c, const char* why, u32 offset) noexcept
{
    // Only the fault that sets the flag is logged, so callers further up may fail in turn without
    // more lines. The false returned lets them write return Stop(...).
    if (!c.m_stopped)
        JQZ_LOG_ERROR("Anim script stopped: %s (offset %u)", why, offset);
    c.m_stopped = true;
    return false;
}

// State words hold the bits of floats. The index is not checked here, so the caller must know that
// it lies inside the block.
float Word_F(const Anim_Lisp_Context& c, u32 index) noexcept { return Anim_Word_Float(c.m_state[index]); }

// Runs code from pc until opcode 54. The caller must have laid out params and then locals directly
// below m_sp. On true there is exactly one more value on the stack than before, the result; on
// false the stack is left as it was at the fault.
bool Run(Anim_Lisp_Context& c, u32 pc, u32 params, u32 locals) noexcept;

// Calls the function at record; its result in result.
bool Call(Anim_Lisp_Context& c, u32 record, bool pushed, float& result) noexcept
{
    Anim_Function f;
    if (!c.m_header.Function_At(record, f))
        return Stop(c, "function record outside the script", record);
    if (c.m_depth >= Anim_Lisp_Max_Call_Depth)
        return Stop(c, "calls nested too deep", record);
    // A frame is the parameters followed by the locals; Run finds both by counting down from m_sp.
    const u32 frame = static_cast<u32>(f.m_params) + f.m_locals;
    if (pushed ? c.m_sp < f.m_params : false)
        return Stop(c, "stack underflow", record);
    // Pushed arguments already take up stack, so only the locals need room: with 2 parameters and
    // 3 locals that is 3 free slots, against 5 when nothing was pushed.
    if ((pushed ? frame - f.m_params : frame) > Anim_Lisp_Stack_Size - c.m_sp)
        return Stop(c, "stack overflow", record);
    // A call without arguments, such as a trigger or the main function, sees zeros as its
    // parameters.
    if (!pushed)
        for (u32 i = 0; i < f.m_params; ++i)
            c.m_stack[c.m_sp++] = 0.0f;
    for (u32 i = 0; i < f.m_locals; ++i)
        c.m_stack[c.m_sp++] = 0.0f;
    ++c.m_depth;
    // The entry code runs first and the body then works on the same frame, so locals set by the
    // entry code reach the body. Dropping the entry code's value in between is needed because Run
    // locates the frame from m_sp; one value too many would shift every slot.
    const bool ok = Run(c, f.m_entry, f.m_params, f.m_locals) && (--c.m_sp, Run(c, f.m_body, f.m_params, f.m_locals));
    --c.m_depth;
    if (!ok)
        return false;
    // The result lies above the frame. The frame is removed here, pushed arguments included, so
    // the caller must not pop them again.
    result = c.m_stack[--c.m_sp];
    c.m_sp -= frame;
    return true;
}

// Runs the body of the state in layer's slot into pose; its result in result.
bool Evaluate_State(Anim_Lisp_Context& c, u32 layer, u32 slot, Bone_Pose_Frame* pose, float& result) noexcept
{
    // Zero and 0xFFFFFFFF, which reads as -1, both mean an empty slot. That is no fault: the
    // result is 0 and pose is left untouched.
    const s32 state = static_cast<s32>(c.m_state[c.m_header.Layer_Base(layer) + Layer_Slot_State + slot]);
    result = 0.0f;
    if (state < 1)
        return true;
    Anim_Function f;
    if (!c.m_header.Function_At(static_cast<u32>(state), f))
        return Stop(c, "state record outside the script", static_cast<u32>(state));
    const u32 frame = static_cast<u32>(f.m_params) + f.m_locals;
    // The slot's storage holds m_slot_words words; a larger frame would run into the words that
    // follow.
    if (frame > c.m_header.m_slot_words)
        return Stop(c, "state frame larger than its slot", static_cast<u32>(state));
    if (frame > Anim_Lisp_Stack_Size - c.m_sp)
        return Stop(c, "stack overflow", static_cast<u32>(state));
    if (c.m_depth >= Anim_Lisp_Max_Call_Depth)
        return Stop(c, "calls nested too deep", static_cast<u32>(state));
    // The output is set only while a state's body runs. Built-in 74 tests it and leaves the pose
    // alone when a function is called from elsewhere.
    c.m_output = pose;
    Reset_Pose(pose, c.m_bone_count);
    u32* storage = c.m_state + c.m_header.Slot_Storage(layer, slot);
    // The saved frame goes back on the stack, parameters first. Only the body runs from here,
    // since Enter_State already ran the entry code once.
    for (u32 i = 0; i < frame; ++i)
        c.m_stack[c.m_sp++] = Anim_Word_Float(storage[i]);
    ++c.m_depth;
    const bool ok = Run(c, f.m_body, f.m_params, f.m_locals);
    --c.m_depth;
    c.m_output = nullptr;
    if (!ok)
        return false;
    // After the result, the frame is popped from its last word down to its first, hence the
    // backward loop. This is how a state's locals last from one update to the next; a failed run
    // leaves the stored words unchanged.
    result = c.m_stack[--c.m_sp];
    for (u32 i = frame; i-- > 0;)
        storage[i] = Anim_Float_Word(c.m_stack[--c.m_sp]);
    return true;
}

// Opcode 53 with its operands on the stack above saved; leaves true or false.
bool Enter_State(Anim_Lisp_Context& c, u32 record, u32 saved) noexcept
{
    const Anim_Script_View& s = c.m_header;
    Anim_Function f;
    if (!s.Function_At(record, f))
        return Stop(c, "state record outside the script", record);
    const u32 params = f.m_params, locals = f.m_locals;
    // The eight operands popped below lie on top of the state's parameters. Counting from saved
    // keeps the opcode from eating into the running function's own frame.
    if (c.m_sp - saved < params + 8)
        return Stop(c, "stack underflow", record);
    if (params + locals > s.m_slot_words)
        return Stop(c, "state frame larger than its slot", record);
    float* st = c.m_stack;
    // Operands come off in reverse: the script pushed the parameters, then layer, priority,
    // equal_wins, fade, fade_absolute, hold, hold_absolute and force.
    const float force = st[--c.m_sp];
    const float hold_absolute = st[--c.m_sp];
    const float hold = st[--c.m_sp];
    const float fade_absolute = st[--c.m_sp];
    const float fade = st[--c.m_sp];
    const float equal_wins = st[--c.m_sp];
    const float priority = st[--c.m_sp];
    const s32 layer = Trunc(st[--c.m_sp]);
    // A refusal is an ordinary outcome, not a fault: the parameters are dropped, the script gets
    // false and the run goes on.
    auto refuse = [&] {
        c.m_sp -= params;
        st[c.m_sp++] = Bool_Value(false);
        return true;
    };
    if (layer < 0 || layer >= static_cast<s32>(s.m_layers))
        return refuse();
    u32* r = c.m_state + s.Layer_Base(static_cast<u32>(layer));
    const float current_priority = Anim_Word_Float(r[Layer_Priority]);
    const s32 current = static_cast<s32>(r[Layer_Slot_State]);
    // A layer without a state takes any request. Otherwise a higher priority wins, and an equal
    // one only if equal_wins is set: against a current 5, a request of 5 depends on the flag and 4
    // loses.
    const bool wins = current <= 0 || priority > current_priority ||
                      (priority >= current_priority && !Is_False(equal_wins));
    if (!wins)
        return refuse();
    // Asking again for the state already in slot 0 does not restart it, unless force is set or a
    // parameter chosen by the mask differs. Only the priority is updated, and the script gets
    // false. The mask has 32 bits, so parameters after the 32nd are not compared; a NaN never
    // compares equal and so restarts the state.
    if (Is_False(force) && current == static_cast<s32>(record)) {
        const u32* slot0 = c.m_state + s.Slot_Storage(static_cast<u32>(layer), 0);
        bool same = true;
        for (u32 i = 0; i < params && i < 32; ++i)
            if ((f.m_param_mask >> i) & 1u)
                same = same && st[c.m_sp - params + i] == Anim_Word_Float(slot0[i]);
        if (same) {
            r[Layer_Priority] = Anim_Float_Word(priority);
            return refuse();
        }
    }
    if (locals > Anim_Lisp_Stack_Size - c.m_sp)
        return Stop(c, "stack overflow", record);
    if (c.m_depth >= Anim_Lisp_Max_Call_Depth)
        return Stop(c, "calls nested too deep", record);
    for (u32 i = 0; i < locals; ++i)
        st[c.m_sp++] = 0.0f;
    ++c.m_depth;
    // The entry code runs before the layer is changed, because it may compute the duration that
    // the fade and hold times below depend on. Its own value is dropped.
    const bool ok = Run(c, f.m_entry, params, locals);
    --c.m_depth;
    if (!ok)
        return false;
    --c.m_sp;
    float duration = 0.0f;
    // A negative index means the state names no duration; it stays 0, and fade and hold times
    // given as fractions then become 0 too.
    if (f.m_duration >= 0) {
        if (static_cast<u32>(f.m_duration) >= locals)
            return Stop(c, "duration local outside the frame", record);
        duration = st[c.m_sp - locals + static_cast<u32>(f.m_duration)];
    }
    const u32 A = s.m_slot_words;
    // Slots move one place older, starting from the oldest: 2 to 3, 1 to 2, 0 to 1. Going the
    // other way would copy slot 0 over the rest. What was in slot 3 is lost. Frames and key
    // cursors are copied only for slots that hold a state.
    for (u32 k = 3; k-- > 0;) {
        r[Layer_Slot_Timer + k + 1] = r[Layer_Slot_Timer + k];
        r[Layer_Slot_Duration + k + 1] = r[Layer_Slot_Duration + k];
        r[Layer_Slot_State + k + 1] = r[Layer_Slot_State + k];
        if (static_cast<s32>(r[Layer_Slot_State + k]) > 0) {
            u32* from = c.m_state + s.Slot_Storage(static_cast<u32>(layer), k);
            // The storage of the slots of one layer lies end to end, so the next older slot begins
            // one slot size further on.
            u32* to = from + A;
            for (u32 i = 0; i < A; ++i)
                to[i] = from[i];
            u32* cursor_from = c.m_state + s.Key_Cursor(static_cast<u32>(layer), k);
            u32* cursor_to = cursor_from + Anim_Key_Cursor_Words;
            for (u32 i = 0; i < Anim_Key_Cursor_Words; ++i)
                cursor_to[i] = cursor_from[i];
        }
    }
    u32* slot0 = c.m_state + s.Slot_Storage(static_cast<u32>(layer), 0);
    // The frame as the entry code left it becomes the new state's stored frame, from which
    // Evaluate_State starts the body.
    for (u32 i = 0; i < params + locals; ++i)
        slot0[i] = Anim_Float_Word(st[c.m_sp - params - locals + i]);
    // Slot 0 still holds the cursor of the state just moved to slot 1, so it has to start afresh.
    Anim_Reset_Key_Cursor(c.m_state + s.Key_Cursor(static_cast<u32>(layer), 0));
    // Without the absolute flag the time is a fraction of the duration: fade 0.25 with duration 2
    // gives 0.5. With the flag 0.25 is used as it is. The hold time follows the same rule.
    const float fade_time = Is_False(fade_absolute) ? fade * duration : fade;
    r[Layer_Priority] = Anim_Float_Word(priority);
    r[Layer_Hold] = Anim_Float_Word(Is_False(hold_absolute) ? hold * duration : hold);
    r[Layer_Result] = Anim_Float_Word(0.0f);
    // The timer counts down from here, while the duration beside it stays fixed so that Run_Layers
    // can tell how much of the cross-fade is left.
    r[Layer_Slot_Timer] = Anim_Float_Word(fade_time);
    r[Layer_Slot_Duration] = Anim_Float_Word(fade_time);
    r[Layer_Slot_State] = record;
    r[Layer_Fade_Time] = Anim_Float_Word(fade_time);
    // Direction 1 makes the layer's weight rise. The weight itself is not reset, so a layer that
    // is already visible stays so while the new state fades in.
    r[Layer_Fade_Direction] = 1;
    c.m_sp -= params + locals;
    st[c.m_sp++] = Bool_Value(true);
    return true;
}

// Integer wrap of built-in 55, done in closed form (a loop could run for ever on far values).
float Wrap_Int(float xv, float lov, float hiv) noexcept
{
    // The 64-bit type keeps hi - lo + 1 from overflowing when the bounds lie at opposite ends of
    // the 32-bit range.
    const s64 lo = Trunc(lov), hi = Trunc(hiv), x = Trunc(xv);
    if (lo >= hi)
        return static_cast<float>(lo);
    const s64 range = hi - lo + 1;
    if (x >= lo && x <= hi)
        return static_cast<float>(x);
    // The remainder takes the sign of x - lo, hence the correction. For 1 to 4, x = 6 gives 5 % 4
    // = 1 and so 2; x = -1 gives -2, corrected to 2, and so 3.
    s64 m = (x - lo) % range;
    if (m < 0)
        m += range;
    return static_cast<float>(lo + m);
}

// Float wrap of built-in 54: a few steps as written, then closed form for far or endless cases.
float Wrap_Float(float x, float lo, float hi) noexcept
{
    // Written as a negation so that a NaN bound ends here as well.
    if (!(lo < hi))
        return lo;
    const float range = hi - lo;
    // Both ends belong to the range, so x equal to hi is kept. With 0 to 360, 370 becomes 10 after
    // one step. A NaN x fails both tests and is returned at once.
    for (int i = 0; i < 16; ++i) {
        if (x < lo)
            x += range;
        else if (x > hi)
            x -= range;
        else
            return x;
    }
    if (!std::isfinite(x) || !std::isfinite(range))
        return lo;
    // fmod keeps the sign of x - lo, so a value from below needs one more range added. The final
    // clamp catches results that rounding pushed past an end.
    x = lo + std::fmod(x - lo, range);
    if (x < lo)
        x += range;
    return x < lo ? lo : (x > hi ? hi : x);
}

float Remap(float x, float p, float q, float r0, float r1) noexcept
{
    if (r0 == r1)
        return r0;
    // With equal ends the division below would be by zero, so the map becomes a step at q.
    if (p == q)
        return x < q ? r0 : r1;
    // The ends may run downwards: from 10 to 0, x = 2.5 gives t = 0.75, and outputs 0 to 100 give
    // 75. Values beyond the ends take the nearer output.
    float t = (x - p) / (q - p);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return r0 + (r1 - r0) * t;
}

// Arguments each built-in pops; -1 for an unknown function.
int Builtin_Arity(u32 fn) noexcept
{
    // Run checks for and pops this many values, and Builtin reads a[] on the strength of it, so
    // the two switches must change together.
    switch (fn) {
    case 0: case 1: case 2: case 3: case 4: return 2;
    case 5: return 1;
    case 10: case 11: case 12: case 13: case 14: return 2;
    case 15: return 1;
    case 16: case 17: return 2;
    case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27: return 1;
    case 28: return 2;
    case 29: case 30: case 31: return 1;
    case 32: case 33: case 34: return 2;
    case 35: case 36: return 1;
    case 50: case 51: return 2;
    case 52: case 53: case 54: case 55: return 3;
    case 56: return 5;
    case 70: case 71: return 1;
    case 72: return 3;
    case 73: case 74: return 0;
    case 75: return 2;
    case 76: case 77: return 3;
    case 78: return 4;
    case 79: return 3;
    case 80: return 1;
    case 81: return 1;
    case 82: return 2;
    default: return -1;
    }
}

// Arguments are in the order they were pushed, a[0] first. They lie just above m_sp, already
// popped, and stay readable only until something is pushed. inline_id carries a value for function
// 81 alone.
float Builtin(Anim_Lisp_Context& c, u32 fn, const float* a, u32 inline_id) noexcept
{
    const Anim_Script_View& s = c.m_header;
    switch (fn) {
    case 0: return a[0] + a[1];
    case 1: return a[0] - a[1];
    case 2: return a[0] * a[1];
    case 3: return a[0] / a[1];
    case 4: return std::fmod(a[0], a[1]);
    case 5: return -a[0];
    // Equality has a fixed tolerance of 0.0001, also used by 13 and 14: 1 and 1.00005 are equal.
    // The strict tests 11 and 12 have none, so for such a pair both "less" and "equal" can be
    // true.
    case 10: return Bool_Value(std::fabs(a[1] - a[0]) < 0.0001f);
    case 11: return Bool_Value(a[0] < a[1]);
    case 12: return Bool_Value(a[0] > a[1]);
    case 13: return Bool_Value(a[0] < a[1] || std::fabs(a[1] - a[0]) < 0.0001f);
    case 14: return Bool_Value(a[0] > a[1] || std::fabs(a[1] - a[0]) < 0.0001f);
    case 15: return Bool_Value(Is_False(a[0]));
    // Logic treats whatever is not exactly Anim_Key_False as true, so comparisons must return
    // Bool_Value and not a plain 0 or 1.
    case 16: return Bool_Value(!(Is_False(a[0]) && Is_False(a[1])));
    case 17: return Bool_Value(!Is_False(a[0]) && !Is_False(a[1]));
    case 20: return std::fabs(a[0]);
    case 21: return std::sqrt(a[0]);
    case 22: return std::sin(a[0]);
    case 23: return std::cos(a[0]);
    case 24: return std::tan(a[0]);
    case 25: return std::asin(a[0]);
    case 26: return std::acos(a[0]);
    case 27: return std::atan(a[0]);
    case 28: return std::atan2(a[0], a[1]);
    case 29: return std::floor(a[0]);
    case 30: return std::ceil(a[0]);
    // Halves round upwards, also below zero: 2.5 gives 3 and -2.5 gives -2.
    case 31: return std::floor(a[0] + 0.5f);
    case 32: return a[0] < a[1] ? a[0] : a[1];
    case 33: return a[0] > a[1] ? a[0] : a[1];
    case 34: return std::pow(a[0], a[1]);
    case 35: return a[0] * 3.1415927f / 180.0f;
    case 36: return a[0] * 180.0f / 3.1415927f;
    case 50: {
        const s64 x = Trunc(a[0]), y = Trunc(a[1]);
        // The bounds may come in either order and both can be drawn. For 7 and 3 the width is 5,
        // so a random 41 gives 3 + 1 = 4.
        const s64 lo = x < y ? x : y, hi = x < y ? y : x;
        return static_cast<float>(lo + Next_Random() % (hi - lo + 1));
    }
    case 51: return a[0] + (a[1] - a[0]) * static_cast<float>(Next_Random()) / 32767.0f;
    case 52: return (a[1] - a[0]) * a[2] + a[0];
    case 53: {
        // The upper bound is applied last and therefore wins if the bounds are crossed.
        const float x = a[0] > a[1] ? a[0] : a[1];
        return x < a[2] ? x : a[2];
    }
    case 54: return Wrap_Float(a[0], a[1], a[2]);
    case 55: return Wrap_Int(a[0], a[1], a[2]);
    case 56: return Remap(a[0], a[1], a[2], a[3], a[4]);
    case 70: {
        const Bone_Animation_Record* r = Record_Of(c, Trunc(a[0]));
        return r ? r->m_length : 0.0f;
    }
    case 71: {
        const s32 i = Trunc(a[0]);
        // External poses are numbered downwards from -1, so index 0 gives -1 and index 2 gives -3.
        // An index out of range gives -99999.
        return i >= 0 && static_cast<u32>(i) < c.m_ext_count ? static_cast<float>(-1 - i) : -99999.0f;
    }
    case 72: return Bone_Translation_Length(c, a[0], a[1], a[2]);
    case 73: return c.m_dt;
    case 74:
        if (c.m_output && c.m_bone_count > 0)
            c.m_output[0] = Bone_Pose_Frame::Identity();
        return Bool_Value(true);
    case 75: return Play_Animation(c, a[0], a[1], 1.0f, Apply_Mode::Play);
    case 76: return Play_Animation(c, a[0], a[1], a[2], Apply_Mode::Blend);
    case 77: return Play_Animation(c, a[0], a[1], a[2], Apply_Mode::Add);
    case 78: return Emit_Animation_Events(c, a[0], a[1], a[2], a[3]);
    case 79: {
        const s32 layer = Trunc(a[0]);
        if (layer < 0 || layer >= static_cast<s32>(s.m_layers))
            return Bool_Value(false);
        u32* r = c.m_state + s.Layer_Base(static_cast<u32>(layer));
        // The fade-out starts only if the given priority is strictly higher than the layer's. The
        // script gets true either way; false means that there is no such layer.
        if (a[1] > Anim_Word_Float(r[Layer_Priority])) {
            r[Layer_Fade_Time] = Anim_Float_Word(a[2]);
            r[Layer_Fade_Direction] = 0;
        }
        return Bool_Value(true);
    }
    case 80: {
        const s32 layer = Trunc(a[0]);
        if (layer < 0 || layer >= static_cast<s32>(s.m_layers))
            return 0.0f;
        // Run_Layers writes this value after the main function has run, so main reads the result
        // of the previous update. A state's body can already see this update's result for layers
        // below its own.
        return Word_F(c, s.Layer_Base(static_cast<u32>(layer)) + Layer_Result);
    }
    case 81:
        Emit_Event(c, inline_id, a[0]);
        return Bool_Value(true);
    // Unknown numbers never get here, since Run stops when Builtin_Arity returns -1.
    default: // 82
        return Bool_Value(true);
    }
}

bool Run(Anim_Lisp_Context& c, u32 pc, u32 params, u32 locals) noexcept
{
    const Anim_Script_View& s = c.m_header;
    float* st = c.m_stack;
    const u32 saved = c.m_sp;
    // Checked before the subtraction below, which is unsigned and would wrap to a huge index.
    if (saved < params + locals)
        return Stop(c, "frame outside the stack", pc);
    const u32 frame_base = saved - locals - params;
    // The state block begins with N current inputs and then N inputs of the last update; the
    // script's own words follow from 2 * N.
    const u32 N = s.m_inputs;
    u32 at = pc;

// Operands follow the opcode without alignment, hence memcpy. The macro declares var in the
// surrounding scope, so uses sit inside their own braces. It also moves pc on, so operands must be
// fetched in the order they are stored.
#define ANIM_FETCH(type, var, n)                                            \
    type var;                                                               \
    if (!s.Has(pc, n))                                                      \
        return Stop(c, "operand outside the script", at);                   \
    std::memcpy(&var, s.m_base + pc, n);                                    \
    pc += n
#define ANIM_PUSH(value)                                                    \
    do {                                                                    \
        if (c.m_sp >= Anim_Lisp_Stack_Size)                                 \
            return Stop(c, "stack overflow", at);                           \
        st[c.m_sp++] = (value);                                             \
    } while (0)
// Counts only what was pushed since this run began, so an opcode cannot pop its own frame as
// operands.
#define ANIM_NEED(n)                                                        \
    do {                                                                    \
        if (c.m_sp - saved < static_cast<u32>(n))                           \
            return Stop(c, "stack underflow", at);                          \
    } while (0)

    // Frame and state-block slots: a bad index stops the script.
    auto slot_ok = [&](u32 index) { return index < c.m_sp; };
    auto word_ok = [&](u32 index) { return index < c.m_state_words; };

    for (;;) {
        // The budget belongs to the context: nested calls and the layers of one update draw on the
        // same count. It ends scripts whose backward jumps never leave a loop.
        if (c.m_budget == 0)
            return Stop(c, "runs too long", pc);
        --c.m_budget;
        at = pc;
        if (!s.Has(pc, 1))
            return Stop(c, "code offset outside the script", at);
        const u8 op = s.m_base[pc++];
        switch (op) {
        case 0: break;
        case 1: { ANIM_FETCH(float, v, 4); ANIM_PUSH(v); break; }
        case 2: { ANIM_FETCH(JQZ_ORVO::s8, v, 1); ANIM_PUSH(static_cast<float>(v)); break; }
        case 3: { ANIM_FETCH(s16, v, 2); ANIM_PUSH(static_cast<float>(v)); break; }
        // Small whole numbers are built into the opcode as op - 6: opcode 4 pushes -2, 6 pushes 0
        // and 13 pushes 7.
        case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
            ANIM_PUSH(static_cast<float>(static_cast<int>(op) - 6));
            break;
        case 14: ANIM_PUSH(Anim_Key_True); break;
        case 15: ANIM_PUSH(Anim_Key_False); break;
        case 16: ANIM_PUSH(Anim_Key_Void); break;
        // Opcodes 18 to 23 carry the index 0 to 5 themselves; 17 reads a 16-bit one. Locals below
        // use the same scheme from 24 on.
        case 17: case 18: case 19: case 20: case 21: case 22: case 23: {
            u32 i = op - 18u;
            if (op == 17) { ANIM_FETCH(u16, v, 2); i = v; }
            if (!slot_ok(frame_base + i))
                return Stop(c, "parameter outside the frame", at);
            ANIM_PUSH(st[frame_base + i]);
            break;
        }
        case 24: case 25: case 26: case 27: case 28: case 29: case 30: {
            u32 i = op - 25u;
            if (op == 24) { ANIM_FETCH(u16, v, 2); i = v; }
            if (!slot_ok(saved - locals + i))
                return Stop(c, "local outside the frame", at);
            ANIM_PUSH(st[saved - locals + i]);
            break;
        }
        // 31 and 32 count from the script's own words, 33 and 34 from the start of the block and
        // so reach the inputs. With N = 3, index 1 is word 7 for opcode 32 and word 1 for 34.
        case 31: case 32: case 33: case 34: {
            u32 i;
            if (op == 31 || op == 33) { ANIM_FETCH(u16, v, 2); i = v; }
            else { ANIM_FETCH(u8, v, 1); i = v; }
            if (op <= 32)
                i += 2 * N;
            if (!word_ok(i))
                return Stop(c, "state word outside the block", at);
            ANIM_PUSH(Word_F(c, i));
            break;
        }
        case 35: ANIM_NEED(1); --c.m_sp; break;
        case 36: case 37: case 38: case 39: case 40: case 41: case 42: {
            u32 i = op - 37u;
            if (op == 36) { ANIM_FETCH(u16, v, 2); i = v; }
            ANIM_NEED(1);
            if (!slot_ok(saved - locals + i))
                return Stop(c, "local outside the frame", at);
            // A store leaves its value on the stack, so an assignment has a value itself; opcode
            // 35 drops it when it is not wanted. The stores to state words below do the same.
            st[saved - locals + i] = st[c.m_sp - 1];
            break;
        }
        case 43: case 44: case 45: case 46: {
            u32 i;
            if (op == 43 || op == 45) { ANIM_FETCH(u16, v, 2); i = v; }
            else { ANIM_FETCH(u8, v, 1); i = v; }
            if (op <= 44)
                i += 2 * N;
            ANIM_NEED(1);
            if (!word_ok(i))
                return Stop(c, "state word outside the block", at);
            c.m_state[i] = Anim_Float_Word(st[c.m_sp - 1]);
            break;
        }
        // Targets are absolute offsets into the script, not distances. They are not checked here:
        // the test at the top of the loop covers the next opcode wherever pc ends up.
        case 47: { ANIM_FETCH(u16, target, 2); pc = target; break; }
        case 48: {
            ANIM_FETCH(u16, target, 2);
            ANIM_NEED(1);
            if (Is_False(st[--c.m_sp]))
                pc = target;
            break;
        }
        case 49: {
            ANIM_FETCH(u16, target, 2);
            ANIM_NEED(1);
            // When the jump skips an expression, void is pushed in its place, so the code after it
            // finds a value on either path. The slot just popped makes room for it.
            if (Is_False(st[--c.m_sp])) {
                st[c.m_sp++] = Anim_Key_Void;
                pc = target;
            }
            break;
        }
        case 50: {
            ANIM_FETCH(u16, n, 2);
            ANIM_FETCH(u16, fallback, 2);
            // The table has n entries of four bytes, a signed 16-bit key and then a 16-bit target.
            // Checking it as a whole here lets the loop read without further tests.
            if (!s.Has(pc, 4u * n))
                return Stop(c, "switch table outside the script", at);
            ANIM_NEED(1);
            const s32 value = Trunc(st[--c.m_sp]);
            u32 target = fallback;
            for (u32 k = 0; k < n; ++k) {
                // The first matching key wins. The value was truncated, so 2.9 takes the branch of
                // key 2.
                if (static_cast<s16>(s.U16(pc + 4 * k)) == value) {
                    target = s.U16(pc + 4 * k + 2);
                    break;
                }
            }
            pc = target;
            break;
        }
        case 51: {
            ANIM_FETCH(u8, fn, 1);
            const int arity = Builtin_Arity(fn);
            if (arity < 0)
                return Stop(c, "Unknown internal function!", at);
            u32 inline_id = 0;
            if (fn == 81) { ANIM_FETCH(u32, id, 4); inline_id = id; }
            ANIM_NEED(arity);
            // Other built-ins put their result where an argument was; one without arguments needs
            // a new slot.
            if (arity == 0 && c.m_sp >= Anim_Lisp_Stack_Size)
                return Stop(c, "stack overflow", at);
            c.m_sp -= static_cast<u32>(arity);
            const float result = Builtin(c, fn, st + c.m_sp, inline_id);
            st[c.m_sp++] = result;
            break;
        }
        case 52: {
            ANIM_FETCH(u16, record, 2);
            // The record is read here only for its parameter count. Call tests against the whole
            // stack, while ANIM_NEED makes sure that the arguments are this function's own
            // operands.
            Anim_Function f;
            if (!s.Function_At(record, f))
                return Stop(c, "function record outside the script", at);
            ANIM_NEED(f.m_params);
            float result = 0.0f;
            if (!Call(c, record, true, result))
                return false;
            ANIM_PUSH(result);
            break;
        }
        case 53: {
            ANIM_FETCH(u16, record, 2);
            // Enter_State pops the operands and pushes true or false itself, so nothing is pushed
            // here.
            if (!Enter_State(c, record, saved))
                return false;
            break;
        }
        case 54: {
            ANIM_NEED(1);
            // The result moves to the first slot above the frame, and whatever operands remain are
            // dropped. That gives callers their fixed layout of frame plus one value, whatever the
            // script left behind.
            st[saved] = st[c.m_sp - 1];
            c.m_sp = saved + 1;
            return true;
        }
        default:
            return Stop(c, "Unknown opcode!", at);
        }
    }
#undef ANIM_FETCH
#undef ANIM_PUSH
#undef ANIM_NEED
}

// Leaves the context quiet after a run ended, well or not.
void Settle(Anim_Lisp_Context& c) noexcept
{
    c.m_output = nullptr;
    c.m_cursor = nullptr;
    c.m_newest = false;
    // After a fault the frames of the calls under way are still on the stack, as failing calls do
    // not unwind it. A run that ended well has already restored both counts.
    if (c.m_stopped) {
        c.m_sp = 0;
        c.m_depth = 0;
    }
}

// The layer walk of one update; false when the script stopped.
bool Run_Layers(Anim_Lisp_Context& c) noexcept
{
    const Anim_Script_View& s = c.m_header;
    const u32 bones = c.m_bone_count;
    const float dt = c.m_dt;
    Reset_Pose(c.m_final, bones);
    bool first = true;
    for (u32 layer = 0; layer < s.m_layers; ++layer) {
        u32* r = c.m_state + s.Layer_Base(layer);
        float weight = Anim_Word_Float(r[Layer_Weight]);
        const float fade_time = Anim_Word_Float(r[Layer_Fade_Time]);
        const bool fading_in = r[Layer_Fade_Direction] == 1;
        // Very short fades switch the weight at once, which also avoids dividing by zero.
        // Otherwise a fade of 0.5 with dt 0.1 moves the weight by 0.2 per update.
        if (fade_time < 0.001f) {
            weight = fading_in ? 1.0f : 0.0f;
        } else {
            weight += (fading_in ? dt : -dt) / fade_time;
            weight = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
        }
        r[Layer_Weight] = Anim_Float_Word(weight);
        // A layer that has faded out or has no state is emptied completely. Enter_State then sees
        // slot 0 as free and takes a new state at any priority.
        if (weight < 0.0001f || static_cast<s32>(r[Layer_Slot_State]) <= 0) {
            r[Layer_Weight] = Anim_Float_Word(0.0f);
            r[Layer_Fade_Direction] = 0;
            for (u32 k = 0; k < 4; ++k)
                r[Layer_Slot_State + k] = 0xFFFFFFFFu;
            continue;
        }
        const float hold = Anim_Word_Float(r[Layer_Hold]) - dt;
        r[Layer_Hold] = Anim_Float_Word(hold);
        // Once the hold time is over the state keeps playing, but with priority 0, so any request
        // above zero can replace it.
        if (hold <= 0.0f)
            r[Layer_Priority] = Anim_Float_Word(0.0f);
        for (u32 k = 0; k < 4; ++k) {
            const float timer = Anim_Word_Float(r[Layer_Slot_Timer + k]) - dt;
            // A slot whose timer has run out is fully faded in and hides the older ones, so those
            // are dropped and no longer evaluated. The slot itself keeps its state.
            if (timer <= 0.0f) {
                r[Layer_Slot_Timer + k] = Anim_Float_Word(0.0f);
                for (u32 j = k + 1; j < 4; ++j) {
                    r[Layer_Slot_Timer + j] = Anim_Float_Word(0.0f);
                    r[Layer_Slot_State + j] = 0xFFFFFFFFu;
                }
                break;
            }
            r[Layer_Slot_Timer + k] = Anim_Float_Word(timer);
        }
        u32 current = 0;
        const Bone_Pose_Frame* previous = nullptr;
        // From the oldest slot to the newest, each pose is blended with the result of the older
        // ones, so that previous ends up as the whole layer.
        for (u32 k = 4; k-- > 0;) {
            if (static_cast<s32>(r[Layer_Slot_State + k]) <= 0)
                continue;
            const float timer = Anim_Word_Float(r[Layer_Slot_Timer + k]);
            const float duration = Anim_Word_Float(r[Layer_Slot_Duration + k]);
            const float u = duration > 0.001f ? timer / duration : 0.0f;
            // An S-curve over the part of the fade that is left, giving the share of the older
            // pose: u = 1 gives about 0.998, 0.5 gives 0.5 and 0 about 0.002.
            const float w = 1.0f / (1.0f + std::exp((0.5f - u) * 12.0f));
            c.m_cursor = c.m_state + s.Key_Cursor(layer, k);
            c.m_newest = k == 0;
            // Two buffers take turns: Evaluate_State resets the pose it is given, so it must not
            // be the one previous points to.
            Bone_Pose_Frame* pose = c.m_work[current];
            float result = 0.0f;
            const bool ok = Evaluate_State(c, layer, k, pose, result);
            c.m_cursor = nullptr;
            c.m_newest = false;
            if (!ok)
                return false;
            // Only the newest state's result is published for built-in 80; those fading out still
            // run, but their results are dropped.
            if (k == 0)
                r[Layer_Result] = Anim_Float_Word(result);
            if (previous)
                for (u32 b = 0; b < bones; ++b)
                    Blend_Bone_Frame(pose[b], previous[b], w);
            previous = pose;
            current ^= 1u;
        }
        if (!previous)
            continue;
        // The first layer that contributes counts in full whatever its weight, as there is nothing
        // beneath it but the identity pose.
        const float t = first ? 1.0f : weight;
        const u8 mode = s.m_base[s.m_layer_table + 2 * layer];
        const u8 mask_index = s.m_base[s.m_layer_table + 2 * layer + 1];
        const u8* mask = nullptr;
        // The layer table holds two bytes per layer, mode and mask index. Index 255 means no mask,
        // an index past the end is ignored, and layer 0 is never masked.
        if (layer != 0 && mask_index != 255 && mask_index < c.m_stm_data->m_mask_count)
            mask = c.m_stm_data->Mask(mask_index);
        for (u32 b = 0; b < bones; ++b) {
            // The mask byte scales the weight per bone: weight 0.5 with byte 51 gives 0.1.
            const float a = mask ? t * static_cast<float>(mask[b]) / 255.0f : t;
            // Mode 1 passes on only the rotation, so additive layers do not move bones.
            if (mode == 1)
                Add_Bone_Rotation_Scaled(c.m_final[b], previous[b].m_q, a);
            else if (t >= 1.0f && !mask)
                c.m_final[b] = previous[b];
            else
                Blend_Bone_Frame(c.m_final[b], previous[b], a);
        }
        first = false;
    }
    return true;
}

} // namespace

Anim_Lisp_Context::Anim_Lisp_Context(u32 bone_capacity)
    : m_bone_capacity(std::clamp<u32>(bone_capacity, 1u, Max_Bones)),
      m_frames(new Bone_Pose_Frame[4 * std::clamp<u32>(bone_capacity, 1u, Max_Bones)])
{
    // m_frames owns one block of four poses, and these pointers only divide it up: with a capacity
    // of 50 they start at frames 0, 50, 100 and 150.
    m_final = m_frames.get();
    m_work[0] = m_final + m_bone_capacity;
    m_work[1] = m_work[0] + m_bone_capacity;
    m_decode = m_work[1] + m_bone_capacity;
}

bool Anim_Lisp_Interpreter::Check_Header(Anim_Lisp_Context& c, const Anim_Stm_Data* set, u32 set_bytes,
                                         u32* state_block, u32 state_words, const Bone_Pose_Frame* const* ext_poses,
                                         u32 ext_count)
{
    // The context is unbound first, so after a refusal Update and the call functions do nothing
    // and Final_Pose is empty. Clearing m_stopped here is what lets a context run again after a
    // fault.
    c.m_bound = false;
    c.m_stopped = false;
    c.m_sp = 0;
    c.m_depth = 0;
    c.m_output = nullptr;
    c.m_cursor = nullptr;
    c.m_stm_data = nullptr;
    c.m_state = nullptr;
    c.m_state_words = 0;
    c.m_bone_count = 0;
    Reset_Pose(c.m_final, c.m_bone_capacity);
    Anim_Script_View script;
    if (!Anim_Check_Stm_Data(set, set_bytes, script))
        return false;
    // The cast turns a negative count into a very large one, which is refused too.
    if (static_cast<u32>(set->bone_count) > c.m_bone_capacity) {
        JQZ_LOG_ERROR("Anim script refused: %d bones, the context has room for %u", set->bone_count,
                      c.m_bone_capacity);
        return false;
    }
    if (!state_block || state_words < script.State_Words()) {
        JQZ_LOG_ERROR("Anim script refused: state block of %u words, %u needed", state_words, script.State_Words());
        return false;
    }
    // The set, the state block and the external poses are kept as pointers, not copied, so they
    // must outlive the binding.
    c.m_stm_data = set;
    c.m_header = script;
    c.m_state = state_block;
    // The limit is what the script needs, even if the caller's block is larger, so the script
    // cannot reach the words beyond.
    c.m_state_words = script.State_Words();
    // Pointer and count are stored as a pair: if either is missing, the other is cleared too.
    c.m_ext_poses = ext_count ? ext_poses : nullptr;
    c.m_ext_count = ext_poses ? ext_count : 0;
    c.m_bone_count = static_cast<u32>(set->bone_count);
    c.m_bound = true;
    return true;
}

void Anim_Lisp_Interpreter::Update(Anim_Lisp_Context& c, Anim_Script_Event* events, float dt, s32* count,
                                   u32 capacity)
{
    c.m_dt = dt;
    c.m_event_write = nullptr;
    c.m_event_count = nullptr;
    c.m_event_capacity = 0;
    // Events are recorded only if both pointers are given. The count is set to zero even when the
    // script is stopped or unbound, so the caller never reads an old one.
    if (events && count) {
        *count = 0;
        c.m_event_write = events;
        c.m_event_count = count;
        c.m_event_capacity = capacity;
    }
    if (c.m_bound && !c.m_stopped) {
        const Anim_Script_View& s = c.m_header;
        // One budget covers the triggers, the main function and the layers together.
        c.m_budget = Anim_Lisp_Instruction_Budget;
        const u32 N = s.m_inputs;
        bool ok = true;
        for (u32 i = 0; ok && i < s.m_triggers; ++i) {
            // A trigger takes 12 bytes: input number, function record, old value and new value. It
            // fires when the input held exactly the old value last time and holds the new one now,
            // for instance on going from 0 to 1.
            const u32 entry = s.m_trigger_table + 12u * i;
            const u32 input = s.U16(entry);
            if (Word_F(c, N + input) == s.F32(entry + 4) && Word_F(c, input) == s.F32(entry + 8)) {
                float dropped;
                ok = Call(c, s.U16(entry + 2), false, dropped);
            }
        }
        // Only after the triggers, which compare the two sets; copying earlier would hide the
        // changes from them.
        for (u32 i = 0; ok && i < N; ++i)
            c.m_state[N + i] = c.m_state[i];
        float dropped;
        // Main runs before the layers, so a state it enters is already part of this update's pose.
        ok = ok && Call(c, s.m_main, false, dropped);
        ok = ok && Run_Layers(c);
        // A fault may leave the pose half blended, so the caller gets identity frames instead.
        if (!ok)
            Reset_Pose(c.m_final, c.m_bone_count);
        Settle(c);
    }
    // The event pointers belong to the caller and hold only for this update; a later Call_Function
    // must not write through them.
    c.m_event_write = nullptr;
    c.m_event_count = nullptr;
    c.m_event_capacity = 0;
}

JQZ_Core_Dec_2005::Const_Bone_Frame_Range Anim_Lisp_Interpreter::Final_Pose(const Anim_Lisp_Context& c)
{
    // The range points into the context's own frames, so the next update overwrites it.
    return {c.m_final, c.m_final + c.m_bone_count};
}

float Anim_Lisp_Interpreter::Call_Function(Anim_Lisp_Context& c, u32 record_offset, bool args_pushed)
{
    // A context that cannot run gives 0, which the caller cannot tell from a function that
    // returned 0.
    if (!c.m_bound || c.m_stopped)
        return 0.0f;
    // Only an outermost call gets a fresh budget; renewing it in a nested one would let a script
    // run on without end.
    if (c.m_depth == 0)
        c.m_budget = Anim_Lisp_Instruction_Budget;
    float result = 0.0f;
    if (!Call(c, record_offset, args_pushed, result))
        result = 0.0f;
    // Not for nested calls, since Settle would take the output pose and key cursor away from the
    // state still running.
    if (c.m_depth == 0)
        Settle(c);
    return result;
}

bool Anim_Lisp_Interpreter::Find_Function(Anim_Lisp_Context& c, float key)
{
    if (!c.m_bound)
        return false;
    const Anim_Script_View& s = c.m_header;
    for (u32 i = 0; i < s.m_functions; ++i) {
        const u32 record = s.m_function_table + Anim_Function_Record_Size * i;
        // A record starts with its key as a float, compared exactly; the first match is called.
        // True means that the function was found, even if the call then failed, and its result is
        // dropped.
        if (s.F32(record) == key) {
            Call_Function(c, record, false);
            return true;
        }
    }
    return false;
}

bool Anim_Lisp_Interpreter::Call_By_Name(Anim_Lisp_Context& c, const char* name)
{
    return Find_Function(c, Anim_Script_Name_Key(name));
}

// Null brings back the built-in generator. Built-in 51 divides by 32767, so a source should return
// 0 to 32767.
void Anim_Lisp_Interpreter::Set_Random_Source(int (*source)()) { g_random_source = source; }

} // namespace JQZ_Ombrelite_Jul_2007
