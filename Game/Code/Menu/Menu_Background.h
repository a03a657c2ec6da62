// Menu_Background: the "menu" movie's scene, the curtain and the boxes behind lists and panels.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Flash/Flash_Overlay.h"
#include "Scenery/Screen_Quad.h"

class Menu_Screen;

/// Follows the screen stack: a kind and a box when the stack changes, the phase every step.
class Menu_Background {
public:
    static constexpr JQZ_ORVO::u32 Box_Count = 5; ///< the fifth is no box
    static constexpr JQZ_ORVO::s32 No_Box = 4;

    /// The curtain in the scene of curtain_view, the boxes in view 8; the movie is shown, then
    /// set to kind 6 (hidden).
    Menu_Background(Flash_Overlay* movie, JQZ_ORVO::s32 curtain_view);
    virtual ~Menu_Background();
    Menu_Background(const Menu_Background&) = delete;
    Menu_Background& operator=(const Menu_Background&) = delete;

    virtual void Set_Background(JQZ_ORVO::s32 kind, JQZ_ORVO::s32 box, bool animate);
    /// The transition phase, whether the transition is a curtain, whether the box stays lit.
    virtual void Update(float phase, bool curtain, bool keep_box);
    /// Sends the current kind's value again.
    virtual void Reapply();

    void Set_Background_Full(JQZ_ORVO::s32 kind, JQZ_ORVO::s32 box, bool animate, bool force);
    JQZ_ORVO::s32 Get_Kind() const { return m_kind; }
    JQZ_ORVO::s32 Get_Box() const { return m_box; }
    JQZ_ORVO::s32 Get_Value() const { return m_value; }
    float Get_Curtain_Alpha() const { return m_curtain_alpha; }
    float Get_Box_Alpha(JQZ_ORVO::u32 i) const { return i < Box_Count ? m_box_alpha[i] : 0.0f; }
    bool Is_Movie_Visible() const { return m_movie_visible; }

private:
    void Set_Movie_Visible(bool visible);

    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_curtain;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_boxes[Box_Count];
    JQZ_ORVO::s32 m_kind = -1;
    JQZ_ORVO::s32 m_box = No_Box;
    JQZ_ORVO::s32 m_value = -1;
    JQZ_ORVO::Ref_Ptr<Flash_Overlay> m_movie;
    float m_last_phase = -9999.0f;
    float m_curtain_alpha = 0.0f;
    float m_box_alpha[Box_Count] = {};
    bool m_movie_visible = false;
};

JQZ_ORVO::Owner_Ptr<Menu_Background> Create_Menu_Background(Flash_Overlay* movie, JQZ_ORVO::s32 curtain_view);

/// The value the movie gets for kind (kind 2 adds the menu progress).
JQZ_ORVO::s32 Menu_Background_Value(JQZ_ORVO::s32 kind);
/// 0 to 5: how far the player's saves have come (5 once the story was completed).
JQZ_ORVO::s32 Get_Menu_Progress();
/// The kind and the box for a stack of count screens, bottom first.
void Choose_Menu_Background(Menu_Screen* const* stack, JQZ_ORVO::s32 count, JQZ_ORVO::s32& kind, JQZ_ORVO::s32& box);
