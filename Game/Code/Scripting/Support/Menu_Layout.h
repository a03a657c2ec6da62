// Menu_Layout_Box: the text boxes of the menu and HUD layout, filled by the layout script.
#pragma once

#include "Base/Types.h"
#include "Containers/Vector.h"
#include "K_Olva/Vec2.h"
#include "String/String.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Character_Modifier;
class Font_Object;
class Script_Instance;
struct Text_Layout;
}

/// One text box of a layout page; both texts empty and every number 0 until filled.
struct Menu_Layout_Box {
    Menu_Layout_Box();

    JQZ_ORVO::String box_page;  ///< the layout page (screen) the box belongs to
    JQZ_ORVO::String box_name;  ///< the box's name within its page
    float left;                 ///< left edge
    float right;                ///< right edge
    float top;                  ///< top edge (greater than bottom)
    float bottom;               ///< bottom edge
    JQZ_ORVO::s32 align_horz;   ///< 0 left, 1 centre, 2 right
    JQZ_ORVO::s32 align_vert;   ///< 0 top, 1 centre, 2 bottom
    JQZ_ORVO::s32 type;         ///< 0 single line, 1 several lines
    float line_height;          ///< height of one line (several lines)
    float line_spacing_factor;  ///< spacing factor between lines (several lines)
};

/// Sets the alignment and line-type constants and registers "setup_config_array",
/// "gui_start_data" and "gui_end_data" on instance (the menu manager's registration calls it).
void Register_Menu_Layout_Script_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance* instance);

/// The first box of page and name (case-sensitive), or null. A later "setup_config_array"
/// replaces every box: pointers from before it must not be used after it.
const Menu_Layout_Box* Find_Menu_Layout_Box(const char* page, const char* name);

/// Every box, in the order the layout table listed them.
const JQZ_ORVO::Vector<Menu_Layout_Box>& Get_Menu_Layout_Boxes();

/// Clears text_object's mesh and writes text (UTF-8) inside box: the box grown or shrunk by scale
/// about its aligned sides, lines one line height (times scale) apart and aligned as the box is,
/// wrapped at the box's width when wrap is set. colour and modifier go to the writer as they are;
/// line_factor moves the anchor up by that many line heights (several-line boxes scale it by
/// their spacing factor and by scale). The layout and the anchor used are copied out when asked.
void Layout_Text_In_Box(JQZ_Ombrelite_Jul_2007::Font_Object& text_object, const Menu_Layout_Box& box,
                        const char* text, const float colour[4], JQZ_Ombrelite_Jul_2007::Character_Modifier* modifier,
                        float line_factor, bool wrap, float scale, JQZ_Ombrelite_Jul_2007::Text_Layout* layout_out,
                        JQZ_ORVO::Vec2* anchor_out);
