// Payload records of the gameplay events that the players post and hear.
#pragma once

#include "Base/Types.h"
#include "Events/Event_Ids.h"

/// collectable (35): {collectable object id, collector player index, collectable kind}.
struct Collectable_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::collectable;
    JQZ_ORVO::u32 m_collectable_id;
    JQZ_ORVO::u32 m_player_index;
    JQZ_ORVO::u32 m_kind;
};
static_assert(sizeof(Collectable_Event) == 12, "collectable payload");

/// collectable_player (36): {player index, kind, count of the kind, 42}.
struct Collectable_Player_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::collectable_player;
    JQZ_ORVO::u32 m_player_index;
    JQZ_ORVO::u32 m_kind;
    JQZ_ORVO::u32 m_count;
    JQZ_ORVO::u32 m_total;
};
static_assert(sizeof(Collectable_Player_Event) == 16, "collectable_player payload");

/// player_action (40): balls sent to a player. Source kind 1: a player (its index is the source
/// id); 0: the point (x, y); anything else: an entity of that type. Action 0 health balls, 1 flow.
struct Player_Action_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::player_action;
    static constexpr JQZ_ORVO::u32 source_point = 0;
    static constexpr JQZ_ORVO::u32 source_player = 1;
    static constexpr JQZ_ORVO::u32 action_health = 0;
    static constexpr JQZ_ORVO::u32 action_flow = 1;
    JQZ_ORVO::u32 m_source_id;
    JQZ_ORVO::u32 m_source_kind;
    JQZ_ORVO::u32 m_target_player;
    JQZ_ORVO::u32 m_action;
    JQZ_ORVO::u32 m_count;
    float m_x;
    float m_y;
};
static_assert(sizeof(Player_Action_Event) == 28, "player_action payload");

/// player_death (43): the player that died.
struct Player_Death_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::player_death;
    JQZ_ORVO::u32 m_player_index;
};

/// player_debug_gained_ability (8): {grant 1 or remove 0, ability bit}.
struct Player_Debug_Ability_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::player_debug_gained_ability;
    JQZ_ORVO::u32 m_grant;
    JQZ_ORVO::u32 m_ability;
};
static_assert(sizeof(Player_Debug_Ability_Event) == 8, "player_debug_gained_ability payload");

/// player_flow_align_change (10): {player index, alignment (2: swap)}.
struct Player_Flow_Align_Change_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::player_flow_align_change;
    JQZ_ORVO::u32 m_player_index;
    JQZ_ORVO::s32 m_flow_align;
};
static_assert(sizeof(Player_Flow_Align_Change_Event) == 8, "player_flow_align_change payload");

/// player_removed_flow_powers (9): mode 0 warn, 1 remove, 2 restore.
struct Player_Removed_Flow_Powers_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::player_removed_flow_powers;
    static constexpr JQZ_ORVO::u32 mode_warn = 0;
    static constexpr JQZ_ORVO::u32 mode_remove = 1;
    static constexpr JQZ_ORVO::u32 mode_restore = 2;
    JQZ_ORVO::u32 m_mode;
};
