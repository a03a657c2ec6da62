// Prompt lines of menus and popups: button glyphs in both label styles and localised labels.
#pragma once

#include "Base/Types.h"
#include "System/Input/Controller.h"
#include "System/Localization/Button_Label_Mapping.h"

#include <vector>

namespace Button_Prompt {

/// A caller's text buffer; appends stop (cutting the text) one byte before size.
struct Text_Buffer {
    char* data;
    JQZ_ORVO::u32 size;
};

/// The label rows of style.
const Button_Label* Get_Label_Table(JQZ_ORVO::s32 style);
/// The prompt glyph of button in style (buttons 0 to 13, 18, 19), else 115.
JQZ_ORVO::s32 Get_Button_Glyph(JQZ_ORVO::s32 button, JQZ_ORVO::s32 style);
/// The glyph of preset 0's default button for action, or 115.
JQZ_ORVO::s32 Get_Action_Font_Image(JQZ_ORVO::s32 action, JQZ_ORVO::s32 style);
/// The text of Get_Action_Font_Image.
const char* Get_Action_Image_Text(JQZ_ORVO::s32 action, JQZ_ORVO::s32 style);
/// Appends one prompt: two spaces when the buffer is not empty, glyph, "/" and second glyph when
/// that is not 0, a space and the formatted text of string_id.
void Append(Text_Buffer buffer, JQZ_ORVO::s32 string_id, JQZ_ORVO::s32 glyph, JQZ_ORVO::s32 second_glyph);
/// The prompt line of a 64-bit selection (bits 0 to 31 in low, 32 to 63 in high); while the
/// keyboard is in use each prompt names its keys.
const char* Build_Text(Text_Buffer buffer, JQZ_ORVO::u32 low, JQZ_ORVO::u32 high);
/// The keys that give pad 0's pad_value, "[Enter]" or "[W/S]" (a stick names its direction keys);
/// "" when the keyboard gives none. Prompts use them while the keyboard is in use.
const char* Keyboard_Text(Text_Buffer buffer, JQZ_ORVO::s32 pad_value, Key_Use use = Key_Use::Menu);
/// One prompt Build_Text can show: the bit that selects it and its text id.
struct Prompt_Text {
    JQZ_ORVO::s32 bit;
    JQZ_ORVO::s32 string_id;
};
/// Every prompt of the table, in the order Build_Text writes them.
std::vector<Prompt_Text> Get_Prompt_Texts();
/// One action's prompt: "text glyph1/glyph0" for order 1, else "glyph1/glyph0 text"; keys in
/// place of the glyphs while the keyboard is in use.
const char* Format(Text_Buffer buffer, JQZ_ORVO::s32 action, JQZ_ORVO::s32 string_id, JQZ_ORVO::s32 order);

} // namespace Button_Prompt
