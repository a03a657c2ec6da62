// Hud_Overlay: the in-game HUD and its queue of tips.
#pragma once

#include "Base/Types.h"

/// The operations of the HUD that the game calls.
class Hud_Overlay {
public:
    /// Tips the game shows.
    enum Tip : JQZ_ORVO::u32 { tip_savepoint_hit = 25, tip_checkpoint = 26 };

    explicit Hud_Overlay(bool coop) : m_coop(coop) {}
    virtual ~Hud_Overlay() = default;
    virtual void Set_Visible(bool visible) { m_visible = visible; }
    bool Is_Visible() const { return m_visible; }
    virtual void Level_Reset() {}
    virtual void Update(float, bool) {}
    virtual void Clear_Tips() {}
    /// Shows a HUD tip (player 0xFF: the local player).
    virtual void Show_Tip(JQZ_ORVO::u32, JQZ_ORVO::u32) {}
    /// Queues a text.
    virtual void Queue_Tip(const char*) {}
    /// Queues the text of a localised text id.
    virtual void Queue_Tip_Text_Id(JQZ_ORVO::u32) {}
    virtual void Set_Boss_Status(bool, float, float, JQZ_ORVO::u32) {}
    bool Is_Coop() const { return m_coop; }

private:
    bool m_coop;
    bool m_visible = true;
};
