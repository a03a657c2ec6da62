// The shader effect control: blends, outputs, level and player configs, and timed effects as tables
// of steps, with the consumers recorded.
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Views/Shader_Effect_Control.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
namespace SEC = Shader_Effect_Control;

namespace {

// Every consumer call as a line: "name=value" or "call(args)".
class Recorded_Outputs final : public Shader_Effect_Outputs {
public:
    void Set_Param(const char* name, float value) override { Add(std::string(name) + "=" + Text(value)); }
    void Bloom_Downscale(u32 level, float subtract, float scale) override
    {
        Add("downscale(" + std::to_string(level) + "," + Text(subtract) + "," + Text(scale) + ")");
    }
    void Bloom_Upscale(u32 level, float scale) override { Add("upscale(" + std::to_string(level) + "," + Text(scale) + ")"); }
    void Bloom_Final_Color(float scale, float gamma) override { Add("final(" + Text(scale) + "," + Text(gamma) + ")"); }
    void Bloom_Shaft_Intensity(float v) override { Add("shaft(" + Text(v) + ")"); }
    void Set_Radial_Params(const float c[2], float a, float b) override
    {
        Add("radial(" + Text(c[0]) + "," + Text(c[1]) + "," + Text(a) + "," + Text(b) + ")");
    }
    void Set_Blend_Params(const float c[4], const float v[3]) override
    {
        Add("blend(" + Text(c[0]) + "," + Text(c[1]) + "," + Text(c[2]) + "," + Text(c[3]) + "," + Text(v[0]) + "," +
            Text(v[1]) + "," + Text(v[2]) + ")");
    }
    void Set_Camera_Offset_Z(float v) override { Add("offset_z(" + Text(v) + ")"); }
    void Set_Camera_Wobble(float v) override { Add("wobble(" + Text(v) + ")"); }

    bool Has(const std::string& line) const
    {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
    bool Has_Prefix(const std::string& prefix) const
    {
        for (const std::string& l : lines)
            if (l.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    static std::string Text(float v)
    {
        if (v == FLT_MAX)
            return "MAX";
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(v));
        return text;
    }
    void Add(std::string line) { lines.push_back(std::move(line)); }
};

u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

template <u32 N>
Config_Record<N> Config(s32 kind, std::initializer_list<std::pair<u32, float>> values)
{
    Config_Record<N> config = Make_Default_Config<N>(kind);
    for (const auto& [index, value] : values)
        config.values[index] = value;
    return config;
}

class Shader_Effect_Control_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        SEC::Clear_All();
        SEC::Set_Outputs(&m_outputs);
    }
    void TearDown() override
    {
        SEC::Set_Outputs(nullptr);
        SEC::Clear_All();
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                       JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
    Recorded_Outputs m_outputs;
};

TEST_F(Shader_Effect_Control_Test, A_Linear_Blend_Of_One_Second_Stepped_By_A_Quarter)
{
    Config_Table<3>& camera = SEC::Get_Camera_Table();
    camera.Store_Config(1, Config<3>(Config_Kind_Camera, {{0, 0.0f}}));
    camera.Store_Config(2, Config<3>(Config_Kind_Camera, {{0, 4.0f}}));
    ASSERT_TRUE(camera.Set_Target(1, 0.5f)); // the first target applies at once
    EXPECT_EQ(camera.Get_Blend(0).current, 0.0f);
    ASSERT_TRUE(camera.Set_Target(2, 1.0f)); // the second blends
    EXPECT_EQ(camera.Get_Blend(0).current, 0.0f);
    struct Step {
        float current;
        float elapsed;
    };
    const Step steps[] = {{1.0f, 0.25f}, {2.0f, 0.5f}, {3.0f, 0.75f}, {4.0f, 1.0f}, {4.0f, 1.25f}, {4.0f, 1.25f}};
    for (const Step& step : steps) {
        camera.Update(0.25f, false);
        EXPECT_EQ(camera.Get_Blend(0).current, step.current);
        EXPECT_EQ(camera.Get_Blend(0).elapsed, step.elapsed);
    }
}

TEST_F(Shader_Effect_Control_Test, A_Cosine_Blend_Follows_The_Half_Cosine)
{
    Param_Blend blend;
    blend.cosine = 1;
    blend.start = 0.0f;
    blend.target = 2.0f;
    blend.duration = 1.0f;
    const float expected[] = {(1.0f - std::cos(3.1415927f * 0.25f)) * 0.5f * 2.0f, 1.0f,
                              (1.0f - std::cos(3.1415927f * 0.75f)) * 0.5f * 2.0f, 2.0f};
    for (float e : expected) {
        Step_Param_Blend(blend, 0.25f);
        EXPECT_NEAR(blend.current, e, 1e-6f);
    }
}

TEST_F(Shader_Effect_Control_Test, An_Unset_Config_Value_Leaves_Its_Blend_And_An_Unknown_Target_Changes_Nothing)
{
    Config_Table<3>& camera = SEC::Get_Camera_Table();
    camera.Store_Config(1, Config<3>(Config_Kind_Camera, {{0, 1.0f}, {1, 2.0f}}));
    camera.Store_Config(2, Config<3>(Config_Kind_Camera, {{0, FLT_MAX}, {1, 5.0f}}));
    camera.Set_Target(1, 0.0f);
    camera.Set_Target(2, 0.0f);
    EXPECT_EQ(camera.Get_Blend(0).current, 1.0f);
    EXPECT_EQ(camera.Get_Blend(1).current, 5.0f);

    EXPECT_FALSE(camera.Set_Target(Id("nowhere"), 0.0f));
    EXPECT_EQ(camera.Get_Blend(1).current, 5.0f);
    EXPECT_TRUE(m_log->Contains("Unknown config target in shader effects"));
}

TEST_F(Shader_Effect_Control_Test, Initialize_Hands_The_Default_Configs_To_Every_Consumer_Never_The_Empty_Marker)
{
    SEC::Store_Script_Config(SEC::Default_Config_Id, Config_Kind_Camera,
                             Config<3>(Config_Kind_Camera, {{0, 0.5f}, {1, 3.0f}}).values, 3);
    SEC::Initialize();
    EXPECT_TRUE(m_outputs.Has("offset_z(3)"));
    EXPECT_TRUE(m_outputs.Has("wobble(0.5)"));
    for (const std::string& line : m_outputs.lines)
        EXPECT_EQ(line.find("MAX"), std::string::npos) << line;
    // Nothing chose a rim or flow yet, and kinds without a default config have no values: not written.
    EXPECT_FALSE(m_outputs.Has_Prefix("shader__Rim"));
    EXPECT_FALSE(m_outputs.Has_Prefix("shader__tessery"));
    EXPECT_FALSE(m_outputs.Has_Prefix("blend("));

    // The first update has nothing new for the camera; the kinds the script left out get their
    // defaults; the flow tint pulses from the top.
    m_outputs.lines.clear();
    SEC::Update(0.0f);
    EXPECT_FALSE(m_outputs.Has_Prefix("offset_z"));
    EXPECT_TRUE(m_outputs.Has("final(1,1)"));
    EXPECT_TRUE(m_outputs.Has("blend(1,1,1,0,1,1,1)"));
    EXPECT_TRUE(m_outputs.Has("radial(0.5,0.5,0,0)"));
    EXPECT_TRUE(m_outputs.Has("shader__tessery__flow_light=1"));
    EXPECT_FALSE(m_outputs.Has_Prefix("shader__Rim"));
}

TEST_F(Shader_Effect_Control_Test, Only_A_Kind_Whose_Values_Changed_Calls_Its_Consumers_And_Then_All_Of_Them)
{
    SEC::Initialize();
    SEC::Update(1.0f / 60.0f);
    m_outputs.lines.clear();
    const float centre[2] = {0.25f, 0.75f};
    SEC::Set_Radial_Center(centre);
    SEC::Update(1.0f / 60.0f);
    EXPECT_TRUE(m_outputs.Has("radial(0.25,0.75,0,0)"));
    EXPECT_TRUE(m_outputs.Has("fx__lightshaft__brightness_treshold=0"));
    EXPECT_TRUE(m_outputs.Has("shaft(0)"));
    EXPECT_FALSE(m_outputs.Has_Prefix("final("));
    EXPECT_FALSE(m_outputs.Has_Prefix("blend("));
    EXPECT_FALSE(m_outputs.Has_Prefix("offset_z("));
}

TEST_F(Shader_Effect_Control_Test, Player_Flows_Reach_Their_Own_Rim_Set_And_The_Shared_Tint)
{
    SEC::Store_Script_Config(Id("light"), Config_Kind_Rim, Config<5>(Config_Kind_Rim, {{0, 0.8f}}).values, 5);
    SEC::Store_Script_Config(Id("dark"), Config_Kind_Rim, Config<5>(Config_Kind_Rim, {{0, 0.4f}}).values, 5);
    SEC::Store_Script_Config(Id("neutral"), Config_Kind_Rim, Config<5>(Config_Kind_Rim, {}).values, 5);
    SEC::Initialize();
    SEC::Set_Player_Flow(0, true, 1);
    SEC::Set_Player_Flow(1, false, -1);
    m_outputs.lines.clear();
    SEC::Update(0.0f);
    EXPECT_TRUE(m_outputs.Has("shader__Rim__Amount=0.8"));
    EXPECT_TRUE(m_outputs.Has("shader__Rim__Amount2=0.4"));
    EXPECT_EQ(SEC::Get_Flow_Table().Get_Blend(0).target, 1.0f);

    // A flow value other than -1, 0 and 1 changes nothing.
    SEC::Set_Player_Flow(0, true, 2);
    EXPECT_EQ(SEC::Get_Rim_Table(0).Get_Blend(0).target, 0.8f);
    EXPECT_EQ(SEC::Get_Flow_Table().Get_Blend(0).target, 1.0f);
    // The later flow changes blend over 0.35 s.
    SEC::Set_Player_Flow(0, true, 0);
    EXPECT_EQ(SEC::Get_Rim_Table(0).Get_Blend(0).duration, 0.35f);
    // The players ask every step: the same flow again keeps the blend going.
    SEC::Update(0.1f);
    const float elapsed = SEC::Get_Rim_Table(0).Get_Blend(0).elapsed;
    EXPECT_GT(elapsed, 0.0f);
    SEC::Set_Player_Flow(0, true, 0);
    EXPECT_EQ(elapsed, SEC::Get_Rim_Table(0).Get_Blend(0).elapsed);
}

TEST_F(Shader_Effect_Control_Test, A_Level_Bloom_The_Script_Lacks_Falls_Back_To_The_Default_With_One_Log_Line)
{
    SEC::Store_Script_Config(SEC::Default_Config_Id, Config_Kind_Bloom, Config<14>(Config_Kind_Bloom, {}).values, 14);
    SEC::Store_Script_Config(Id("cave"), Config_Kind_Bloom, Config<14>(Config_Kind_Bloom, {{9, 3.0f}}).values, 14);
    SEC::Initialize();
    SEC::Set_Level_Bloom(Id("cave"));
    EXPECT_EQ(SEC::Get_Current_Config(Config_Kind_Bloom), Id("cave"));
    SEC::Update(0.0f);
    EXPECT_TRUE(m_outputs.Has("final(3,1)"));
    SEC::Set_Level_Bloom(Id("missing"));
    EXPECT_EQ(SEC::Get_Current_Config(Config_Kind_Bloom), SEC::Default_Config_Id);
    EXPECT_EQ(SEC::Get_Bloom_Table().Get_Blend(9).current, 1.0f);
    EXPECT_EQ(m_log->Count("Failed to set bloom config for level"), 1);
}

// Effect "pulse": total time 2, one radial curve with keys (0.5, a) and (1.0, b).
Effect_Def Two_Key_Effect(float a, float b, s32 priority = 0)
{
    Effect_Def def;
    def.total_time = 2.0f;
    def.priority = priority;
    Effect_Track& track = def.tracks.Append(Effect_Track());
    track.type = Config_Kind_Radial;
    Param_Track& param = track.params.Append(Param_Track());
    param.param_id = 2; // radial_amount
    param.nodes.Append({a, 0.5f});
    param.nodes.Append({b, 1.0f});
    return def;
}

TEST_F(Shader_Effect_Control_Test, A_Timed_Curve_Heads_For_Each_Key_In_Turn_Then_Back_To_Its_Config)
{
    SEC::Initialize();
    ASSERT_TRUE(SEC::Store_Effect(Id("pulse"), Two_Key_Effect(4.0f, 8.0f)));
    SEC::Start_Effect(Id("pulse"));
    // Per step of 0.25 s from the start: the radial_amount blend's target and duration right after
    // the step's overrides (the config value is 0).
    struct Step {
        float elapsed;
        float target;
        float duration;
        bool active_after;
    };
    const Step steps[] = {
        {0.0f, 4.0f, 0.5f, true},   {0.25f, 4.0f, 0.5f, true}, {0.5f, 4.0f, 0.5f, true},
        {0.75f, 8.0f, 0.25f, true}, {1.0f, 8.0f, 0.25f, true}, {1.25f, 0.0f, 0.75f, true},
        {1.5f, 0.0f, 0.75f, true},  {1.75f, 0.0f, 0.75f, true}, {2.0f, 0.0f, 0.75f, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.elapsed);
        EXPECT_EQ(SEC::Get_Channel(0).elapsed, step.elapsed);
        SEC::Advance_Effects(0.25f);
        const Param_Blend& blend = SEC::Get_Radial_Table().Get_Blend(2);
        EXPECT_EQ(blend.target, step.target);
        EXPECT_EQ(blend.duration, step.duration);
        EXPECT_EQ(SEC::Get_Channel(0).active != 0, step.active_after);
        SEC::Get_Radial_Table().Update(0.25f, false);
    }
    EXPECT_EQ(SEC::Get_Radial_Table().Get_Blend(2).current, 0.0f);
}

TEST_F(Shader_Effect_Control_Test, Key_At_Zero_Looping_Priorities_And_Replacing)
{
    SEC::Initialize();
    Effect_Def at_zero = Two_Key_Effect(3.0f, 3.0f);
    at_zero.tracks[0].params[0].nodes[0].time = 0.0f;
    at_zero.looping = 1;
    at_zero.total_time = 0.5f;
    SEC::Store_Effect(Id("at_zero"), at_zero);
    SEC::Store_Effect(Id("high"), Two_Key_Effect(7.0f, 7.0f, 3));
    SEC::Store_Effect(Id("other_low"), Two_Key_Effect(5.0f, 5.0f, 0));

    SEC::Start_Effect(Id("at_zero"));
    SEC::Advance_Effects(0.25f);
    const Param_Blend& blend = SEC::Get_Radial_Table().Get_Blend(2);
    EXPECT_EQ(blend.current, 3.0f); // a key at time 0 applies at once
    EXPECT_EQ(blend.duration, 0.0f);
    SEC::Advance_Effects(0.25f);
    SEC::Advance_Effects(0.25f); // elapsed 0.75 > 0.5: loops
    EXPECT_TRUE(SEC::Get_Channel(0).active);
    EXPECT_EQ(SEC::Get_Channel(0).elapsed, 0.0f);

    // The higher channel drives a parameter both drive.
    SEC::Start_Effect(Id("high"));
    SEC::Advance_Effects(0.25f);
    EXPECT_EQ(blend.target, 7.0f);
    // A new effect of the same priority replaces the playing one at once.
    SEC::Start_Effect(Id("other_low"));
    EXPECT_EQ(SEC::Get_Channel(0).elapsed, 0.0f);
    EXPECT_EQ(SEC::Get_Channel(0).curves[0].track.nodes[0].value, 5.0f);

    // Unknown ids log and change nothing; a reset stops every channel.
    SEC::Start_Effect(Id("never_defined"));
    EXPECT_EQ(m_log->Count("Effect_Control: Could not find effect"), 1);
    SEC::Reset_All();
    EXPECT_FALSE(SEC::Get_Channel(0).active);
    EXPECT_FALSE(SEC::Get_Channel(3).active);
}

TEST_F(Shader_Effect_Control_Test, A_Stored_Definition_Stays_Until_The_Table_Is_Emptied_While_Playing_Copies_Stay)
{
    EXPECT_TRUE(SEC::Store_Effect(Id("e"), Two_Key_Effect(1.0f, 1.0f)));
    EXPECT_FALSE(SEC::Store_Effect(Id("e"), Two_Key_Effect(2.0f, 2.0f)));
    EXPECT_EQ(SEC::Find_Effect(Id("e"))->tracks[0].params[0].nodes[0].value, 1.0f);
    SEC::Initialize();
    SEC::Start_Effect(Id("e"));
    SEC::Clear_Effects();
    EXPECT_EQ(SEC::Find_Effect(Id("e")), nullptr);
    EXPECT_TRUE(SEC::Get_Channel(0).active);
    SEC::Advance_Effects(0.25f);
    EXPECT_EQ(SEC::Get_Radial_Table().Get_Blend(2).target, 1.0f);
}

} // namespace
