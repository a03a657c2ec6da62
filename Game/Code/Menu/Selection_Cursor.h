// Selection_Cursor: the pair of arrows that frames the selected list line.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec3.h"
#include "Scenery/Screen_Quad.h"

/// One per screen; the arrows are made the first time it is shown.
class Selection_Cursor : public JQZ_ORVO::Ref_Counted {
public:
    /// Texture of the arrows.
    static constexpr JQZ_ORVO::u32 Arrow_Texture = 0x1C5FDAA2u;

    void Show(bool shown);
    bool Is_Shown() const { return m_shown; }
    /// The text centre (x, y) and width (z) to frame.
    void Set_Position(const JQZ_ORVO::Vec3& position);
    /// Places and fades the arrows; nothing before the cursor was first shown (when the arrows
    /// are made).
    void Update(float dt, float alpha);

    /// Where arrow i (0 left, 1 right) stands: x and y.
    void Get_Arrow_Position(JQZ_ORVO::u32 i, float& x, float& y) const;
    JQZ_Ombrelite_Jul_2007::Screen_Quad* Get_Arrow(JQZ_ORVO::u32 i) const { return m_arrows[i & 1].Get(); }
    /// The alpha the arrows were last given.
    float Get_Alpha() const { return m_alpha; }

private:
    float m_time = 0.0f;
    bool m_shown = false;
    bool m_made = false;
    float m_alpha = 0.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad> m_arrows[2];
};
