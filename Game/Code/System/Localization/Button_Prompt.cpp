// Prompt rows, prompt glyphs per style, and the prompt line builders.
#include "System/Localization/Button_Prompt.h"

#include "Localization/Tag_DB.h"
#include "System/Input/Controller.h"
#include "System/Localization/Font_Images.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

namespace Button_Prompt {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u64;

namespace {

// Each button's picture in the two styles; a prompt shows one button in both. Start is 45 in the
// second style, as the controls page labels it (43 is A's).
const s32 g_prompt_buttons[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 19};
// Columns run parallel to g_prompt_buttons, so both arrays must change together: button 18 sits at
// index 14 and gives 30 or 44. Button 10 is 43 in the second style here but 46 in the label table,
// so Get_Button_Glyph and Find_Button_Glyph are not interchangeable.
const s32 g_prompt_glyphs[2][16] = {
    {38, 25, 27, 33, 37, 24, 31, 36, 26, 32, 22, 23, 41, 42, 30, 35},
    {52, 47, 48, 51, 45, 60, 55, 58, 48, 51, 43, 57, 56, 59, 44, 61},
};

constexpr s32 Fixed = -1;

// The two prompts every menu line may end with, outside the row table.
constexpr s32 Select_Text_Id = 85;
constexpr s32 Back_Text_Id = 49;

struct Prompt_Row {
    u64 bit;
    s32 string_id;
    s32 action; // Fixed: the glyphs below are used as given
    s32 glyph_1;
    s32 glyph_0;
};

// Row order is the order of the prompts on the line, whatever their bit numbers. The array is not
// const because Rows() writes the glyphs; the zeros in rows with an action are placeholders until
// then.
Prompt_Row g_rows[] = {
    {Help_Ok, 79, 22, 0, 0},
    {Help_Load, 64, 22, 0, 0},
    {Help_Overwrite, 80, 45, 0, 0},
    {Help_Select_Device, 86, 22, 0, 0},
    {Help_Book_Open, 51, 24, 0, 0},
    {Help_Retry, 84, 42, 0, 0},
    {Help_Retry_Challenge, 522, 43, 0, 0},
    {Help_Retry_Upload, 84, 44, 0, 0},
    {Help_Continue, 55, 22, 0, 0},
    {Help_Continue_Without_Save, 56, 46, 0, 0},
    {Help_Delete_Saves, 57, 47, 0, 0},
    {Help_Clear_Save, 54, 48, 0, 0},
    {Help_Pause_Menu, 81, Fixed, 45, 37},
    {Help_Teleport, 89, 24, 0, 0},
    {Help_Upgrade, 90, 1, 0, 0},
    {Help_Start_Challenge, 87, 8, 0, 0},
    {Help_Quit_Game, 83, 50, 0, 0},
    {Help_Legend_Show, 63, 27, 0, 0},
    {Help_Legend_Hide, 62, 27, 0, 0},
    {Help_Quit_Game_Accept, 83, 22, 0, 0},
    {Help_Yes, 718, 18, 0, 0},
    {Help_No, 667, 19, 0, 0},
    {Help_Leaderboard_Change_Filter, 58, 51, 0, 0},
    {Help_Leaderboard_My_Score, 61, 52, 0, 0},
    {Help_Switch_Controller_Cfg, 88, 53, 0, 0},
    {Help_Prev_Page, 82, 28, 0, 0},
    {Help_Next_Page, 78, 29, 0, 0},
    {Help_Network_Start_Game, 77, 21, 0, 0},
    {Help_Network_Ready_Up, 69, 22, 0, 0},
    {Help_Network_Show_Friends, 72, 41, 0, 0},
    {Help_Network_Invite, 66, 40, 0, 0},
    {Help_Network_Search_Refresh, 71, 39, 0, 0},
    {Help_Network_Gamer_Profile, 73, 37, 0, 0},
    {Help_Network_Gamer_Profile_Shoulder, 73, 38, 0, 0},
    {Help_Move_Up_Down, 65, Fixed, 53, 39},
    {Help_Move_Left_Right, 65, Fixed, 49, 28},
    {Help_Move, 65, Fixed, 54, 40},
    {Help_Change, 53, Fixed, 49, 28},
};

// Glyphs of the rows that follow an action, from preset 0's defaults, computed once.
const Prompt_Row* Rows()
{
    // The initialiser of the static runs on the first call only, and other threads calling
    // meanwhile wait for it, so none of them gets half-filled rows.
    static const bool filled = [] {
        for (Prompt_Row& row : g_rows) {
            if (row.action == Fixed)
                continue;
            row.glyph_1 = Get_Action_Font_Image(row.action, 1);
            row.glyph_0 = Get_Action_Font_Image(row.action, 0);
        }
        return true;
    }();
    (void)filled;
    return g_rows;
}

// high is widened before the shift, as shifting a 32-bit value by 32 is undefined. Low 1 and high
// 2 give bits 0 and 33, Help_Select and Help_Next_Page.
u64 Selection(u32 low, u32 high) { return u64(high) << 32 | low; }

void Append_Text(Text_Buffer buffer, const char* text)
{
    if (!buffer.data || buffer.size == 0)
        return;
    const size_t used = std::strlen(buffer.data);
    // The buffer must already hold a string terminated within size, otherwise this unsigned
    // subtraction wraps. With size 8 and 5 bytes used, room is 2 and the terminator lands at index
    // 7 at the latest.
    const size_t room = buffer.size - 1 - used;
    size_t n = std::strlen(text);
    if (n > room)
        n = room;
    std::memcpy(buffer.data + used, text, n);
    buffer.data[used + n] = 0;
}

} // namespace

const Button_Label* Get_Label_Table(s32 style) { return Button_Label_Mapping::Get_Label_Table(style); }

s32 Get_Button_Glyph(s32 button, s32 style)
{
    for (u32 i = 0; i < 16; ++i)
        if (g_prompt_buttons[i] == button)
            return g_prompt_glyphs[style == 0 ? 0 : 1][i];
    // The image text of this value is empty, so a prompt for an unlisted button shows no picture.
    return Font_Images::No_Glyph;
}

// Uses preset 0 whatever the player chose, unlike the tags resolved by Game_Tag_DB.
s32 Get_Action_Font_Image(s32 action, s32 style)
{
    return Get_Button_Glyph(s32(Get_Default_Control_Button(0, u32(action))), style);
}

const char* Get_Action_Image_Text(s32 action, s32 style)
{
    return Font_Images::Get_Image_Text(Get_Action_Font_Image(action, style));
}

void Append(Text_Buffer buffer, s32 string_id, s32 glyph, s32 second_glyph)
{
    if (!buffer.data || buffer.size == 0)
        return;
    if (buffer.data[0] != 0)
        Append_Text(buffer, "  ");
    Append_Text(buffer, Font_Images::Get_Image_Text(glyph));
    // 0 stands for no second picture, so image 0 can only be given as the first.
    if (second_glyph != 0) {
        Append_Text(buffer, "/");
        Append_Text(buffer, Font_Images::Get_Image_Text(second_glyph));
    }
    Append_Text(buffer, " ");
    Append_Text(buffer, L10n::Tag_DB::Get_Text(u32(string_id), true));
}

const char* Build_Text(Text_Buffer buffer, u32 low, u32 high)
{
    if (!buffer.data || buffer.size == 0)
        return "";
    // Append adds to what the buffer holds, so a reused buffer has to be emptied first; this also
    // keeps the leading spaces off the first prompt.
    buffer.data[0] = 0;
    const u64 selection = Selection(low, high);
    // Goes through Rows() instead of reading g_rows directly, so that the glyphs are filled before
    // their first use.
    for (const Prompt_Row& row : std::span(Rows(), std::size(g_rows)))
        if (selection & row.bit)
            Append(buffer, row.string_id, row.glyph_1, row.glyph_0);
    // Tested after the table so that Select and Back end the line. 43 and 22 are the pictures of
    // button 10 in the two styles.
    if (selection & Help_Select)
        Append(buffer, Select_Text_Id, 43, 22);
    // Back is B, the menus' back button, in both styles (45 would be the second style's Start).
    if (selection & Help_Back)
        Append(buffer, Back_Text_Id, 57, 23);
    return buffer.data;
}

std::vector<Prompt_Text> Get_Prompt_Texts()
{
    std::vector<Prompt_Text> texts;
    // Reads g_rows without Rows() because the bit and the text id need no filling. A prompt added
    // to Build_Text outside the table has to be added below as well.
    for (const Prompt_Row& row : g_rows)
        texts.push_back({row.bit, row.string_id});
    texts.push_back({Help_Select, Select_Text_Id});
    texts.push_back({Help_Back, Back_Text_Id});
    return texts;
}

const char* Format(Text_Buffer buffer, s32 action, s32 string_id, s32 order)
{
    if (!buffer.data || buffer.size == 0)
        return "";
    const char* text = L10n::Tag_DB::Get_Text(u32(string_id), true);
    // Both pointers can be held together because each image has its own cell in Font_Images.
    const char* g1 = Get_Action_Image_Text(action, 1);
    const char* g0 = Get_Action_Image_Text(action, 0);
    if (order == 1)
        std::snprintf(buffer.data, buffer.size, "%s %s/%s", text, g1, g0);
    else
        std::snprintf(buffer.data, buffer.size, "%s/%s %s", g1, g0, text);
    return buffer.data;
}

} // namespace Button_Prompt
