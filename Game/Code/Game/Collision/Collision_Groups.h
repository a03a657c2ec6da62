// Dynamic collision groups and the matrix of which group hears of which.
#pragma once

#include "Base/Types.h"

/// The group of a dynamic collision object; an entity keeps its group in m_dyn_col_group.
enum Dynamic_Collision_Group : JQZ_ORVO::s32 {
    group_player = 0,          ///< each player character's body box
    group_player_attack = 1,   ///< the players' melee hit boxes
    group_player_head = 2,     ///< the sensor at a player's head that finds ledge hooks
    group_enemy_part = 3,      ///< hittable parts of enemies and bosses
    group_enemy_bounds = 4,    ///< one box per enemy
    group_enemy_explosion = 5, ///< enemy shapes marked as explosion
    group_enemy_attack = 6,    ///< enemy shapes marked as attack, boss parts that harm on touch
    group_enemy_col_box = 7,   ///< level boxes that turn enemies round
    group_collectable = 8,     ///< pickups taken by touch
    group_ledge_hook = 9,
    group_breakable = 10,
    group_hazard = 11,
    group_level_obj = 12, ///< the default of every level object
    group_beam = 13,      ///< each beam's box
    group_cnt = 14,       ///< no group: the entity has no dynamic collision object
};

/// The receiver * group_cnt + other entries of the matrix: true when an object of group receiver
/// is told of overlapping an object of group other. Not symmetric: each side decides for itself.
class Collision_Group_Matrix {
public:
    /// The game's matrix.
    Collision_Group_Matrix();

    /// False for any group outside 0..13.
    bool Hears(JQZ_ORVO::s32 receiver, JQZ_ORVO::s32 other) const
    {
        if (receiver < 0 || receiver >= group_cnt || other < 0 || other >= group_cnt)
            return false;
        return m_hears[receiver * group_cnt + other];
    }
    /// True when either group hears of the other: whether a pair is worth an exact test at all.
    bool Either_Hears(JQZ_ORVO::s32 a, JQZ_ORVO::s32 b) const
    {
        if (a < 0 || a >= group_cnt || b < 0 || b >= group_cnt)
            return false;
        return m_either[a * group_cnt + b];
    }

private:
    bool m_hears[group_cnt * group_cnt] = {};
    bool m_either[group_cnt * group_cnt] = {};
};
