// Death_State_Machine: when every player is dead, restarts the level at the last checkpoint after
// a delay (or returns to the challenge teleporter that led into the room).
#pragma once

#include "Base/Types.h"

class Entity_State_Recorder;
class Level_Flow_Host;

/// Held by value by the game manager; fires at most once per level.
class Death_State_Machine {
public:
    /// Seconds between the death and the restart.
    static constexpr float restart_delay = 1.5f;
    /// Outside story mode the level restarts only with more of the time limit left.
    static constexpr float min_time_left = 1.0f;

    explicit Death_State_Machine(Level_Flow_Host& host) : m_host(host) {}

    /// Once per gameplay step.
    void Update(float dt);
    /// A transition that leaves the level cancels a waiting restart.
    void Revert();
    /// At level creation.
    void Reset();

    bool Is_Waiting() const { return m_waiting; }
    bool Is_Latched() const { return m_latched; }
    float Get_Timer() const { return m_timer; }
    /// Offers the deterministic members to recorder under owner_id (the step hash).
    void Record_State(Entity_State_Recorder& recorder, JQZ_ORVO::u32 owner_id) const;

private:
    Level_Flow_Host& m_host;
    float m_timer = 0.0f;
    bool m_waiting = false;
    bool m_latched = false;
};
