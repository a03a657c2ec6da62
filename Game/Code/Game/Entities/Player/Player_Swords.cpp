// Player_Swords: a player's eight sword scenes, the one its player, flow and weapon choose, and its glow.
#include "Game/Entities/Player/Player_Swords.h"

#include "Game/Entities/Proto/Protoscene_Helper.h"
#include "System/Game_Resources.h"

#include <algorithm>

using namespace JQZ_ORVO;

namespace {

// Game resources of the entries, in entry order: neutral, light, dark for each player's set, then
// the turbo weapon's light and dark.
const u32 c_sword_resources[Player_Swords::sword_cnt] = {23, 25, 24, 26, 28, 27, 30, 29};

} // namespace

Player_Swords::Player_Swords(const Level_Services* level)
{
    for (u32 i = 0; i < sword_cnt; ++i) {
        m_swords[i] = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(level));
        m_swords[i]->Load(Get_Game_Resource(c_sword_resources[i]), true, nullptr, 0, 0, {1.0f, 1.0f});
        m_swords[i]->Set_Visible(false, false);
    }
}

Player_Swords::~Player_Swords() = default;

u32 Player_Swords::Resource_Of(u32 entry)
{
    return entry < sword_cnt ? c_sword_resources[entry] : 0;
}

u32 Player_Swords::Choose(u32 player_index, s32 flow, bool turbo)
{
    if (turbo)
        return flow < 0 ? turbo_entry + 1 : turbo_entry;
    return (player_index == 1 ? 3u : 0u) + (flow > 0 ? 1u : flow < 0 ? 2u : 0u);
}

bool Player_Swords::Select(u32 entry)
{
    if (entry >= sword_cnt || entry == m_active)
        return false;
    m_swords[m_active]->Set_Visible(false, false);
    m_active = entry;
    Apply(entry);
    return true;
}

void Player_Swords::Show(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Apply(m_active);
}

void Player_Swords::Set_Tint(float alpha)
{
    // The scenes draw with the level material, which reads the first colour's alpha as opacity: the
    // glow brightens the blade towards white instead, and the blade stays solid as it fades.
    m_tint = std::clamp(alpha, 0.0f, 1.0f);
    const float first[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float glow = glow_strength * m_tint;
    const float second[4] = {glow, glow, glow, 0.0f};
    m_swords[m_active]->Set_Visibility_Colors(first, second);
}

void Player_Swords::Place(const Mtx44& world)
{
    if (m_shown)
        m_swords[m_active]->Set_World_Matrix(world);
}

void Player_Swords::Apply(u32 entry)
{
    m_swords[entry]->Set_Visible(m_shown, false);
    Set_Tint(m_tint);
}
