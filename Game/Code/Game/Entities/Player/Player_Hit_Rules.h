// Player_Hit_Rules: what one hit of the character's running attack does to what it strikes: whether
// its polarity tells, what it deals and whether that kills, for an enemy's shape and for any other
// entity. The character applies the verdict (the damage record, sounds, stops and bounces).
#pragma once

#include "Base/Types.h"

struct Collision_Info;

/// An enemy's shape struck by an attack of type `type`.
struct Enemy_Hit_Case {
    JQZ_ORVO::u32 type = 0;
    JQZ_ORVO::s32 part_align = 0;   ///< the alignment of the enemy's struck part
    JQZ_ORVO::s32 enemy_align = 0;  ///< the enemy's own alignment
    JQZ_ORVO::s32 player_align = 0; ///< the attacking character's
    bool same_flow = true;          ///< the character's hits follow the flow rules
    float enemy_health = 0.0f;
    bool mortal = true;             ///< the enemy's kind has health (none: it cannot be killed)
};

struct Enemy_Hit {
    bool immune = false;       ///< the shape is a shield, or ignores this attack
    bool shield_break = false; ///< the attack breaks through the shape's shield
    bool reflected = false;    ///< the shape strikes back instead of taking the hit
    bool strong = false;       ///< the polarities oppose (or the attack ignores them)
    bool blocked = false;      ///< immune and not broken through
    float damage = 0.0f;
    bool lethal = false;
};

/// The shape's and the polarities' verdict: everything but the damage and whether it kills.
Enemy_Hit Judge_Enemy_Hit(const Collision_Info& shape, const Enemy_Hit_Case& c);
/// What the judged hit deals, given the attack's strength for its polarity, and whether that kills.
void Deal_Enemy_Hit(Enemy_Hit& hit, const Collision_Info& shape, const Enemy_Hit_Case& c, float strength);

/// Any other entity, of alignment entity_align, struck by an attack of type `type`: the polarities
/// tell only when the entity has one.
bool Is_Strong_Entity_Hit(JQZ_ORVO::u32 type, JQZ_ORVO::s32 entity_align, JQZ_ORVO::s32 player_align);
/// An entity's hit kills once less than a twentieth of a point would be left.
inline bool Is_Lethal_Entity_Hit(float health, float damage) { return health - damage < 0.05f; }
