// Player_Blink: the blink's time and the flashing's phases.
#include "Game/Entities/Player/Player_Blink.h"

#include "Game/Entities/Actors/Static_Attributes.h"

using namespace JQZ_ORVO;

namespace {
// The length of one phase of the flashing (seconds).
float Flash_Time() { return g_inv_flash_time; }
} // namespace

void Player_Blink::Start(u32 kind, float seconds, bool restart)
{
    m_kind = kind;
    m_time = seconds;
    // With restart false and no flashing under way, the kind is held without any flashing.
    if (restart || (m_running && m_phase_timer > 0.0f)) {
        m_running = 1;
        m_phase_timer = Flash_Time();
        m_phase = 1.0f;
    }
}

void Player_Blink::Update_Timer(float dt)
{
    if (m_kind == kind_none)
        return;
    m_time -= dt;
    if (m_time <= 0.0f)
        m_kind = kind_none;
}

bool Player_Blink::Update_Phase(float dt, Flash& flash)
{
    if (!m_running)
        return false;
    // The flashing ends here and not in Update_Timer, so one more call is needed after the kind
    // ends to clear the added colour.
    if (m_kind == kind_none) {
        m_running = 0;
        flash = {0.0f, 0.0f};
        return true;
    }
    m_phase_timer -= dt;
    if (m_phase_timer > 0.0f)
        return false;
    // Overshoot is dropped, so a long dt still makes one change. Red goes 0.5, 0, 0.5 and so on.
    m_phase_timer = Flash_Time();
    flash = {0.5f * m_phase, 1.0f};
    m_phase = m_phase > 0.5f ? 0.0f : 1.0f;
    return true;
}
