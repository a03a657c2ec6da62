// Test helper: assembles a readable listing into a loaded 'ALSC' animation set (references resolved).
#pragma once

#include "Base/Types.h"
#include "Engine/Anim_Script_Format.h"
#include "Mem/Stream_Arena.h"

#include <map>
#include <string>

namespace Anim_Test {

/// An assembled animation set in one 16-byte aligned block of the stream arena, laid out as the
/// streamer leaves it: its reference words name memory of the block.
class Anim_Set_Image {
public:
    Anim_Set_Image() = default;
    Anim_Set_Image(const Anim_Set_Image&) = delete;
    Anim_Set_Image& operator=(const Anim_Set_Image&) = delete;
    ~Anim_Set_Image();

    /// The animation set at the start of the block.
    const JQZ_Ombrelite_Jul_2007::Anim_Stm_Data* Set() const { return reinterpret_cast<const JQZ_Ombrelite_Jul_2007::Anim_Stm_Data*>(m_data); }
    /// The whole block (for tests that damage it).
    JQZ_ORVO::u8* Data() { return m_data; }
    /// Bytes in the block.
    JQZ_ORVO::u32 Size() const { return m_size; }
    /// The stream reference of the block's byte at offset (offset may be the block's size).
    JQZ_ORVO::Stream_Ref Ref_At(JQZ_ORVO::u32 offset) const { return JQZ_ORVO::Stream_Ref_Of(m_data) + offset; }
    /// The block offset a reference word of the block names.
    JQZ_ORVO::u32 Offset_Of(JQZ_ORVO::Stream_Ref ref) const { return ref - JQZ_ORVO::Stream_Ref_Of(m_data); }
    /// The compiled script inside the block.
    JQZ_ORVO::u8* Script() { return m_data + m_script_offset; }
    /// Bytes of the compiled script.
    JQZ_ORVO::u32 Script_Size() const { return m_size - m_script_offset; }
    /// Script offset of the named function's record.
    JQZ_ORVO::u32 Function(const std::string& name) const { return m_functions.at(name); }
    /// Script offset of a label.
    JQZ_ORVO::u32 Label(const std::string& name) const { return m_labels.at(name); }

private:
    friend bool Assemble(const std::string&, Anim_Set_Image&, std::string&);
    friend std::string Packer_Payload_Lines(const Anim_Set_Image&);
    JQZ_ORVO::u8* m_data = nullptr;
    JQZ_ORVO::u32 m_size = 0;
    JQZ_ORVO::u32 m_script_offset = 0;
    std::map<std::string, JQZ_ORVO::u32> m_functions;
    std::map<std::string, JQZ_ORVO::u32> m_labels;
};

/// Assembles listing into out; false with a message naming the line on error.
///
/// Directives (one per line, '#' starts a comment, '|' is ignored):
///   version V | slot_words A | bones B | parents P0 P1 .. | nodes ID ..
///   mask W0 W1 ..                       a bone mask (bytes)
///   layer replace|additive [mask M]     layer settings in order
///   input NAME symbol S1 S2 .. | input NAME number DEFAULT | input NAME kind K
///   variable NAME VALUE
///   trigger INPUT FROM TO FUNCTION      FROM and TO: symbol names or numbers
///   main FUNCTION
///   anim NAME raw|scaleless|packed LENGTH | anim none
///   key TIME tx ty tz qx qy qz qw ..    one key of the current animation, 7 numbers per bone
///   event TIME ID                       ID (as in nodes and emit) a number or a name, for its minimd5 id
///   function NAME [params P] [locals L] [mask M] [duration D] [private]
///   entry | body                        starts the current function's code; LABEL: marks a place
/// Instructions: nop push push.b push.s push.f push.key true false void param local var word input
///   drop set_local set_var set_word (.w forms take u16 operands) jmp jf jfv switch fn emit call
///   enter ret op; raw data .byte .u16 .s16 .u32 .f32.
bool Assemble(const std::string& listing, Anim_Set_Image& out, std::string& error);

/// The packer lines ("u32 ..." and "pointer OFFSET") of an assembled set as a block payload: its
/// reference words become payload offsets that the streamer relocates on load.
std::string Packer_Payload_Lines(const Anim_Set_Image& image);

/// Float to IEEE half (round to nearest, tiny values to zero, large ones to the largest finite).
JQZ_ORVO::u16 Float_To_Half(float f);

/// Packs a unit rotation into the three u16 of a packed frame record.
void Pack_Quat48(const JQZ_ORVO::Quat& q, JQZ_ORVO::u16 out[3]);

} // namespace Anim_Test
