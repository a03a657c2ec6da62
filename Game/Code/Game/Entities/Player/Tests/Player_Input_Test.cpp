// The player's input state: a controller condensed into the 36-byte record, the buffers, disabled
// input, the automatic walk, playback from a file, and players driven from input-frame files.
#include "Player_Test_Support.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Player/Input_Frame_File.h"
#include "Game/Entities/Player/Player_States.h"
#include "Network/Lockstep/Input_Frame_Controller.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace JQZ_ORVO;
using namespace Player_Test;

namespace {

class Player_Input_Test : public Player_Fixture {};

std::string Temp_Path(const char* name)
{
    return std::string(::testing::TempDir()) + name;
}

void Write_Text(const std::string& path, const char* text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

} // namespace

TEST_F(Player_Input_Test, A_Controller_Fills_Axes_Digital_Directions_And_Buttons)
{
    Player_Actor& p = Spawn({0.0f, 5.0f});
    struct Case {
        const char* name;
        void (*set)(Scripted_Controller&);
        float x, y;
        const char* bytes; // jump_pressed, jump_held, flow, attack, charge, revive, special 1, 3, 2
    };
    const Case cases[] = {
        {"sticks", [](Scripted_Controller& c) { c.value[13] = 0.5f; c.value[14] = -0.25f; }, 0.5f, -0.25f, "000000000"},
        {"left and right both down: right", [](Scripted_Controller& c) { c.value[13] = 0.3f; c.down[9] = c.down[10] = true; }, 1.0f, 0.0f, "000000000"},
        {"up and down both down: down", [](Scripted_Controller& c) { c.down[11] = c.down[12] = true; }, 0.0f, -1.0f, "000000000"},
        {"jump pressed and held", [](Scripted_Controller& c) { c.pressed[0] = c.down[0] = true; }, 0.0f, 0.0f, "110000000"},
        {"the triggers beyond 0.8", [](Scripted_Controller& c) { c.value[7] = 0.81f; c.value[3] = 0.9f; }, 0.0f, 0.0f, "000011000"},
        {"the triggers at 0.8", [](Scripted_Controller& c) { c.value[7] = 0.8f; c.value[3] = 0.8f; }, 0.0f, 0.0f, "000000000"},
        {"flow, attack and the specials", [](Scripted_Controller& c) { c.pressed[1] = c.pressed[2] = c.pressed[4] = c.pressed[5] = c.pressed[6] = true; }, 0.0f, 0.0f, "001100111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted_Controller pad;
        c.set(pad);
        p.Read_Input(&pad);
        const Player_Input_State& s = p.Get_Input_State();
        EXPECT_EQ(s.input_x, c.x);
        EXPECT_EQ(s.input_y, c.y);
        const u8 bytes[9] = {s.jump_pressed, s.jump_held, s.flow_switch_pressed, s.attack_pressed, s.charge_held,
                             s.revive_held, s.special_1_pressed, s.special_3_pressed, s.special_2_pressed};
        std::string text;
        for (u8 b : bytes)
            text += static_cast<char>('0' + b);
        EXPECT_EQ(text, c.bytes);
    }
}

TEST_F(Player_Input_Test, Presses_Arm_Their_Buffers_And_The_Jump_Buffer_Needs_Its_Flag)
{
    Player_Actor& p = Spawn({0.0f, 5.0f});
    const u32 buffered = Player_Control_Flags::Defaults | Player_Control_Flags::Jump_Buffer;
    p.Get_Controls().flags = buffered;
    Scripted_Controller pad;
    pad.pressed[0] = pad.pressed[1] = true;
    p.Read_Input(&pad);
    EXPECT_FLOAT_EQ(p.Get_Input_State().jump_counter, 0.12f);
    EXPECT_FLOAT_EQ(p.Get_Input_State().attack_counter, 0.15f);
    EXPECT_FLOAT_EQ(p.Get_Input_State().launch_jumping_counter, 0.3f) << "in the air a jump press arms the launch";
    // Without the Jump_Buffer flag (as by default) the buffer is held at 0.
    p.Get_Controls().flags = Player_Control_Flags::Defaults;
    p.Read_Input(&pad);
    EXPECT_EQ(p.Get_Input_State().jump_counter, 0.0f);
    // A step counts the buffers down; a read without a press keeps them.
    p.Get_Controls().flags = buffered;
    p.Read_Input(&pad);
    p.Step(Step);
    Scripted_Controller idle;
    p.Get_Controls().flags = buffered;
    p.Read_Input(&idle);
    EXPECT_NEAR(p.Get_Input_State().jump_counter, 0.12f - Step, 1e-6f);
    EXPECT_NEAR(p.Get_Input_State().attack_counter, 0.15f - Step, 1e-6f);
}

TEST_F(Player_Input_Test, Disabled_Input_Stays_Zero_But_An_Automatic_Walk_Still_Drives)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 0.05f});
    Scripted_Controller pad;
    pad.value[13] = 1.0f;
    pad.pressed[0] = true;
    p.Read_Input(&pad);
    p.Set_Input_Enabled(false);
    Player_Input_State zero;
    Clear_Input_State(zero);
    EXPECT_EQ(std::memcmp(&p.Get_Input_State(), &zero, sizeof zero), 0);
    p.Read_Input(&pad);
    EXPECT_EQ(std::memcmp(&p.Get_Input_State(), &zero, sizeof zero), 0);

    m_players->Walk_Players_To(3.0f);
    EXPECT_TRUE(m_players->Is_Any_Player_Walking());
    p.Get_Auto_Walk().Get_Frame().jump_pressed = 1;
    Run(1, &pad);
    EXPECT_EQ(p.Get_Input_State().input_x, 1.0f);
    EXPECT_EQ(p.Get_Input_State().jump_pressed, 1) << "the walk's press acts once";
    Run(1, &pad);
    EXPECT_EQ(p.Get_Input_State().jump_pressed, 0);
    Run(240, &pad);
    EXPECT_FALSE(m_players->Is_Any_Player_Walking()) << "the walk ends at its target";
    EXPECT_GE(p.Get_Position().x, 3.0f);
}

TEST_F(Player_Input_Test, A_Playing_Recorder_Replaces_The_Whole_Input)
{
    Player_Actor& p = Spawn({0.0f, 5.0f});
    const std::string path = Temp_Path("player_input_recorder.txt");
    Write_Text(path, "tessery-input-frames 1\n2 x=-0.5 attack\n");
    // The file lacks its end line: refused, nothing plays.
    std::string error;
    EXPECT_FALSE(p.Get_Input_Recorder().Load_File(path.c_str(), &error));
    EXPECT_NE(error.find("end"), std::string::npos) << error;
    Write_Text(path, "tessery-input-frames 1\n2 x=-0.5 attack\nend\n");
    ASSERT_TRUE(p.Get_Input_Recorder().Load_File(path.c_str(), &error)) << error;
    p.Get_Input_Recorder().Start_Playback(false);
    Scripted_Controller pad;
    pad.value[13] = 1.0f;
    for (int i = 0; i < 2; ++i) {
        p.Read_Input(&pad);
        EXPECT_EQ(p.Get_Input_State().input_x, -0.5f);
        EXPECT_EQ(p.Get_Input_State().attack_pressed, 1);
    }
    p.Read_Input(&pad);
    EXPECT_EQ(p.Get_Input_State().input_x, 1.0f) << "after the last frame the controller is read again";
    EXPECT_FALSE(p.Get_Input_Recorder().Is_Playing());
    std::remove(path.c_str());
}

// A frame quantised for the wire and read back through the frame controller gives the player the
// same input on both machines.
TEST_F(Player_Input_Test, The_Wire_Frame_Of_A_Controller_Reads_Back_Quantised)
{
    Player_Actor& p = Spawn({0.0f, 5.0f});
    Scripted_Controller pad;
    pad.value[13] = 0.3f;
    pad.value[14] = -2.0f;
    pad.value[7] = 0.9f;
    pad.down[0] = pad.pressed[0] = true;
    Player_Input_Frame frame = {};
    frame.m_state = Read_Input_Frame(&pad);
    Input_Frame_Controller wire(frame);
    p.Read_Input(&wire);
    EXPECT_EQ(p.Get_Input_State().input_x, 38.0f / 127.0f);
    EXPECT_EQ(p.Get_Input_State().input_y, -1.0f);
    EXPECT_EQ(p.Get_Input_State().charge_held, 1);
    EXPECT_EQ(p.Get_Input_State().jump_pressed, 1);
    EXPECT_EQ(p.Get_Input_State().jump_held, 1);
    EXPECT_EQ(Quantise_Axis(std::nanf("")), 0.0f);
}

// Players driven from input-frame files over a synthetic level: the same file gives the same
// positions, bit for bit, and the walk matches the ground rule step by step.
TEST_F(Player_Input_Test, Players_Driven_From_Files_Step_Exactly_And_Alike)
{
    const std::string path = Temp_Path("player_walk.txt");
    Write_Text(path, "tessery-input-frames 1\n# settle, walk right, brake\n30 idle\n45 x=1\n30 idle\nend\n");
    std::vector<Player_Input_State> frames;
    std::string error;
    ASSERT_TRUE(Read_Input_Frame_File(path.c_str(), frames, &error)) << error;
    ASSERT_EQ(frames.size(), 105u);

    std::vector<Vec2> runs[2];
    for (int run = 0; run < 2; ++run) {
        TearDown();
        SetUp();
        Add_Floor();
        Player_Actor& p = Spawn({0.0f, 0.05f});
        ASSERT_TRUE(p.Get_Input_Recorder().Load_File(path.c_str(), &error)) << error;
        p.Get_Input_Recorder().Start_Playback(false);
        float expected_vx = 0.0f;
        for (size_t i = 0; i < frames.size(); ++i) {
            const float before_x = p.Get_Position().x;
            Run(1);
            runs[run].push_back(p.Get_Position());
            // The first step of input is spent leaving standing, which holds the player still.
            if (i > 30 && i < 75) {
                // The ground rule, from rest, at full input: 22 per second squared up to 11.
                expected_vx = std::min(expected_vx + 22.0f * Step, 11.0f);
                if (expected_vx > 11.0f)
                    expected_vx = 11.0f;
                EXPECT_NEAR(p.Get_Velocity().x, expected_vx, 1e-4f) << i;
                EXPECT_NEAR(p.Get_Position().x - before_x, expected_vx * Step, 1e-4f) << i;
            }
        }
        EXPECT_EQ(p.Get_Velocity().x, 0.0f) << "half a second of no input brakes to a stop";
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i].x, runs[1][i].x) << i;
        EXPECT_EQ(runs[0][i].y, runs[1][i].y) << i;
    }
    std::remove(path.c_str());
}

// The deterministic members go to the recorder after the entity's own, with their widths; the
// visit itself changes nothing of the player.
TEST_F(Player_Input_Test, The_Visit_Offers_The_Deterministic_Members_In_Order)
{
    struct Recorder : Entity_State_Recorder {
        void Record(u32, u32 name, const void*, u32 size, u32) override { offered.push_back({name, size}); }
        std::vector<std::pair<u32, u32>> offered;
    } recorder;
    Player_Actor& p = Spawn({0.0f, 5.0f});
    Entity_State_Visitor visitor(nullptr, 0, 0, true, &recorder);
    const Player_Progression before = p.Get_Progress();
    p.Visit_State(visitor);
    EXPECT_EQ(std::memcmp(&before, &p.Get_Progress(), sizeof before), 0);
    // The entity's own members as one packed value, the player's 40, then the charge meter, the
    // beam, the absorber, the pickup balls and their random generator.
    ASSERT_EQ(recorder.offered.size(), 1u + 40u + 5u);
    const u32 cur_state = JQZ_Core_Dec_2005::Generate_MiniMD5("m_states->Get_Cur_State_Id()");
    EXPECT_EQ(recorder.offered[1], (std::pair<u32, u32>{cur_state, 4}));
    const u32 input_state = JQZ_Core_Dec_2005::Generate_MiniMD5("m_input_state");
    EXPECT_EQ(recorder.offered[6], (std::pair<u32, u32>{input_state, 36}));
    const u32 ethereal = JQZ_Core_Dec_2005::Generate_MiniMD5("m_ethereal");
    EXPECT_EQ(recorder.offered[40], (std::pair<u32, u32>{ethereal, 1}));
    const u32 meter = JQZ_Core_Dec_2005::Generate_MiniMD5("m_charge_meter");
    EXPECT_EQ(recorder.offered[41], (std::pair<u32, u32>{meter, 16}));
}
