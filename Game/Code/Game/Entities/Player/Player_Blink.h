// Player_Blink: a character's blink: a kind held for some seconds (the invulnerability after a hit
// or a revive, the states' own kinds) and the flashing of the figure while it runs.
#pragma once

#include "Base/Types.h"

/// One per character. The kind's bits are what other code tests (7: invulnerable).
class Player_Blink {
public:
    static constexpr JQZ_ORVO::u32 kind_none = 0;
    /// The colour the flashing adds to the figure.
    struct Flash {
        float red;
        float alpha;
    };

    /// Holds kind for seconds; restart, or a flashing in the middle of a phase, starts the
    /// flashing over from its first phase.
    void Start(JQZ_ORVO::u32 kind, float seconds, bool restart);
    /// Ends the kind as if its time had run out (the flashing stops at its next step).
    void Stop()
    {
        m_kind = kind_none;
        m_time = 0.0f;
    }
    /// The kind's time runs down by dt.
    void Update_Timer(float dt);
    /// One step of the flashing; true when the figure's added colour changes (to flash).
    bool Update_Phase(float dt, Flash& flash);

    JQZ_ORVO::u32 Get_Kind() const { return m_kind; }
    bool Is_Running() const { return m_running != 0; }
    float Get_Time() const { return m_time; }

private:
    JQZ_ORVO::u32 m_kind = kind_none;
    float m_phase = 1.0f;
    JQZ_ORVO::u8 m_running = 0;
    float m_time = 0.0f;
    float m_phase_timer = 0.0f;
};
