// The menu layout boxes: their member descriptions, the layout script's functions, look-ups.
#include "Scripting/Menu_Layout.h"

#include "Scripting/Config_Table_Util.h"

#include "Scripting/Script_Instance.h"

#include <cstring>

namespace {

// Keeps the menu layout boxes that a layout script defines and lets the rest of the program look
// them up. The script calls setup_config_array with a table, and each element becomes one box,
// filled through the member descriptions that the box constructor registers. The boxes live in a
// single static vector, created at the first call of Boxes, so the script instances that register
// these functions all write to the same list. Look-ups find nothing until a script has run.
JQZ_ORVO::Vector<Menu_Layout_Box>& Boxes()
{
    static JQZ_ORVO::Vector<Menu_Layout_Box> boxes;
    return boxes;
}

int Setup_Config_Array(lua_State* L, int n, JQZ_Ombrelite_Jul_2007::Script_Instance*)
{
    if (n != 2)
        luaL_argerror(L, 2, "2 arguments required (table type, table data).");
    const char* table_type = luaL_checkstring(L, 1);
    // An unknown table type is only logged, so the script goes on and the existing boxes stay.
    if (std::strcmp(table_type, "menu_layout_boxes") != 0) {
        JQZ_LOG("Setup_Config_Array: Error: Could not find %s table type.", table_type);
        return 0;
    }
    // This check precedes Clear, so a wrong second argument raises an error while the old boxes
    // are still intact.
    luaL_checktype(L, 2, LUA_TTABLE);
    JQZ_ORVO::Vector<Menu_Layout_Box>& boxes = Boxes();
    boxes.Clear();
    lua_pushnil(L);
    // lua_next replaces the key on the stack with the next key and its value. Popping only the
    // value below leaves the key it needs to continue.
    while (lua_next(L, 2)) {
        Fill_Table(boxes.Append(Menu_Layout_Box()), L, -1);
        lua_pop(L, 1);
    }
    return 0;
}

// Does nothing; it exists so that a script's gui_start_data and gui_end_data calls find a
// function.
int Gui_Data_Marker(lua_State*, int, JQZ_Ombrelite_Jul_2007::Script_Instance*)
{
    return 0;
}

} // namespace

Menu_Layout_Box::Menu_Layout_Box()
    : left(0), right(0), top(0), bottom(0), align_horz(0), align_vert(0), type(0), line_height(0),
      line_spacing_factor(0)
{
    using Info = Member_Info<Menu_Layout_Box>;
    // The description belongs to the type, not to the box, so only the first box constructed adds
    // the members.
    if (Info::Is_Described())
        return;
    Info::Begin_Description();
    Info::Add("box_page", Member_Type_String, &Menu_Layout_Box::box_page);
    Info::Add("box_name", Member_Type_String, &Menu_Layout_Box::box_name);
    Info::Add("left", Member_Type_Float, &Menu_Layout_Box::left);
    Info::Add("right", Member_Type_Float, &Menu_Layout_Box::right);
    Info::Add("top", Member_Type_Float, &Menu_Layout_Box::top);
    Info::Add("bottom", Member_Type_Float, &Menu_Layout_Box::bottom);
    Info::Add("align_horz", Member_Type_Int, &Menu_Layout_Box::align_horz);
    Info::Add("align_vert", Member_Type_Int, &Menu_Layout_Box::align_vert);
    Info::Add("type", Member_Type_Int, &Menu_Layout_Box::type);
    Info::Add("line_height", Member_Type_Float, &Menu_Layout_Box::line_height);
    Info::Add("line_spacing_factor", Member_Type_Float, &Menu_Layout_Box::line_spacing_factor);
}

void Register_Menu_Layout_Script_Functions(JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    instance->Set_Global_Int("HORZ_LEFT", 0);
    instance->Set_Global_Int("HORZ_CENTER", 1);
    instance->Set_Global_Int("HORZ_RIGHT", 2);
    instance->Set_Global_Int("VERT_TOP", 0);
    instance->Set_Global_Int("VERT_CENTER", 1);
    instance->Set_Global_Int("VERT_BOTTOM", 2);
    instance->Set_Global_Int("LINE_SINGLE", 0);
    instance->Set_Global_Int("LINE_MULTI", 1);
    instance->Register_Instance_Function("setup_config_array", Setup_Config_Array);
    instance->Register_Instance_Function("gui_start_data", Gui_Data_Marker);
    instance->Register_Instance_Function("gui_end_data", Gui_Data_Marker);
}

const Menu_Layout_Box* Find_Menu_Layout_Box(const char* page, const char* name)
{
    // A linear search that compares both texts.
    for (const Menu_Layout_Box& box : Boxes())
        if (box.box_page == page && box.box_name == name)
            return &box;
    return nullptr;
}

const JQZ_ORVO::Vector<Menu_Layout_Box>& Get_Menu_Layout_Boxes()
{
    return Boxes();
}
