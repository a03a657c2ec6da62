// Game actions and controller buttons to font glyphs, key pictures and localised action names.
#pragma once

#include "Base/Types.h"

/// One controller button's label in one style (0: "XB..." names, 1: "PS3..." names).
struct Button_Label {
    /// Controller button index.
    JQZ_ORVO::s32 button;
    /// Button name ("" for the two unnamed rows).
    const char* name;
    /// Game resource index of the key picture (style 0 only; 259 = none).
    JQZ_ORVO::s32 key_image;
    /// Font image of the button.
    JQZ_ORVO::s32 glyph;
};

/// Rows of each style's label table.
constexpr JQZ_ORVO::u32 Button_Label_Count = 14;
/// Names of a controls-screen button list.
constexpr JQZ_ORVO::u32 Controls_Button_Name_Count = 13;
/// The key-image value for no picture (the game resource "none").
constexpr JQZ_ORVO::s32 No_Key_Image = 259;

namespace Button_Label_Mapping {

/// The glyph of the button that preset gives the first action row named name, or -1.
JQZ_ORVO::s32 Find_Action_Glyph(JQZ_ORVO::s32 preset, const char* name, JQZ_ORVO::s32 style);
/// The glyph of the first label row of style with button, or -1.
JQZ_ORVO::s32 Find_Button_Glyph(JQZ_ORVO::s32 button, JQZ_ORVO::s32 style);
/// The key picture of the button that preset gives the first action row with action_id
/// (minimd5 of its name), or 259.
JQZ_ORVO::s32 Get_Key_Image(JQZ_ORVO::s32 preset, JQZ_ORVO::u32 action_id);
/// The key picture of the first style-0 row with button, or 259.
JQZ_ORVO::s32 Find_Button_Key_Image(JQZ_ORVO::s32 button);
/// The display name string id of the first action row with action, or -1.
JQZ_ORVO::s32 Get_Action_Text_Id(JQZ_ORVO::s32 action);
/// The display name string id of the action that preset puts on the button named name, or -1.
JQZ_ORVO::s32 Find_By_Name(JQZ_ORVO::s32 preset, const char* name, JQZ_ORVO::s32 style);
/// The pad value of the button named name in style's label table, or -1.
JQZ_ORVO::s32 Find_Button_By_Name(const char* name, JQZ_ORVO::s32 style);
/// The controls-screen button list (Controls_Button_Name_Count names) of style 0 when the flag
/// is set, else of style 1.
const char* const* Get_Table(bool style_0);
/// The label rows (Button_Label_Count) of style (0, else 1).
const Button_Label* Get_Label_Table(JQZ_ORVO::s32 style);

} // namespace Button_Label_Mapping
