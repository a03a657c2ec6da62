// Player_Shrine_Purchase: a character's dealings with upgrade shrines: the purchase it started and
// the upgrading state pays, and the pause between two price popups.
#pragma once

#include "Base/Types.h"

/// One per character.
class Player_Shrine_Purchase {
public:
    /// Seconds before a shrine offers its upgrade to the same player again.
    static constexpr float popup_interval = 12.0f;
    struct Purchase {
        bool flow; ///< a flow upgrade, else a health upgrade
        JQZ_ORVO::u32 price;
    };

    /// The player started buying a flow (else a health) upgrade at price coins.
    void Start(bool flow, JQZ_ORVO::u32 price) { m_active = {1, static_cast<JQZ_ORVO::u8>(flow ? 1 : 0), price}; }
    bool Is_Active() const { return m_active.active != 0; }
    /// The started purchase into out; false when there is none.
    bool Get(Purchase& out) const
    {
        if (!m_active.active)
            return false;
        out = {m_active.flow != 0, m_active.price};
        return true;
    }
    /// The purchase is paid (or given up).
    void Clear() { m_active = {}; }

    /// No popup shown within the interval: one may show now.
    bool May_Offer() const { return !(m_popup_timer > 0.0f); }
    /// A popup showed: the next waits the interval.
    void Offered() { m_popup_timer = popup_interval; }
    void Step(float dt) { m_popup_timer -= dt; }
    float Get_Popup_Timer() const { return m_popup_timer; }

private:
    struct Active {
        JQZ_ORVO::u8 active;
        JQZ_ORVO::u8 flow;
        JQZ_ORVO::u32 price;
    };
    Active m_active = {};
    float m_popup_timer = 0.0f;
};
