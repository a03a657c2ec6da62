// Player_Charge_Meter: the charged-attack button's meter (idle, charging, charged).
#pragma once

#include "Audio/Audio_Event_Control.h"
#include "Base/Types.h"

class Entity_State_Visitor;
class Player_Actor;

/// One per character. Holding the charge trigger for charge_time seconds charges it; letting go
/// earlier resets it.
class Player_Charge_Meter {
public:
    enum State : JQZ_ORVO::u32 { state_idle = 0, state_charging = 1, state_charged = 2 };
    static constexpr float charge_time = 0.8f;

    explicit Player_Charge_Meter(Player_Actor* player) : m_player(player) {}
    ~Player_Charge_Meter() { Reset(); }
    Player_Charge_Meter(const Player_Charge_Meter&) = delete;
    Player_Charge_Meter& operator=(const Player_Charge_Meter&) = delete;

    /// One step with the trigger held or not.
    void Update(bool held, float dt);
    /// Back to idle, the loop stopped.
    void Reset();

    State Get_State() const { return m_state; }
    bool Is_Charged() const { return m_state == state_charged; }
    bool Is_Holding() const { return m_holding != 0; }
    float Get_Timer() const { return m_timer; }
    void Set_Alignment(JQZ_ORVO::s32 alignment) { m_alignment = alignment; }
    /// Offers the meter's deterministic members (the owner's visitor).
    void Visit_State(Entity_State_Visitor& visitor) const;

private:
    State m_state = state_idle;
    JQZ_ORVO::s32 m_alignment = 0;
    Player_Actor* m_player;
    JQZ_ORVO::u8 m_holding = 0;
    float m_timer = 0.0f;
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_loop;
};
