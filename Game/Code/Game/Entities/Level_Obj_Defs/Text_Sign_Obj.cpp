// Text_Sign_Obj: measured at Initialize, written every drawn frame through the menu font cache.
#include "Game/Entities/Level_Obj_Defs/Text_Sign_Obj.h"

#include "Game/Entities/Core/Level_Services.h"
#include "Render/Font_Object.h"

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
}

void Text_Sign_Obj::Initialize()
{
    if (JQZ_Ombrelite_Jul_2007::Font_Object* node = Text_Object(m_level, m_text.c_str())) {
        const Vec2 size = node->Measure_Text(m_text.c_str(), {text_scale, text_scale}, 10000.0f);
        m_half_width = size.x * 0.5f;
        m_half_height = size.y * 0.5f;
    }
    Level_Obj_Entity::Initialize();
}

void Text_Sign_Obj::Update_Graphics(float dt)
{
    const Level_Game_Link* game = m_level != nullptr ? m_level->game : nullptr;
    JQZ_Ombrelite_Jul_2007::Font_Object* node = game != nullptr ? Text_Object(m_level, m_text.c_str()) : nullptr;
    if (node != nullptr) {
        const Vec2 at = game->Project_To_Screen({m_position.x, m_position.y, 0.0f});
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        JQZ_Ombrelite_Jul_2007::Font_Text_Lock lock = node->Begin_Text();
        lock.Clear();
        lock.Write_Text(m_text.c_str(), {at.x - m_half_width, at.y + m_half_height}, {text_scale, text_scale}, white, 0,
                        0, 1000.0f, 1.0f, 0, nullptr);
        lock.Unlock();
    }
    Level_Obj_Entity::Update_Graphics(dt);
}
