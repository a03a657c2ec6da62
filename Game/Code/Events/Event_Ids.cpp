// Names and payload sizes of the game's events.
#include "Events/Event_Ids.h"

using namespace JQZ_ORVO;

namespace Event_Ids {
namespace {

struct Info {
    const char* m_name;
    s32 m_size; // -1: nothing posts this id, so it has no payload to check against
};

const Info g_events[Count] = {
    {"notify", 4},
    {"synchronizer", 20},
    {"synchronizer_init", 12},
    {"network_error", 4},
    {"player_menu_state", 8},
    {"player_input_data", 80},
    {"player_input_last_frame_data", -1},
    {"player_input_enable", -1},
    {"player_debug_gained_ability", 8},
    {"player_removed_flow_powers", 4},
    {"player_flow_align_change", 8},
    {"player_attached_obj", -1},
    {"player_hit", -1},
    {"player_spawn_flow_group", -1},
    {"player_end_pause", 4},
    {"meta_unlocked", 4},
    {"actor_change_state", 28},
    {"enemy_change_owner", -1},
    {"moving_obj_sync", -1},
    {"moving_obj_notify", -1},
    {"platform_rewind", -1},
    {"barrage", -1},
    {"barrage_spawn", -1},
    {"barrage_death", 8},
    {"barrage_death_notify", 4},
    {"barrage_request", -1},
    {"trigger", -1},
    {"invoke", 28},
    {"transition_gate", 4},
    {"transition_forced", 12},
    {"transition_execute", 16},
    {"cutscene_start", 4},
    {"cutscene_sync", -1},
    {"cutscene_end", 4},
    {"state_obj", -1},
    {"collectable", 12},
    {"collectable_player", 16},
    {"collectable_player_upgrade", -1},
    {"player_ground", -1},
    {"checkpoint_activation", 8},
    {"player_action", 28},
    {"player_status_update", -1},
    {"player_resurrected", -1},
    {"player_death", -1},
    {"entity_changed_health", -1},
    {"entity_notify", 16},
    {"entity_changed_flow_align", 12},
    {"entity_spawn", 24},
    {"entity_remove", 8},
    {"entity_damage", 76},
    {"entity_set_attr", -1},
    {"entity_set_attr_bundle", -1},
    {"mover_start", -1},
    {"mover_rewind", -1},
    {"mover_status", -1},
    {"boulder_direction", -1},
    {"shaman_player_rescue", -1},
    {"shaman_platform_destroy", -1},
    {"shaman_teleport", -1},
    {"shaman_left_hand_attack", -1},
    {"challenge_goal", 8},
    {"challenge_end", 200},
    {"challenge_teleporter", 12},
    {"frame_crc", -1},
    {"request_frame_data", -1},
    {"talk_status", 1},
    {"score_page_event", 4},
};

} // namespace

s32 Get_Payload_Size(u32 id)
{
    return id < Count ? g_events[id].m_size : -1;
}

const char* Get_Name(u32 id)
{
    return id < Count ? g_events[id].m_name : "unknown";
}

Peer_Sender Get_Peer_Sender(u32 id)
{
    switch (id) {
    // The menus' commands, the start-up handshakes and their failure (the two machines end
    // together), the input frames, voice and score pages.
    case notify:
    case synchronizer:
    case synchronizer_init:
    case network_error:
    case player_menu_state:
    case player_input_data:
    case talk_status:
    case score_page_event:
        return peer_either;
    // Level changes are the host's (its game posts them host-only).
    case transition_forced:
        return peer_host;
    default:
        return peer_never;
    }
}

const char* Check_Peer_Payload(u32 id, const u8* payload, u32 size)
{
    if (id == network_error && size == 4) {
        const u32 code = payload[0] | (u32(payload[1]) << 8) | (u32(payload[2]) << 16) | (u32(payload[3]) << 24);
        // An error the screens can name: 1 to 50, without the three unnamed ones.
        if (code == 0 || code > 50 || (code >= 42 && code <= 44))
            return "names no network error";
    }
    return nullptr;
}

} // namespace Event_Ids
