// Tests of the spawn record as Lua tables fill it: every key the level data writes, and the
// members a table cannot reach.
#include "Game/Entities/Decor/Decoration_Manager.h"
#include "Scripting/Support/Config_Table_Util.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Scripting/Script_Math.h"

#include "lauxlib.h"
#include "lua.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace JQZ_ORVO;

namespace {

// Checks how Fill_Table copies a Lua table into a Decoration_Def. Each test leaves a table on top
// of a fresh Lua state, fills a default record from index -1, closes the state and compares the
// members. Closing first is possible because the record keeps plain values and nothing that refers
// to Lua. Between them the tests cover defaults, ids given as text or as ready numbers, and keys
// that are refused with a log line.
TEST(Decoration_Def_Test, Defaults_And_Every_Table_Key_Fill_The_Record)
{
    // The defaults are checked on their own record because the table below uses different values:
    // a key that was skipped would leave, for example, activation_type at 5 instead of 1.
    const Decoration_Def defaults;
    EXPECT_EQ(defaults.spawn_transform, Mtx44::Identity());
    EXPECT_EQ(defaults.layer_idx, -1);
    EXPECT_EQ(defaults.draw_slot_override, -1);
    EXPECT_EQ(defaults.activation_type, 5);
    EXPECT_EQ(defaults.kind, 7);
    EXPECT_EQ(defaults.animation_shutdown_distance_override, -1.0f);
    EXPECT_EQ(defaults.reaction_particle_interval, 0.05f);
    EXPECT_FALSE(defaults.unbounded_bounds);

    // The capture has to be in place before Fill_Table runs, since the refused keys are reported
    // during the fill.
    JQZ_Core_Dec_2005::Scoped_Log_Capture log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    // The chunk calls Translation and Vec3, so without this registration it would fail on a nil
    // global.
    JQZ_Ombrelite_Jul_2007::Register_Script_Math(L);
    const char* chunk = R"(return {
        spawn_transform = Translation(Vec3(1, 2, 3)), box_width = 4, box_height = 5,
        node_name_md5 = "node", asset_md5 = "asset", layer_idx = 3, draw_slot_override = 10,
        activation_type = 1, activation_distance = 7.5, activate_event_id = "on", deactivate_event_id = "off",
        blend_asset_md5 = "wave", blend_rate_min = 0.5, blend_rate_max = 2, blend_rand_start = 1,
        reaction_particle_asset_md5 = "dust", reaction_sound_asset_md5 = "thud",
        animation_shutdown_distance_override = 40, reaction_particle_interval = 0.25,
        reaction_particle_direction = 2, kind = 3, unbounded_bounds = true })";
    ASSERT_EQ(luaL_loadstring(L, chunk), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    Decoration_Def def;
    Fill_Table(def, L, -1);
    lua_close(L);

    // Hashes the same text that the table gave as a string, so the comparisons hold only if the
    // fill hashed it in the same way.
    auto id = [](const char* text) { return JQZ_Core_Dec_2005::Generate_MiniMD5(text); };
    EXPECT_EQ(def.Get_Position().x, 1.0f);
    EXPECT_EQ(def.Get_Position().z, 3.0f);
    EXPECT_EQ(def.box_width, 4.0f);
    EXPECT_EQ(def.box_height, 5.0f);
    EXPECT_EQ(def.node_name_md5, id("node"));
    EXPECT_EQ(def.asset_md5, id("asset"));
    EXPECT_EQ(def.layer_idx, 3);
    EXPECT_EQ(def.draw_slot_override, 10);
    EXPECT_EQ(def.activation_type, 1);
    EXPECT_EQ(def.activation_distance, 7.5f);
    EXPECT_EQ(def.activate_event_id, id("on"));
    EXPECT_EQ(def.deactivate_event_id, id("off"));
    EXPECT_EQ(def.blend_asset_md5, id("wave"));
    EXPECT_EQ(def.blend_rate_min, 0.5f);
    EXPECT_EQ(def.blend_rate_max, 2.0f);
    EXPECT_EQ(def.blend_rand_start, 1);
    EXPECT_EQ(def.reaction_particle_asset_md5, id("dust"));
    EXPECT_EQ(def.reaction_sound_asset_md5, id("thud"));
    EXPECT_EQ(def.animation_shutdown_distance_override, 40.0f);
    EXPECT_EQ(def.reaction_particle_interval, 0.25f);
    EXPECT_EQ(def.reaction_particle_direction, 2);
    // The kind and the unbounded flag are set by the spawn functions, never by the table.
    EXPECT_EQ(def.kind, 7);
    EXPECT_FALSE(def.unbounded_bounds);
    EXPECT_TRUE(log->Contains("Could not find member 'kind'"));
    EXPECT_TRUE(log->Contains("Could not find member 'unbounded_bounds'"));
}

TEST(Decoration_Def_Test, An_Id_Made_By_The_Script_Names_A_Node_As_Itself)
{
    // Level points a boss looks up by number are named with minimd5_from_hex, which hands the id
    // to the table as it is; a string is still hashed.
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    lua_newtable(L);
    // Light userdata carries the number itself in the pointer value, with no memory behind it.
    // Going through uintptr_t widens the 32-bit id to pointer size first.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x135BE516u)));
    // The pushed value lies above the table, which is therefore at -2. Setting the field pops the
    // value and leaves the table on top again for the next key and for the fill.
    lua_setfield(L, -2, "node_name_md5");
    lua_pushstring(L, "dust");
    lua_setfield(L, -2, "asset_md5");
    Decoration_Def def;
    Fill_Table(def, L, -1);
    lua_close(L);
    // The number arrives unchanged, while the string in the same table is hashed: the type of the
    // Lua value decides, not the key.
    EXPECT_EQ(def.node_name_md5, 0x135BE516u);
    EXPECT_EQ(def.asset_md5, JQZ_Core_Dec_2005::Generate_MiniMD5("dust"));
}

} // namespace
