// Player_Vitals: the rules of the hits a character takes and of its flow's bookkeeping.
#include "Game/Entities/Player/Player_Vitals.h"

#include "Game/Entities/Player/Player_Progression.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;

// Works in double because a float cannot hold 4294967295 exactly, and tests the range before the
// cast, which is undefined for values that do not fit. 2.9 gives 2 and 0.5 gives 0; not-a-number
// fails both comparisons and gives 0.
u32 Player_Vitals::Whole_Damage(float damage)
{
    const double whole = std::floor(static_cast<double>(damage));
    return whole >= 4294967295.0 ? 0xFFFFFFFFu : (whole > 0.0 ? static_cast<u32>(whole) : 0u);
}

namespace {

// A counter that reached its top stays there rather than wrapping round to a small number.
u32 Saturating_Add(u32 counter, u32 amount)
{
    // Compares with the room left before adding, as the sum itself could wrap: at 0xFFFFFFFE only
    // 1 fits, so adding 3 gives 0xFFFFFFFF.
    return amount > 0xFFFFFFFFu - counter ? 0xFFFFFFFFu : counter + amount;
}

} // namespace

void Player_Vitals::Count_Damage(Player_Progression& progress, u32 taken)
{
    progress.m_level_damage_taken = Saturating_Add(progress.m_level_damage_taken, taken);
    progress.m_total_damage_taken = Saturating_Add(progress.m_total_damage_taken, taken);
}

void Player_Vitals::Note_Hurt(const Damage_Info& info, s32 facing_dir)
{
    // The direction is added to the stored copy, so the caller's info stays as it was.
    m_last_hit = info;
    m_last_hit.m_damage_type +=
        info.m_attack_dir == static_cast<float>(facing_dir) ? damage_from_ahead : damage_from_behind;
}

void Player_Vitals::Remove_Flow_Powers(s32 current, Player_Progression& progress)
{
    m_saved_flow_align = current;
    m_flow_powers_removed = true;
    // Built from the full set, not from the abilities enabled before.
    progress.m_abilities_enabled = Player_Ability::all_enabled & ~static_cast<u32>(Player_Ability::flow_power_bits);
}

// Only hands back the saved alignment; applying it is left to the caller.
s32 Player_Vitals::Restore_Flow_Powers(Player_Progression& progress)
{
    m_flow_powers_removed = false;
    m_flow_powers_warned = false;
    progress.m_abilities_enabled = Player_Ability::all_enabled;
    return m_saved_flow_align;
}

void Player_Vitals::Set_Flow_Barrier(bool on, Player_Progression& progress)
{
    m_flow_barrier = on ? 1 : 0;
    // Lowering the barrier changes nothing but its flag.
    if (!on)
        return;
    // Must be tested before the flag is cleared below, or the record would stay without its flow
    // powers.
    if (m_flow_powers_removed)
        progress.m_abilities_enabled = Player_Ability::all_enabled;
    m_flow_powers_removed = false;
    m_saved_flow_align = Flow_Align::UNDEFINED;
}

void Player_Vitals::Add_Flow_Glow(float amount)
{
    m_flow_glow = std::clamp(m_flow_glow + amount, 0.0f, 1.0f);
}
