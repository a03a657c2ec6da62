// Player_Hit_Rules: the verdict of one hit of the character's attack.
#include "Game/Entities/Player/Player_Hit_Rules.h"

#include "Game/Entities/Actors/Actor_Definition.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Player/Attack_Params.h"

using namespace JQZ_ORVO;

namespace {

// Attack types whose polarity does not decide the hit (the specials a reflecting shape lets through
// are outside it); the melee types are outside the second mask.
constexpr u32 Not_Reflected_Mask = 0x1F8F;
constexpr u32 Melee_Or_Special_Mask = 0x1FF0;
// A polarised attack on a neutral enemy deals this many times its strength.
constexpr float Neutral_Enemy_Factor = 3.0f;

} // namespace

Enemy_Hit Judge_Enemy_Hit(const Collision_Info& shape, const Enemy_Hit_Case& c)
{
    Enemy_Hit hit;
    hit.immune = shape.is_shield || (c.type & static_cast<u32>(shape.attack_mask)) == 0;
    hit.shield_break = (c.type & static_cast<u32>(shape.shield_brk_mask)) != 0;
    hit.reflected = shape.do_atk_damage && (c.type & Not_Reflected_Mask) != 0;
    if (!hit.reflected) {
        const bool aligned = c.part_align == Flow_Align::NEUTRAL || c.player_align == -c.part_align ||
                             (c.type & Attack_Params::any_align_mask) != 0;
        hit.strong = c.same_flow && aligned;
    }
    hit.blocked = hit.immune && !hit.shield_break;
    return hit;
}

void Deal_Enemy_Hit(Enemy_Hit& hit, const Collision_Info& shape, const Enemy_Hit_Case& c, float strength)
{
    const bool melee = (c.type & Melee_Or_Special_Mask) == 0;
    const float factor = c.player_align != Flow_Align::NEUTRAL && c.enemy_align == Flow_Align::NEUTRAL && melee
                             ? Neutral_Enemy_Factor
                             : 1.0f;
    hit.damage = strength * shape.damage_mult * factor;
    hit.lethal = !hit.immune && c.enemy_health - hit.damage <= 0.0f && c.mortal;
}

bool Is_Strong_Entity_Hit(u32 type, s32 entity_align, s32 player_align)
{
    return (entity_align != Flow_Align::LIGHT && entity_align != Flow_Align::DARK) || entity_align == -player_align ||
           (type & Attack_Params::any_align_mask) != 0;
}
