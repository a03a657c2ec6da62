// Menu_Layout_Box: the text boxes of the menu and HUD layout, filled by the layout script.
#pragma once

#include "Base/Types.h"
#include "Containers/Vector.h"
#include "String/String.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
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
