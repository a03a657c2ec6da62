// Player_Actor: upgrade shrines: the price popup, starting a purchase, and the purchase itself
// (which the upgrading state calls).
#include "Game/Entities/Player/Player_Actor.h"

#include "Core/Log.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Entities/Level_Obj_Defs/Shrine_Obj.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Localization/Tag_DB.h"

#include <algorithm>

using namespace JQZ_ORVO;

namespace {

constexpr s32 Sound_Flow_Upgrade = 88;
constexpr s32 Sound_Health_Upgrade = 87;
constexpr u32 Tip_Energy_Upgrade = 61;
constexpr u32 Tip_Health_Upgrade = 60;

} // namespace

// Walks the overlaps of the collision box and returns the first active shrine this player can
// still use. With affordable set, a shrine that costs too much is passed over and the search goes
// on, so a cheaper one further along can still be found.
Upgrade_Shrine* Player_Actor::Find_Upgrade_Shrine(bool affordable) const
{
    if (!m_alive || m_health <= 0.0f || !m_collision_box)
        return nullptr;
    for (Collision_Object* const* it = m_collision_box->Overlaps_Begin(); it != m_collision_box->Overlaps_End(); ++it) {
        Entity_Base* entity = (*it)->Get_Owner();
        // The owner is tested for null first, since the later tests call through it.
        if (entity == nullptr || !entity->Is_Active() || (*it)->Get_Group() != group_level_obj ||
            entity->Get_Obj_Type() != Upgrade_Shrine::type_id)
            continue;
        auto* shrine = dynamic_cast<Upgrade_Shrine*>(entity);
        if (shrine == nullptr || !shrine->Can_Use(m_index))
            continue;
        if (!affordable || m_progress.m_coins >= shrine->Get_Coins_Required(m_index))
            return shrine;
    }
    return nullptr;
}

// Returns true only when the offer counts as made. Without a hud no text is queued, but the offer
// is still recorded.
bool Player_Actor::Offer_Upgrade(const Upgrade_Shrine& shrine, Hud_Sink* hud)
{
    if (!m_shrine.May_Offer() || !shrine.Can_Use(m_index) || !Is_Local_Player())
        return false;
    if (hud != nullptr) {
        // A looked-up text lasts only until the next look-up: copy it first.
        const std::string text = L10n::Tag_DB::Get_Text(shrine.Get_Offer_Text_Id(), true);
        hud->Queue_Tip(Upgrade_Shrine::Offer_Message(text.c_str(), shrine.Get_Coins_Required(m_index)).c_str());
    }
    m_shrine.Offered();
    return true;
}

// Checks everything before changing anything, so a refused start leaves shrine, purchase and state
// untouched. No coins are taken here: the price is stored and Purchase_Upgrade takes it later,
// from the upgrading state.
bool Player_Actor::Start_Upgrade(Upgrade_Shrine& shrine)
{
    if (!m_alive || m_health <= 0.0f || !shrine.Can_Use(m_index))
        return false;
    const u32 price = shrine.Get_Coins_Required(m_index);
    if (m_progress.m_coins < price)
        return false;
    // Stores kind and price before the state change, because Purchase_Upgrade gets no shrine and
    // works only from this record.
    Set_Active_Shrine(shrine.Get_Upgrade_Type() == Upgrade_Shrine::upgrade_flow, price);
    // Marked used at once: a second press before the upgrading state pays buys nothing more.
    shrine.Set_Used(m_index);
    shrine.Play_Used(m_index);
    m_states->Set_Next_State(Player_States::State_Upgrading);
    return true;
}

void Player_Actor::Set_Active_Shrine(bool flow, u32 price)
{
    m_shrine.Start(flow, price);
}

void Player_Actor::Purchase_Upgrade()
{
    Player_Shrine_Purchase::Purchase purchase;
    // Without a started purchase nothing is paid or granted.
    if (!m_shrine.Get(purchase))
        return;
    const bool flow = purchase.flow;
    // The shrine checked the price when the player started; the coins never go below 0.
    m_progress.m_coins -= std::min(m_progress.m_coins, purchase.price);
    JQZ_LOG("Upgrade purchased. Player now has %d coins", static_cast<s32>(m_progress.m_coins));
    if (flow) {
        ++m_progress.m_flow_upgrades;
        // Raises the maximum up to its cap, then fills the flow to the new maximum. At the cap the
        // purchase still counts as an upgrade and still refills.
        Set_Max_Flow(std::min(Get_Max_Flow() + g_player_flow_power_upgrade, g_player_flow_power_max));
        Set_Flow(Get_Max_Flow());
    } else {
        ++m_progress.m_health_upgrades;
        Set_Health_Max(std::min(Get_Health_Max() + g_player_health_upgrade_inc, g_player_health_max));
        Set_Health(Get_Health_Max());
    }
    // The upgrade itself applies to every player; only the sound and the tip are kept to the local
    // one.
    if (Is_Local_Player()) {
        Play_Audio_Event(flow ? Sound_Flow_Upgrade : Sound_Health_Upgrade);
        Show_Tip(flow ? Tip_Energy_Upgrade : Tip_Health_Upgrade, true);
    }
    // Drops the record once it is paid, so the same purchase is not left pending.
    m_shrine.Clear();
}
