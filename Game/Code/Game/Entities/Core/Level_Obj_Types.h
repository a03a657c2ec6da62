// Level_Obj_Types: the entity types of the level objects the world's own code tells apart, and
// the collectable kinds; the level-object kinds take their numbers from here.
#pragma once

#include "Base/Types.h"

namespace Level_Obj_Type {
enum : JQZ_ORVO::s32 {
    collectable = 18,
    breakable_plain = 20,
    breakable_shatter = 21,
    breakable_floor = 22,
    breakable_wall_charge = 23,
    breakable_wall_bomb = 24,
    breakable_floor_bomb = 25,
    damage = 29,
};
}

/// Collectable kinds (the script table ENUM_collectable).
namespace Collectable_Kind {
enum : JQZ_ORVO::u32 {
    small_coin = 0,
    coin = 1,
    multiplier = 2,
    health_pack = 3,
    flow_pickup = 4,
    meta = 5,
    boss_key_golem = 6,
    boss_key_shaman = 7,
    boss_key_spider = 8,
    boss_key_dragon = 9,
    boss_key_chaos = 10,
    count = 11,
};
}
