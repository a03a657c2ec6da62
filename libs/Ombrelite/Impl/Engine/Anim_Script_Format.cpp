// The compiled animation script block: name keys, halves, packed rotations, checks and the state block.
#include "Engine/Anim_Script_Format.h"

#include "Core/Log.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using JQZ_ORVO::s32;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u64;
using JQZ_ORVO::u8;
using JQZ_Core_Dec_2005::Stream_Block_Extent;

namespace JQZ_Ombrelite_Jul_2007 {

// Checks a compiled animation set and its script in place, and sets up the words a running script
// works on. Anim_Check_Stm_Data goes through the tables of the set and ends with
// Anim_Script_View::Open, which copies the script's header fields into the view and tests its
// tables. Anim_Initialise_State_Block then fills a caller's block in the layout the view computes:
// inputs twice, variables, then a run of words per layer. Open has to succeed first, because later
// reads rely on its tests. The small helpers turn names into keys and unpack halves and 48-bit
// rotations.
float Anim_Script_Name_Key(const char* name) noexcept
{
    // The second sum adds up the first, so the order of the letters counts. Both start at 0xFFFF,
    // so an empty name gives v = 0xFFFFFFFF and the key -16777215.
    u32 s1 = 0xFFFF, s2 = 0xFFFF;
    for (const char* p = name; *p; ++p) {
        s1 += static_cast<u32>(static_cast<s32>(static_cast<JQZ_ORVO::s8>(*p)));
        s2 += s1;
    }
    // Carries above 16 bits are folded back in, here and once more in v. For "A", s1 = 0x10040 and
    // s2 = 0x2003F both fold to 0x41, so v is 0x00410041 and the key is 4259905.
    const u32 f1 = (s1 & 0xFFFF) + (s1 >> 16);
    const u32 f2 = (s2 & 0xFFFF) + (s2 >> 16);
    const u32 v = (((f2 & 0xFFFF) + (f2 >> 16)) << 16) | ((f1 & 0xFFFF) + (f1 >> 16));
    // A float holds 24 bits exactly, so keys can be compared with ==. Bit 31 becomes the sign;
    // bits 24 to 30 are dropped, so two names can share a key.
    const float key = static_cast<float>(v & 0xFFFFFF);
    return (v & 0x80000000u) ? -key : key;
}

float Anim_Half_To_Float(u16 h) noexcept
{
    const u32 sign = static_cast<u32>(h & 0x8000) << 16;
    // 0x38000000 moves the exponent bias from 15 to 127: 0x3C00 becomes 0x07800000 + 0x38000000 =
    // 0x3F800000, which is 1.0. A zero exponent gives a signed zero, so half denormals are
    // flushed. The top exponent gets no special case: 0x7C00 becomes 65536, not infinity.
    const u32 bits = (h & 0x7C00) == 0 ? sign : sign | ((static_cast<u32>(h & 0x7FFF) << 13) + 0x38000000u);
    return Anim_Word_Float(bits);
}

JQZ_ORVO::Quat Anim_Unpack_Quat48(u16 p0, u16 p1, u16 p2) noexcept
{
    // The 48-bit number P = p0:p1:p2 read with 32-bit arithmetic (the low 32 bits are p1:p2).
    const u32 low = (static_cast<u32>(p1) << 16) | p2;
    // From the top, P holds three 15-bit components, two bits for the index of the component left
    // out, and its sign in the lowest bit.
    const bool negative = (low & 1) != 0;
    const u32 largest = (low >> 1) & 3;
    const float scale = 2.0f / 32767.0f;
    // Each field maps 0..32767 onto -1..1. The second one straddles the words: its top bit is bit
    // 0 of p0, the other 14 are the top bits of p1.
    const float stored[3] = {static_cast<float>(p0 >> 1) * scale - 1.0f,
                             static_cast<float>(((static_cast<u32>(p0) << 14) | (low >> 18)) & 0x7FFF) * scale - 1.0f,
                             static_cast<float>((low >> 3) & 0x7FFF) * scale - 1.0f};
    float c[4];
    // The stored values fill the other places in order: with largest = 1 they go to c[0], c[2] and
    // c[3].
    for (u32 i = 0, k = 0; i < 4; ++i)
        if (i != largest)
            c[i] = stored[k++];
    const float rest = 1.0f - stored[0] * stored[0] - stored[1] * stored[1] - stored[2] * stored[2];
    // Stored components outside the unit sphere would make the square root NaN.
    const float big = rest > 0.0f ? std::sqrt(rest) : 0.0f;
    // The left-out component follows from the unit length of the quaternion, which leaves just its
    // sign to be stored.
    c[largest] = negative ? -big : big;
    return {c[0], c[1], c[2], c[3]};
}

u32 Frame_Record_Size(u32 frame_data_type) noexcept
{
    // 0 marks an unknown type; Check_Record refuses the record on it.
    switch (frame_data_type) {
    case Data_Raw: return sizeof(Bone_Frame_Data);
    case Data_Scaleless: return sizeof(Bone_Frame_Data_Scaleless);
    case Data_Packed: return sizeof(Bone_Frame_Data_Packed);
    default: return 0;
    }
}

namespace {

bool Script_Fault(const char* what)
{
    JQZ_LOG_ERROR("Anim script refused: %s", what);
    return false;
}

bool Set_Fault(const char* what, s32 index)
{
    JQZ_LOG_ERROR("Anim set refused: %s (%d)", what, index);
    return false;
}

// A reference word of a table (4-byte aligned, checked to lie inside the block).
JQZ_ORVO::Stream_Ref Read_Word(const JQZ_ORVO::u8* p) noexcept
{
    JQZ_ORVO::Stream_Ref v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

bool Anim_Script_View::Open(const u8* base, u32 size) noexcept
{
    *this = Anim_Script_View{};
    if (!base || size < Anim_Script_Header_Size)
        return Script_Fault("header outside the block");
    m_base = base;
    // Table offsets in the script are 16-bit, so bytes past 64 KiB are left out of the view. The
    // size must be set before the Has tests below.
    m_size = size > 0x10000u ? 0x10000u : size;
    m_version = U16(0);
    m_slot_words = U16(2);
    m_layers = U16(4);
    m_layer_table = U16(6);
    m_inputs = U16(8);
    m_input_table = U16(10);
    m_variables = U16(12);
    m_variable_table = U16(14);
    m_triggers = U16(16);
    m_trigger_table = U16(18);
    m_functions = U16(20);
    m_function_table = U16(22);
    m_main = U16(28);
    bool ok = true;
    if (m_version < 14 || m_version > 15)
        ok = Script_Fault("Anim lisp script version mismatch!");
    else if (!Has(m_layer_table, 2u * m_layers))
        ok = Script_Fault("layer settings outside the script");
    else if (!Has(m_input_table, 12u * m_inputs))
        ok = Script_Fault("input table outside the script");
    else if (!Has(m_variable_table, 8u * m_variables))
        ok = Script_Fault("variable table outside the script");
    else if (!Has(m_trigger_table, 12u * m_triggers))
        ok = Script_Fault("trigger table outside the script");
    else if (!Has(m_function_table, Anim_Function_Record_Size * m_functions))
        ok = Script_Fault("function table outside the script");
    else if (!Has(m_main, Anim_Function_Record_Size))
        ok = Script_Fault("main function outside the script");
    // An input entry is 12 bytes: key, kind, then a value word or a 16-bit count and offset. Only
    // kind 0 has a symbol list to check, of 4 bytes a symbol.
    for (u32 i = 0; ok && i < m_inputs; ++i) {
        const u32 entry = m_input_table + 12u * i;
        if (U32(entry + 4) == 0 && !Has(U16(entry + 10), 4u * U16(entry + 8)))
            ok = Script_Fault("symbol list outside the script");
    }
    // The first half-word of a trigger is an input index, so it must be below the input count.
    for (u32 i = 0; ok && i < m_triggers; ++i)
        if (U16(m_trigger_table + 12u * i) >= m_inputs)
            ok = Script_Fault("trigger of an unknown input");
    if (ok) {
        // The same sum as State_Words, taken in 64 bits so that large header counts cannot wrap
        // before the limit is tested.
        const u64 words = 2ull * m_inputs + m_variables +
                          static_cast<u64>(m_layers) * (Anim_Layer_Fixed_Words + 4ull * m_slot_words + 4ull * Anim_Key_Cursor_Words);
        if (words > Anim_Max_State_Words)
            ok = Script_Fault("state block too large");
    }
    // A refused script leaves the default view, not a half-filled one.
    if (!ok)
        *this = Anim_Script_View{};
    return ok;
}

bool Anim_Script_View::Function_At(u32 offset, Anim_Function& out) const noexcept
{
    // On failure out is left untouched.
    if (!m_base || !Has(offset, Anim_Function_Record_Size))
        return false;
    out.m_key = F32(offset);
    out.m_params = U16(offset + 4);
    out.m_locals = U16(offset + 6);
    out.m_param_mask = U32(offset + 8);
    out.m_duration = static_cast<JQZ_ORVO::s16>(U16(offset + 12));
    out.m_entry = U16(offset + 14);
    out.m_body = U16(offset + 16);
    return true;
}

u32 Anim_Script_View::Layer_Words() const noexcept
{
    // Each layer has its fixed words, then storage for four slots, then four key cursors.
    // Slot_Storage and Key_Cursor compute their indices from this order, so the three must change
    // together.
    return Anim_Layer_Fixed_Words + 4u * m_slot_words + 4u * Anim_Key_Cursor_Words;
}

u32 Anim_Script_View::State_Words() const noexcept
{
    if (!m_base)
        return 0;
    return 2u * m_inputs + m_variables + m_layers * Layer_Words();
}

// With 3 inputs and 2 variables, layer 0 starts at word 2 * 3 + 2 = 8. The layer is not checked
// here; it must be below m_layers.
u32 Anim_Script_View::Layer_Base(u32 layer) const noexcept { return 2u * m_inputs + m_variables + layer * Layer_Words(); }

u32 Anim_Script_View::Slot_Storage(u32 layer, u32 slot) const noexcept
{
    return Layer_Base(layer) + Anim_Layer_Fixed_Words + slot * m_slot_words;
}

u32 Anim_Script_View::Key_Cursor(u32 layer, u32 slot) const noexcept
{
    return Layer_Base(layer) + Anim_Layer_Fixed_Words + 4u * m_slot_words + slot * Anim_Key_Cursor_Words;
}

void Anim_Reset_Key_Cursor(u32* cursor) noexcept
{
    cursor[0] = 0xFFFFu; // animation -1, key 0
    for (u32 i = 1; i < Anim_Key_Cursor_Words; ++i)
        cursor[i] = 0;
}

u32 Anim_Initialise_State_Block(u32* block, const Anim_Script_View& script) noexcept
{
    // The block must have room for State_Words() words. For an unopened view that is 0, so nothing
    // is written.
    const u32 words = script.State_Words();
    for (u32 i = 0; i < words; ++i)
        block[i] = 0;
    if (!script.m_base)
        return 0;
    const u32 n = script.m_inputs;
    for (u32 i = 0; i < n; ++i) {
        const u32 entry = script.m_input_table + 12u * i;
        const u32 kind = script.U32(entry + 4);
        u32 value = 0;
        // Kind 1 holds its start value in the entry. Kind 0 starts at the first symbol of its
        // list, or at 0 when the list is empty. Open lets other kinds through, so they are
        // reported here and start at 0.
        if (kind == 1) {
            value = script.U32(entry + 8);
        } else if (kind == 0) {
            if (script.U16(entry + 8) > 0)
                value = script.U32(script.U16(entry + 10));
        } else {
            JQZ_LOG_ERROR("Anim script: Unknown input type %u (input %u)", kind, i);
        }
        // Both copies start equal; Anim_Script_Set_Input later writes the first one only.
        block[i] = value;
        block[n + i] = value;
    }
    for (u32 i = 0; i < script.m_variables; ++i)
        block[2 * n + i] = script.U32(script.m_variable_table + 8u * i + 4);
    for (u32 layer = 0; layer < script.m_layers; ++layer) {
        u32* r = block + script.Layer_Base(layer);
        // Layer 0 starts at full weight, the others at zero.
        r[Layer_Weight] = Anim_Float_Word(layer == 0 ? 1.0f : 0.0f);
        r[Layer_Fade_Direction] = layer == 0 ? 1u : 0u;
        for (u32 s = 0; s < 4; ++s)
            r[Layer_Slot_State + s] = 0xFFFFFFFFu;
        // The cursors need their own reset because the zeros written above would mean animation 0,
        // not none.
        for (u32 s = 0; s < 4; ++s)
            Anim_Reset_Key_Cursor(block + script.Key_Cursor(layer, s));
    }
    return script.m_layers;
}

bool Anim_Script_Set_Input(u32* block, const Anim_Script_View& script, float key, u32 value_bits) noexcept
{
    if (!script.m_base)
        return false;
    // The first input with this key wins. The bits are stored as given, with no check against the
    // input's kind or symbols.
    for (u32 i = 0; i < script.m_inputs; ++i)
        if (script.F32(script.m_input_table + 12u * i) == key) {
            block[i] = value_bits;
            return true;
        }
    return false;
}

namespace {

// A range two record words name: both 0 (empty), or begin <= end inside the block in whole elements,
// begin aligned unless the range is empty. count is its element count.
template <class T>
bool Range(const Stream_Block_Extent& block, JQZ_ORVO::Stream_Ptr<const T> begin, JQZ_ORVO::Stream_Ptr<const T> end,
           u32 align, u64& count) noexcept
{
    count = 0;
    const JQZ_ORVO::Stream_Ref b = begin.Ref(), e = end.Ref();
    if (!b && !e)
        return true;
    // One zero reference alone is refused, as are a reversed range and a partial last element.
    if (!b || !e || e < b || (e - b) % sizeof(T) != 0)
        return false;
    count = (e - b) / sizeof(T);
    // The second test lets an empty range through when its begin is not aligned.
    return block.At(b, e - b, align) || (e == b && block.At(b, 0, 1));
}

bool Check_Record(const Stream_Block_Extent& block, JQZ_ORVO::Stream_Ref ref, s32 index, s32 bone_count) noexcept
{
    const auto* r = reinterpret_cast<const Bone_Animation_Record*>(block.At(ref, sizeof(Bone_Animation_Record), 4));
    if (!r)
        return Set_Fault("animation record outside the block", index);
    if (r->m_bones != bone_count)
        return Set_Fault("bones per key frame differ from the skeleton", index);
    if (r->m_keys < 0)
        return Set_Fault("negative key count", index);
    const u32 record_size = Frame_Record_Size(r->m_frame_data_type);
    if (!record_size)
        return Set_Fault("UNKNOWN FRAME_DATA_TYPE!", index);
    // Negative counts are ruled out before this product, here for the keys and in
    // Anim_Check_Stm_Data for the bones, so the casts to u64 cannot turn them into huge values.
    u64 n = 0;
    if (!Range(block, r->m_frame_data_raw_start, r->m_frame_data_raw_end, 4, n) ||
        n != static_cast<u64>(r->m_keys) * static_cast<u64>(bone_count) * record_size)
        return Set_Fault("frame data does not fill keys x bones records", index);
    if (!Range(block, r->m_key_times_begin, r->m_key_times_end, 4, n) || n != static_cast<u64>(r->m_keys))
        return Set_Fault("key times do not match the key count", index);
    if (!Range(block, r->m_events_begin, r->m_events_end, 4, n))
        return Set_Fault("event list outside the block", index);
    if (!Range(block, r->m_node_ids_begin, r->m_node_ids_end, 4, n))
        return Set_Fault("node ids outside the block", index);
    if (!Range(block, r->m_parents_begin, r->m_parents_end, 4, n) || n > Max_Bones)
        return Set_Fault("parent table outside the block", index);
    const u32* parents = reinterpret_cast<const u32*>(block.At(r->m_parents_begin.Ref(), 4 * n, 4));
    // Parents come before their children, so one forward pass can handle each parent first. Entry
    // 0 is not tested; from entry 1 on, 0xFFFFFFFF is refused too, as the compare is unsigned.
    for (u32 i = 1; i < n; ++i)
        if (parents[i] >= i)
            return Set_Fault("a parent does not precede its bone", index);
    return true;
}

} // namespace

bool Anim_Check_Stm_Data(const Anim_Stm_Data* set, u32 set_bytes, Anim_Script_View& script) noexcept
{
    // Cleared first, so each refusal leaves the caller an empty view.
    script = Anim_Script_View{};
    // Every word is checked against the set's own block, measured from the set's reference.
    const Stream_Block_Extent block(set, set_bytes);
    if (!block.Is_Valid() || (reinterpret_cast<std::uintptr_t>(set) & 3) != 0 || set_bytes < sizeof(Anim_Stm_Data))
        return Set_Fault("animation set header outside the block", 0);
    if (set->bone_count < 0 || set->bone_count > static_cast<s32>(Max_Bones))
        return Set_Fault("m_stm_data->bone_count <= Max_Bones.", set->bone_count);
    // Stays null for an empty table, whose loop below then does not run. A zero word in the table
    // is an allowed gap and is skipped.
    const JQZ_ORVO::u8* animations = nullptr;
    if (set->m_animation_count < 0 ||
        (set->m_animation_count > 0 &&
         !(animations = block.At(set->m_animations.Ref(), 4ull * static_cast<u32>(set->m_animation_count), 4))))
        return Set_Fault("animation table outside the block", set->m_animation_count);
    for (s32 i = 0; i < set->m_animation_count; ++i) {
        const JQZ_ORVO::Stream_Ref record = Read_Word(animations + 4u * static_cast<u32>(i));
        if (record && !Check_Record(block, record, i, set->bone_count))
            return false;
    }
    const JQZ_ORVO::u8* masks = nullptr;
    if (set->m_mask_count < 0 ||
        (set->m_mask_count > 0 && !(masks = block.At(set->m_masks.Ref(), 4ull * static_cast<u32>(set->m_mask_count), 4))))
        return Set_Fault("mask table outside the block", set->m_mask_count);
    for (s32 i = 0; i < set->m_mask_count; ++i) {
        const JQZ_ORVO::Stream_Ref mask = Read_Word(masks + 4u * static_cast<u32>(i));
        // A mask takes one byte per bone.
        if (mask && !block.At(mask, static_cast<u32>(set->bone_count), 1))
            return Set_Fault("bone mask outside the block", i);
    }
    const JQZ_ORVO::u8* s = block.At(set->m_script.Ref(), 1, 1);
    if (!s)
        return Set_Fault("script outside the block", 0);
    // The script may use the rest of the block: in a set of 5000 bytes with the script at byte
    // 1200, Open gets 3800.
    return script.Open(s, static_cast<u32>(set_bytes - (s - block.Begin())));
}

} // namespace JQZ_Ombrelite_Jul_2007
