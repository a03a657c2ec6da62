// Prompt lines of menus and popups: button glyphs in both label styles and localised labels.
#pragma once

#include "Base/Types.h"
#include "System/Localization/Button_Label_Mapping.h"

#include <vector>

/// The prompt words of a prompt line, one bit each of its 64-bit selection: bits 0 to 31 go in the
/// first flag word of Build_Text and Menu_GUI::Draw_Button_Help, 32 to 63 in the second
/// (Help_Low, Help_High). Bits 25, 26, 27 and 36 select nothing.
enum Button_Help_Bits : JQZ_ORVO::u64 {
    Help_Select = 1ull << 0,
    Help_Back = 1ull << 1,
    Help_Move_Up_Down = 1ull << 2,
    Help_Move_Left_Right = 1ull << 3,
    Help_Move = 1ull << 4, ///< all four directions
    Help_Change = 1ull << 5,
    Help_Ok = 1ull << 6,
    Help_Retry = 1ull << 7,
    Help_Continue = 1ull << 8,
    Help_Continue_Without_Save = 1ull << 9,
    Help_Network_Start_Game = 1ull << 10,
    Help_Network_Ready_Up = 1ull << 11,
    Help_Network_Invite = 1ull << 12,
    Help_Network_Show_Friends = 1ull << 13,
    Help_Network_Gamer_Profile = 1ull << 14,
    Help_Network_Search_Refresh = 1ull << 15,
    Help_Delete_Saves = 1ull << 16,
    Help_Switch_Controller_Cfg = 1ull << 17,
    Help_Pause_Menu = 1ull << 18,
    Help_Book_Open = 1ull << 19,
    Help_Leaderboard_Change_Filter = 1ull << 20,
    Help_Clear_Save = 1ull << 21,
    Help_Teleport = 1ull << 22,
    Help_Start_Challenge = 1ull << 23,
    Help_Quit_Game = 1ull << 24, ///< on the back button
    Help_Quit_Game_Accept = 1ull << 28, ///< on the accept button
    Help_Upgrade = 1ull << 29,
    Help_Legend_Show = 1ull << 30,
    Help_Legend_Hide = 1ull << 31,
    Help_Prev_Page = 1ull << 32,
    Help_Next_Page = 1ull << 33,
    Help_Leaderboard_My_Score = 1ull << 34,
    Help_Load = 1ull << 35,
    Help_Overwrite = 1ull << 37,
    Help_Select_Device = 1ull << 38,
    Help_Yes = 1ull << 39,
    Help_No = 1ull << 40,
    Help_Retry_Challenge = 1ull << 41,
    Help_Retry_Upload = 1ull << 42,
    Help_Network_Gamer_Profile_Shoulder = 1ull << 43,
};

/// The first and the second flag word of a selection of Button_Help_Bits.
constexpr JQZ_ORVO::u32 Help_Low(JQZ_ORVO::u64 bits) { return JQZ_ORVO::u32(bits & 0xFFFFFFFFu); }
constexpr JQZ_ORVO::u32 Help_High(JQZ_ORVO::u64 bits) { return JQZ_ORVO::u32(bits >> 32); }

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
/// The prompt line of a 64-bit selection of Button_Help_Bits (bits 0 to 31 in low, 32 to 63 in
/// high): each prompt the two glyphs of its button and its label, whatever device is in use.
const char* Build_Text(Text_Buffer buffer, JQZ_ORVO::u32 low, JQZ_ORVO::u32 high);
/// One prompt Build_Text can show: the bit that selects it and its text id.
struct Prompt_Text {
    JQZ_ORVO::u64 bit; ///< one of Button_Help_Bits
    JQZ_ORVO::s32 string_id;
};
/// Every prompt of the table, in the order Build_Text writes them.
std::vector<Prompt_Text> Get_Prompt_Texts();
/// One action's prompt: "text glyph1/glyph0" for order 1, else "glyph1/glyph0 text".
const char* Format(Text_Buffer buffer, JQZ_ORVO::s32 action, JQZ_ORVO::s32 string_id, JQZ_ORVO::s32 order);

} // namespace Button_Prompt
