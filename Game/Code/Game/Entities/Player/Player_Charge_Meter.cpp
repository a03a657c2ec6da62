// Player_Charge_Meter: charging while the trigger is held, the charged effect, the reset.
#include "Game/Entities/Player/Player_Charge_Meter.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Player/Combat_Effects.h"
#include "Game/Entities/Player/Player_Actor.h"

using namespace JQZ_ORVO;

namespace {
constexpr s32 Sound_Charging = 46;
constexpr u32 Effect_Charged = 114;
} // namespace

// The first held step only starts the charge: its dt is dropped when the timer is zeroed, and
// charge_time runs from the next step on.
void Player_Charge_Meter::Update(bool held, float dt)
{
    if (!held) {
        // Letting go also drops a finished charge, so Is_Charged has to be read before the step
        // that passes held as false.
        if (m_holding)
            Reset();
        return;
    }
    m_holding = 1;
    m_timer += dt;
    if (m_state == state_idle) {
        m_state = state_charging;
        m_timer = 0.0f;
        m_loop.Stop();
        if (m_player != nullptr)
            m_loop = m_player->Play_Audio_Event(Sound_Charging);
        return;
    }
    // Once charged, only the timer goes on, counting from 0 the time the charge has been held.
    if (m_state != state_charging)
        return;
    // Keeps the charging loop at the character as it moves.
    if (m_player != nullptr)
        m_loop.Set_3D_Attributes({m_player->Get_Position().x, m_player->Get_Position().y, 0.0f}, {0.0f, 0.0f, 0.0f});
    if (m_timer >= charge_time) {
        m_state = state_charged;
        m_timer = 0.0f;
        if (m_player != nullptr)
            Combat_Effects::Spawn(m_player->Get_Level(), Effect_Charged, m_player->Get_Center_Pos(), 0.0f);
    }
}

void Player_Charge_Meter::Reset()
{
    // Everything but the alignment is cleared; that belongs to the character's flow and outlasts a
    // charge.
    m_state = state_idle;
    m_timer = 0.0f;
    m_holding = 0;
    m_loop.Stop();
    m_loop = JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control();
}

void Player_Charge_Meter::Visit_State(Entity_State_Visitor& visitor) const
{
    static const u32 meter_id = JQZ_Core_Dec_2005::Generate_MiniMD5("m_charge_meter");
    const u32 meter[4] = {u32(m_state), u32(m_alignment), m_holding, State_Bits(m_timer)};
    visitor.Add_Deterministic(meter_id, meter, sizeof meter);
}
