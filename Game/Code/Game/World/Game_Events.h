// Payload records of the events that the running game posts and handles.
#pragma once

#include "Base/Types.h"
#include "Events/Event_Ids.h"
#include "Events/Notify_Event.h"

#include <cstddef>

/// The transition record: payload of transition_execute.
struct Transition_Record {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::transition_execute;
    JQZ_ORVO::u32 m_type;
    JQZ_ORVO::u32 m_source_portal_id;
    JQZ_ORVO::u32 m_level_id;
    JQZ_ORVO::u32 m_target_portal_id;
};
static_assert(sizeof(Transition_Record) == 16, "transition record");

/// Transition types.
namespace Transition_Type {
enum : JQZ_ORVO::u32 {
    last_checkpoint = 0,
    door = 1,
    death_restart = 2,
    other_entry = 3,
    checkpoint_reset = 4,
    other_entry_2 = 5,
    enter_challenge = 6,
    leave_challenge = 7,
    arcade_start = 8,
    invalid = 9,
};
}

/// Payload of transition_gate: the item id of the gate or portal the players use.
struct Transition_Gate_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::transition_gate;
    JQZ_ORVO::u32 m_item_id;
};

/// Payload of cutscene_start and cutscene_end: the script's cutscene id.
struct Cutscene_Event {
    JQZ_ORVO::u32 m_cutscene_id;
};

/// Payload of meta_unlocked: the unlock id.
struct Meta_Unlocked_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::meta_unlocked;
    JQZ_ORVO::u32 m_unlock_id;
};

/// Payload of transition_forced: {type, level, value}.
struct Transition_Forced_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::transition_forced;
    JQZ_ORVO::u32 m_type;
    JQZ_ORVO::u32 m_level;
    JQZ_ORVO::u32 m_value;
};
static_assert(sizeof(Transition_Forced_Event) == 12, "transition_forced payload");

struct Checkpoint_Activation_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::checkpoint_activation;
    JQZ_ORVO::u32 m_checkpoint_id;
    JQZ_ORVO::u8 m_flag;
    JQZ_ORVO::u8 m_pad[3];
};
static_assert(sizeof(Checkpoint_Activation_Event) == 8, "checkpoint_activation payload");

struct Challenge_Goal_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::challenge_goal;
    JQZ_ORVO::u32 m_unused;
    JQZ_ORVO::u32 m_kind;
};

struct Challenge_Teleporter_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::challenge_teleporter;
    JQZ_ORVO::u32 m_level;
    JQZ_ORVO::u32 m_object_id;
    JQZ_ORVO::u8 m_valid;
    JQZ_ORVO::u8 m_pad[3];
};
static_assert(sizeof(Challenge_Teleporter_Event) == 12, "challenge_teleporter payload");

/// Payload of challenge_end (200 bytes).
#pragma pack(push, 4)
struct Challenge_Result {
    JQZ_ORVO::u32 m_result;
    JQZ_ORVO::s32 m_room_index;
    float m_room_time_limit;
    float m_level_time;
    JQZ_ORVO::u32 m_tally_sum;
    JQZ_ORVO::u32 m_zero_1;
    JQZ_ORVO::s64 m_score_sum;
    JQZ_ORVO::u32 m_player_count;
    JQZ_ORVO::u32 m_tally[2];
    JQZ_ORVO::u32 m_zero_2;
    JQZ_ORVO::s64 m_score[2];
    JQZ_ORVO::u32 m_multiplier[2];
    char m_name[2][64];
};
#pragma pack(pop)
static_assert(sizeof(Challenge_Result) == 200, "challenge_end payload");
// The 64-bit fields sit at the same offsets in the 32-bit and the 64-bit program.
static_assert(offsetof(Challenge_Result, m_tally_sum) == 16 && offsetof(Challenge_Result, m_score_sum) == 24 &&
                  offsetof(Challenge_Result, m_player_count) == 32 && offsetof(Challenge_Result, m_score) == 48 &&
                  offsetof(Challenge_Result, m_multiplier) == 64 && offsetof(Challenge_Result, m_name) == 72,
              "challenge_end payload layout");
