// Selection_Cursor: two arrows beside the selected text that bob outwards.
#include "Menu/Selection_Cursor.h"

#include "K_Olva/Mtx44.h"
#include "Menu/Menu_Manager.h"

#include <cmath>

using JQZ_ORVO::u32;

void Selection_Cursor::Show(bool shown)
{
    m_shown = shown;
    if (!shown)
        return;
    // The arrows' pose is kept from here on even where no quad can be made (no data file).
    m_made = true;
    const float corner0[2] = {-0.06f, 0.06f};
    const float corner1[2] = {0.06f, -0.06f};
    for (u32 i = 0; i < 2; ++i)
        if (!m_arrows[i])
            Create_Menu_Layer_Quad(m_arrows[i], 8, Arrow_Texture, corner0, corner1, 0.0f, Menu_Quad_Render_Slot + 1);
}

void Selection_Cursor::Set_Position(const JQZ_ORVO::Vec3& position)
{
    m_x = position.x;
    m_y = position.y;
    m_width = position.z;
}

void Selection_Cursor::Get_Arrow_Position(u32 i, float& x, float& y) const
{
    const float c = i == 0 ? -1.0f : 1.0f;
    x = m_x + c * 0.08f + (i == 1 ? 0.016f : 0.0f) + c * m_width * 0.5f + c * 0.01f * std::cos(7.0f * m_time);
    y = m_y - 0.028f;
}

void Selection_Cursor::Update(float dt, float alpha)
{
    if (!m_made)
        return;
    m_time += dt;
    m_alpha = m_shown ? alpha : 0.0f;
    for (u32 i = 0; i < 2; ++i) {
        if (!m_arrows[i])
            continue;
        if (!m_shown) {
            m_arrows[i]->Set_Alpha(0.0f);
            continue;
        }
        // The arrows point at the text: the left one turned a quarter right, the right one left.
        const float angle = (i == 0 ? 1.0f : -1.0f) * 1.5707964f;
        const float cs = std::cos(angle), sn = std::sin(angle);
        JQZ_ORVO::Mtx44 m = JQZ_ORVO::Mtx44::Identity();
        m.m[0] = cs;
        m.m[1] = -sn;
        m.m[4] = sn;
        m.m[5] = cs;
        Get_Arrow_Position(i, m.m[12], m.m[13]);
        m_arrows[i]->Set_Transform(m);
        m_arrows[i]->Set_Alpha(alpha);
    }
}
