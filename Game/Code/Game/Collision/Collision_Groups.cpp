// The group matrix: who is told of whom.
#include "Game/Collision/Collision_Groups.h"

using JQZ_ORVO::s32;

Collision_Group_Matrix::Collision_Group_Matrix()
{
    struct Row {
        s32 receiver;
        s32 others[9];
    };
    // Each row lists the groups its receiver hears of; -1 ends a list. Groups without a row
    // (enemy collision boxes, collectables, ledge hooks, breakables, hazards, level objects)
    // are only ever reported to others.
    static const Row rows[] = {
        {group_player,
         {group_enemy_part, group_enemy_explosion, group_enemy_attack, group_collectable, group_ledge_hook,
          group_breakable, group_hazard, group_level_obj, -1}},
        {group_player_attack, {group_enemy_part, group_collectable, group_breakable, group_level_obj, -1}},
        {group_player_head, {group_ledge_hook, -1}},
        {group_enemy_part, {group_player, group_enemy_part, group_enemy_explosion, group_enemy_attack, group_breakable, -1}},
        {group_enemy_bounds, {group_enemy_bounds, group_enemy_col_box, group_hazard, -1}},
        {group_enemy_explosion, {group_player, group_enemy_part, group_breakable, group_level_obj, -1}},
        {group_enemy_attack, {group_player, -1}},
        {group_beam, {group_player, group_enemy_part, group_breakable, group_level_obj, -1}},
    };
    for (const Row& row : rows)
        for (s32 other : row.others) {
            if (other < 0)
                break;
            m_hears[row.receiver * group_cnt + other] = true;
        }
    for (s32 a = 0; a < group_cnt; ++a)
        for (s32 b = 0; b < group_cnt; ++b)
            m_either[a * group_cnt + b] = m_hears[a * group_cnt + b] || m_hears[b * group_cnt + a];
}
