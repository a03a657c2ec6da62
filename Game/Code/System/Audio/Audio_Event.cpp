// The game's sound event table: the fixed names, the project's further events, and playing by index.
#include "System/Audio/Audio_Event.h"

#include "Audio/Audio_System.h"
#include "Containers/Vector.h"
#include "Core/Log.h"

using namespace JQZ_ORVO;
using JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control;
using JQZ_PLAT_Audio_Oct_2004::Audio_Event_Name_Map;
using JQZ_PLAT_Audio_Oct_2004::Audio_System;

namespace Audio_Event {

namespace {

// Turns the game's event names into small indices and plays audio system events through them.
// Init_Event_Table registers these fixed names first, then the loaded project's other names;
// Register stores the system id by position and the name's minimd5 id in a bucket map. Callers go
// from id to index with Find_By_Id, then from index to sound with the play calls. Until the table
// is built the count is 0, so lookups give -1 and the play calls give empty controls. A name's
// position here is its index, so the Fixed_Event values in the header must move with any insertion
// or reordering.
const char* const g_fixed_names[Fixed_Event_Count] = {
    "fx_next_item", "fx_button_select", "fx_button_back", "fx_button_false", "fx_page_change", "fx_level_end",
    "fx_level_start", "fx_challenge_failed", "fx_score_screen", "fx_score_count", "fx_unlock", "fx_counter",
    "fx_counter_end", "fx_heart_break", "object_collectable_dark_flow", "object_collectable_dark_flow_upgrade",
    "HINT_STORY1", "HINT_STORY1B", "HINT_STORY2", "HINT_STORY2B", "HINT_STORY3", "HINT_STORY3B", "HINT_STORY4",
    "HINT_STORY4B", "HINT_STORY5", "HINT_STORY5B", "HINT_STORY6", "HINT_STORY7", "HINT_STORY8", "HINT_STORY9",
    "HINT_POPUP_FLASHBACK_START", "HINT_POPUP_FLASHBACK_END", "pc_melee_swing", "pc_melee_swing_swordofgods",
    "pc_melee_uppercut", "pc_melee_light", "pc_melee_dark", "pc_special_light", "pc_special_dark",
    "pc_jump_ground", "pc_run_ground", "pc_run_stones", "pc_land_ground", "pc_edge_vocal",
    "fx_melee_hit_breakable_wall", "fx_melee_hit_ground", "pc_attack_charge", "pc_melee_swing_smite",
    "fx_melee_hit_smite", "pc_health_low_loop", "pc_take_damage", "pc_death", "pc_slide_wall_lose_grip",
    "pc_land_wall", "pc_stomp_launch", "pc_jump_wall", "pc_jump_wall_vocal", "pc_slide_wall_loop",
    "pc_special_punch", "pc_special_shield_activate", "pc_special_shield_loop", "pc_special_shield_explo",
    "pc_land_bush", "pc_stomp_ground", "pc_slide_ground", "pc_climb_ladder", "pc_slide_ladders_loop",
    "fx_bullet_hit_ground", "fx_flow_bullet_small", "fx_flow_bullet_large", "fx_flow_swap_global",
    "fx_shrine_health_loop", "fx_shrine_energy_loop", "fx_flow_cannon_loop", "pc_special_beam_loop",
    "fx_shield_reflect_loop", "fx_flow_light_gain", "fx_flow_dark_gain", "fx_flow_meter_full",
    "fx_bullet_light_deflect", "fx_flow_light_activation", "fx_flow_dark_activation",
    "fx_flow_light_base_loop", "fx_flow_dark_base_loop", "fx_shrine_challenge_loop", "fx_teleporter_loop",
    "fx_teleporter_activation", "fx_shrine_upgrade_health", "fx_shrine_upgrade_flow", "fx_shrine_upgrade_loop",
    "fx_healthupgrade_loop", "fx_guidetrail_woosh", "fx_guidetrail_loop", "enemy_hit", "enemy_hit_basic",
    "enemy_hit_coop", "enemy_hit_swordofgods", "enemy_hit_shield", "enemy_spider_run_loop",
    "enemy_spider_death", "enemy_spider_spawn", "enemy_spider_spawn2", "fx_popup_tip", "fx_popup_story",
    "fx_popup_hint", "fx_launch_pad_loop", "fx_launch_pad_launch", "object_collectable_health",
    "object_collectable_health_upgrade", "object_collectable_light_flow", "object_door_stone_opened",
    "object_door_stone_closed", "object_button_pressplate", "object_door_stone_loop",
    "object_door_stone_loop2", "object_platform_small_dynamic_loop", "object_platform_large_dynamic_loop",
    "fx_checkpoint_activation", "object_platform_dark_loop", "object_platform_light_loop",
    "object_platform_dark_activate", "object_platform_light_activate", "enemy_boss01_powerup",
    "enemy_boss01_powerdown", "enemy_boss01_fire", "enemy_boss02_rock_start", "enemy_boss02_rocks",
    "enemy_boss02_teleport_out", "enemy_boss02_teleport_in", "enemy_boss02_hand_crush",
    "enemy_boss02_hand_shoot", "enemy_boss02_rock_atmos", "enemy_boss03_turret_turn",
    "enemy_boss03_turret_shoot_loop", "enemy_boss03_nodestomp", "enemy_boss03_cannon_change_angle",
    "enemy_boss03_pump", "enemy_boss03_floorbreak", "enemy_boss04_blockbreak", "enemy_boss04_elevator_loop",
    "object_puzzle_lock_click", "enemy_boss05_node_hit", "enemy_boss05_final_hit", "enemy_boss05_node_loop",
    "enemy_boss05_node_destroyed", "music_game_introduction", "music_menu_title", "music_credits",
    "fx_loading_loop",
};

// An id belongs to bucket id % 50, so 1234 goes to bucket 34. Find_Entry and Register must use the
// same rule, or entries would not be found again.
constexpr u32 Id_Bucket_Count = 50;
// Below this the sounds are switched down: nothing new starts.
constexpr float Min_Sounds_Volume = 0.001f;

// Leads from a name's minimd5 id to its index in g_event_table.
struct Id_Entry {
    JQZ_Core_Dec_2005::MiniMD5_Id m_id;
    s32 m_index;
};

// Audio system ids by game index; -1 marks a name the audio system did not know. Only the first
// g_event_count entries are valid.
s32 g_event_table[Table_Capacity];
s32 g_event_count = 0;
Vector<Id_Entry> g_id_map[Id_Bucket_Count];
bool g_table_built = false;

// Scans the one bucket the id can be in. The result points into the map, which lets Register
// redirect an existing entry. Names are not compared, so two names with equal ids count as the
// same event.
Id_Entry* Find_Entry(JQZ_Core_Dec_2005::MiniMD5_Id id)
{
    for (Id_Entry& e : g_id_map[id % Id_Bucket_Count])
        if (e.m_id == id)
            return &e;
    return nullptr;
}

// False without an audio system, so the play calls need no null check of their own after it. The
// limit itself counts as silent: 0.001 starts nothing.
bool Sounds_Audible(Audio_System* audio)
{
    return audio && audio->Get_Sounds_Volume() > Min_Sounds_Volume;
}

} // namespace

// Reads the constant array and not the built table, so it works before Init_Event_Table.
const char* Get_Fixed_Name(s32 index)
{
    return index >= 0 && index < Fixed_Event_Count ? g_fixed_names[index] : nullptr;
}

// The system id goes to position g_event_count, while index is only recorded in the id map. The
// two must therefore be equal on entry, or a lookup by id would lead to another event's entry;
// both calls in Init_Event_Table keep to this.
bool Register(s32 index, const char* name)
{
    // Checked before anything is written, so a refused name leaves both the table and the map as
    // they were.
    if (g_event_count >= Table_Capacity) {
        JQZ_LOG_ERROR("Audio event table is full (%d entries), ignoring event '%s'.", static_cast<int>(Table_Capacity),
                      name);
        return false;
    }
    const JQZ_Core_Dec_2005::MiniMD5_Id id = JQZ_Core_Dec_2005::Generate_MiniMD5(name);
    Id_Entry* entry = Find_Entry(id);
    if (entry)
        JQZ_LOG_WARNING("Duplicate audio event id found '%s', copypaste error?", name);
    Audio_System* audio = Audio_System::Instance();
    const s32 system_id = audio ? audio->Get_Event_Id(name) : -1;
    // A name the audio system lacks still takes a position, holding -1. Skipping it would shift
    // every later event away from its fixed index.
    g_event_table[g_event_count++] = system_id;
    // For a duplicate name the id now leads to the newer index; the older position stays in the
    // table and can still be played by index.
    if (entry)
        entry->m_index = index;
    else
        g_id_map[id % Id_Bucket_Count].Append(Id_Entry{id, index});
    if (system_id == -1)
        JQZ_LOG_WARNING("AUDIO EVENT DEFINED IN C++ NOT FOUND FROM AUDIO RESOURCE FILE: '%s'", name);
    return true;
}

// The audio system should be in place by the first call, because system ids are looked up only
// here and later calls return at once.
void Init_Event_Table()
{
    if (g_table_built)
        return;
    g_table_built = true;
    // The fixed names must come first, while the table is empty, so that name i lands at position
    // i.
    for (s32 i = 0; i < Fixed_Event_Count; ++i)
        Register(i, g_fixed_names[i]);
    Audio_System* audio = Audio_System::Instance();
    if (!audio)
        return;
    // Adds the project's events that are not known yet; skipping known ids keeps the fixed names
    // at their own indices. With all 149 fixed names in, the first further event gets index 149.
    // The order follows the map's buckets, so these events should be reached by id and not by a
    // remembered index.
    const Audio_Event_Name_Map names = audio->Get_Event_Names();
    for (u32 b = 0; b < Audio_Event_Name_Map::Bucket_Count; ++b)
        for (const Audio_Event_Name_Map::Entry& e : names.Get_Bucket(b))
            if (!Find_Entry(JQZ_Core_Dec_2005::Generate_MiniMD5(e.m_name)))
                Register(g_event_count, e.m_name.C_Str());
}

s32 Find_By_Id(JQZ_Core_Dec_2005::MiniMD5_Id id)
{
    const Id_Entry* entry = Find_Entry(id);
    return entry ? entry->m_index : -1;
}

s32 Find_By_Name(const char* name)
{
    return Find_By_Id(JQZ_Core_Dec_2005::Generate_MiniMD5(name));
}

s32 Get_Count()
{
    return g_event_count;
}

// A result of -1 does not tell an invalid index from an event the audio system lacks.
s32 Get_System_Id(s32 index)
{
    return index >= 0 && index < g_event_count ? g_event_table[index] : -1;
}

// Leaves out the Sounds_Audible test that Play makes, so the mixer can start its tracks while
// sounds are turned down.
Audio_Event_Control Get_Control(s32 index)
{
    Audio_System* audio = Audio_System::Instance();
    if (!audio || index < 0 || index >= g_event_count)
        return Audio_Event_Control();
    return audio->Get_Event_By_Id(g_event_table[index]);
}

// Checks the index against the current count, so the -1 of a failed lookup can be passed straight
// in and gives an empty control.
Audio_Event_Control Play(s32 index)
{
    Audio_System* audio = Audio_System::Instance();
    if (index < 0 || index >= g_event_count || !Sounds_Audible(audio))
        return Audio_Event_Control();
    return audio->Start_Event_By_Id(g_event_table[index]);
}

Audio_Event_Control Play_3D(s32 index, const Vec3& position)
{
    Audio_System* audio = Audio_System::Instance();
    if (index < 0 || index >= g_event_count || !Sounds_Audible(audio))
        return Audio_Event_Control();
    // Fetches the instance without starting it, so that the position is set before the first sound
    // is heard. Play can start directly because it has no position to set.
    Audio_Event_Control control = audio->Get_Event_By_Id(g_event_table[index]);
    control.Set_3D_Attributes(position, Vec3{0.0f, 0.0f, 0.0f});
    control.Start();
    return control;
}

Audio_Event_Control Play_At(s32 index, const Vec2& position)
{
    return Play_3D(index, Vec3{position.x, position.y, 0.0f});
}

// Old system ids stay in g_event_table but are out of reach, since every read checks the index
// against the count. The map has to be emptied, or the next build would take each fixed name for a
// duplicate.
void Reset_Event_Table()
{
    g_event_count = 0;
    for (Vector<Id_Entry>& bucket : g_id_map)
        bucket.Clear();
    g_table_built = false;
}

} // namespace Audio_Event
