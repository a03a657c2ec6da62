// Prompt lines of menus and popups: button glyphs in both label styles and localised labels.
#pragma once

#include "Base/Types.h"
#include "System/Input/Controller.h"
#include "System/Localization/Button_Label_Mapping.h"

#include <span>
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
/// The keys a page names for one of its prompts in place of the keys of the prompt's pad value:
/// where the page reads keys of its own for that action, or where another of its actions takes the
/// usual key first. No scancode at all: the prompt keeps its glyphs.
struct Prompt_Keys {
    JQZ_ORVO::s32 bit;
    JQZ_ORVO::s32 scancodes[2]; // 0: none
};
/// A page's prompts as it shows them in one of its states.
struct Page_Prompts {
    JQZ_ORVO::u32 low = 0;
    JQZ_ORVO::u32 high = 0;
    std::vector<Prompt_Keys> keys;
};
/// One prompt as a keyboard player reads it: its bit, its text, the pad values it stands for and
/// the keys named (none: it shows its glyphs).
struct Keyboard_Prompt {
    JQZ_ORVO::s32 bit;
    JQZ_ORVO::s32 string_id;
    std::vector<JQZ_ORVO::s32> pad_values;
    std::vector<JQZ_ORVO::s32> scancodes;
};
/// The prompts of a selection in the order Build_Text writes them, with the keys they name.
std::vector<Keyboard_Prompt> Get_Keyboard_Prompts(JQZ_ORVO::u32 low, JQZ_ORVO::u32 high,
                                                  std::span<const Prompt_Keys> keys = {});
/// The prompt line of a 64-bit selection (bits 0 to 31 in low, 32 to 63 in high); while the
/// keyboard is in use each prompt names its keys (those of keys where it lists the prompt's bit).
const char* Build_Text(Text_Buffer buffer, JQZ_ORVO::u32 low, JQZ_ORVO::u32 high,
                       std::span<const Prompt_Keys> keys = {});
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
