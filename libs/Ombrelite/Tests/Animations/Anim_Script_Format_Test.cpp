// Tests of the animation script format: keys, halves, packed rotations, the state block and the set checks.
#include "Anim_Test_Support.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using namespace Anim_Test;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;

namespace {

// The expected keys are whole numbers of magnitude below 2^24, which a float holds exactly, so
// they are compared without a tolerance.
TEST(Anim_Script_Format, Name_Keys)
{
    EXPECT_EQ(Anim_Script_Name_Key(""), -16777215.0f);
    EXPECT_EQ(Anim_Script_Name_Key("true"), 7668160.0f);
    EXPECT_EQ(Anim_Script_Name_Key("false"), 1114635.0f);
    EXPECT_EQ(Anim_Script_Name_Key("void"), 5964210.0f);
    // The ready-made key constants are checked by their bits and must match the computed names:
    // 0x4AEA0380 is 7668160.0, the key of "true" above.
    EXPECT_EQ(Anim_Float_Word(Anim_Key_True), 0x4AEA0380u);
    EXPECT_EQ(Anim_Float_Word(Anim_Key_False), 0x49881058u);
    EXPECT_EQ(Anim_Float_Word(Anim_Key_Void), 0x4AB60364u);
    EXPECT_NE(Anim_Script_Name_Key("Run"), Anim_Script_Name_Key("run")); // case-sensitive
    // Bytes above 127 count as negative.
    EXPECT_NE(Anim_Script_Name_Key("\xC3\xA9"), Anim_Script_Name_Key("\x43\x29"));
}

TEST(Anim_Script_Format, Halves)
{
    // The exponent bias is 15: 0x3C00 has exponent 15 and no mantissa, so 2^0 = 1. 0x3555 has
    // exponent 13 and mantissa 341, so 2^-2 * (1 + 341/1024) = 0.333251953125.
    EXPECT_EQ(Anim_Half_To_Float(0x3C00), 1.0f);
    EXPECT_EQ(Anim_Half_To_Float(0xC000), -2.0f);
    EXPECT_EQ(Anim_Half_To_Float(0x3555), 0.333251953125f);
    // Exponent zero: a signed zero whatever the mantissa.
    EXPECT_EQ(Anim_Half_To_Float(0x03FF), 0.0f);
    // Negative zero compares equal to 0.0f, so only the sign bit can show that the sign was kept.
    EXPECT_TRUE(std::signbit(Anim_Half_To_Float(0x8001)));
    // Exponent 31 is a large finite number, not an infinity or NaN.
    EXPECT_TRUE(std::isfinite(Anim_Half_To_Float(0x7C00)));
    // Exponent 31 follows the same rule as the others: 2^(31 - 15) = 65536.
    EXPECT_EQ(Anim_Half_To_Float(0x7C00), 65536.0f);
    EXPECT_EQ(Anim_Half_To_Float(Float_To_Half(0.25f)), 0.25f);
}

TEST(Anim_Script_Format, Packed_Rotations_Round_Trip_For_Every_Largest_Component)
{
    // The largest component by magnitude is x, y, z and w in turn. It is positive in the first
    // case and negative in the rest, so both values of the sign bit are covered too.
    const JQZ_ORVO::Quat cases[] = {{0.9f, 0.3f, -0.2f, 0.2449490f},  {0.1f, -0.95f, 0.2f, 0.2f},
                                    {0.2f, 0.1f, -0.9f, 0.3741657f}, {0.1f, 0.2f, 0.3f, -0.9273618f}};
    for (const JQZ_ORVO::Quat& raw : cases) {
        // Pack_Quat48 takes a unit rotation and these literals are only roughly that (the second
        // has a squared length of 0.9925), so each is normalised first.
        const float len = std::sqrt(JQZ_ORVO::Dot(raw, raw));
        const JQZ_ORVO::Quat q{raw.x / len, raw.y / len, raw.z / len, raw.w / len};
        u16 p[3];
        Pack_Quat48(q, p);
        const JQZ_ORVO::Quat r = Anim_Unpack_Quat48(p[0], p[1], p[2]);
        // Components are compared one by one, so a result of -q, though the same rotation, would
        // fail: the sign has to survive packing.
        EXPECT_NEAR(r.x, q.x, 1e-4f);
        EXPECT_NEAR(r.y, q.y, 1e-4f);
        EXPECT_NEAR(r.z, q.z, 1e-4f);
        EXPECT_NEAR(r.w, q.w, 1e-4f);
    }
    // Index bits 3 (w largest), sign bit set, stored components at the middle code (about 0).
    const JQZ_ORVO::u64 p = (JQZ_ORVO::u64(16384) << 33) | (JQZ_ORVO::u64(16384) << 18) | (16384u << 3) | (3u << 1) | 1u;
    // The 48 bits are passed top word first. From bit 0 up they hold the sign, two index bits and
    // three 15-bit codes starting at bits 3, 18 and 33.
    const JQZ_ORVO::Quat w = Anim_Unpack_Quat48(u16(p >> 32), u16(p >> 16), u16(p));
    EXPECT_NEAR(w.w, -1.0f, 1e-4f);
    EXPECT_NEAR(w.x, 0.0f, 1e-4f);
    // Stored components outside the unit sphere do not make a NaN.
    const JQZ_ORVO::Quat far = Anim_Unpack_Quat48(0xFFFF, 0xFFFF, 0xFFF8);
    // In 0xFFF8 the low three bits are clear, so sign and index are 0 while all three codes are at
    // their maximum of 32767. The squares of the stored parts then leave nothing for the fourth
    // component.
    EXPECT_FALSE(std::isnan(far.x) || std::isnan(far.y) || std::isnan(far.z) || std::isnan(far.w));
}

// Four inputs, two variables and two layers with no animation. Inputs and variables are numbered
// in listing order, which the word indices in the tests below rely on.
const char* const k_Inputs_Script = R"(
version 14
slot_words 5
layer replace
layer additive mask 0
mask 255 0
bones 2
parents 0 0
input facing symbol left right
input empty symbol
input speed number 2.5
input broken kind 7
variable count 3
variable other -1
main main
function main
body
  push 0
  ret
)";

TEST(Anim_Script_Format, State_Block_Layout_And_Initial_Values)
{
    // The capture has to exist before the instance, because binding happens while the instance is
    // constructed and that is when the bad input kind is reported.
    Log_Capture log;
    Script_Instance s(k_Inputs_Script);
    ASSERT_TRUE(s.m_bound);
    // n inputs, v variables, a words per slot and r words per layer: 18 fixed words, four slots of
    // a words and four key cursors of 65 words, so r = 18 + 20 + 260 = 298.
    const u32 n = 4, v = 2, a = 5, r = 18 + 4 * a + 4 * 65;
    EXPECT_EQ(s.m_view.Layer_Words(), r);
    // Current inputs come first (words 0 to 3), then previous inputs (4 to 7), variables (8 and 9)
    // and the layers (from 10 and 308): 606 words in all.
    EXPECT_EQ(Anim_State_Block_Size(s.m_view), 2 * n + v + 2 * r);
    const float left = Anim_Script_Name_Key("left");
    EXPECT_EQ(s.Word(0), left);
    EXPECT_EQ(s.Word(n + 0), left);
    EXPECT_EQ(s.Word(1), 0.0f); // empty symbol list
    EXPECT_EQ(s.Word(2), 2.5f);
    EXPECT_EQ(s.Word(n + 2), 2.5f);
    EXPECT_EQ(s.Word(3), 0.0f); // unknown kind starts at 0, reported
    // The instance is bound all the same: an unknown input kind is logged but does not refuse the
    // set.
    EXPECT_TRUE(log.Has("Unknown input type"));
    EXPECT_EQ(s.Word(2 * n + 0), 3.0f);
    EXPECT_EQ(s.Word(2 * n + 1), -1.0f);
    for (u32 layer = 0; layer < 2; ++layer) {
        EXPECT_EQ(s.Word(s.Layer_Word(layer, Layer_Weight)), layer == 0 ? 1.0f : 0.0f);
        // Read from the raw state because this word is an integer, not a float like the weight.
        EXPECT_EQ(s.m_state[s.Layer_Word(layer, Layer_Fade_Direction)], layer == 0 ? 1u : 0u);
        for (u32 slot = 0; slot < 4; ++slot) {
            // Slot states and key cursors start at values other than zero, so clearing the block
            // is not enough to initialise it.
            EXPECT_EQ(s.Slot_State(layer, slot), -1);
            EXPECT_EQ(s.m_state[s.m_view.Key_Cursor(layer, slot)], 0xFFFFu);
        }
    }
    EXPECT_EQ(s.m_view.Slot_Storage(1, 2), 2 * n + v + r + 18 + 2 * a);
    // This is word 10 + 298 + 18 + 20 + 195 = 541. The last cursor's 65 words end at 606, exactly
    // the size of the block.
    EXPECT_EQ(s.m_view.Key_Cursor(1, 3), 2 * n + v + r + 18 + 4 * a + 3 * 65);
}

TEST(Anim_Script_Format, Setting_Inputs_By_Key)
{
    Script_Instance s(k_Inputs_Script);
    ASSERT_TRUE(s.m_bound);
    EXPECT_TRUE(s.Set_Symbol("facing", "right"));
    EXPECT_EQ(s.Word(0), Anim_Script_Name_Key("right"));
    EXPECT_EQ(s.Word(4), Anim_Script_Name_Key("left")); // the previous value is the update's business
    EXPECT_TRUE(s.Set_Number("speed", -4.0f));
    EXPECT_EQ(s.Word(2), -4.0f);
    // The whole state is kept so that the failed call below is shown to change no word at all, not
    // just no input.
    const std::vector<u32> before = s.m_state;
    EXPECT_FALSE(s.Set_Number("no_such_input", 1.0f));
    EXPECT_EQ(s.m_state, before);
}

// Damage done to a good set and the log text that must refuse it.
struct Damage_Case {
    const char* m_name;
    // Edits the loaded image in place. A plain function pointer takes only lambdas without
    // captures, so each case carries its own constants.
    void (*m_damage)(Anim_Set_Image&);
    // Checked as well as the refusal, so that a case turned down for some other reason than the
    // intended one fails.
    const char* m_log;
};

// Finds the record through the set's own table, so it must be called while that table is still
// good. The cast drops only the const of the accessor; the image's memory is writable.
Bone_Animation_Record& Record0(Anim_Set_Image& i)
{
    return *const_cast<Bone_Animation_Record*>(i.Set()->Animation(0));
}
Anim_Stm_Data& Set_Of(Anim_Set_Image& i) { return *reinterpret_cast<Anim_Stm_Data*>(i.Data()); }
// The word of animation 0 in the set's table and of mask 0 in its mask table.
JQZ_ORVO::Stream_Ref& Record0_Word(Anim_Set_Image& i) { return reinterpret_cast<JQZ_ORVO::Stream_Ref*>(i.Data() + i.Offset_Of(Set_Of(i).m_animations.Ref()))[0]; }
// Turns the table's stream reference into a block offset and then a pointer. Assigning to the
// result redirects the mask and leaves its bytes alone.
JQZ_ORVO::Stream_Ref& Mask0_Word(Anim_Set_Image& i) { return reinterpret_cast<JQZ_ORVO::Stream_Ref*>(i.Data() + i.Offset_Of(Set_Of(i).m_masks.Ref()))[0]; }
// The offset counts from the start of the script, not of the block. The cases below use 0 for the
// version, 10, 18 and 20 for the input, trigger and function tables, and 28 for main.
void Put_U16(Anim_Set_Image& i, u32 offset, u16 v) { std::memcpy(i.Script() + offset, &v, 2); }

// Some cases sit right on a limit. The mask at Size() - 1 starts inside the block but has room for
// one byte where two bones need two. Bone 1 as its own parent shows that a parent must come
// strictly earlier, though bone 0 naming itself is accepted in the good set.
const Damage_Case k_Damage[] = {
    {"version 13", [](Anim_Set_Image& i) { Put_U16(i, 0, 13); }, "Anim lisp script version mismatch!"},
    {"version 16", [](Anim_Set_Image& i) { Put_U16(i, 0, 16); }, "Anim lisp script version mismatch!"},
    {"too many bones", [](Anim_Set_Image& i) { Set_Of(i).bone_count = 129; }, "bone_count <= Max_Bones"},
    {"negative bones", [](Anim_Set_Image& i) { Set_Of(i).bone_count = -1; }, "bone_count <= Max_Bones"},
    {"animation count past the block", [](Anim_Set_Image& i) { Set_Of(i).m_animation_count = 1 << 28; }, "animation table"},
    {"animation table past the arena", [](Anim_Set_Image& i) { Set_Of(i).m_animations.m_ref = 0xFFFFFFF0u; }, "animation table"},
    {"record outside", [](Anim_Set_Image& i) { Record0_Word(i) = i.Ref_At(i.Size()); }, "animation record outside"},
    {"record below the block", [](Anim_Set_Image& i) { Record0_Word(i) = i.Ref_At(0) - 64; }, "animation record outside"},
    {"record misaligned", [](Anim_Set_Image& i) { Record0_Word(i) = i.Ref_At(2); }, "animation record outside"},
    {"frame type", [](Anim_Set_Image& i) { Record0(i).m_frame_data_type = 3; }, "UNKNOWN FRAME_DATA_TYPE!"},
    {"key count larger than the frames", [](Anim_Set_Image& i) { Record0(i).m_keys += 1; }, "frame data"},
    {"frames end past the block", [](Anim_Set_Image& i) { Record0(i).m_frame_data_raw_end.m_ref += 0x100000; }, "frame data"},
    {"bones per key", [](Anim_Set_Image& i) { Record0(i).m_bones = 1; }, "bones per key"},
    {"key times short", [](Anim_Set_Image& i) { Record0(i).m_key_times_end.m_ref -= 4; }, "key times"},
    {"key times end between two times", [](Anim_Set_Image& i) { Record0(i).m_key_times_end.m_ref -= 2; }, "key times"},
    {"events reversed", [](Anim_Set_Image& i) { std::swap(Record0(i).m_events_begin, Record0(i).m_events_end); }, "event list"},
    {"parent after child", [](Anim_Set_Image& i) { const_cast<u32*>(Record0(i).m_parents_begin.Get())[1] = 1; }, "parent does not precede"},
    {"mask outside", [](Anim_Set_Image& i) { Mask0_Word(i) = i.Ref_At(i.Size() - 1); }, "bone mask outside"},
    {"script outside", [](Anim_Set_Image& i) { Set_Of(i).m_script.m_ref = i.Ref_At(i.Size()); }, "script outside"},
    {"script past the arena", [](Anim_Set_Image& i) { Set_Of(i).m_script.m_ref = 0xFFFFFFF0u; }, "script outside"},
    {"input table outside", [](Anim_Set_Image& i) { Put_U16(i, 10, 0xFFF0); }, "input table outside"},
    {"function table outside", [](Anim_Set_Image& i) { Put_U16(i, 20, 4000); }, "function table outside"},
    {"main outside", [](Anim_Set_Image& i) { Put_U16(i, 28, 0xFFFF); }, "main function outside"},
    {"trigger of no input", [](Anim_Set_Image& i) { Put_U16(i, i.Script()[18] | (i.Script()[19] << 8), 9); }, "trigger of an unknown input"},
    {"huge state", [](Anim_Set_Image& i) { Put_U16(i, 2, 0xFFFF); Put_U16(i, 4, 16); Put_U16(i, 6, 0); }, "state block too large"},
};

// Holds one of each thing the damage cases spoil. The single event matters: with an empty list,
// swapping its begin and end would change nothing.
const char* const k_Good_Set = R"(
bones 2
parents 0 0
nodes 11 12
mask 255 128
layer replace
input go number 0
trigger go 0 1 main
main main
anim walk raw 1.0
key 0.0  0 0 0 0 0 0 1  1 0 0 0 0 0 1
key 1.0  1 0 0 0 0 0 1  1 0 0 0 0 0 1
event 0.5 77
function main
body
  push 0
  ret
)";

TEST(Anim_Script_Format, Damaged_Sets_Are_Refused_With_A_Log_Line)
{
    for (const Damage_Case& c : k_Damage) {
        SCOPED_TRACE(c.m_name);
        // Assembled afresh for each case, since the damage stays in the image.
        Script_Instance s(k_Good_Set);
        // Shows that the set binds before it is damaged, so the refusal below can only come from
        // the damage.
        ASSERT_TRUE(s.m_bound);
        c.m_damage(s.m_image);
        Log_Capture log;
        // Binds the same image a second time, now with the damage in it.
        EXPECT_FALSE(s.Bind());
        EXPECT_TRUE(log.Has(c.m_log)) << (log.Errors().empty() ? std::string("no log line") : log.Errors()[0]);
        // A refused script runs nothing and leaves an identity pose.
        s.Update(0.1f);
        EXPECT_EQ(s.m_event_count, 0);
        EXPECT_EQ(s.Final(0).m_q, JQZ_ORVO::Quat::Identity());
        EXPECT_EQ(s.Call("main"), 0.0f);
    }
}

TEST(Anim_Script_Format, A_Copy_Of_A_Set_Is_Refused_Because_Its_Words_Name_The_Original_Block)
{
    Script_Instance s(k_Good_Set);
    ASSERT_TRUE(s.m_bound);
    const u32 size = s.m_image.Size();
    // The copy's words still name the original's memory, which is not the copy's block: checks are
    // made against the block itself, not merely the arena.
    const JQZ_ORVO::Stream_Bytes in_arena(s.m_image.Data(), s.m_image.Data() + size);
    // Ordinary heap memory: outside the arena on a 64-bit program, and the same fault on a 32-bit one.
    std::vector<u32> on_heap((size + 3) / 4);
    // A plain byte copy relocates nothing, so each reference word keeps the value it had in the
    // original.
    std::memcpy(on_heap.data(), s.m_image.Data(), size);
    for (const void* copy : {static_cast<const void*>(in_arena.data()), static_cast<const void*>(on_heap.data())}) {
        Log_Capture log;
        Anim_Script_View view;
        EXPECT_FALSE(Anim_Check_Stm_Data(static_cast<const Anim_Stm_Data*>(copy), size, view));
        EXPECT_TRUE(log.Has("outside the block")) << (log.Errors().empty() ? std::string("no log line") : log.Errors()[0]);
        // A refused check must leave the view without a base.
        EXPECT_EQ(view.m_base, nullptr);
    }
    Anim_Script_View view;
    // The same bytes pass at their own address, even after both copies were refused, so the
    // refusals were due to where the copies lie and not to their contents.
    EXPECT_TRUE(Anim_Check_Stm_Data(s.m_image.Set(), size, view));
}

} // namespace
