// Font blocks: the relocated record is walked once, so that glyph look-ups need no checks.
#include "Block_Managers/Font_Block_Manager.h"

#include "Block_Managers/Render_Block_Managers.h"
#include "Core/Log.h"
#include "Render/Font_Record.h"

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::u8;

// The payload itself serves as the font object: nothing is copied, and the pointer returned is
// begin. Null refuses the block.
void* Font_Block_Manager::Create_Object(const JQZ_Streamer_Nov_2004::Stream_File_Header& header, u8* begin, u8* end)
{
    if (!Check_Font_Record(begin, end)) {
        JQZ_LOG_ERROR("Font block (key %u) refused: its glyph tables lie outside its payload", header.m_key);
        return nullptr;
    }
    // Read only after Check_Font_Record has accepted the bytes. An unset shader or material link
    // is allowed, but a set one must name a live block.
    const Font_Record& font = *reinterpret_cast<const Font_Record*>(begin);
    const u8 *material_begin, *material_end;
    if ((font.shader && !Shader_Block_Manager::Is_Live_Shader(font.shader.Get())) ||
        (font.material && !Find_Material_Payload(font.material.Get(), material_begin, material_end))) {
        JQZ_LOG_ERROR("Font block (key %u) refused: its shader or material link names no such block", header.m_key);
        return nullptr;
    }
    return begin;
}

} // namespace JQZ_Ombrelite_Jul_2007
