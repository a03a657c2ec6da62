// The compiled animation script block ('ALSC'): animation set, frame records, script tables, state block.
#pragma once

#include "Animations/Bone_Frame.h"
#include "Animations/Stream_Range.h"
#include "Base/Types.h"
#include "Mem/Stream_Arena.h"

#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_Core_Dec_2005::Bone_Pose_Frame;
using JQZ_Core_Dec_2005::Max_Bones;
using JQZ_Core_Dec_2005::Stream_Range;
using JQZ_Core_Dec_2005::Stream_Range_Of;

/// The block tag of a compiled animation script with its animations.
constexpr JQZ_ORVO::u32 Anim_Script_Block_Tag = 0x414C5343; // 'ALSC'

/// Key of "true": every value other than false tests as true.
constexpr float Anim_Key_True = 7668160.0f;
/// Key of "false".
constexpr float Anim_Key_False = 1114635.0f;
/// Key of "void": the value of a conditional branch that was not taken.
constexpr float Anim_Key_Void = 5964210.0f;

/// The float key of a zero-terminated name (case-sensitive, a whole number below 2^24 in magnitude).
float Anim_Script_Name_Key(const char* name) noexcept;

/// An IEEE half as a float; exponent 0 gives a signed zero, exponent 31 a large finite number.
float Anim_Half_To_Float(JQZ_ORVO::u16 h) noexcept;

/// The rotation packed into three u16 (largest component dropped, 15 bits per stored component).
JQZ_ORVO::Quat Anim_Unpack_Quat48(JQZ_ORVO::u16 p0, JQZ_ORVO::u16 p1, JQZ_ORVO::u16 p2) noexcept;

/// How the key frames of an animation record are stored.
enum Frame_Data_Type : JQZ_ORVO::u32 {
    Data_Raw = 0,        ///< Bone_Frame_Data, 48 bytes
    Data_Scaleless = 1,  ///< Bone_Frame_Data_Scaleless, 32 bytes
    Data_Packed = 2,     ///< Bone_Frame_Data_Packed, 16 bytes
};

/// A raw key frame of one bone (bone 0 carries the key's time and reciprocal interval).
struct Bone_Frame_Data {
    float m_t[3];          ///< translation
    float m_time;          ///< key time (bone 0)
    float m_q[4];          ///< rotation x, y, z, w
    float m_unused[3];     ///< not read
    float m_inv_interval;  ///< 1 / (next key time - this key time) (bone 0)
};
static_assert(sizeof(Bone_Frame_Data) == 48, "raw frame record");

/// A key frame of one bone with half-float timing fields.
struct Bone_Frame_Data_Scaleless {
    float m_t[3];                  ///< translation
    JQZ_ORVO::u16 m_time;          ///< key time as a half (bone 0)
    JQZ_ORVO::u16 m_inv_interval;  ///< reciprocal key interval as a half (bone 0)
    float m_q[4];                  ///< rotation x, y, z, w
};
static_assert(sizeof(Bone_Frame_Data_Scaleless) == 32, "scaleless frame record");

/// A key frame of one bone in halves with a 48-bit packed rotation.
struct Bone_Frame_Data_Packed {
    JQZ_ORVO::u16 m_t[3];          ///< translation as halves
    JQZ_ORVO::u16 m_time;          ///< key time as a half (bone 0)
    JQZ_ORVO::u16 m_q[3];          ///< packed rotation
    JQZ_ORVO::u16 m_inv_interval;  ///< reciprocal key interval as a half (bone 0)
};
static_assert(sizeof(Bone_Frame_Data_Packed) == 16, "packed frame record");

/// An event of an animation: its id is raised when play passes its time.
struct Anim_Event_Key {
    float m_time;        ///< seconds into the animation
    JQZ_ORVO::u32 m_id;  ///< event id
};
static_assert(sizeof(Anim_Event_Key) == 8, "event entry");

/// One animation of an animation set, as loaded: its arrays are named by stream references.
struct Bone_Animation_Record {
    float m_length;                                                  ///< seconds
    JQZ_ORVO::s32 m_bones;                                           ///< bones per key frame
    JQZ_ORVO::s32 m_keys;                                            ///< key frames
    JQZ_ORVO::u32 m_frame_data_type;                                 ///< Frame_Data_Type
    JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::u32> m_parents_begin;       ///< parent index per bone
    JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::u32> m_parents_end;         ///< end of the parent table
    JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::u32> m_node_ids_begin;      ///< minimd5 ids of the driven scene nodes
    JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::u32> m_node_ids_end;        ///< end of the node ids
    JQZ_ORVO::Stream_Ptr<const Anim_Event_Key> m_events_begin;       ///< events, any order
    JQZ_ORVO::Stream_Ptr<const Anim_Event_Key> m_events_end;         ///< end of the events
    JQZ_ORVO::Stream_Ptr<const float> m_key_times_begin;             ///< one ascending time per key
    JQZ_ORVO::Stream_Ptr<const float> m_key_times_end;               ///< end of the key times
    JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::u8> m_frame_data_raw_start; ///< key-major frame records
    JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::u8> m_frame_data_raw_end;   ///< end of the frame records

    /// The arrays of a record that passed Anim_Check_Stm_Data.
    Stream_Range<JQZ_ORVO::u32> Parents() const noexcept { return Stream_Range_Of(m_parents_begin, m_parents_end); }
    Stream_Range<JQZ_ORVO::u32> Node_Ids() const noexcept { return Stream_Range_Of(m_node_ids_begin, m_node_ids_end); }
    Stream_Range<Anim_Event_Key> Events() const noexcept { return Stream_Range_Of(m_events_begin, m_events_end); }
    Stream_Range<float> Key_Times() const noexcept { return Stream_Range_Of(m_key_times_begin, m_key_times_end); }
    /// The key-major frame records (Frame_Record_Size(m_frame_data_type) bytes each).
    const JQZ_ORVO::u8* Frame_Data() const noexcept { return m_frame_data_raw_start.Get(); }
};
static_assert(sizeof(Bone_Animation_Record) == 56, "animation record");

/// The animation set: payload of an 'ALSC' block (the stm data).
struct Anim_Stm_Data {
    JQZ_ORVO::s32 m_animation_count; ///< animations
    /// A reference per animation to its record (0 for none).
    JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::Stream_Ptr<const Bone_Animation_Record>> m_animations;
    JQZ_ORVO::s32 m_mask_count; ///< bone masks
    /// A reference per mask to its bone_count weights (0..255), or 0.
    JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::u8>> m_masks;
    JQZ_ORVO::s32 bone_count;                          ///< bones of the skeleton, at most Max_Bones
    JQZ_ORVO::u32 m_unused;                            ///< not read
    JQZ_ORVO::Stream_Ptr<const JQZ_ORVO::u8> m_script; ///< the compiled script's header

    /// The record of animation i (0 <= i < m_animation_count) of a checked set; null when it has none.
    const Bone_Animation_Record* Animation(JQZ_ORVO::s32 i) const noexcept { return m_animations.Get()[i].Get(); }
    /// Mask i (0 <= i < m_mask_count) of a checked set: bone_count weights, or null.
    const JQZ_ORVO::u8* Mask(JQZ_ORVO::s32 i) const noexcept { return m_masks.Get()[i].Get(); }
};
static_assert(sizeof(Anim_Stm_Data) == 28, "animation set header");

/// Size of a frame record of the given type (0 for an unknown type).
JQZ_ORVO::u32 Frame_Record_Size(JQZ_ORVO::u32 frame_data_type) noexcept;

/// Size in bytes of the compiled script header.
constexpr JQZ_ORVO::u32 Anim_Script_Header_Size = 30;
/// Size of a function record.
constexpr JQZ_ORVO::u32 Anim_Function_Record_Size = 20;
/// Words of one slot's key cursor.
constexpr JQZ_ORVO::u32 Anim_Key_Cursor_Words = 65;
/// Words of a layer record before the slot storage.
constexpr JQZ_ORVO::u32 Anim_Layer_Fixed_Words = 18;
/// Largest state block accepted (words); a header asking for more is refused.
constexpr JQZ_ORVO::u32 Anim_Max_State_Words = 1u << 20;

/// Words of a layer record.
enum Anim_Layer_Word : JQZ_ORVO::u32 {
    Layer_Priority = 0,
    Layer_Hold = 1,
    Layer_Result = 2,
    Layer_Weight = 3,
    Layer_Fade_Time = 4,
    Layer_Fade_Direction = 5,
    Layer_Slot_Timer = 6,     ///< + slot
    Layer_Slot_Duration = 10, ///< + slot
    Layer_Slot_State = 14,    ///< + slot
};

/// A function record read from the script.
struct Anim_Function {
    float m_key;                   ///< key of the name
    JQZ_ORVO::u16 m_params;        ///< parameters
    JQZ_ORVO::u16 m_locals;        ///< locals
    JQZ_ORVO::u32 m_param_mask;    ///< parameters whose change restarts the state
    JQZ_ORVO::s16 m_duration;      ///< local holding the state's duration, negative for none
    JQZ_ORVO::u16 m_entry;         ///< offset of the entry code
    JQZ_ORVO::u16 m_body;          ///< offset of the body code
};

/// Checked access to a compiled script: its header fields and reads that stay inside its bytes.
struct Anim_Script_View {
    const JQZ_ORVO::u8* m_base = nullptr; ///< the header (base of every code and table offset)
    JQZ_ORVO::u32 m_size = 0;             ///< bytes readable from the header (at most 64 KiB)
    JQZ_ORVO::u16 m_version = 0;          ///< 14 or 15
    JQZ_ORVO::u16 m_slot_words = 0;       ///< A: argument and local words per state slot
    JQZ_ORVO::u16 m_layers = 0;           ///< layers
    JQZ_ORVO::u16 m_layer_table = 0;      ///< offset of the layer settings
    JQZ_ORVO::u16 m_inputs = 0;           ///< N
    JQZ_ORVO::u16 m_input_table = 0;      ///< offset of the input table
    JQZ_ORVO::u16 m_variables = 0;        ///< V
    JQZ_ORVO::u16 m_variable_table = 0;   ///< offset of the variable table
    JQZ_ORVO::u16 m_triggers = 0;         ///< input triggers
    JQZ_ORVO::u16 m_trigger_table = 0;    ///< offset of the trigger table
    JQZ_ORVO::u16 m_functions = 0;        ///< functions in the table
    JQZ_ORVO::u16 m_function_table = 0;   ///< offset of the function table
    JQZ_ORVO::u16 m_main = 0;             ///< offset of the main function's record

    /// Reads the header of the script at base with size readable bytes and checks that every table
    /// lies inside them and every trigger names an input; logs the first fault and returns false.
    bool Open(const JQZ_ORVO::u8* base, JQZ_ORVO::u32 size) noexcept;

    /// True when n bytes at offset lie inside the script.
    bool Has(JQZ_ORVO::u32 offset, JQZ_ORVO::u32 n) const noexcept { return offset <= m_size && n <= m_size - offset; }
    /// The u16 at offset (the caller checked Has).
    JQZ_ORVO::u16 U16(JQZ_ORVO::u32 offset) const noexcept { JQZ_ORVO::u16 v; std::memcpy(&v, m_base + offset, 2); return v; }
    /// The u32 at offset (the caller checked Has).
    JQZ_ORVO::u32 U32(JQZ_ORVO::u32 offset) const noexcept { JQZ_ORVO::u32 v; std::memcpy(&v, m_base + offset, 4); return v; }
    /// The f32 at offset (the caller checked Has).
    float F32(JQZ_ORVO::u32 offset) const noexcept { float v; std::memcpy(&v, m_base + offset, 4); return v; }

    /// Reads the function record at offset; false when it does not fit in the script.
    bool Function_At(JQZ_ORVO::u32 offset, Anim_Function& out) const noexcept;

    /// Words of one layer record: 18 + 4A + 4 x 65.
    JQZ_ORVO::u32 Layer_Words() const noexcept;
    /// Words of the state block: 2N + V + layers x layer words.
    JQZ_ORVO::u32 State_Words() const noexcept;
    /// Word index of layer's record in the state block.
    JQZ_ORVO::u32 Layer_Base(JQZ_ORVO::u32 layer) const noexcept;
    /// Word index of slot's argument and local storage in layer's record.
    JQZ_ORVO::u32 Slot_Storage(JQZ_ORVO::u32 layer, JQZ_ORVO::u32 slot) const noexcept;
    /// Word index of slot's key cursor in layer's record.
    JQZ_ORVO::u32 Key_Cursor(JQZ_ORVO::u32 layer, JQZ_ORVO::u32 slot) const noexcept;
};

/// Words of the state block the script needs (0 for a script that is not open).
inline JQZ_ORVO::u32 Anim_State_Block_Size(const Anim_Script_View& script) noexcept { return script.State_Words(); }

/// Zeroes the block, sets inputs to their defaults, variables to their initial values and the layers
/// to their start (layer 0 full weight fading in, no states, cleared key cursors). Returns the layers.
JQZ_ORVO::u32 Anim_Initialise_State_Block(JQZ_ORVO::u32* block, const Anim_Script_View& script) noexcept;

/// Stores value bits into the current value of the first input whose key equals key; false when the
/// script has no such input.
bool Anim_Script_Set_Input(JQZ_ORVO::u32* block, const Anim_Script_View& script, float key,
                           JQZ_ORVO::u32 value_bits) noexcept;

/// Resets a key cursor: no animation, key 0.
void Anim_Reset_Key_Cursor(JQZ_ORVO::u32* cursor) noexcept;

/// Checks a loaded animation set that occupies set_bytes bytes of arena memory from its start: every
/// table, record, range and mask its references name lies inside, is aligned and agrees with its
/// counts, parents precede children and the script opens (version 14 or 15, at most Max_Bones
/// bones). Logs the first fault; false then.
bool Anim_Check_Stm_Data(const Anim_Stm_Data* set, JQZ_ORVO::u32 set_bytes, Anim_Script_View& script) noexcept;

/// Float value of a state word.
inline float Anim_Word_Float(JQZ_ORVO::u32 w) noexcept { float f; std::memcpy(&f, &w, 4); return f; }
/// State word of a float value.
inline JQZ_ORVO::u32 Anim_Float_Word(float f) noexcept { JQZ_ORVO::u32 w; std::memcpy(&w, &f, 4); return w; }

} // namespace JQZ_Ombrelite_Jul_2007
