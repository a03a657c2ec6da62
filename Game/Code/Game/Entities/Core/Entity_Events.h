// Payload records of the events that entities post and the entity manager handles.
#pragma once

#include "Base/Types.h"
#include "Events/Event_Ids.h"
#include "K_Olva/Vec2.h"

#include <cstddef>

/// The hit record that damage carries, posted whole.
struct Damage_Info {
    float m_damage; ///< damage amount, above 0
    union {
        struct {
            JQZ_ORVO::s32 m_reserved_id;     ///< -1
            JQZ_ORVO::s32 m_attacker_id;     ///< the attacker's obj id (a player's is its index)
            float m_attack_dir;              ///< side of the attack: 1, -1 or 0
            JQZ_ORVO::s32 m_attack_type;     ///< attack type bits
            JQZ_ORVO::u32 m_damage_type;     ///< hit behaviour bits (0x20: the combo's last hit)
            JQZ_ORVO::s32 m_col_obj_id;      ///< the receiver's shape that was hit, -1 none
            JQZ_ORVO::Vec2 m_hit_pos;        ///< world point of the hit
            JQZ_ORVO::Vec2 m_attack_vel;     ///< velocity of the attacker
            JQZ_ORVO::Vec2 m_attack_impulse; ///< impulse for the receiver
            JQZ_ORVO::s32 m_flow_align;      ///< 1 light, -1 dark, 0 neutral, 3 any
            JQZ_ORVO::u8 m_shielded_hit;     ///< the hit struck a shield
            JQZ_ORVO::u8 m_pad[3];
            JQZ_ORVO::Vec2 m_attacker_pos;   ///< world position of the attacker
        };
        JQZ_ORVO::u8 m_details[64]; ///< the same fields as bytes, for code that copies them by offset
    };
};
static_assert(sizeof(Damage_Info) == 68, "the hit record is 68 bytes");
static_assert(offsetof(Damage_Info, m_damage) == 0 && offsetof(Damage_Info, m_reserved_id) == 4 &&
                  offsetof(Damage_Info, m_attacker_id) == 8 && offsetof(Damage_Info, m_attack_dir) == 12 &&
                  offsetof(Damage_Info, m_attack_type) == 16 && offsetof(Damage_Info, m_damage_type) == 20 &&
                  offsetof(Damage_Info, m_col_obj_id) == 24 && offsetof(Damage_Info, m_hit_pos) == 28 &&
                  offsetof(Damage_Info, m_attack_vel) == 36 && offsetof(Damage_Info, m_attack_impulse) == 44 &&
                  offsetof(Damage_Info, m_flow_align) == 52 && offsetof(Damage_Info, m_shielded_hit) == 56 &&
                  offsetof(Damage_Info, m_attacker_pos) == 60,
              "hit record layout");

/// The damage type bit of a bullet's hit on a player: a shot names no attacker, this bit tells it
/// from other hits.
constexpr JQZ_ORVO::u32 damage_bit_shot = 0x1000;

/// The receiver's shape that a hit names, when it names one of count shapes: -1 (no shape) and
/// ids past the receiver's shapes name none, so nothing indexes a shape table with them.
inline bool Get_Hit_Shape(const Damage_Info& info, JQZ_ORVO::u32 count, JQZ_ORVO::u32* index)
{
    if (info.m_col_obj_id < 0 || static_cast<JQZ_ORVO::u32>(info.m_col_obj_id) >= count)
        return false;
    *index = static_cast<JQZ_ORVO::u32>(info.m_col_obj_id);
    return true;
}

/// The default hit: every field 0 but the reserved id (-1) and the damage type 8.
inline Damage_Info Default_Damage_Info()
{
    Damage_Info info{};
    info.m_reserved_id = -1;
    info.m_damage_type = 8;
    return info;
}

/// invoke (27): kind (a byte in a 32-bit word: 1 on, 0 off), destination id (-1 any), value,
/// sender obj id, sender obj type, event id (-1 any), value.
struct Event_Invoke {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::invoke;
    /// The kind byte as its posters write it: the word's low byte, whatever the host's byte order
    /// (on a big-endian host that is the last byte in memory, not the first).
    JQZ_ORVO::u8 Get_Kind() const { return static_cast<JQZ_ORVO::u8>(m_kind & 0xFFu); }
    bool Is_On() const { return Get_Kind() != 0; }
    JQZ_ORVO::u32 m_kind;
    JQZ_ORVO::s32 m_dest_id;
    JQZ_ORVO::u32 m_value;
    JQZ_ORVO::s32 m_sender_obj_id;
    JQZ_ORVO::s32 m_sender_obj_type;
    JQZ_ORVO::s32 m_event_id;
    JQZ_ORVO::u32 m_value_2;
};
static_assert(sizeof(Event_Invoke) == 28, "invoke payload");

/// entity_notify (45): kind 1 initializes a run-time entity; kind 0 reports a screen entry (1) or exit (0).
struct Entity_Notify_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::entity_notify;
    JQZ_ORVO::s32 m_obj_type;
    JQZ_ORVO::u32 m_obj_id;
    JQZ_ORVO::u8 m_on_screen;
    JQZ_ORVO::u8 m_pad[3];
    JQZ_ORVO::u32 m_kind;
};
static_assert(sizeof(Entity_Notify_Event) == 16, "entity_notify payload");

/// entity_changed_flow_align (46): note the id comes first here.
struct Entity_Changed_Flow_Align_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::entity_changed_flow_align;
    JQZ_ORVO::u32 m_obj_id;
    JQZ_ORVO::s32 m_obj_type;
    JQZ_ORVO::s32 m_flow_align;
};
static_assert(sizeof(Entity_Changed_Flow_Align_Event) == 12, "entity_changed_flow_align payload");

/// entity_spawn (47): {obj id, 0xBADBAD00, 0, 0, 0, parent obj id}.
struct Entity_Spawn_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::entity_spawn;
    static constexpr JQZ_ORVO::u32 Marker = 0xBADBAD00u;
    JQZ_ORVO::u32 m_obj_id;
    JQZ_ORVO::u32 m_marker;
    JQZ_ORVO::u32 m_zero[3];
    JQZ_ORVO::u32 m_parent_id;
};
static_assert(sizeof(Entity_Spawn_Event) == 24, "entity_spawn payload");

/// entity_remove (48): {obj type, obj id}.
struct Entity_Remove_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::entity_remove;
    JQZ_ORVO::s32 m_obj_type;
    JQZ_ORVO::u32 m_obj_id;
};
static_assert(sizeof(Entity_Remove_Event) == 8, "entity_remove payload");

/// entity_damage (49): {obj type, obj id, the whole hit record}.
struct Entity_Damage_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::entity_damage;
    JQZ_ORVO::s32 m_obj_type;
    JQZ_ORVO::u32 m_obj_id;
    Damage_Info m_info;
};
static_assert(sizeof(Entity_Damage_Event) == 76, "entity_damage payload");

/// player_end_pause (14): the player whose pause ended (first field).
struct Player_End_Pause_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::player_end_pause;
    JQZ_ORVO::u32 m_player_index;
};

/// actor_change_state (16): {0 on the host else 1, obj id, state id, x, y, rotation, facing}.
struct Actor_Change_State_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::actor_change_state;
    JQZ_ORVO::u32 m_from_client;
    JQZ_ORVO::u32 m_obj_id;
    JQZ_ORVO::u32 m_state_id;
    float m_x;
    float m_y;
    float m_rotation;
    JQZ_ORVO::s32 m_facing_dir;
};
static_assert(sizeof(Actor_Change_State_Event) == 28, "actor_change_state payload");
