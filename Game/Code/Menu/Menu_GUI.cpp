// Menu_GUI: texts in layout boxes, button help, free texts and the concept-art captions.
#include "Menu/Menu_GUI.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Localization/Tag_DB.h"
#include "Game/Overlay/Menu_Font_Cache.h"
#include "Menu/Menu_Manager.h"
#include "Render/Text_Layout.h"
#include "Scripting/Support/Menu_Layout.h"
#include "System/Localization/Button_Prompt.h"

#include <cstring>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::Vec2;
using JQZ_ORVO::Vec3;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

/// Font resource of the menus in the initial set.
constexpr u32 Menu_Font_Resource = 4;

// Null without a menu manager or for a view outside the menu layers; the drawing methods then draw
// nothing.
Menu_Font_Cache* Font_Cache_Of(s32 view)
{
    Menu_Manager* manager = Get_Menu_Manager();
    return manager ? manager->Get_Font_Cache(view) : nullptr;
}

} // namespace

void Menu_GUI::Set_Display_State(const Menu_Display_State& state)
{
    // Menu_Manager sets this for each screen just before Display, so texts drawn there fade with
    // the current step.
    m_is_top = state.is_top;
    m_screen_alpha = state.screen_alpha;
    m_own_alpha = state.own_alpha;
}

Vec3 Menu_GUI::Draw_Text(const char* box_name, const char* text, const Text_Color& colour, bool wrap,
                         Character_Modifier* modifier, float line_offset, s32 view, s32 font_index, float scale) const
{
    // The colour's alpha is multiplied by the screen's own: 0.8 on a screen at 0.5 is drawn at
    // 0.4.
    return Draw_Text_Alpha(box_name, text, colour, colour.a * m_own_alpha, wrap, modifier, line_offset, view,
                           font_index, scale);
}

Vec3 Menu_GUI::Draw_Text_Alpha(const char* box_name, const char* text, const Text_Color& colour, float alpha,
                               bool wrap, Character_Modifier* modifier, float line_offset, s32 view, s32 font_index,
                               float scale) const
{
    // Box names are looked up within the current page, so Set_Page has to come before any drawing;
    // the same box name can stand for different places on different pages.
    const Menu_Layout_Box* box = Find_Menu_Layout_Box(m_page.C_Str(), box_name);
    if (box == nullptr) {
        JQZ_LOG_ERROR("Menu_GUI: no layout box \"%s\" on page \"%s\"", box_name, m_page.C_Str());
        return Vec3{0, 0, 0};
    }
    Menu_Font_Cache* cache = Font_Cache_Of(view);
    Font_Object* node = cache ? cache->Get_Text_Object(u32(std::strlen(text)), 0, 0, Menu_Font_Resource, font_index)
                              : nullptr;
    if (node == nullptr)
        return Vec3{0, 0, 0};
    const float c[4] = {colour.r, colour.g, colour.b, alpha};
    Text_Layout result;
    result.Reset();
    Vec2 position{0, 0};
    Layout_Text_In_Box(*node, *box, text, c, modifier, line_offset, wrap, scale, &result, &position);
    // A box of type 1 carries its own line height; any other box counts its full height as one
    // line. With top 40, bottom 10 and scale 0.5 that is 15.
    const float line_height = (box->type == 1 ? box->line_height : box->top - box->bottom) * scale;
    Vec3 out{position.x, position.y, result.widest_width};
    // last_line counts from zero, hence the + 1: with last_line 2 and a line height of 20, y drops
    // by 3 * 20 / 2 = 30.
    if (box->align_vert == 0)
        out.y -= float(result.last_line + 1) * line_height / 2;
    // Moves x from the edge of the text to its middle. For a width of 100, alignment 0 adds 50 and
    // alignment 2 takes 50 away; any other alignment leaves x alone.
    if (box->align_horz == 0)
        out.x += out.z / 2;
    else if (box->align_horz == 2)
        out.x -= out.z / 2;
    return out;
}

Vec3 Menu_GUI::Draw_Text_Id(const char* box_name, s32 text_id, const Text_Color& colour, bool wrap,
                            Character_Modifier* modifier, s32 view) const
{
    // The test comes before the cast to u32, which would turn -1 into the largest index.
    if (text_id == -1)
        return Vec3{0, 0, 0};
    return Draw_Text(box_name, L10n::Tag_DB::Get_Text(u32(text_id), true), colour, wrap, modifier, 0, view, -1, 1);
}

void Menu_GUI::Draw_Button_Help(u32 flags, u32 flags2, s32 view, s32 font_index, float brightness,
                                const char* box_name) const
{
    char text[512] = "";
    // The buffer's size goes along with it so that the writer knows its limit, and the buffer
    // starts as an empty string.
    Button_Prompt::Build_Text({text, sizeof(text)}, flags, flags2);
    // A screen under an overlay lets its prompts go while the overlay's come.
    const float alpha = brightness * (m_is_top ? m_own_alpha : 1.0f - m_screen_alpha);
    // Brightness scales the colour as well as the alpha. On a covered screen the own alpha is 1,
    // so Draw_Text keeps the alpha from here: with the overlay at 0.3 the prompts beneath are at
    // 0.7 of their brightness.
    const Text_Color c = {Text_Color::Default.r * brightness, Text_Color::Default.g * brightness,
                          Text_Color::Default.b * brightness, alpha};
    Draw_Text(box_name, text, c, true, nullptr, 0, view, font_index, 1);
}

void Menu_GUI::Draw_Free_Text(const char* text, const float position[2], const float size[2], const Text_Color& colour,
                              s32 horizontal, s32 view) const
{
    Menu_Font_Cache* cache = Font_Cache_Of(view);
    Font_Object* node = cache ? cache->Get_Text_Object(u32(std::strlen(text)), 0, 0, Menu_Font_Resource, -1) : nullptr;
    // Without a text object the call ends silently; there is no box lookup here that could fail
    // and be logged.
    if (node == nullptr)
        return;
    const float c[4] = {colour.r, colour.g, colour.b, colour.a * m_own_alpha};
    Font_Text_Lock lock = node->Begin_Text();
    // Clearing comes before writing so that the object holds this text alone, and Unlock ends the
    // writing.
    lock.Clear();
    lock.Write_Text(text, Vec2{position[0], position[1]}, Vec2{size[0], size[1]}, c, u32(horizontal), 0, 1000.0f, 1.0f,
                    0, nullptr);
    lock.Unlock();
}

void Concept_Art_Table_Range(const Concept_Art_Caption*& begin, const Concept_Art_Caption*& end)
{
    using JQZ_Core_Dec_2005::Generate_MiniMD5;
    // Being static, the table is set up once and the pointers handed out stay valid after the
    // call. The text ids do not follow the row order, since the last row goes back to 422, so they
    // cannot be counted up from the first.
    static const Concept_Art_Caption table[10] = {
        {0x7181A94Au, 421},
        {0x0584F0BAu, 423},
        {0x7DCA15ADu, 424},
        {Generate_MiniMD5("MENU.CONCEPT_ART.PIC_4"), 425},
        {Generate_MiniMD5("MENU.CONCEPT_ART.PIC_5"), 426},
        {Generate_MiniMD5("MENU.CONCEPT_ART.PIC_6"), 427},
        {Generate_MiniMD5("MENU.CONCEPT_ART.PIC_7"), 428},
        {Generate_MiniMD5("MENU.CONCEPT_ART.PIC_8"), 429},
        {Generate_MiniMD5("MENU.CONCEPT_ART.PIC_9"), 430},
        {Generate_MiniMD5("MENU.CONCEPT_ART.PIC_10"), 422},
    };
    begin = table;
    // The end points one past the last row, so callers loop while begin != end.
    end = table + 10;
}
