// The shader effect script's functions: configs and effect definitions read from Lua tables, their
// errors, and the capacities and ranges a definition must keep.
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Scripting/Script_Instance_Impl.h"
#include "Views/Shader_Effect_Control.h"
#include "Views/Shader_Effect_Script.h"

#include "lauxlib.h"
#include "lua.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
namespace SEC = Shader_Effect_Control;

namespace {

// Runs Lua chunks through a started effect script and checks what they leave in the shared
// Shader_Effect_Control state: config tables, effect definitions and channels. Lua names a config
// or effect by string and the C++ side finds it by the hash Script_Id makes, so both must spell
// the name alike. That state outlives a test, which is why the fixture clears it before and after,
// while the script and log capture are rebuilt with the fixture. Tests that play effects load
// their definitions first, then call Initialize, Start_Effect and, to move time on,
// Advance_Effects.
u32 Script_Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

// The distinct bloom names the world topology's levels give, read from its define_level lines.
std::vector<std::string> Level_Bloom_Names()
{
    // A file that can't be opened leaves the text empty, so the result is an empty list and not an
    // error; the caller has to check the count.
    std::ifstream file(std::string(TESSERY_GAME_SCRIPTS_DIR) + "/resources.world_topology.lua");
    std::stringstream text;
    text << file.rdbuf();
    const std::string script = text.str();
    // Matches a quoted first argument, a second without commas, a whole number and a quoted
    // fourth, which is captured: define_level("a", b, 3, "haze") gives haze. A call of another
    // shape is passed over silently.
    const std::regex level(R"re(define_level\("[^"]+",[^,]+,\s*\d+,\s*"([^"]+)"\))re");
    std::set<std::string> names;
    // The iterator refers to script and level without copying them, so both must be named locals
    // that outlive the loop. The default-built end marks that no match is left.
    for (std::sregex_iterator i(script.begin(), script.end(), level), end; i != end; ++i)
        names.insert((*i)[1].str());
    // The set has already dropped names shared by several levels and sorted the rest.
    return {names.begin(), names.end()};
}

class Shader_Effect_Script_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an earlier test in the same program may have stored, since the tables are
        // not part of the fixture.
        SEC::Clear_All();
        // A fatal failure in SetUp makes gtest skip the test body, so no chunk is run on a script
        // that did not start.
        ASSERT_TRUE(m_script.Get_Impl()->Start(0, 0, ""));
    }
    void TearDown() override { SEC::Clear_All(); }

    // Runs chunk; "" or the Lua error text.
    std::string Run(const char* chunk)
    {
        lua_State* L = m_script.Get_Lua_State();
        // Compile errors and run-time errors both leave one message on the stack, so one branch
        // serves both. The call is reached only if the chunk compiled, and it asks for no results,
        // which keeps the stack level on success.
        if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            // Copied before the pop: the pointer belongs to a Lua string that may be collected
            // once it is off the stack.
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return error;
        }
        return "";
    }

    // Declared before the script, so it is built first and destroyed last, and also catches what
    // is logged while the script is built and started.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                       JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
    Shader_Effect_Script m_script;
};

TEST_F(Shader_Effect_Script_Test, Configs_Start_From_Their_Defaults_Every_Time_And_Rims_Go_To_Both_Players)
{
    ASSERT_EQ(Run("set_param_table('x', bloom, {}) set_param_table('y', bloom, {us2_scale = 3})"
                  "set_param_table('y', bloom, {ds0_scale = 2})"),
              "");
    const Bloom_Config* x = SEC::Get_Bloom_Table().Find_Config(Script_Id("x"));
    ASSERT_NE(x, nullptr);
    // Values 8, 9 and 10 start at 1 and the other eleven at 0, so a table that was merely zeroed
    // would fail here.
    const float defaults[14] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0};
    for (u32 i = 0; i < 14; ++i)
        EXPECT_EQ(x->values[i], defaults[i]) << i;
    const Bloom_Config* y = SEC::Get_Bloom_Table().Find_Config(Script_Id("y"));
    // ds0_scale is value 0 and us2_scale is value 11. The second call for 'y' names only
    // ds0_scale, so the 3 from the first call must be gone.
    EXPECT_EQ(y->values[0], 2.0f);
    EXPECT_EQ(y->values[11], 0.0f); // not kept from the earlier config of the same name

    ASSERT_EQ(Run("set_param_table('x', rim, {amount = 1})"), "");
    // One Lua call fills both players' tables. The two copies have the same values and differ in
    // second_set, which is 0 for the first player and 1 for the second.
    for (u32 player = 0; player < 2; ++player) {
        const Rim_Config* rim = SEC::Get_Rim_Table(player).Find_Config(Script_Id("x"));
        ASSERT_NE(rim, nullptr);
        EXPECT_EQ(rim->values[0], 1.0f);
        EXPECT_EQ(rim->second_set, player);
    }
    // The kinds and parameter indices are globals.
    ASSERT_EQ(Run("assert(camera == 4 and us4_scale == 13 and center_y == 5 and saturation == 6 and amount == nil)"),
              "");
}

TEST_F(Shader_Effect_Script_Test, Config_Errors_As_Lua_Errors_And_Unknown_Keys_As_Warnings)
{
    struct Case {
        const char* chunk;
        const char* error; // part of the Lua error, or "" for none
    };
    // Effect types are given as plain numbers here: 0 is bloom, and 5 is one past camera, which is
    // 4. The last case succeeds, so its text is empty and its effect is checked after the loop.
    const Case cases[] = {
        {"set_param_table('x', 5, {})", "Unknown effect type"},
        {"set_param_table('x', 0)", "3 arguments required: effect_id, effect_type, effect_param_table."},
        {"set_param_table('x', 0, {ds0_scale = '1'})", "Member 'ds0_scale' is of type 'number', but got type 'string'."},
        {"set_param_table('x', 0, 5)", "table expected"},
        {"set_param_table('z', 0, {DS0_SCALE = 1})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        const std::string error = Run(c.chunk);
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
    }
    // Key names are case sensitive: DS0_SCALE is not ds0_scale. The config is still stored, but
    // value 0 keeps its default of 0 and does not take the 1.
    EXPECT_TRUE(m_log->Contains("Could not find member 'DS0_SCALE' in the C++ table structure."));
    EXPECT_EQ(SEC::Get_Bloom_Table().Find_Config(Script_Id("z"))->values[0], 0.0f);
}

TEST_F(Shader_Effect_Script_Test, An_Effect_Definition_Is_Read_Whole_And_The_First_Of_A_Name_Stays)
{
    // The second definition of 'flash' raises no error and is dropped, so total_time must still
    // read 1.5 below, not 9.
    ASSERT_EQ(Run("define_effect('flash', {total_time = 1.5, looping = true, priority = 2, tracks = {"
                  "  {type = radial, params = {{param_id = radial_amount, cosine_interpolation = true,"
                  "    nodes = {{value = 2, time = 0.5}, {value = 0}}}}}}})"
                  "define_effect('flash', {total_time = 9})"),
              "");
    const Effect_Def* def = SEC::Find_Effect(Script_Id("flash"));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->total_time, 1.5f);
    EXPECT_TRUE(def->looping);
    EXPECT_EQ(def->priority, 2);
    ASSERT_EQ(def->tracks.Size(), 1u);
    EXPECT_EQ(def->tracks[0].type, Config_Kind_Radial);
    ASSERT_EQ(def->tracks[0].params.Size(), 1u);
    const Param_Track& param = def->tracks[0].params[0];
    // The global radial_amount stands for parameter 2 of the radial kind.
    EXPECT_EQ(param.param_id, 2);
    EXPECT_TRUE(param.cosine_interpolation);
    ASSERT_EQ(param.nodes.Size(), 2u);
    EXPECT_EQ(param.nodes[0].value, 2.0f);
    EXPECT_EQ(param.nodes[0].time, 0.5f);
    EXPECT_EQ(param.nodes[1].time, -1.0f); // a node without a time is due at once
    EXPECT_TRUE(m_log->Contains("Loaded effect 'flash'. Time 1.500000. Tracks 1.: "));

    // After effect_control_begin the name is free again, so the same definition that was ignored
    // before is now taken.
    ASSERT_EQ(Run("effect_control_begin() define_effect('flash', {total_time = 9})"), "");
    EXPECT_EQ(SEC::Find_Effect(Script_Id("flash"))->total_time, 9.0f);

    // A list entry that is not a table is reported under the name of the list holding it, and as a
    // Lua error, unlike an unknown key.
    EXPECT_NE(Run("define_effect('bad', {tracks = {5}})").find("Member 'tracks' is of type 'table', but got type 'number'."),
              std::string::npos);
}

TEST_F(Shader_Effect_Script_Test, Lists_Past_Their_Capacity_Keep_Their_First_Entries_And_Log)
{
    // 5 tracks, one with 9 parameter tracks, one of those with 17 nodes.
    ASSERT_EQ(Run("local nodes = {} for i = 1, 17 do nodes[i] = {value = i, time = i} end "
                  "local params = {} for i = 1, 9 do params[i] = {param_id = 0, nodes = nodes} end "
                  "local tracks = {} for i = 1, 5 do tracks[i] = {type = bloom, params = params} end "
                  "define_effect('big', {total_time = 20, tracks = tracks})"),
              "");
    // Going past a capacity is only logged: Run returned no error and the effect exists with its
    // lists cut short.
    const Effect_Def* def = SEC::Find_Effect(Script_Id("big"));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->tracks.Size(), Effect_Def::Max_Tracks);
    EXPECT_EQ(def->tracks[0].params.Size(), Effect_Track::Max_Params);
    const Param_Track& first = def->tracks[0].params[0];
    ASSERT_EQ(first.nodes.Size(), Param_Track::Max_Nodes);
    // Lua counts from 1 and node i has value i, so index 15 holds 16. It shows that the 17th node
    // was dropped and not the first.
    EXPECT_EQ(first.nodes[15].value, 16.0f);
    EXPECT_TRUE(m_log->Contains("Member 'nodes' holds at most 16 entries"));
    EXPECT_TRUE(m_log->Contains("Member 'params' holds at most 8 entries"));
    EXPECT_TRUE(m_log->Contains("Member 'tracks' holds at most 4 entries"));
}

TEST_F(Shader_Effect_Script_Test, Priorities_Kinds_And_Parameters_Outside_The_Channels_And_Slots_Are_Refused)
{
    ASSERT_EQ(Run("define_effect('p', {priority = 6})"
                  "define_effect('q', {priority = -1})"
                  "define_effect('r', {total_time = 1, tracks = {"
                  "  {params = {{param_id = 0}}},"                               // type left out: 5
                  "  {type = rim, params = {{param_id = 0}}},"
                  "  {type = color, params = {{nodes = {}}, {param_id = 16}, {param_id = 15}, {param_id = 3, nodes = {{value = 0.5, time = 1}}}}}}})"),
              "");
    // A refused priority drops the whole effect, yet raises no Lua error, so the rest of the chunk
    // still runs and defines 'r'.
    EXPECT_EQ(SEC::Find_Effect(Script_Id("p")), nullptr);
    EXPECT_EQ(SEC::Find_Effect(Script_Id("q")), nullptr);
    EXPECT_EQ(m_log->Count("is no effect channel"), 2);
    const Effect_Def* r = SEC::Find_Effect(Script_Id("r"));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->tracks.Size(), 2u); // rim and color
    // Of the four colour parameters, the one without a param_id and number 16 are refused. The
    // others close up in their order, 15 first and then 3.
    EXPECT_EQ(r->tracks[1].params.Size(), 2u);
    EXPECT_EQ(r->tracks[1].params[0].param_id, 15);
    EXPECT_EQ(r->tracks[1].params[1].param_id, 3);

    // Playing it drives only real slots; the rim track fills its slot and nothing applies it.
    SEC::Initialize();
    SEC::Start_Effect(Script_Id("r"));
    // 'r' gives no priority and plays in channel 0. Its curves are one from the rim track and two
    // from the colour track.
    EXPECT_EQ(SEC::Get_Channel(0).curves.Size(), 3u);
    SEC::Advance_Effects(0.25f);
    // Parameter 3 has a single node, value 0.5 at time 1. After a step of 0.25 it is already the
    // blend's target, with the node's full time of 1 as duration, not the 0.75 that is left.
    EXPECT_EQ(SEC::Get_Color_Table().Get_Blend(3).target, 0.5f);
    EXPECT_EQ(SEC::Get_Color_Table().Get_Blend(3).duration, 1.0f);
}

TEST_F(Shader_Effect_Script_Test, Update_Params_Restarts_The_Targets_At_The_Next_Update)
{
    ASSERT_EQ(Run("set_param_table('default', camera, {camera_z_offset = 1})"), "");
    SEC::Initialize();
    // Initialize takes the current values from the config named 'default', so the config has to be
    // stored first. camera_z_offset is slot 1.
    EXPECT_EQ(SEC::Get_Camera_Table().Get_Blend(1).current, 1.0f);
    ASSERT_EQ(Run("set_param_table('default', camera, {camera_z_offset = 6}) update_params()"), "");
    // With zero seconds no blend can advance, so reaching 6 at once shows that the value was
    // restarted and not blended from 1.
    SEC::Update(0.0f);
    EXPECT_EQ(SEC::Get_Camera_Table().Get_Blend(1).current, 6.0f);
    // Any error text will do: the chunk only has to fail.
    EXPECT_NE(Run("set_debug_spawn('x')"), "");
}

// The sample world's script: it runs cleanly and gives every kind its default, each level its
// haze, each flow its rim light, and the effect the timed flow switch starts.
TEST_F(Shader_Effect_Script_Test, The_Sample_World_Script_Stores_The_Configs_And_Effects_The_Game_Uses)
{
    std::ifstream file(std::string(TESSERY_GAME_SCRIPTS_DIR) + "/resources.shader_effect_control.lua");
    std::stringstream text;
    text << file.rdbuf();
    // A missing file would read as an empty chunk, which Lua runs without error, so the check on
    // Run alone would pass.
    ASSERT_FALSE(text.str().empty());
    ASSERT_EQ(Run(text.str().c_str()), "");
    // Misspelt keys only warn, so a clean run does not rule them out; the log has to be searched
    // too.
    EXPECT_FALSE(m_log->Contains("Could not find member"));
    EXPECT_NE(SEC::Get_Bloom_Table().Find_Config(SEC::Default_Config_Id), nullptr);
    EXPECT_NE(SEC::Get_Radial_Table().Find_Config(SEC::Default_Config_Id), nullptr);
    EXPECT_NE(SEC::Get_Color_Table().Find_Config(SEC::Default_Config_Id), nullptr);
    EXPECT_NE(SEC::Get_Camera_Table().Find_Config(SEC::Default_Config_Id), nullptr);
    // Every bloom the world's levels name (a level whose name is missing gets the default bloom and
    // an error line when it starts).
    const std::vector<std::string> blooms = Level_Bloom_Names();
    // Without a lower bound, a pattern that matched nothing would leave the loop below empty and
    // the test passing.
    EXPECT_GE(blooms.size(), 4u) << "the levels name their own blooms";
    for (const std::string& bloom : blooms)
        EXPECT_NE(SEC::Get_Bloom_Table().Find_Config(Script_Id(bloom.c_str())), nullptr) << bloom;
    // Storing a rim config fills both players' tables, so looking in one of them is enough.
    for (u32 flow : {SEC::Neutral_Config_Id, SEC::Light_Config_Id, SEC::Dark_Config_Id})
        EXPECT_NE(SEC::Get_Rim_Table(1).Find_Config(flow), nullptr);
    // The entity manager's warning before a timed flow switch.
    const Effect_Def* pulse = SEC::Find_Effect(0xD7F2A72Du);
    ASSERT_NE(pulse, nullptr);
    SEC::Initialize();
    SEC::Start_Effect(0xD7F2A72Du);
    // An effect's priority is also the index of the channel it plays in.
    EXPECT_TRUE(SEC::Get_Channel(u32(pulse->priority)).active);
    // The local player's shield, beam and charged blow.
    for (const char* name : {"player_bullet_shield", "player_focus_beam", "player_charged_attack"}) {
        const Effect_Def* special = SEC::Find_Effect(Script_Id(name));
        ASSERT_NE(special, nullptr) << name;
        EXPECT_GT(special->total_time, 0.0f) << name;
        // An effect without tracks can be defined, as the second 'flash' above shows, so finding
        // it is not enough.
        EXPECT_GT(special->tracks.Size(), 0u) << name;
    }
}

} // namespace
