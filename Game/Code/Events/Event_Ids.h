// The game's event ids (the script enumeration ENUM_event) and the payload size of each.
#pragma once

#include "Base/Types.h"

namespace Event_Ids {

/// Event ids; the names are those scripts see.
enum Event_Id : JQZ_ORVO::u32 {
    notify = 0,
    synchronizer = 1,
    synchronizer_init = 2,
    network_error = 3,
    player_menu_state = 4,
    player_input_data = 5,
    player_input_last_frame_data = 6,
    player_input_enable = 7,
    player_debug_gained_ability = 8,
    player_removed_flow_powers = 9,
    player_flow_align_change = 10,
    player_attached_obj = 11,
    player_hit = 12,
    player_spawn_flow_group = 13,
    player_end_pause = 14,
    meta_unlocked = 15,
    actor_change_state = 16,
    enemy_change_owner = 17,
    moving_obj_sync = 18,
    moving_obj_notify = 19,
    platform_rewind = 20,
    barrage = 21,
    barrage_spawn = 22,
    barrage_death = 23,
    barrage_death_notify = 24,
    barrage_request = 25,
    trigger = 26,
    invoke = 27,
    transition_gate = 28,
    transition_forced = 29,
    transition_execute = 30,
    cutscene_start = 31,
    cutscene_sync = 32,
    cutscene_end = 33,
    state_obj = 34,
    collectable = 35,
    collectable_player = 36,
    collectable_player_upgrade = 37,
    player_ground = 38,
    checkpoint_activation = 39,
    player_action = 40,
    player_status_update = 41,
    player_resurrected = 42,
    player_death = 43,
    entity_changed_health = 44,
    entity_notify = 45,
    entity_changed_flow_align = 46,
    entity_spawn = 47,
    entity_remove = 48,
    entity_damage = 49,
    entity_set_attr = 50,
    entity_set_attr_bundle = 51,
    mover_start = 52,
    mover_rewind = 53,
    mover_status = 54,
    boulder_direction = 55,
    shaman_player_rescue = 56,
    shaman_platform_destroy = 57,
    shaman_teleport = 58,
    shaman_left_hand_attack = 59,
    challenge_goal = 60,
    challenge_end = 61,
    challenge_teleporter = 62,
    frame_crc = 63,
    request_frame_data = 64,
    talk_status = 65,
    score_page_event = 66,
};

/// Number of known ids (0 to Count - 1).
constexpr JQZ_ORVO::u32 Count = 67;

/// Payload size in bytes of an event that is posted; -1 for ids that nothing posts (or unknown).
JQZ_ORVO::s32 Get_Payload_Size(JQZ_ORVO::u32 id);

/// Who may send an event from the other machine of a co-op game.
enum Peer_Sender : JQZ_ORVO::u32 {
    peer_never = 0, ///< raised only by this machine (a peer's copy is dropped)
    peer_either = 1,
    peer_host = 2, ///< only the host decides it (a client's copy reaching the host is dropped)
};
/// Who may send id from the peer (unknown ids: nobody).
Peer_Sender Get_Peer_Sender(JQZ_ORVO::u32 id);
/// Why a peer's payload of id (of the right size) is refused, or null when it is taken.
const char* Check_Peer_Payload(JQZ_ORVO::u32 id, const JQZ_ORVO::u8* payload, JQZ_ORVO::u32 size);
/// The script name of an id, or "unknown".
const char* Get_Name(JQZ_ORVO::u32 id);

} // namespace Event_Ids
