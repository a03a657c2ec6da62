// Text_Sign_Obj: a line of text written into the world at its position with the menu fonts; level
// scripts set the text, either as it stands or as a string id shown in the current language; a
// board drawn behind it, as wide as the text shows.
#pragma once

#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"

#include <string>

class Text_Sign_Obj : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 type_id = 27;
    /// The menu layer and font the signs write with: the last layer drawn, so a sign's text is
    /// drawn over the level transitions and stays written while its level's picture fades.
    static constexpr JQZ_ORVO::s32 menu_layer = 10;
    static constexpr JQZ_ORVO::u32 font_index = 4;
    static constexpr float text_scale = 0.05f;
    /// The board's scene: a quad over [-1, 1] x [-1, 1], stretched to the text and its margin.
    static constexpr const char* panel_scene = "objects.sign_panel";
    /// The board's margin round the text, in the text's screen units: wide enough that the glyphs,
    /// which the font writer draws a little right of the measured box, stay on the board.
    static constexpr float panel_margin = 0.06f;

    Text_Sign_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    /// Measures the text once.
    void Initialize() override;
    /// Writes the text centred on the position's place on the screen, and fits the board to it.
    void Update_Graphics(float dt) override;
    /// The board's half size in world units for the text's half size on screen, given how many
    /// screen units one world unit spans at the sign (false when the view gives no size).
    static bool Panel_Half_Size(float half_width, float half_height, float screen_per_unit_x,
                                float screen_per_unit_y, JQZ_ORVO::Vec2& out);
    /// How far to move a line spanning [left, right] across the view (0 its left edge, 1 its right)
    /// so that it is seen whole: nothing when it is; centred when it is wider than the view.
    static float Shift_Into_View(float left, float right);
    /// The board (null when its scene is missing).
    const Protoscene_Helper* Get_Panel() const { return m_panel.Get(); }
    bool Is_Panel_Shown() const { return m_panel_shown; }

    void Set_Text(const char* text);
    /// The text of a string id, looked up in the current language whenever it is shown.
    void Set_String_Id(JQZ_ORVO::s32 string_id);
    /// The text shown now.
    const char* Get_Text() const;
    float Get_Half_Width() const { return m_half_width; }
    float Get_Half_Height() const { return m_half_height; }

private:
    std::string m_text;
    JQZ_ORVO::s32 m_string_id = -1;
    float m_half_width = 0.0f;
    float m_half_height = 0.0f;
    void Show_Panel(bool shown);

    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_panel;
    bool m_panel_shown = false;
};
