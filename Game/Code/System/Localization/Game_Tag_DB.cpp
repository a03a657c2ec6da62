// Markup tags of localised texts resolved to font glyph texts.
#include "System/Localization/Game_Tag_DB.h"

#include "System/Localization/Button_Label_Mapping.h"
#include "System/Localization/Font_Images.h"
#include "System/Save.h"

#include <cstdio>
#include <cstring>

using JQZ_ORVO::s32;

namespace {

const struct {
    const char* name;
    s32 image;
} g_symbol_tags[] = {
    {"FEATURE_LOCKED", 0},     {"SYMBOL_HEALTH", 63},    {"SYMBOL_FLOW", 64},      {"SYMBOL_DOUBLOONS", 65},
    {"SYMBOL_BOSSKEY", 66},    {"CREDITS_IMAGE_1", 107}, {"CREDITS_IMAGE_2", 108}, {"CREDITS_IMAGE_3", 109},
    {"CREDITS_IMAGE_4", 110},  {"CREDITS_IMAGE_5", 111}, {"CREDITS_IMAGE_6", 112}, {"CREDITS_IMAGE_7", 113},
    {"CREDITS_IMAGE_8", 114},  {"LOGO_BINK", 103},       {"LOGO_DOLBYDIGITAL", 104}, {"LOGO_DTS", 105},
    {"LOGO_MORVANTE", 106},
};

} // namespace

s32 Get_Chosen_Control_Preset()
{
    Save* save = Save::Instance();
    return save ? save->Get_Controller_Mapping().Get() : 0;
}

// Tries action names first, then the title tag, then the symbols, so an action with glyphs wins
// over a symbol tag of the same name. tag must not be null, as strcmp below reads it.
const char* Game_Tag_DB::Resolve_Tag(const char* tag)
{
    const s32 preset = Get_Chosen_Control_Preset();
    const s32 g0 = Button_Label_Mapping::Find_Action_Glyph(preset, tag, 0);
    const s32 g1 = Button_Label_Mapping::Find_Action_Glyph(preset, tag, 1);
    // Both styles must have a glyph; an action whose button has no label row falls through to the
    // later tests.
    if (g0 != -1 && g1 != -1) {
        // Two glyphs of 3 UTF-8 bytes each, the slash and the terminator fill the 8 bytes exactly,
        // so a longer format needs a larger m_buffer.
        std::snprintf(m_buffer, sizeof(m_buffer), "%s/%s", Font_Images::Get_Image_Text(g1),
                      Font_Images::Get_Image_Text(g0));
        return m_buffer;
    }
    if (std::strcmp(tag, "TITLE_SCREEN_START") == 0) {
        std::snprintf(m_buffer, sizeof(m_buffer), "%s/%s", Font_Images::Get_Image_Text(43),
                      Font_Images::Get_Image_Text(37));
        return m_buffer;
    }
    // These tags return the image's own constant text, so m_buffer keeps its content.
    for (const auto& row : g_symbol_tags)
        if (std::strcmp(tag, row.name) == 0)
            return Font_Images::Get_Image_Text(row.image);
    return "?UNKNOWN_TAG?";
}
