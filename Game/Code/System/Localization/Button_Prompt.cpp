// Prompt rows, prompt glyphs per style, and the prompt line builders.
#include "System/Localization/Button_Prompt.h"

#include "Localization/Tag_DB.h"
#include "System/Input/Controller.h"
#include "System/Input/Tessery_Controls.h"
#include "System/Localization/Font_Images.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

namespace Button_Prompt {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

const s32 g_prompt_buttons[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 19};
const s32 g_prompt_glyphs[2][16] = {
    {38, 25, 27, 33, 37, 24, 31, 36, 26, 32, 22, 23, 41, 42, 30, 35},
    {52, 47, 48, 51, 43, 60, 55, 58, 48, 51, 43, 57, 56, 59, 44, 61},
};

constexpr s32 Fixed = -1;

// The two prompts every menu line may end with, outside the row table: select (bit 0), back (bit 1).
constexpr s32 Select_Text_Id = 85;
constexpr s32 Back_Text_Id = 49;

// Up to four pad values a prompt stands for (the moves name several keys); unused entries -1.
struct Pad_Values {
    s32 value[4] = {-1, -1, -1, -1};
};

constexpr Pad_Values Up_Down = {{Pad_Dpad_Up, Pad_Dpad_Down, -1, -1}};
constexpr Pad_Values Left_Right = {{Pad_Dpad_Left, Pad_Dpad_Right, -1, -1}};
constexpr Pad_Values All_Directions = {{Pad_Dpad_Up, Pad_Dpad_Left, Pad_Dpad_Down, Pad_Dpad_Right}};

// The keyboard's counterpart of one pad value: a stick stands for the direction keys.
Pad_Values Values_Of(s32 pad_value)
{
    if (pad_value == s32(Pad_Left_X))
        return Left_Right;
    if (pad_value == s32(Pad_Left_Y))
        return Up_Down;
    return {{pad_value, -1, -1, -1}};
}

struct Prompt_Row {
    s32 bit;
    s32 string_id;
    s32 action; // Fixed: the glyphs below are used as given
    s32 glyph_1;
    s32 glyph_0;
    Pad_Values fixed_values = {}; // the keyboard's keys of a fixed row
};

Prompt_Row g_rows[] = {
    {6, 79, 22, 0, 0},     {35, 64, 22, 0, 0},    {37, 80, 45, 0, 0},     {38, 86, 22, 0, 0},
    {19, 51, 24, 0, 0},    {7, 84, 42, 0, 0},     {41, 522, 43, 0, 0},    {42, 84, 44, 0, 0},
    {8, 55, 22, 0, 0},     {9, 56, 46, 0, 0},     {16, 57, 47, 0, 0},     {21, 54, 48, 0, 0},
    {18, 81, Fixed, 45, 37, {{Pad_Start, -1, -1, -1}}}, {22, 89, 24, 0, 0},  {29, 90, 1, 0, 0},      {23, 87, 8, 0, 0},
    {24, 83, 50, 0, 0},    {30, 63, 27, 0, 0},    {31, 62, 27, 0, 0},     {28, 83, 22, 0, 0},
    {39, 718, 18, 0, 0},   {40, 667, 19, 0, 0},   {20, 58, 51, 0, 0},     {34, 61, 52, 0, 0},
    {17, 88, 53, 0, 0},    {32, 82, 28, 0, 0},    {33, 78, 29, 0, 0},     {10, 77, 21, 0, 0},
    {11, 69, 22, 0, 0},    {13, 72, 41, 0, 0},    {12, 66, 40, 0, 0},     {15, 71, 39, 0, 0},
    {14, 73, 37, 0, 0},    {43, 73, 38, 0, 0},    {2, 65, Fixed, 53, 39, Up_Down}, {3, 65, Fixed, 49, 28, Left_Right},
    {4, 65, Fixed, 54, 40, All_Directions}, {5, 53, Fixed, 49, 28, Left_Right},
};

// Glyphs of the rows that follow an action, from preset 0's defaults, computed once.
const Prompt_Row* Rows()
{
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

// The pad values a row's prompt stands for.
Pad_Values Row_Values(const Prompt_Row& row)
{
    return row.action == Fixed ? row.fixed_values : Values_Of(s32(Get_Default_Control_Button(0, u32(row.action))));
}

bool Bit_Set(s32 bit, u32 low, u32 high) { return bit < 32 ? (low >> bit & 1) != 0 : (high >> (bit - 32) & 1) != 0; }

void Append_Text(Text_Buffer buffer, const char* text)
{
    if (!buffer.data || buffer.size == 0)
        return;
    const size_t used = std::strlen(buffer.data);
    const size_t room = buffer.size - 1 - used;
    size_t n = std::strlen(text);
    if (n > room)
        n = room;
    std::memcpy(buffer.data + used, text, n);
    buffer.data[used + n] = 0;
}

// The keys that give values, one per value, in order; none where the keyboard gives none.
std::vector<s32> Keys_Of(const Pad_Values& values, Key_Use use)
{
    std::vector<s32> keys;
    for (s32 value : values.value)
        if (value >= 0)
            if (const s32 key = Get_Pad_Value_Key(u32(value), use); key != 0 && Get_Key_Display_Name(key)[0] != 0)
                keys.push_back(key);
    return keys;
}

// "[W/S]": the names of keys joined by "/" in brackets; false (nothing written) for no key.
bool Write_Key_Names(Text_Buffer buffer, const std::vector<s32>& keys)
{
    char names[64] = "";
    for (s32 key : keys) {
        if (names[0] != 0)
            std::strncat(names, "/", sizeof(names) - std::strlen(names) - 1);
        std::strncat(names, Get_Key_Display_Name(key), sizeof(names) - std::strlen(names) - 1);
    }
    if (names[0] == 0)
        return false;
    Append_Text(buffer, "[");
    Append_Text(buffer, names);
    Append_Text(buffer, "]");
    return true;
}

// One prompt naming keys: two spaces when the buffer is not empty, the keys, a space and the text.
// False (nothing written) for no key.
bool Append_Keys(Text_Buffer buffer, s32 string_id, const std::vector<s32>& keys)
{
    char names[80] = "";
    if (!Write_Key_Names({names, sizeof(names)}, keys))
        return false;
    if (buffer.data[0] != 0)
        Append_Text(buffer, "  ");
    Append_Text(buffer, names);
    Append_Text(buffer, " ");
    Append_Text(buffer, L10n::Tag_DB::Get_Text(u32(string_id), true));
    return true;
}

// The keys a prompt names: the page's own where it lists the bit, else those of its pad values.
std::vector<s32> Prompt_Key_List(s32 bit, const Pad_Values& values, std::span<const Prompt_Keys> page_keys)
{
    for (const Prompt_Keys& own : page_keys) {
        if (own.bit != bit)
            continue;
        std::vector<s32> keys;
        for (s32 key : own.scancodes)
            if (key != 0 && Get_Key_Display_Name(key)[0] != 0)
                keys.push_back(key);
        return keys;
    }
    return Keys_Of(values, Key_Use::Menu);
}

// One prompt of a selection: its row's glyphs, or for select and back the fixed ones.
struct Shown_Prompt {
    s32 bit;
    s32 string_id;
    Pad_Values values;
    s32 glyph_1;
    s32 glyph_0;
};

// The selection's prompts in the order of the line.
std::vector<Shown_Prompt> Shown_Prompts(u32 low, u32 high)
{
    std::vector<Shown_Prompt> shown;
    for (const Prompt_Row& row : std::span(Rows(), std::size(g_rows)))
        if (Bit_Set(row.bit, low, high))
            shown.push_back({row.bit, row.string_id, Row_Values(row), row.glyph_1, row.glyph_0});
    if (low & 1)
        shown.push_back({0, Select_Text_Id, Values_Of(Pad_A), 43, 22});
    if (low & 2)
        shown.push_back({1, Back_Text_Id, Values_Of(Pad_B), 45, 23});
    return shown;
}

} // namespace

const char* Keyboard_Text(Text_Buffer buffer, s32 pad_value, Key_Use use)
{
    if (!buffer.data || buffer.size == 0)
        return "";
    buffer.data[0] = 0;
    Write_Key_Names(buffer, Keys_Of(Values_Of(pad_value), use));
    return buffer.data;
}

const Button_Label* Get_Label_Table(s32 style) { return Button_Label_Mapping::Get_Label_Table(style); }

s32 Get_Button_Glyph(s32 button, s32 style)
{
    for (u32 i = 0; i < 16; ++i)
        if (g_prompt_buttons[i] == button)
            return g_prompt_glyphs[style == 0 ? 0 : 1][i];
    return Font_Images::No_Glyph;
}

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
    if (second_glyph != 0) {
        Append_Text(buffer, "/");
        Append_Text(buffer, Font_Images::Get_Image_Text(second_glyph));
    }
    Append_Text(buffer, " ");
    Append_Text(buffer, L10n::Tag_DB::Get_Text(u32(string_id), true));
}

std::vector<Keyboard_Prompt> Get_Keyboard_Prompts(u32 low, u32 high, std::span<const Prompt_Keys> keys)
{
    std::vector<Keyboard_Prompt> prompts;
    for (const Shown_Prompt& prompt : Shown_Prompts(low, high)) {
        Keyboard_Prompt out{prompt.bit, prompt.string_id, {}, Prompt_Key_List(prompt.bit, prompt.values, keys)};
        for (s32 value : prompt.values.value)
            if (value >= 0)
                out.pad_values.push_back(value);
        prompts.push_back(std::move(out));
    }
    return prompts;
}

const char* Build_Text(Text_Buffer buffer, u32 low, u32 high, std::span<const Prompt_Keys> keys)
{
    if (!buffer.data || buffer.size == 0)
        return "";
    buffer.data[0] = 0;
    // A keyboard player is shown keys; a prompt the keyboard cannot give keeps its glyphs.
    const bool keyboard = Is_Keyboard_In_Use();
    for (const Shown_Prompt& prompt : Shown_Prompts(low, high))
        if (!(keyboard && Append_Keys(buffer, prompt.string_id, Prompt_Key_List(prompt.bit, prompt.values, keys))))
            Append(buffer, prompt.string_id, prompt.glyph_1, prompt.glyph_0);
    return buffer.data;
}

std::vector<Prompt_Text> Get_Prompt_Texts()
{
    std::vector<Prompt_Text> texts;
    for (const Prompt_Row& row : g_rows)
        texts.push_back({row.bit, row.string_id});
    texts.push_back({0, Select_Text_Id});
    texts.push_back({1, Back_Text_Id});
    return texts;
}

const char* Format(Text_Buffer buffer, s32 action, s32 string_id, s32 order)
{
    if (!buffer.data || buffer.size == 0)
        return "";
    const char* text = L10n::Tag_DB::Get_Text(u32(string_id), true);
    char keys[80] = "";
    if (Is_Keyboard_In_Use() &&
        Keyboard_Text({keys, sizeof(keys)}, s32(Get_Default_Control_Button(0, u32(action))))[0] != 0) {
        if (order == 1)
            std::snprintf(buffer.data, buffer.size, "%s %s", text, keys);
        else
            std::snprintf(buffer.data, buffer.size, "%s %s", keys, text);
        return buffer.data;
    }
    const char* g1 = Get_Action_Image_Text(action, 1);
    const char* g0 = Get_Action_Image_Text(action, 0);
    if (order == 1)
        std::snprintf(buffer.data, buffer.size, "%s %s/%s", text, g1, g0);
    else
        std::snprintf(buffer.data, buffer.size, "%s/%s %s", g1, g0, text);
    return buffer.data;
}

} // namespace Button_Prompt
