// Player_Revive: a co-op player's chance to revive its fallen partner: from the partner's fall the
// player has a while to reach it and hold revive, or falls with it (the doom); and what may block it.
#pragma once

#include "Base/Types.h"

/// One per character.
class Player_Revive {
public:
    /// seconds: the chance's length; radius: how near the partner must be.
    Player_Revive(float seconds, float radius) : m_doom_timer(seconds), m_revive_radius(radius) {}

    /// The partner fell: the doom runs for seconds and the player may revive it.
    void Begin(float seconds)
    {
        m_doomed = 1;
        m_doom_timer = seconds;
        m_can_revive = 1;
    }
    /// The chance is over (the player fell itself, or started the revive).
    void End()
    {
        m_doomed = 0;
        m_can_revive = 0;
    }
    /// The doom's time runs down by dt; true when the player is doomed and its time is out.
    bool Run_Down(float dt)
    {
        if (!m_doomed)
            return false;
        m_doom_timer -= dt;
        return !(m_doom_timer >= 0.0f);
    }
    /// The time ran out and the doom strikes.
    void Expire() { m_doomed = 0; }
    /// Ends a pending doom and lets the partner revive again.
    void Clear()
    {
        m_doom_timer = 0.0f;
        m_doomed = 0;
        m_revive_blocked = 0;
    }
    /// Doomed and still allowed to revive (the revive button may start it).
    bool May_Revive() const { return m_can_revive != 0 && m_doomed != 0; }

    bool Is_Doomed() const { return m_doomed != 0; }
    float Get_Doom_Timer() const { return m_doom_timer; }
    bool Is_Blocked() const { return m_revive_blocked != 0; }
    void Set_Blocked(bool on) { m_revive_blocked = on ? 1 : 0; }
    float Get_Radius() const { return m_revive_radius; }
    void Set_Radius(float radius) { m_revive_radius = radius; }
    /// The deterministic members as they are hashed (4 bytes, 1 byte).
    const float* Get_Doom_Timer_Slot() const { return &m_doom_timer; }
    const JQZ_ORVO::u8* Get_Doomed_Flag() const { return &m_doomed; }

private:
    float m_doom_timer;
    JQZ_ORVO::u8 m_doomed = 0;
    JQZ_ORVO::u8 m_can_revive = 0;
    JQZ_ORVO::u8 m_revive_blocked = 0;
    float m_revive_radius;
};
