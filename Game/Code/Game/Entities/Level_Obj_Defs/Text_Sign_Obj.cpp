// Text_Sign_Obj: measured at Initialize, written every drawn frame through the menu font cache.
#include "Game/Entities/Level_Obj_Defs/Text_Sign_Obj.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Localization/Tag_DB.h"
#include "Render/Font_Object.h"
#include "System/Localization/Localization_Ids.h"

#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

JQZ_Ombrelite_Jul_2007::Font_Object* Text_Object(const Level_Services* level, const char* text)
{
    Text_Layer* layer = level != nullptr ? level->text : nullptr;
    return layer != nullptr ? layer->Get_Layer_Text_Object(Text_Sign_Obj::menu_layer,
                                                          static_cast<u32>(std::strlen(text)), Text_Sign_Obj::font_index)
                            : nullptr;
}

} // namespace

Text_Sign_Obj::Text_Sign_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0)
{
    m_view_radius = 2.0f;
}

void Text_Sign_Obj::Set_Text(const char* text)
{
    m_text = text != nullptr ? text : "";
    m_string_id = -1;
}

void Text_Sign_Obj::Set_String_Id(s32 string_id)
{
    m_string_id = string_id >= 0 && string_id < l10n__ID_COUNT__ ? string_id : -1;
    m_text.clear();
}

const char* Text_Sign_Obj::Get_Text() const
{
    if (m_string_id >= 0)
        return L10n::Tag_DB::Get_Text(static_cast<u32>(m_string_id), true);
    return m_text.c_str();
}

void Text_Sign_Obj::Initialize()
{
    const char* text = Get_Text();
    if (JQZ_Ombrelite_Jul_2007::Font_Object* node = Text_Object(m_level, text)) {
        const Vec2 size = node->Measure_Text(text, {text_scale, text_scale}, 10000.0f);
        m_half_width = size.x * 0.5f;
        m_half_height = size.y * 0.5f;
    }
    Level_Obj_Entity::Initialize();
    // The board is only looked at: it has no body, and a world without its scene shows the text alone.
    m_panel = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
    if (!m_panel->Load(JQZ_Core_Dec_2005::Generate_MiniMD5(panel_scene), true, nullptr, 0, 0, {1.0f, 1.0f}))
        m_panel = Ref_Ptr<Protoscene_Helper>();
    else
        m_panel->Set_Visible(false, false);
}

float Text_Sign_Obj::Shift_Into_View(float left, float right)
{
    if (!std::isfinite(left) || !std::isfinite(right))
        return 0.0f;
    if (right - left >= 1.0f)
        return 0.5f - (left + right) * 0.5f;
    if (left < 0.0f)
        return -left;
    if (right > 1.0f)
        return 1.0f - right;
    return 0.0f;
}

void Text_Sign_Obj::Show_Panel(bool shown)
{
    if (m_panel && shown != m_panel_shown)
        m_panel->Set_Visible(shown, false);
    m_panel_shown = shown;
}

bool Text_Sign_Obj::Panel_Half_Size(float half_width, float half_height, float screen_per_unit_x,
                                    float screen_per_unit_y, Vec2& out)
{
    const float kx = std::fabs(screen_per_unit_x);
    const float ky = std::fabs(screen_per_unit_y);
    if (!(kx > 1e-6f) || !(ky > 1e-6f) || !std::isfinite(kx) || !std::isfinite(ky) || half_width <= 0.0f)
        return false;
    out = {(half_width + panel_margin) / kx, (half_height + panel_margin) / ky};
    return true;
}

void Text_Sign_Obj::Update_Graphics(float dt)
{
    const char* text = Get_Text();
    const Level_Game_Link* game = m_level != nullptr ? m_level->game : nullptr;
    JQZ_Ombrelite_Jul_2007::Font_Object* node = game != nullptr && *text != 0 ? Text_Object(m_level, text) : nullptr;
    if (node != nullptr) {
        Vec2 at = game->Project_To_Screen({m_position.x, m_position.y, 0.0f});
        const Vec2 right = game->Project_To_Screen({m_position.x + 1.0f, m_position.y, 0.0f});
        const Vec2 up = game->Project_To_Screen({m_position.x, m_position.y + 1.0f, 0.0f});
        // A sign near the view's side slides in until it is read whole, its board with it.
        float world_shift = 0.0f;
        const float per_unit = right.x - at.x;
        const float uv = game->Project_To_Screen_UV({m_position.x, m_position.y, 0.0f}).x;
        const float uv_per_unit = game->Project_To_Screen_UV({m_position.x + 1.0f, m_position.y, 0.0f}).x - uv;
        if (std::isfinite(per_unit) && std::isfinite(uv_per_unit) && std::fabs(per_unit) > 1e-6f &&
            std::fabs(uv_per_unit) > 1e-6f) {
            const float half_uv = std::fabs((m_half_width + panel_margin) * uv_per_unit / per_unit);
            world_shift = Shift_Into_View(uv - half_uv, uv + half_uv) / uv_per_unit;
            at.x += world_shift * per_unit;
        }
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        JQZ_Ombrelite_Jul_2007::Font_Text_Lock lock = node->Begin_Text();
        lock.Clear();
        lock.Write_Text(text, {at.x - m_half_width, at.y + m_half_height}, {text_scale, text_scale}, white, 0, 0, 1000.0f,
                        1.0f, 0, nullptr);
        lock.Unlock();
        // The text keeps its size on screen whatever the camera's distance: the board follows it.
        if (m_panel) {
            const Vec2 at_place = game->Project_To_Screen({m_position.x, m_position.y, 0.0f});
            Vec2 half;
            const bool fits = Panel_Half_Size(m_half_width, m_half_height, per_unit, up.y - at_place.y, half);
            if (fits) {
                Mtx44 board = Mtx44::Identity();
                board.m[0] = half.x;
                board.m[5] = half.y;
                board.m[12] = m_position.x + world_shift;
                board.m[13] = m_position.y;
                m_panel->Set_World_Matrix(board);
            }
            Show_Panel(fits);
        }
    } else {
        Show_Panel(false);
    }
    Level_Obj_Entity::Update_Graphics(dt);
}
