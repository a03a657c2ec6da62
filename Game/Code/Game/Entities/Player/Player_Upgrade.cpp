// Player_Actor: buying an upgrade at a shrine (the upgrading state calls the purchase).
#include "Game/Entities/Player/Player_Actor.h"

#include "Core/Log.h"
#include "Game/Entities/Static_Attributes.h"

#include <algorithm>

using namespace JQZ_ORVO;

namespace {

constexpr s32 Sound_Flow_Upgrade = 88;
constexpr s32 Sound_Health_Upgrade = 87;
constexpr u32 Tip_Energy_Upgrade = 61;
constexpr u32 Tip_Health_Upgrade = 60;

} // namespace

void Player_Actor::Set_Active_Shrine(bool flow, u32 price)
{
    m_active_shrine = {1, static_cast<u8>(flow ? 1 : 0), price};
}

void Player_Actor::Purchase_Upgrade()
{
    if (!m_active_shrine.active)
        return;
    const bool flow = m_active_shrine.flow != 0;
    // The shrine checked the price when the player started; the coins never go below 0.
    m_progress.m_coins -= std::min(m_progress.m_coins, m_active_shrine.price);
    JQZ_LOG("Upgrade purchased. Player now has %d coins", static_cast<s32>(m_progress.m_coins));
    if (flow) {
        ++m_progress.m_flow_upgrades;
        Set_Max_Flow(std::min(Get_Max_Flow() + g_player_flow_power_upgrade, g_player_flow_power_max));
        Set_Flow(Get_Max_Flow());
    } else {
        ++m_progress.m_health_upgrades;
        Set_Health_Max(std::min(Get_Health_Max() + g_player_health_upgrade_inc, g_player_health_max));
        Set_Health(Get_Health_Max());
    }
    if (Is_Local_Player()) {
        Play_Audio_Event(flow ? Sound_Flow_Upgrade : Sound_Health_Upgrade);
        Show_Tip(flow ? Tip_Energy_Upgrade : Tip_Health_Upgrade, true);
    }
    m_active_shrine = {};
}
