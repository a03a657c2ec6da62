// Static attributes: initial values, binding by name, and setting them from the definition script.
#include "World_Fixture.h"

#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Core/Lua_Accessor.h"

#include <gtest/gtest.h>

using namespace JQZ_ORVO;
using Actor_Test::Id;

namespace {

// Checks the process-wide attributes by three routes: reading the globals directly, finding them
// in the two name maps that Bind_Static_Attributes fills, and running script text that calls the
// ENTITY_ and PLAYER_ setters. The script tests go through Run_Defs first, some with an empty
// script, and then pass single calls to Evaluate. Because the globals outlive each test, both
// fixtures write the initial values back in TearDown; the first test, which reads those values,
// depends on that whatever order the tests run in.
TEST(Static_Attributes_Test, Initial_Values_Including_Derived_Ones)
{
    EXPECT_EQ(g_ledge_hook_radius, 0.8f);
    EXPECT_EQ(g_turret_proto_id_rotating, 0xCB78F727u);
    EXPECT_EQ(g_spikes_dynamic_shake_count, 8);
    EXPECT_EQ(g_coin_pickup_amount_normal, 100u);
    EXPECT_EQ(g_button_default_proto_id, Id("objects_button"));
    EXPECT_EQ(g_spikes_dynamic_dark_proto_id, Id("objects_spikes_dynamic_dark"));
    EXPECT_EQ(g_collectable_meta_proto_id, 0u);
    EXPECT_EQ(g_platform_default_view_radius, -1.0f);
    EXPECT_TRUE(g_spikes_limit_movement);
    EXPECT_FALSE(g_score_dec_apply_mult);
    EXPECT_EQ(g_gravity, -40.2f);
    // Values computed from other attributes' initial values.
    EXPECT_EQ(g_input_dead_zone_upper, 0.35f * 1.1f);
    // The expected values repeat the float factors because EXPECT_EQ compares exactly, and 0.35f *
    // 0.9f need not equal the literal 0.315f.
    EXPECT_EQ(g_input_dead_zone_lower, 0.35f * 0.9f);
    EXPECT_EQ(g_ledge_hook_height_ofs, 1.8f * 1.2f);
    EXPECT_EQ(g_run_speed_base, 11.0f * 0.2f);
    EXPECT_EQ(g_ground_slide_vel, 11.0f);
    EXPECT_EQ(g_hit_vel_y, 18.8f * 0.7f);
    EXPECT_EQ(g_wall_jump_attach_fall_rate, -40.2f * 0.1f);
    EXPECT_EQ(g_player_spawn_offset, 1.0f);
}

TEST(Static_Attributes_Test, Each_Name_Is_Bound_In_Its_Own_Map_With_Its_Type)
{
    Lua_Accessor entity_map, player_map;
    Bind_Static_Attributes(entity_map, player_map);
    // Exact totals catch an attribute that was added or dropped, even when it is not among the
    // cases below. Adding one means raising the count here.
    EXPECT_EQ(entity_map.Get_Count(), 138u);
    EXPECT_EQ(player_map.Get_Count(), 87u);

    struct Case {
        const char* name;
        bool player;
        Lua_Accessor_Record::Kind type;
        // Compared with the record's address, so a name bound to the wrong variable of the right
        // type still fails.
        void* address;
    };
    const Case cases[] = {
        {"ledge_hook_radius", false, Lua_Accessor_Record::kind_float, &g_ledge_hook_radius},
        {"door_default_proto_id", false, Lua_Accessor_Record::kind_id, &g_door_default_proto_id},
        {"large_vase_small_coin_count", false, Lua_Accessor_Record::kind_id, &g_large_vase_small_coin_count},
        {"spikes_dynamic_shake_count", false, Lua_Accessor_Record::kind_int, &g_spikes_dynamic_shake_count},
        {"hidden_area_default_proto_id", false, Lua_Accessor_Record::kind_id, &g_hidden_area_default_proto_id},
        {"input_action_zone", true, Lua_Accessor_Record::kind_float, &g_input_action_zone},
        {"spikes_limit_movement", true, Lua_Accessor_Record::kind_bool, &g_spikes_limit_movement},
        {"multiplier_add_per_level", true, Lua_Accessor_Record::kind_id, &g_multiplier_add_per_level},
        {"player_spawn_offset", true, Lua_Accessor_Record::kind_float, &g_player_spawn_offset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Lua_Accessor_Record* param = (c.player ? player_map : entity_map).Find(Id(c.name));
        // An assertion that ends the test, since the next checks dereference the record.
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->m_kind, c.type);
        EXPECT_EQ(param->m_address, c.address);
        EXPECT_EQ((c.player ? entity_map : player_map).Find(Id(c.name)), nullptr) << "only in its own map";
    }
}

// Every test puts back what it changed: the attributes are the process's.
class Static_Attributes_Script_Test : public Actor_Test::Def_Fixture {
protected:
    // Restores each attribute that the tests of this fixture change. A test that sets another one
    // must add it here, or later tests in the same process see the changed value.
    void TearDown() override
    {
        g_ladder_width = 1.0f;
        g_run_speed_max = 11.0f;
        g_spikes_limit_movement = true;
        g_door_default_proto_id = 0x4321C9E0u;
        g_spikes_dynamic_shake_count = 8;
        g_coin_pickup_amount_small = 10u;
        Def_Fixture::TearDown();
    }
};

TEST_F(Static_Attributes_Script_Test, Script_Sets_Values_By_Name)
{
    Run_Defs(R"(
        ENTITY_set_static_attribute("ladder_width", 2)
        PLAYER_set_static_attribute("run_speed_max", 14)
        ENTITY_set_static_attribute("door_default_proto_id", "objects_door_heavy")
        ENTITY_set_static_attribute("spikes_dynamic_shake_count", -3.9)
        ENTITY_set_static_attribute("coin_pickup_amount_small", 25)
    )");
    EXPECT_EQ(g_ladder_width, 2.0f);
    EXPECT_EQ(g_run_speed_max, 14.0f);
    // The base was computed as 11 * 0.2 = 2.2 from the initial maximum; computing it again from 14
    // would give 2.8.
    EXPECT_EQ(g_run_speed_base, 2.2f) << "derived values are not computed again";
    EXPECT_EQ(g_ground_slide_vel, 11.0f);
    // A string given to an id attribute is stored as the id of its text.
    EXPECT_EQ(g_door_default_proto_id, Id("objects_door_heavy"));
    // The fraction is cut off towards zero: -3.9 becomes -3, where rounding or flooring would give
    // -4.
    EXPECT_EQ(g_spikes_dynamic_shake_count, -3);
    EXPECT_EQ(g_coin_pickup_amount_small, 25u);
}

TEST_F(Static_Attributes_Script_Test, Bool_Attributes_Take_Booleans_Numbers_And_The_String_True)
{
    struct Case {
        const char* value;
        bool start;
        bool expected;
    };
    // Each case starts from the opposite of what it expects, so a call that does nothing fails.
    // The number 0 counts as false here, although Lua itself treats 0 as true, and a string other
    // than 'true', such as 'yes', stores false instead of being refused.
    const Case cases[] = {
        {"false", true, false}, {"true", false, true}, {"0", true, false}, {"1", false, true},
        {"'true'", false, true}, {"'yes'", true, false},
    };
    Run_Defs("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        g_spikes_limit_movement = c.start;
        // The value is pasted in as Lua source, so true is a boolean while 'true' with its quotes
        // is a string.
        const std::string chunk = std::string("PLAYER_set_static_attribute('spikes_limit_movement', ") + c.value + ")";
        Evaluate(chunk.c_str());
        EXPECT_EQ(g_spikes_limit_movement, c.expected);
    }
}

TEST_F(Static_Attributes_Script_Test, Unknown_Names_And_Wrong_Values_Change_Nothing)
{
    Run_Defs("");
    // Emptied so that the messages found below can come only from these calls.
    m_log->Clear();
    Evaluate("ENTITY_set_static_attribute('run_speed_max', 30)"); // a player attribute
    EXPECT_EQ(g_run_speed_max, 11.0f);
    EXPECT_TRUE(Logged("Unknown attribute 'run_speed_max'"));
    Evaluate("ENTITY_set_static_attribute('ladder_width', 'wide')");
    EXPECT_EQ(g_ladder_width, 1.0f);
    EXPECT_TRUE(Logged("Attribute 'ladder_width' takes a number"));
    Evaluate("ENTITY_set_static_attribute('ladder_width')");
    EXPECT_TRUE(Logged("Need 2 parameters"));
    EXPECT_EQ(g_ladder_width, 1.0f);
}

TEST_F(Static_Attributes_Script_Test, Numbers_Beyond_An_Attributes_Range_Stay_Defined)
{
    struct Case {
        const char* chunk;
        s32 shake_count;
        u32 coins;
    };
    // The signed attribute clamps to its range, and 0/0, which is not a number, becomes 0. The
    // unsigned one wraps modulo 4294967296, so -1 gives 0xFFFFFFFF and 4294967296 + 4096 gives
    // 4096. The smallest signed value is written as -2147483647 - 1 because 2147483648 does not
    // fit an int.
    const Case cases[] = {
        {"ENTITY_set_static_attribute('spikes_dynamic_shake_count', 1e20)", 2147483647, 10u},
        {"ENTITY_set_static_attribute('spikes_dynamic_shake_count', -1e20)", -2147483647 - 1, 10u},
        {"ENTITY_set_static_attribute('spikes_dynamic_shake_count', 0/0)", 0, 10u},
        {"ENTITY_set_static_attribute('coin_pickup_amount_small', -1)", 8, 0xFFFFFFFFu},
        {"ENTITY_set_static_attribute('coin_pickup_amount_small', 4294967296 + 4096)", 8, 4096u},
        {"ENTITY_set_static_attribute('coin_pickup_amount_small', 1e30)", 8, 0u},
    };
    Run_Defs("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        // Both are reset for each case, so the attribute a chunk does not name must still hold 8
        // or 10.
        g_spikes_dynamic_shake_count = 8;
        g_coin_pickup_amount_small = 10u;
        Evaluate(c.chunk);
        EXPECT_EQ(g_spikes_dynamic_shake_count, c.shake_count);
        EXPECT_EQ(g_coin_pickup_amount_small, c.coins);
    }
}

TEST_F(Static_Attributes_Script_Test, Values_Outlive_The_Manager)
{
    Run_Defs("ENTITY_set_static_attribute('ladder_width', 3)");
    m_manager.Reset();
    EXPECT_EQ(g_ladder_width, 3.0f);
    // Neither the manager's reset nor an empty definition run restores defaults; code that needs
    // them has to write them back, as TearDown does.
    Run_Defs("");
    EXPECT_EQ(g_ladder_width, 3.0f) << "a new run starts from the values the last one left";
}

} // namespace

// A gate's arriving players stop past the box where it counts the players by the entry extra; the
// values the script leaves must keep half a body (half the collision width) clear of that box, in
// whichever order it sets them. Too little is refused with an error and raised to clear it.
class Gate_Entry_Margin_Test : public Actor_Test::Def_Fixture {
protected:
    void TearDown() override
    {
        g_transition_entry_extra = 0.0f;
        g_collision_width = 0.35f;
        Def_Fixture::TearDown();
    }
};

TEST_F(Gate_Entry_Margin_Test, A_Script_Whose_Entry_Extra_Leaves_Half_A_Body_In_The_Box_Is_Refused)
{
    struct Case {
        const char* script;
        float extra;     // the entry extra the game goes on with
        bool refused;    // an error is logged
    };
    // A refused extra is raised to half the width plus 0.025: width 0.35 gives 0.175 + 0.025 =
    // 0.2, width 0.5 gives 0.275 and width 0.3 gives 0.175. An extra of exactly 0.175 at width
    // 0.35 is refused too, so the clearance must be strictly greater than half the width.
    const Case cases[] = {
        {"ENTITY_set_static_attribute('transition_entry_extra', 0.2)", 0.2f, false},
        {"ENTITY_set_static_attribute('transition_entry_extra', 0.1)", 0.2f, true},
        {"ENTITY_set_static_attribute('transition_entry_extra', 0.175)", 0.2f, true},
        {"ENTITY_set_static_attribute('transition_entry_extra', 0.2) PLAYER_set_static_attribute('collision_width', 0.5)",
         0.275f, true},
        {"PLAYER_set_static_attribute('collision_width', 0.5) ENTITY_set_static_attribute('transition_entry_extra', 0.3)",
         0.3f, false},
        {"PLAYER_set_static_attribute('collision_width', 0.3)", 0.175f, true},
        // Neither set: the gate's own defaults, as a world without the game variables has them.
        {"ENTITY_set_static_attribute('ladder_width', 1)", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        g_transition_entry_extra = 0.0f;
        g_collision_width = 0.35f;
        m_log->Clear();
        // The rule has to be judged on the values left at the end of the script: the case that
        // sets width 0.5 first passes through an extra of 0 and still expects no error.
        Run_Defs(c.script);
        EXPECT_NEAR(g_transition_entry_extra, c.extra, 1e-6f);
        EXPECT_EQ(Logged("does not clear half the collision width"), c.refused);
        // Checked only for refused cases, because the last case keeps an extra of 0.0, which is
        // not above 0.175.
        EXPECT_TRUE(!c.refused || g_transition_entry_extra > 0.5f * g_collision_width) << "an arriving player stands clear";
    }
}
