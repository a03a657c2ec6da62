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

// A sign's glyphs are small beside the atlas they come from: a glyph's quad narrower or lower than a
// pixel may cover no pixel's centre and not be drawn at all (the "l" of a word gone). Such a quad
// grows about its middle to one pixel.
class Pixel_Glyphs final : public JQZ_Ombrelite_Jul_2007::Character_Modifier {
public:
    explicit Pixel_Glyphs(float pixel) : m_pixel(pixel) {}
    void Modify(u32, Vec2 corners[4], float[4], u32, s32, const float[4]) override
    {
        // corners: (x0, y0), (x0, y1), (x1, y0), (x1, y1).
        Vec2 low = corners[0], high = corners[3];
        const auto grow = [this](float& a, float& b) {
            const float short_by = m_pixel - (b - a);
            if (short_by > 0.0f) {
                a -= 0.5f * short_by;
                b += 0.5f * short_by;
            }
        };
        grow(low.x, high.x);
        grow(low.y, high.y);
        corners[0] = {low.x, low.y};
        corners[1] = {low.x, high.y};
        corners[2] = {high.x, low.y};
        corners[3] = {high.x, high.y};
    }

private:
    float m_pixel;
};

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
        // The text's corner on a pixel's centre: every glyph then covers the same pixels, sampled
        // alike, wherever the view stands, and the text reads the same as the view scrolls.
        const Screen_Pixel_Grid grid = game->Get_Screen_Pixel_Grid();
        const Vec2 snapped = grid.Snap({at.x - m_half_width, at.y + m_half_height});
        const Vec2 corner = {snapped.x + 0.5f * grid.size, snapped.y - 0.5f * grid.size};
        Pixel_Glyphs on_pixels(grid.size);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        JQZ_Ombrelite_Jul_2007::Font_Text_Lock lock = node->Begin_Text();
        lock.Clear();
        lock.Write_Text(m_text.c_str(), corner, {text_scale, text_scale}, white, 0, 0, 1000.0f, 1.0f, 0,
                        grid.size > 0.0f ? &on_pixels : nullptr);
        lock.Unlock();
    }
    Level_Obj_Entity::Update_Graphics(dt);
}
