// The gameplay scripts' global functions and constant tables, driven from Lua.
#include "Bindings_Test_Support.h"

#include <cmath>
#include <map>

using namespace JQZ_ORVO;
using namespace Bindings_Test;

namespace {

// Calls the global functions from small Lua chunks and compares their results, error texts and
// effects on the game. Effects are seen in three places: m_services.calls logs sounds and camera
// shakes as text, m_services.controls.calls logs rumble, and m_invokes holds the events handed
// over once Dispatch has run. Eval serves for values and errors alike, since it returns either as
// text, while Push runs a chunk and returns an empty string on success. Entities and stored
// variables are prepared from C++ first, and some tests clear the service pointers to act as a
// game without a level.
class Lua_Helpers_Test : public Fixture {};

// Every key of the global table name with its number.
std::map<std::string, double> Read_Table(lua_State* L, const char* name)
{
    // A global that is missing or no table gives an empty map, which then fails the comparison
    // with the expected values.
    std::map<std::string, double> out;
    lua_getglobal(L, name);
    if (lua_istable(L, -1)) {
        // A nil key makes lua_next start with the first pair.
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            // lua_tostring changes a number key in place, which would confuse the next lua_next,
            // so this reader is only for tables whose keys are strings.
            out[lua_tostring(L, -2)] = lua_tonumber(L, -1);
            // Pops the value and leaves the key, from which lua_next goes on.
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return out;
}

// Names whose values are 0, 1, 2 ... in this order.
std::map<std::string, double> Counting(std::initializer_list<const char*> names)
{
    // The numbers come from the position alone, so a name put in the middle of a list moves all
    // the names after it up by one.
    std::map<std::string, double> out;
    double v = 0;
    for (const char* name : names)
        out[name] = v++;
    return out;
}

TEST_F(Lua_Helpers_Test, Constant_Tables_Hold_Exactly_The_Script_Values)
{
    // The maps are compared whole, so a key too many in Lua fails just like a missing or wrong
    // one. Tables with gaps or bit values are written out, for example ENUM_adjust_mode, which
    // goes from cosine 1 to spline 3. The order in HUD_tip matters beyond this test, because
    // TIP_from_ability returns positions in it.
    const std::map<std::string, std::map<std::string, double>> expected = {
        {"ENUM_hit_behavior",
         {{"damage", 8}, {"knockback", 16}, {"knockback_left", 256}, {"knockback_right", 512}, {"stun", 32}, {"always", 64}}},
        {"ENUM_adjust_mode", {{"linear", 0}, {"cosine", 1}, {"spline", 3}}},
        {"ENUM_loop_mode", {{"back_and_forth", 1}, {"once", 3}, {"continuous", 2}, {"none", 0}, {"play_and_jump", 4}}},
        {"ENUM_flow_align", {{"light", 1}, {"dark", -1}, {"neutral", 0}}},
        {"ENUM_upgrades", {{"health", 0}, {"flow", 1}}},
        {"ENUM_entity_align", {{"enemies", 0}, {"neutral", 2}, {"player", 1}}},
        {"ENUM_collectable",
         Counting({"small_coin", "coin", "multiplier", "health_pack", "flow_pickup", "meta", "boss_key_golem",
                   "boss_key_shaman", "boss_key_spider", "boss_key_dragon", "boss_key_chaos"})},
        {"ENUM_event",
         Counting({"notify", "synchronizer", "synchronizer_init", "network_error", "player_menu_state",
                   "player_input_data", "player_input_last_frame_data", "player_input_enable",
                   "player_debug_gained_ability", "player_removed_flow_powers", "player_flow_align_change",
                   "player_attached_obj", "player_hit", "player_spawn_flow_group", "player_end_pause",
                   "meta_unlocked", "actor_change_state", "enemy_change_owner", "moving_obj_sync",
                   "moving_obj_notify", "platform_rewind", "barrage", "barrage_spawn", "barrage_death",
                   "barrage_death_notify", "barrage_request", "trigger", "invoke", "transition_gate",
                   "transition_forced", "transition_execute", "cutscene_start", "cutscene_sync", "cutscene_end",
                   "state_obj", "collectable", "collectable_player", "collectable_player_upgrade", "player_ground",
                   "checkpoint_activation", "player_action", "player_status_update", "player_resurrected",
                   "player_death", "entity_changed_health", "entity_notify", "entity_changed_flow_align",
                   "entity_spawn", "entity_remove", "entity_damage", "entity_set_attr", "entity_set_attr_bundle",
                   "mover_start", "mover_rewind", "mover_status", "boulder_direction", "shaman_player_rescue",
                   "shaman_platform_destroy", "shaman_teleport", "shaman_left_hand_attack", "challenge_goal",
                   "challenge_end", "challenge_teleporter", "frame_crc", "request_frame_data", "talk_status",
                   "score_page_event"})},
        {"ENUM_reward",
         [] {
             // The first eleven names have the same numbers as in ENUM_collectable;
             // vase_goodies_drop follows as 11.
             auto r = Counting({"small_coin", "coin", "multiplier", "health_pack", "flow_pickup", "meta",
                                "boss_key_golem", "boss_key_shaman", "boss_key_spider", "boss_key_dragon",
                                "boss_key_chaos", "vase_goodies_drop"});
             r["none"] = 12;
             return r;
         }()},
        {"PLAYER_ability",
         {{"at_melee_attack", 1}, {"at_combo_attack", 2}, {"at_ground_slide", 4}, {"at_light_flow", 8},
          {"at_ground_stomp", 16}, {"at_dark_flow", 32}, {"at_charge_attack", 64}, {"at_map_teleport", 128},
          {"at_power_dash", 256}, {"at_special_attack_smite", 512}, {"at_special_attack_bullet_absorb", 1024},
          {"at_special_attack_focus_beam", 2048}}},
        {"HUD_tip",
         Counting({"collected_health_shard", "collected_energy_shard", "collected_health_pack",
                   "collected_health_upgrade", "collected_energy_upgrade", "low_health_with_health_pack",
                   "light_flow_gained", "dark_flow_gained", "checkpoint_reached", "savepoint_reached",
                   "teleporter_reached", "challenge_teleporter_reached", "collected_boss_key_01",
                   "collected_boss_key_02", "collected_boss_key_03", "collected_boss_key_04",
                   "collected_boss_key_05", "collected_meta", "collected_coin", "boss_key_required_01",
                   "boss_key_required_02", "boss_key_required_03", "boss_key_required_04", "boss_key_required_05",
                   "checkpoint_activated", "savepoint_hit", "checkpoint", "turrets", "launchpad", "hittable_switch",
                   "bomb_wall", "bomb_floor", "charge_wall", "shrine_health", "shrine_energy", "stomp_switch",
                   "skill_required_launchpad", "skill_required_charge_wall", "skill_required_flow_button",
                   "skill_required_flow_button_light", "skill_required_flow_button_dark",
                   "skill_required_bomb_wall", "skill_required_teleporter", "gate_closed_arcade", "coop_resurrect",
                   "coop_resurrected", "got_ability_melee_attack", "got_ability_combo_attack",
                   "got_ability_ground_slide", "got_ability_light_flow", "got_ability_ground_stomp",
                   "got_ability_dark_flow", "got_ability_charge_attack", "got_ability_map_teleport",
                   "got_ability_power_dash", "got_ability_super_punch", "got_ability_bullet_absorb",
                   "got_ability_focus_beam", "upgrade_health", "upgrade_flow", "health_upgrade_gained",
                   "energy_upgrade_gained", "health_pack", "uppercut", "slide", "stomp", "multiplier",
                   "heartbreaker", "map"})},
        {"HUD_tutorial",
         Counting({"hint_popup_melee", "hint_popup_slide", "hint_popup_light", "hint_popup_stomp", "hint_popup_dark",
                   "hint_popup_teleport", "hint_popup_charged", "hint_popup_launch", "hint_popup_special1",
                   "hint_popup_special2", "hint_popup_special3", "hint_popup_flashback", "hint_popup_flashback2",
                   "hint_popup_health", "hint_popup_flow", "hint_popup_guidetrail", "hint_popup_healthcrystal",
                   "hint_popup_flowcrystal", "hint_popup_coop_sp", "hint_popup_coop_mp", "hint_popup_bosskey",
                   "hint_popup_bullet", "hint_popup_map", "hint_story1", "hint_story2", "hint_story3",
                   "hint_story4", "hint_story5", "hint_story6", "hint_story7", "hint_story8", "hint_story9",
                   "hint_popup_flashback_end", "hint_popup_flashback_start"})},
        {"KEYS",
         {{"numpad0", 62}, {"numpad1", 63}, {"numpad2", 64}, {"numpad3", 65}, {"numpad4", 66}, {"numpad5", 67},
          {"numpad6", 68}, {"numpad7", 69}, {"numpad8", 70}, {"numpad9", 71}, {"kc_o", 24}}},
    };
    for (const auto& [name, values] : expected) {
        SCOPED_TRACE(name);
        // A table that was not registered shows up here as an empty map.
        EXPECT_EQ(Read_Table(L, name.c_str()), values);
    }
    EXPECT_EQ(lua_gettop(L), 0) << "registration leaves the stack as it was";
}

TEST_F(Lua_Helpers_Test, Pure_Functions_Answer_As_Scripts_Expect)
{
    struct Case {
        const char* expression;
        const char* result;
    };
    // An ability is a single bit, and its tip is 46 plus the bit's position: at_melee_attack is 1,
    // bit 0, and gives 46; at_special_attack_focus_beam is 2048, bit 11, and gives 57. Two bits at
    // once (3), a bit past the last ability (4096) and no bit (0) all give 0. The row with type()
    // compares an id with a function, which is false, so the type name is the result. The last row
    // would fail if hex ids went through single-precision numbers, where 0xFFFFFFFF and 0xFFFFFFFE
    // round to the same value.
    const Case cases[] = {
        {"BIT_and(6, 3)", "2"},
        {"BIT_or(6, 3)", "7"},
        {"ENGINE_key_was_pressed(KEYS.kc_o)", "false"},
        {"TIP_from_ability(PLAYER_ability.at_melee_attack)", "46"},
        {"TIP_from_ability(PLAYER_ability.at_special_attack_focus_beam)", "57"},
        {"TIP_from_ability(3)", "0"},
        {"TIP_from_ability(4096)", "0"},
        {"TIP_from_ability(0)", "0"},
        {"EVENT_ENTITY_DEATH == generate_minimd5 and true or type(EVENT_ENTITY_DEATH)", "userdata"},
        // Ids known only by their number are the same values as named ones.
        {"minimd5_from_hex('0xB669FE7F') == EVENT_ENTITY_DEATH", "true"},
        {"minimd5_from_hex('0Xb669fe7f') == EVENT_ENTITY_DEATH", "true"},
        {"minimd5_from_hex('0x0') == generate_nullmd5()", "true"},
        {"minimd5_from_hex('0xFFFFFFFF') == minimd5_from_hex('0xfffffffe')", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;

    lua_getglobal(L, "EVENT_ENTITY_DEATH");
    ASSERT_TRUE(lua_islightuserdata(L, -1));
    // The pointer itself is the id, with nothing set above its low 32 bits; it must not be
    // followed.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lua_touserdata(L, -1)), 0xB669FE7Fu);
    lua_pop(L, 1);
}

TEST_F(Lua_Helpers_Test, Engine_Transform_Scales_Then_Rotates_About_Z_Then_Translates)
{
    struct Case {
        const char* call;
        float m[16];
    };
    // Elements 12 to 14 hold the translation. The last row fixes the order of the steps: the x
    // axis scaled by 2 and then turned gives (0, -2), while turning first and scaling x afterwards
    // would give (0, -1) and stretch the y axis instead. Without an angle or scale the result is
    // unturned and unscaled.
    const Case cases[] = {
        {"ENGINE_transform(Vec3(5, 6, 7))", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}},
        {"ENGINE_transform(Vec3(5, 6, 0), math.pi / 2)", {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1}},
        {"ENGINE_transform(Vec3(1, 2, 3), 0, Vec3(2, 3, 4))", {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}},
        {"ENGINE_transform(Vec3(0, 0, 0), math.pi / 2, Vec3(2, 1, 1))", {0, -2, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(Push(std::string("return ") + c.call), "");
        // Taken as a copy, so the matrix may be popped before it is compared.
        const Mtx44 m = JQZ_Ombrelite_Jul_2007::Lua_Check_Mtx44(L, -1);
        lua_pop(L, 1);
        // A tolerance is needed because math.pi / 2 is rounded and its cosine is not exactly 0.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m.m[i], c.m[i], 1e-6) << "element " << i;
    }
    EXPECT_NE(Eval("ENGINE_transform(1)").find("vec3_mt expected"), std::string::npos);
    EXPECT_NE(Eval("ENGINE_transform(Vec3(), 'a')").find("number expected"), std::string::npos);
}

TEST_F(Lua_Helpers_Test, Count_Checks_Raise_Their_Own_Texts)
{
    // Argument errors come out of Lua's own formatter, which prints the argument number as a float.
    struct Case {
        const char* call;
        int arg; // 0: an error raised with its own text
        const char* text;
    };
    // For a wrong count the argument number is a fixed part of the function's own check:
    // CONTROLLER_rumble names #3 both with two arguments and with four, and AUDIO_play_sound_3d
    // names #1 although it needs two. The sound functions take no plain string as an id, unlike
    // ENTITY_get_id, so 'name' is refused. The hex rows try nine digits, no digits, no 0x and a
    // letter that is no digit.
    const Case cases[] = {
        {"EVENT_send_to_entity(true, generate_minimd5('a'))", 3, "to 'EVENT_send_to_entity' (Need 3 parameters)"},
        {"CONTROLLER_rumble(1, 1)", 3, "to 'CONTROLLER_rumble' (Need 3 parameters)"},
        {"CONTROLLER_rumble(1, 1, 1, 1)", 3, "to 'CONTROLLER_rumble' (Need 3 parameters)"},
        {"CAMERA_apply_shake(1)", 2, "to 'CAMERA_apply_shake' (Need 2 parameters)"},
        {"AUDIO_play_sound()", 1, "to 'AUDIO_play_sound' (Need at least 1 parameter, (minimd5 of audio event, opt float duration))"},
        {"AUDIO_play_sound_3d(generate_minimd5('a'))", 1,
         "to 'AUDIO_play_sound_3d' (Need at least 2 parameters, (minimd5 of audio event, vec3 3d location, opt float duration))"},
        {"AUDIO_stop_sound()", 1, "to 'AUDIO_stop_sound' (Need 1 parameter, (minimd5 of audio event))"},
        {"AUDIO_set_sound_pos(1)", 2, "to 'AUDIO_set_sound_pos' (Need 2 parameters)"},
        {"CAMERA_apply_shake(1, 'x')", 2, "to 'CAMERA_apply_shake' (number expected, got string)"},
        {"BIT_and('x', 1)", 1, "to 'BIT_and' (number expected, got string)"},
        {"TIP_from_ability()", 1, "to 'TIP_from_ability' (number expected, got no value)"},
        {"AUDIO_play_sound('name')", 0, "Expected lightuserdata (minimd5), instead of 'string' (at param 1"},
        {"minimd5_from_hex('0x123456789')", 1, "to 'minimd5_from_hex' (0x and 1 to 8 hexadecimal digits expected)"},
        {"minimd5_from_hex('0x')", 1, "to 'minimd5_from_hex' (0x and 1 to 8 hexadecimal digits expected)"},
        {"minimd5_from_hex('12AB')", 1, "to 'minimd5_from_hex' (0x and 1 to 8 hexadecimal digits expected)"},
        {"minimd5_from_hex('0x12G4')", 1, "to 'minimd5_from_hex' (0x and 1 to 8 hexadecimal digits expected)"},
        {"minimd5_from_hex({})", 1, "to 'minimd5_from_hex' (string expected, got table)"},
        {"AUDIO_play_deco_sound(generate_minimd5('a'), generate_minimd5('nowhere'))", 0, "Could not find deco node"},
    };
    for (const Case& c : cases) {
        const std::string error = Push(std::string(c.call));
        EXPECT_NE(error.find(c.text), std::string::npos) << c.call << "\n got: " << error;
        if (c.arg != 0) {
            // The space after the number keeps #1 from matching a longer number that begins with
            // 1.
            EXPECT_NE(error.find("bad argument #" + std::to_string(c.arg) + " "), std::string::npos) << c.call;
        }
    }
    // The checks come before the game is touched, so a refused call leaves both logs empty.
    EXPECT_TRUE(m_services.calls.empty());
    EXPECT_TRUE(m_services.controls.calls.empty());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Lua_Helpers_Test, Whole_Numbers_Past_Their_Range_Or_NaN_Are_Script_Errors)
{
    const struct {
        const char* call;
        const char* text; // empty: no error, and the value the call returns
        const char* value;
    } cases[] = {
        {"BIT_and(0/0, 1)", "bad argument #1 to 'BIT_and' (whole number from -2147483648 to 4294967295 expected, got nan)", ""},
        {"BIT_or(1, 4294967296)", "bad argument #2 to 'BIT_or' (whole number from -2147483648 to 4294967295 expected", ""},
        {"BIT_or(-1e30, 1)", "bad argument #1 to 'BIT_or'", ""},
        {"TIP_from_ability(1/0)", "bad argument #1 to 'TIP_from_ability' (whole number from 0 to 4294967295", ""},
        {"TIP_from_ability(-8)", "bad argument #1 to 'TIP_from_ability'", ""},
        {"AUDIO_stop_sound(0/0)", "bad argument #1 to 'AUDIO_stop_sound'", ""},
        {"AUDIO_set_sound_pos(3e9, Vec3(0, 0, 0))", "bad argument #1 to 'AUDIO_set_sound_pos'", ""},
        // In range: fractions truncate toward zero, bit sets may be written signed or unsigned.
        {"BIT_and(-1, 6.75)", "", "6"},
        {"BIT_or(2147483520, 1) == 2147483520", "", "true"},
        {"TIP_from_ability(2048)", "", "57"},
    };
    for (const auto& c : cases) {
        const std::string result = Eval(c.call);
        // An empty text marks a call that must succeed; Eval would return an error in place of the
        // value, so the comparison catches that too.
        if (c.text[0] != '\0')
            EXPECT_NE(result.find(c.text), std::string::npos) << c.call << "\n got: " << result;
        else
            EXPECT_EQ(result, c.value) << c.call;
    }
    EXPECT_TRUE(m_services.calls.empty());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Lua_Helpers_Test, Rumble_Shake_And_Sounds_Reach_The_Game)
{
    // The two AUDIO_play_deco_sound calls need this node; an unknown one raises an error instead
    // of playing.
    m_services.deco_node = Id("node");
    ASSERT_EQ(Push("CONTROLLER_rumble(-1, 0.5, 1)"), "");
    ASSERT_EQ(Push("CONTROLLER_rumble(0.25, -0.5, 2)"), "");
    // Each call logs one entry because a negative strength is skipped: the first argument goes out
    // as 0 and the second as 1, so (-1, 0.5, 1) becomes "1:0.5:1".
    EXPECT_EQ(m_services.controls.calls, (std::vector<std::string>{"1:0.5:1", "0:0.25:2"}));

    ASSERT_EQ(Push("CAMERA_apply_shake(3, -1) CAMERA_reset_shake()"), "");
    EXPECT_EQ(Eval("AUDIO_play_sound(generate_minimd5('unknown'))"), "7");
    EXPECT_EQ(Eval("AUDIO_play_sound_2d(generate_minimd5('unknown'), 2.5)"), "7");
    EXPECT_EQ(Eval("AUDIO_play_sound_3d(generate_minimd5('unknown'), Vec3(1, 2, 0))"), "8");
    ASSERT_EQ(Push("AUDIO_set_sound_pos(8, Vec3(9, 0, 0)) AUDIO_stop_sound(8)"), "");
    // Without a duration the sound is played once and there is no handle to return, hence nil;
    // with one it goes through play_at and returns a handle like the 3D sound.
    EXPECT_EQ(Eval("AUDIO_play_deco_sound(generate_minimd5('unknown'), generate_minimd5('node'))"), "nil");
    EXPECT_EQ(Eval("AUDIO_play_deco_sound(generate_minimd5('unknown'), generate_minimd5('node'), 4)"), "8");
    // The log has to match in order. The first -1 in a sound entry stands for the unknown sound
    // id, and a -1 at the end of a play or play_at entry is a duration that was left out. The deco
    // sounds carry the node's position, 3,4.
    EXPECT_EQ(m_services.calls,
              (std::vector<std::string>{"shake:3:-1", "shake_stop", "play:-1:-1", "play:-1:2.5", "play_at:-1:1,2:-1",
                                        "move:8:9", "stop:8", "once_at:-1:3", "play_at:-1:3,4:4"}));
}

TEST_F(Lua_Helpers_Test, Events_Are_Posted_As_Invoke_With_Flag_Target_And_Id)
{
    // The type 17 comes back below as the event's m_value.
    Test_Entity* door = Create(17, Id("door_1"));
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(Push("EVENT_send(generate_minimd5('open'))"), "");
    ASSERT_EQ(Push("EVENT_send(generate_minimd5('open'), false)"), "");
    ASSERT_EQ(Push("EVENT_send_to_entity(true, generate_minimd5('door_1'), generate_minimd5('shut'))"), "");
    // An item that is not found is no script error; the call just posts nothing.
    ASSERT_EQ(Push("EVENT_send_to_entity(true, generate_minimd5('no_such_item'), generate_minimd5('shut'))"), "");
    Dispatch();
    // Stops the test here on a wrong count, because the loop below reads three entries.
    ASSERT_EQ(m_invokes.invokes.size(), 3u) << "nothing is posted to an item that no entity carries";
    struct Expect {
        u32 flag;
        s32 target;
        u32 target_type;
        u32 event;
    };
    // A missing flag counts as true, as the first row shows, and false gives 0. An event for no
    // particular entity has target -1 and type 0.
    const Expect expected[] = {{1, -1, 0, Id("open")},
                               {0, -1, 0, Id("open")},
                               {1, static_cast<s32>(door->Get_Obj_Id()), 17, Id("shut")}};
    for (size_t i = 0; i < 3; ++i) {
        const Event_Invoke& got = m_invokes.invokes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.m_kind, expected[i].flag);
        EXPECT_EQ(got.m_dest_id, expected[i].target);
        EXPECT_EQ(got.m_value, expected[i].target_type);
        // Events sent by scripts name no sender, which is written as id -1 and type 0.
        EXPECT_EQ(got.m_sender_obj_id, -1);
        EXPECT_EQ(got.m_sender_obj_type, 0);
        EXPECT_EQ(static_cast<u32>(got.m_event_id), expected[i].event);
        EXPECT_EQ(got.m_value_2, 0u);
    }
}

TEST_F(Lua_Helpers_Test, Entity_Lookups_Find_Live_Entities_And_Stored_Values)
{
    Create(54);
    Create(54);
    Create(9, Id("lift"));
    m_services.level_id = Id("level_a");
    // The same item is stored under two levels with different values, so the answer shows which
    // level was read: the current one unless the call names another.
    m_variables.Set(Id("level_a"), Id("lift"), 5);
    m_variables.Set(Id("level_b"), Id("lift"), 9);

    EXPECT_EQ(Eval("ENTITY_get_enemy_count()"), "2");
    EXPECT_EQ(Eval("ENTITY_get_id('nobody')"), "-1");
    EXPECT_EQ(Eval("ENTITY_get_id(generate_minimd5('nobody'))"), "-1");
    // Ids ignore case, so 'lift' and 'LIFT' are one item. The second half is needed because two
    // failed lookups would both be -1 and therefore equal.
    EXPECT_EQ(Eval("ENTITY_get_id('lift') == ENTITY_get_id(generate_minimd5('LIFT')) and ENTITY_get_id('lift') ~= -1"),
              "true");
    EXPECT_EQ(Eval("ENTITY_get_stored_int(generate_minimd5('lift'))"), "5");
    EXPECT_EQ(Eval("ENTITY_get_stored_int(generate_minimd5('lift'), generate_minimd5('level_b'))"), "9");
    // A value that was never stored reads as 0, the same as a stored 0.
    EXPECT_EQ(Eval("ENTITY_get_stored_int(generate_minimd5('other'))"), "0");
    EXPECT_NE(Eval("ENTITY_get_id({})").find("Expected lightuserdata (minimd5), instead of 'table'"), std::string::npos);
}

TEST_F(Lua_Helpers_Test, Entity_Lookups_Pass_Over_Killed_Entities_Still_In_Their_Slots)
{
    // The killed entities are created first and Dispatch is not called, so a lookup that ignored
    // their state would count two enemies and could stop at the dead lift.
    Create(54)->Kill();
    Create(54);
    Create(9, Id("lift"))->Kill();
    Test_Entity* lift = Create(9, Id("lift"));
    EXPECT_EQ(Eval("ENTITY_get_enemy_count()"), "1");
    EXPECT_EQ(Eval("ENTITY_get_id('lift')"), std::to_string(lift->Get_Obj_Id()));
    ASSERT_EQ(Push("EVENT_send_to_entity(true, generate_minimd5('lift'), generate_minimd5('x'))"), "");
    Dispatch();
    ASSERT_EQ(m_invokes.invokes.size(), 1u);
    // Sending by item must choose the live lift as well, not only the id lookup.
    EXPECT_EQ(m_invokes.invokes[0].m_dest_id, static_cast<s32>(lift->Get_Obj_Id()));
    lift->Kill();
    // Two lifts may still sit in their slots, but both are killed, so the item counts as missing.
    EXPECT_EQ(Eval("ENTITY_get_id('lift')"), "-1");
}

// Ids travel as light userdata holding the whole id; one wider than 32 bits is an address, never
// an id, even when its low bits spell one.
TEST_F(Lua_Helpers_Test, A_Light_Userdata_Wider_Than_An_Id_Is_No_Minimd5)
{
    if constexpr (sizeof(void*) == 4)
        GTEST_SKIP() << "every 32-bit light userdata is an id";
    Create(9, Id("lift"));
    m_variables.Set(m_services.level_id, Id("lift"), 5);
    // The low 32 bits are the real id of the lift and bit 32 is set above them. Code that cut the
    // pointer to 32 bits would find the entity and the stored 5.
    const u64 wide = (u64(1) << 32) | Id("lift");
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(wide)));
    lua_setglobal(L, "WIDE");
    // Shows that the plain id does find the lift, so the refusals below are due to the extra bit.
    EXPECT_NE(Eval("ENTITY_get_id(generate_minimd5('lift'))"), "-1");
    for (const char* call : {"ENTITY_get_id(WIDE)", "ENTITY_get_stored_int(WIDE)", "AUDIO_play_sound(WIDE)"}) {
        const std::string result = Eval(call);
        // Lua gives light and full userdata the same type name, which is why the text says
        // 'userdata'.
        EXPECT_NE(result.find("Expected lightuserdata (minimd5), instead of 'userdata' (at param 1"), std::string::npos)
            << call << " gave " << result;
    }
    EXPECT_TRUE(m_services.calls.empty());
}

TEST_F(Lua_Helpers_Test, Without_A_Level_Lookups_Answer_As_For_An_Empty_One)
{
    // Both pointers are null from here on, and each lookup must give its normal "not found" answer
    // and raise nothing.
    m_services.entities = nullptr;
    m_services.variables = nullptr;
    EXPECT_EQ(Eval("ENTITY_get_enemy_count()"), "0");
    EXPECT_EQ(Eval("ENTITY_get_id('lift')"), "-1");
    EXPECT_EQ(Eval("ENTITY_get_stored_int(generate_minimd5('lift'))"), "0");
    ASSERT_EQ(Push("EVENT_send_to_entity(true, generate_minimd5('lift'), generate_minimd5('x'))"), "");
    // Cleared only now, so that the send to an entity above still had an event manager and posted
    // nothing for want of entities alone.
    m_services.events = nullptr;
    EXPECT_EQ(Push("EVENT_send(generate_minimd5('x'))"), "") << "no event manager: nothing is posted";
    Dispatch();
    EXPECT_TRUE(m_invokes.invokes.empty());
}

} // namespace
