// Player_Actor: the values the level flow and the level scripts set on a player.
#include "Game/Entities/Player/Player_Actor.h"

#include "Events/Event_Manager.h"
#include "Game/Entities/Static_Attributes.h"

#include <algorithm>

using namespace JQZ_ORVO;

namespace {
// Below this a maximum flow counts as none.
constexpr float Flow_Epsilon = 0.0001f;
} // namespace

void Player_Actor::Set_Health(float value) { m_health = std::clamp(value, 0.0f, std::max(m_health_max, 0.0f)); }

void Player_Actor::Set_Flow(float value)
{
    m_flow = std::clamp(value, 0.0f, m_max_flow);
    if (m_flow > 0.0f)
        m_flow_available = true;
}

void Player_Actor::Set_Max_Flow(float value)
{
    m_max_flow = std::clamp(value, 0.0f, g_player_flow_power_max);
    if (m_max_flow < Flow_Epsilon)
        m_flow_available = false;
}

void Player_Actor::Change_Flow_Align(s32 polarity)
{
    if (polarity == Flow_Align::SWAP) {
        if ((m_abilities & m_abilities_enabled & flow_switch_abilities) == flow_switch_abilities)
            m_flow_align = -m_flow_align;
        return;
    }
    m_flow_align = polarity;
}

void Player_Actor::Gain_Abilities(u32 mask)
{
    m_abilities |= mask;
    m_abilities_enabled |= mask;
}

void Player_Actor::Lose_Abilities(u32 mask) { m_abilities &= ~mask; }

void Player_Actor::Enable_Abilities(u32 mask, bool enabled)
{
    if (enabled)
        m_abilities_enabled |= mask;
    else
        m_abilities_enabled &= ~mask;
}

void Player_Actor::Start_Blink(u32 kind, float duration, bool restart)
{
    m_blink_kind = kind;
    m_blink_duration = duration;
    m_blink_restarted = restart;
}

void Player_Actor::Teleport(const Vec2& position, bool)
{
    m_x = position.x;
    m_y = position.y;
}

void Player_Actor::Post_Damage(const Damage_Info& info)
{
    Entity_Damage_Event event;
    event.m_obj_type = 1;
    event.m_obj_id = Get_Obj_Id();
    event.m_info = info;
    if (Event_Manager* events = Get_Event_Manager())
        events->Post(Event_Ids::entity_damage, &event, sizeof(event), Event_Post_Local);
}
