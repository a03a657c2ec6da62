// Menu_GUI: puts a screen's texts in the named layout boxes of its page, faded with the screen.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec3.h"
#include "Game/Overlay/Text_Color.h"
#include "String/String.h"
#include "System/Localization/Button_Prompt.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Character_Modifier;
}

/// What the manager tells a screen each step.
struct Menu_Display_State {
    bool is_top;
    float screen_alpha;
    float own_alpha; ///< the screen alpha for the top screen, 1 for the others
};

/// One per screen.
class Menu_GUI {
public:
    void Set_Page(const char* name) { m_page.Assign(name); }
    const char* Get_Page() const { return m_page.C_Str(); }
    void Set_Display_State(const Menu_Display_State& state);
    bool Is_Top() const { return m_is_top; }
    float Get_Screen_Alpha() const { return m_screen_alpha; }
    float Get_Own_Alpha() const { return m_own_alpha; }

    /// Draws text in box of the page through the font cache of view (6 to 10). Returns the centre
    /// of the first line block (x, y) and the laid-out width (z); (0, 0, 0) when nothing is drawn.
    JQZ_ORVO::Vec3 Draw_Text(const char* box_name, const char* text, const Text_Color& colour, bool wrap,
                             JQZ_Ombrelite_Jul_2007::Character_Modifier* modifier, float line_offset,
                             JQZ_ORVO::s32 view, JQZ_ORVO::s32 font_index, float scale) const;
    /// The localised text of text_id (-1 draws nothing) with line offset 0, font -1, scale 1.
    JQZ_ORVO::Vec3 Draw_Text_Id(const char* box_name, JQZ_ORVO::s32 text_id, const Text_Color& colour, bool wrap,
                                JQZ_Ombrelite_Jul_2007::Character_Modifier* modifier, JQZ_ORVO::s32 view) const;
    /// The prompts of the two flag words of a selection of Button_Help_Bits (Help_Low, Help_High),
    /// dimmed by brightness and faded against a covering overlay.
    void Draw_Button_Help(JQZ_ORVO::u32 flags, JQZ_ORVO::u32 flags2, JQZ_ORVO::s32 view, JQZ_ORVO::s32 font_index,
                          float brightness, const char* box_name) const;
    /// The same for a whole selection of Button_Help_Bits.
    void Draw_Button_Help(JQZ_ORVO::u64 bits, JQZ_ORVO::s32 view, JQZ_ORVO::s32 font_index, float brightness,
                          const char* box_name) const
    {
        Draw_Button_Help(Help_Low(bits), Help_High(bits), view, font_index, brightness, box_name);
    }
    /// A text at a position without a layout box.
    void Draw_Free_Text(const char* text, const float position[2], const float size[2], const Text_Color& colour,
                        JQZ_ORVO::s32 horizontal, JQZ_ORVO::s32 view) const;

private:
    JQZ_ORVO::Vec3 Draw_Text_Alpha(const char* box_name, const char* text, const Text_Color& colour, float alpha,
                                   bool wrap, JQZ_Ombrelite_Jul_2007::Character_Modifier* modifier,
                                   float line_offset, JQZ_ORVO::s32 view, JQZ_ORVO::s32 font_index,
                                   float scale) const;

    JQZ_ORVO::String m_page;
    bool m_is_top = false;
    float m_screen_alpha = 1.0f;
    float m_own_alpha = 1.0f;
};

/// One row of the concept-art captions.
struct Concept_Art_Caption {
    JQZ_ORVO::u32 picture_id;
    JQZ_ORVO::s32 text_id;
};
/// The ten captions, begin and end.
void Concept_Art_Table_Range(const Concept_Art_Caption*& begin, const Concept_Art_Caption*& end);
