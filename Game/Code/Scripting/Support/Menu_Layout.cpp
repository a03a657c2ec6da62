// The menu layout boxes: their member descriptions, the layout script's functions, look-ups.
#include "Scripting/Support/Menu_Layout.h"

#include "Scripting/Support/Config_Table_Util.h"

#include "Render/Font_Object.h"
#include "Render/Text_Layout.h"
#include "Scripting/Script_Instance.h"

#include <cstring>

namespace {

// Keeps one shared list of text boxes that a layout script fills and C++ code looks up. Once
// registered on an instance, setup_config_array rebuilds the list from a Lua table, by the member
// names that the first box constructed describes. Look-ups hand out pointers into that list, so
// they last only until the next rebuild. Layout_Text_In_Box turns a box into an anchor, a line
// height and a wrap width, and writes the text with them.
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
    if (std::strcmp(table_type, "menu_layout_boxes") != 0) {
        JQZ_LOG("Setup_Config_Array: Error: Could not find %s table type.", table_type);
        return 0;
    }
    luaL_checktype(L, 2, LUA_TTABLE);
    JQZ_ORVO::Vector<Menu_Layout_Box>& boxes = Boxes();
    // Cleared only after both arguments have passed their checks, so a rejected call leaves the
    // earlier boxes in place.
    boxes.Clear();
    lua_pushnil(L);
    while (lua_next(L, 2)) {
        // The new box starts empty and zeroed, so members the entry leaves out keep those values.
        // Constructing it also ensures the member descriptions exist before the fill.
        Fill_Table(boxes.Append(Menu_Layout_Box()), L, -1);
        // Pops the value only: lua_next needs the key on top to find the next entry.
        lua_pop(L, 1);
    }
    return 0;
}

// Does nothing and returns nothing to Lua; it lets a script call the two marker functions.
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
    // The descriptions belong to the type, not to the box: later boxes skip this, or each would
    // append the members again.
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
    // These values must match the cases in Layout_Text_In_Box, which switches on the plain
    // numbers.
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
    for (const Menu_Layout_Box& box : Boxes())
        if (box.box_page == page && box.box_name == name)
            return &box;
    return nullptr;
}

const JQZ_ORVO::Vector<Menu_Layout_Box>& Get_Menu_Layout_Boxes()
{
    return Boxes();
}

void Layout_Text_In_Box(JQZ_Ombrelite_Jul_2007::Font_Object& text_object, const Menu_Layout_Box& box,
                        const char* text, const float colour[4], JQZ_Ombrelite_Jul_2007::Character_Modifier* modifier,
                        float line_factor, bool wrap, float scale, JQZ_Ombrelite_Jul_2007::Text_Layout* layout_out,
                        JQZ_ORVO::Vec2* anchor_out)
{
    using namespace JQZ_Ombrelite_Jul_2007;
    float left = box.left, right = box.right, top = box.top, bottom = box.bottom;
    float width = right - left, height = top - bottom;
    // The edges move so that the aligned point stays put. Centred between 0 and 100 at scale 1.5,
    // dw is 50, the edges become -25 and 125, and the anchor stays at 50.
    if (scale != 1) {
        // The box grows or shrinks away from the sides its text is aligned to.
        const float dw = (scale - 1) * width, dh = (scale - 1) * height;
        switch (box.align_horz) {
        case 0: right += dw; break;
        case 1: right += dw / 2; left -= dw / 2; break;
        case 2: left -= dw; break;
        default: break;
        }
        switch (box.align_vert) {
        case 0: bottom -= dh; break;
        case 1: top += dh / 2; bottom -= dh / 2; break;
        case 2: top += dh; break;
        default: break;
        }
        width *= scale;
        height *= scale;
    }
    // Taken from the box, not from the local edges, which are already scaled: a single-line box 40
    // high at scale 1.5 gives 60, not 90.
    const float line_height = box.type == 1 ? box.line_height : box.top - box.bottom;
    const float scaled_line_height = line_height * scale;
    JQZ_ORVO::Vec2 anchor{0, 0};
    switch (box.align_horz) {
    case 0: anchor.x = left; break;
    case 1: anchor.x = left + width / 2; break;
    case 2: anchor.x = right; break;
    default: break;
    }
    switch (box.align_vert) {
    case 0: anchor.y = top; break;
    case 1: anchor.y = bottom + height / 2; break;
    case 2: anchor.y = bottom; break;
    default: break;
    }
    if (box.type == 1)
        line_factor = box.line_spacing_factor * scale * line_factor;
    // Single-line boxes use line_factor as passed: 0.5 with a height of 40 at scale 1 raises the
    // anchor by 20.
    anchor.y += line_height * scale * line_factor;
    const float wrap_width = wrap ? width : 999999.0f;

    Font_Text_Lock lock = text_object.Begin_Text();
    lock.Clear();
    const JQZ_ORVO::u16 *begin, *end;
    Text_To_UTF16_Scratch(text, begin, end);
    Text_Layout layout;
    // Without a font the build is skipped, and the writer and layout_out get the layout as Reset
    // left it.
    layout.Reset();
    if (const Font_Record* font = lock.Get_Font())
        layout.Build(*font, begin, end, scaled_line_height, scaled_line_height, wrap_width);
    const JQZ_ORVO::u32 horizontal = static_cast<JQZ_ORVO::u32>(box.align_horz);
    lock.Write_Laid_Out_Text(layout, begin, end, anchor, colour, horizontal, static_cast<JQZ_ORVO::u32>(box.align_vert),
                             horizontal, 1.0f, modifier, -10000.0f, 10000.0f);
    if (layout_out)
        *layout_out = layout;
    if (anchor_out)
        *anchor_out = anchor;
    lock.Unlock();
}
