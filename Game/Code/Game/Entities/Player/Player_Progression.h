// Player_Progression: a player's progress record, carried between levels and in the save data.
#pragma once

#include "Base/Types.h"
#include "Game/Entities/Core/Level_Obj_Types.h"

#include <cstddef>

/// Ability bits (the script table PLAYER_ability).
namespace Player_Ability {
enum : JQZ_ORVO::u32 {
    at_melee_attack = 1,
    at_combo_attack = 2,
    at_ground_slide = 4,
    at_light_flow = 8,
    at_ground_stomp = 16,
    at_dark_flow = 32,
    at_charge_attack = 64,
    at_map_teleport = 128,
    at_power_dash = 256,
    at_special_attack_smite = 512,
    at_special_attack_bullet_absorb = 1024,
    at_special_attack_focus_beam = 2048,
    /// Enabled mask while the flow powers are taken away: all but combo, both flows, charge,
    /// map teleport and the three specials.
    flow_power_bits = 0xEEA,
    all_enabled = 0xFFFF,
};
}

/// The 208-byte record, field for field at the offsets the save format fixes. Bytes the player
/// code does not use belong to the save format and are carried unchanged (m_reserved_*).
struct Player_Progression {
    /// Number of meta-coin rewards of the feature unlocker.
    static constexpr JQZ_ORVO::u32 meta_unlock_cnt = 13;
    /// Number of one-byte meta-unlock flags a player carries.
    static constexpr JQZ_ORVO::u32 meta_unlock_flag_cnt = 3;
    /// Flag 1: the vase map (the level map marks the vases).
    static constexpr JQZ_ORVO::u32 meta_vase_map = 1;
    /// Flag 2: the turbo weapon.
    static constexpr JQZ_ORVO::u32 meta_turbo_weapon = 2;
    /// Bit of m_progress_flags: a checkpoint has been reached (first tip shown).
    static constexpr JQZ_ORVO::u32 flag_checkpoint_reached = 0x100;

    JQZ_ORVO::u32 m_abilities;                         // 0
    float m_health_max;                                // 4
    float m_flow_max;                                  // 8
    JQZ_ORVO::u32 m_collected[Collectable_Kind::count]; // 12
    JQZ_ORVO::u32 m_collected_2[Collectable_Kind::count]; // 56
    JQZ_ORVO::u8 m_reserved_100[12];                   // 100
    JQZ_ORVO::u32 m_abilities_enabled;                 // 112
    float m_health;                                    // 116
    float m_flow;                                      // 120
    JQZ_ORVO::s32 m_flow_align;                        // 124
    JQZ_ORVO::u8 m_flow_available;                     // 128
    JQZ_ORVO::u8 m_reserved_129[3];                    // 129
    /// Progress flags of our own (0x100: a checkpoint has been reached). The word lies in bytes
    /// the record left unused, so it never aliases the ability bits at byte 0.
    JQZ_ORVO::u32 m_progress_flags;                    // 132
    JQZ_ORVO::u8 m_reserved_136[8];                    // 136
    JQZ_ORVO::u32 m_collected_bits[2];                 // 144
    JQZ_ORVO::u32 m_multiplier_pickups;                // 152
    JQZ_ORVO::u32 m_level_damage_taken;                // 156
    JQZ_ORVO::u32 m_level_kills;                       // 160
    JQZ_ORVO::u32 m_level_aligned_hits;                // 164
    JQZ_ORVO::u8 m_reserved_168[4];                    // 168
    JQZ_ORVO::u32 m_total_damage_taken;                // 172
    JQZ_ORVO::u32 m_total_kills;                       // 176
    JQZ_ORVO::u32 m_total_aligned_hits;                // 180
    /// Vases this player broke, in all. Older saves hold zero in these once-reserved bytes.
    JQZ_ORVO::u32 m_vases_broken;                      // 184
    JQZ_ORVO::u32 m_health_upgrades;                   // 188
    JQZ_ORVO::u32 m_flow_upgrades;                     // 192
    JQZ_ORVO::u32 m_coins;                             // 196
    JQZ_ORVO::u32 m_coins_collected;                   // 200
    JQZ_ORVO::u8 m_meta_unlocks[meta_unlock_flag_cnt]; // 204
    JQZ_ORVO::u8 m_reserved_207;                       // 207

    /// A new character's record: zero but the enabled mask, health and maximum at the start value
    /// and the flow maximum at its start value (the tunables' values now).
    static Player_Progression Make_Default();
    /// Effective abilities: owned and enabled.
    JQZ_ORVO::u32 Get_Effective_Abilities() const { return m_abilities & m_abilities_enabled; }
    bool Is_Meta_Unlocked(JQZ_ORVO::u32 flag) const
    {
        return flag < meta_unlock_flag_cnt && m_meta_unlocks[flag] != 0;
    }
    /// The boss-key counter k (0 to 4: kinds boss_key_golem to boss_key_chaos).
    JQZ_ORVO::u32 Get_Boss_Key(JQZ_ORVO::u32 k) const
    {
        return k < 5 ? m_collected[Collectable_Kind::boss_key_golem + k] : 0;
    }
};

static_assert(sizeof(Player_Progression) == 208, "a progress record is 208 bytes");
static_assert(offsetof(Player_Progression, m_collected) == 12 && offsetof(Player_Progression, m_collected_2) == 56 &&
                  offsetof(Player_Progression, m_abilities_enabled) == 112 &&
                  offsetof(Player_Progression, m_flow_align) == 124 &&
                  offsetof(Player_Progression, m_flow_available) == 128 &&
                  offsetof(Player_Progression, m_progress_flags) == 132 &&
                  offsetof(Player_Progression, m_collected_bits) == 144 &&
                  offsetof(Player_Progression, m_multiplier_pickups) == 152 &&
                  offsetof(Player_Progression, m_level_damage_taken) == 156 &&
                  offsetof(Player_Progression, m_total_damage_taken) == 172 &&
                  offsetof(Player_Progression, m_vases_broken) == 184 &&
                  offsetof(Player_Progression, m_health_upgrades) == 188 && offsetof(Player_Progression, m_coins) == 196 &&
                  offsetof(Player_Progression, m_coins_collected) == 200 &&
                  offsetof(Player_Progression, m_meta_unlocks) == 204,
              "progress record layout");
