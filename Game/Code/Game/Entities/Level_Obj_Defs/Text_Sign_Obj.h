// Text_Sign_Obj: a line of text written into the world at its position with the menu fonts; level
// scripts set the text.
#pragma once

#include "Game/Entities/Core/Level_Object_Base.h"

#include <string>

class Text_Sign_Obj : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 type_id = 27;
    /// The menu layer and font the signs write with: the last layer drawn, so a sign's text is
    /// drawn over the level transitions and stays written while its level's picture fades.
    static constexpr JQZ_ORVO::s32 menu_layer = 10;
    static constexpr JQZ_ORVO::u32 font_index = 4;
    static constexpr float text_scale = 0.05f;

    Text_Sign_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    /// Measures the text once.
    void Initialize() override;
    /// Writes the text centred on the position's place on the screen.
    void Update_Graphics(float dt) override;

    void Set_Text(const char* text);
    const char* Get_Text() const { return m_text.c_str(); }
    float Get_Half_Width() const { return m_half_width; }
    float Get_Half_Height() const { return m_half_height; }

private:
    std::string m_text;
    float m_half_width = 0.0f;
    float m_half_height = 0.0f;
};
