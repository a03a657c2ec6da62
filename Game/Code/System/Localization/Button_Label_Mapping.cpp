// Button label tables and the searches over them and the action names.
#include "System/Localization/Button_Label_Mapping.h"

#include "System/Input/Tessery_Controls.h"

#include <cstring>

namespace Button_Label_Mapping {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// The second style names each button by the picture its prompts show: the shoulders 48 and 51, as
// the prompts of the previous and the next page show them (55 and 58 are the sticks' buttons).
const Button_Label g_labels[2][Button_Label_Count] = {
    {
        {10, "XBBtnA", 69, 22}, {11, "XBBtnB", 70, 23}, {12, "XBBtnX", 74, 41}, {13, "XBBtnY", 75, 42},
        {8, "XBLeftShoulder", 71, 26}, {9, "XBRightShoulder", 73, 32}, {18, "XBLeftTrigger", 259, 30},
        {19, "XBRightTrigger", 259, 35}, {5, "XBBack", 259, 24}, {4, "XBStart", 259, 37},
        {14, "XBLeftStick", 72, 29}, {2, "XBDpad", 259, 40}, {0, "", 259, 38}, {1, "", 259, 25},
    },
    {
        {10, "PS3Cross", 259, 46}, {11, "PS3Circle", 259, 57}, {12, "PS3Square", 259, 56},
        {13, "PS3Triangle", 259, 59}, {8, "PS3LeftShoulder", 259, 48}, {9, "PS3RightShoulder", 259, 51},
        {18, "PS3LeftTrigger", 259, 44}, {19, "PS3RightTrigger", 259, 61}, {5, "PS3Select", 259, 60},
        {4, "PS3Start", 259, 45}, {14, "PS3LeftStick", 259, 54}, {2, "PS3Dpad", 259, 54}, {0, "", 259, 52},
        {1, "", 259, 47},
    },
};

// The two lists are ordered differently, so an index means nothing without its style: entry 0 is
// XBBtnA in one and PS3LeftStick in the other.
const char* const g_controls_names[2][Controls_Button_Name_Count] = {
    {"XBBtnA", "XBBtnB", "XBBtnX", "XBBtnY", "XBBack", "XBStart", "XBLeftShoulder", "XBRightShoulder",
     "XBLeftTrigger", "XBRightTrigger", "XBLeftStick", "XBRightStick", "XBDpad"},
    {"PS3LeftStick", "PS3RightStick", "PS3LeftShoulder", "PS3RightShoulder", "PS3LeftTrigger", "PS3RightTrigger",
     "PS3Dpad", "PS3Start", "PS3Select", "PS3Cross", "PS3Circle", "PS3Square", "PS3Triangle"},
};

// The preset's default button of action (its pad value; unbound actions match no row).
s32 Default_Button(s32 preset, s32 action) { return s32(Get_Default_Control_Button(preset, u32(action))); }

} // namespace

// Any style other than 0 reads the second table, so the index stays in bounds for whatever value
// is passed.
const Button_Label* Get_Label_Table(s32 style) { return g_labels[style == 0 ? 0 : 1]; }

// Button 10 gives 22 in style 0 and 46 in style 1.
s32 Find_Button_Glyph(s32 button, s32 style)
{
    const Button_Label* rows = Get_Label_Table(style);
    for (u32 i = 0; i < Button_Label_Count; ++i)
        if (rows[i].button == button)
            return rows[i].glyph;
    return -1;
}

// Goes from the name to its action row, then to the preset's default button, then to that button's
// glyph. The first row with the name ends the search, so -1 means either an unknown name or a
// button without a label row.
s32 Find_Action_Glyph(s32 preset, const char* name, s32 style)
{
    if (!name)
        return -1;
    const Control_Name* actions = Get_Control_Names();
    for (u32 i = 0; i < Control_Name_Count; ++i)
        if (std::strcmp(actions[i].name, name) == 0)
            return Find_Button_Glyph(Default_Button(preset, actions[i].action), style);
    return -1;
}

s32 Find_Button_Key_Image(s32 button)
{
    // Only style 0 is searched because every key image of style 1 is 259. Button 18 has a row that
    // holds 259 too, so callers can't tell it from a button with no row.
    for (const Button_Label& row : g_labels[0])
        if (row.button == button)
            return row.key_image;
    return No_Key_Image;
}

s32 Get_Key_Image(s32 preset, u32 action_id)
{
    const Control_Name* actions = Get_Control_Names();
    for (u32 i = 0; i < Control_Name_Count; ++i)
        if (actions[i].id == action_id)
            return Find_Button_Key_Image(Default_Button(preset, actions[i].action));
    return No_Key_Image;
}

s32 Get_Action_Text_Id(s32 action)
{
    const Control_Name* actions = Get_Control_Names();
    for (u32 i = 0; i < Control_Name_Count; ++i)
        if (actions[i].action == action)
            return actions[i].label_value;
    return -1;
}

// Runs the other way from Find_Action_Glyph: name to button, button to the preset's action, action
// to text id.
s32 Find_By_Name(s32 preset, const char* name, s32 style)
{
    const s32 button = Find_Button_By_Name(name, style);
    // The sign is tested before the cast, since -1 as u32 is 4294967295 and would be looked up as
    // a button.
    return button < 0 ? -1 : Get_Action_Text_Id(Find_Default_Control_Action(preset, u32(button)));
}

// Names match only in their own style: XBBtnA gives 10 in style 0 and -1 in style 1.
s32 Find_Button_By_Name(const char* name, s32 style)
{
    if (!name)
        return -1;
    const Button_Label* rows = Get_Label_Table(style);
    for (u32 i = 0; i < Button_Label_Count; ++i)
        if (std::strcmp(rows[i].name, name) == 0)
            return rows[i].button;
    return -1;
}

// The flag is the reverse of a style number: true picks style 0, while the number 0 converts to
// false and picks style 1.
const char* const* Get_Table(bool style_0) { return g_controls_names[style_0 ? 0 : 1]; }

} // namespace Button_Label_Mapping
