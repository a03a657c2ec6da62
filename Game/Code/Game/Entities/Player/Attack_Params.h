// Attack_Params: the attack types (one bit each) and attack modes that melee attacks, special moves,
// the hit processing and the attack strengths share.
#pragma once

#include "Base/Types.h"

namespace Attack_Params {

enum : JQZ_ORVO::u32 {
    attack_slash_1 = 1,
    attack_slash_2 = 2,
    attack_slash_3 = 4,
    attack_uppercut = 8,
    special_attack_smite = 16,
    special_attack_bullet_shield = 32,
    special_attack_focus_beam = 64,
    special_attack_charge = 128,
    special_attack_bullet_shield_atk = 256,
    special_move_ground_stomp = 512,
    special_move_stomp_impact = 1024,
    special_move_ground_slide = 2048,
    special_move_power_dash = 4096,
    attack_type_none = 8192,
};

/// Attack modes; atk_mode_none handed to the character's Start_Attack lets it choose.
enum : JQZ_ORVO::u32 {
    atk_mode_ground = 0,
    atk_mode_air = 1,
    atk_mode_crouch = 2,
    atk_mode_ladder = 3,
    atk_mode_none = 4,
};

/// Specials whose polarity always counts (smite, beam, shield burst).
constexpr JQZ_ORVO::u32 any_align_mask = 0x150;
constexpr JQZ_ORVO::u32 melee_mask = 0xF;

inline bool Is_Melee_Attack(JQZ_ORVO::u32 type) { return type == 1 || type == 2 || type == 4 || type == 8; }
inline bool Is_Special(JQZ_ORVO::u32 type) { return type >= 16 && type <= 4096 && (type & (type - 1)) == 0; }

/// The bit number of a single-bit type (0 for slash 1 ... 13 for none); 32 for 0.
inline JQZ_ORVO::u32 Type_Index(JQZ_ORVO::u32 type)
{
    JQZ_ORVO::u32 i = 0;
    while (i < 32 && !(type & (1u << i)))
        ++i;
    return i;
}

/// The name the log gives a special move ("?" for a type that is none).
const char* Special_Name(JQZ_ORVO::u32 type);

} // namespace Attack_Params
