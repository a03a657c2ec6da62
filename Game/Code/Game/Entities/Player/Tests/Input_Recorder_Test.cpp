// Tests of Input_Recorder and the input frame file: playback order, looping, the file's round trip and its errors.
#include "Game/Entities/Player/Input_Frame_File.h"
#include "Game/Entities/Player/Input_Recorder.h"

#include "Core/Log_Capture.h"
#include "Core/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Log_Capture_Strip_Time;
using JQZ_Core_Dec_2005::Log_Channel_Error;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;

namespace {

// Checks that recorded input plays back in order and that its text form survives writing and
// reading unchanged. Frames are built in code or parsed from text; the playback tests hand them to
// a recorder and drain it through Play, whose floats compare in one line. Tests of a refusal first
// store a good frame, so that a failed call can be seen to leave it alone. Where log lines matter,
// the capture is set up before the recorder.
Player_Input_State Frame_X(float x)
{
    Player_Input_State frame;
    Clear_Input_State(frame);
    frame.input_x = x;
    return frame;
}

// Compares bytes, not values, so it is stricter than == on the fields: 0.0f and -0.0f differ here.
// Both frames should start from Clear_Input_State, or a field nobody set could make them differ.
bool Same(const Player_Input_State& a, const Player_Input_State& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

/// The input_x of each frame the recorder hands out in n calls (NAN for none).
std::vector<float> Play(Input_Recorder& recorder, int n)
{
    std::vector<float> xs;
    for (int i = 0; i < n; ++i) {
        const Player_Input_State* frame = recorder.Next_Frame();
        // NAN equals nothing, itself included, so a missing frame fails a comparison with any
        // expected number.
        xs.push_back(frame ? frame->input_x : NAN);
    }
    return xs;
}

void Write_Text(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    ASSERT_EQ(std::fclose(file), 0);
}

bool Exists(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

} // namespace

TEST(Input_Recorder_Test, An_Empty_Recorder_Stops_And_Gives_Nothing)
{
    Scoped_Log_Capture log(9, Log_Capture_Strip_Time);
    Input_Recorder recorder;
    EXPECT_FALSE(recorder.Is_Playing());
    // Starting with no frames still counts as playing; the first Next_Frame finds nothing, returns
    // null and ends playback. This holds with the loop flag set, so a loop over zero frames ends
    // instead of going round.
    recorder.Start_Playback(true);
    EXPECT_TRUE(recorder.Is_Playing());
    EXPECT_EQ(recorder.Next_Frame(), nullptr);
    EXPECT_FALSE(recorder.Is_Playing());
    EXPECT_TRUE(log->Has_Line("Playback ended"));
}

TEST(Input_Recorder_Test, Plays_In_Order_And_Ends_With_The_Last_Frame)
{
    Scoped_Log_Capture log(9, Log_Capture_Strip_Time);
    Input_Recorder recorder;
    ASSERT_TRUE(recorder.Set_Frames({Frame_X(0.25f), Frame_X(0.5f), Frame_X(0.75f)}));
    recorder.Start_Playback(false);
    // Two of three frames leave playback running and the log silent; the end comes with the call
    // that hands out the third, not with a further call.
    EXPECT_EQ(Play(recorder, 2), (std::vector<float>{0.25f, 0.5f}));
    EXPECT_TRUE(recorder.Is_Playing());
    EXPECT_FALSE(log->Contains("Playback ended"));
    EXPECT_EQ(Play(recorder, 1), (std::vector<float>{0.75f}));
    EXPECT_FALSE(recorder.Is_Playing()); // ended with the last frame, which was still handed out
    EXPECT_TRUE(log->Has_Line("Playback ended"));
    EXPECT_EQ(recorder.Next_Frame(), nullptr);
    // Starting again plays from the first frame.
    recorder.Start_Playback(false);
    EXPECT_EQ(Play(recorder, 1), (std::vector<float>{0.25f}));
}

TEST(Input_Recorder_Test, With_The_Loop_Flag_The_First_Frame_Follows_The_Last)
{
    Input_Recorder recorder;
    ASSERT_TRUE(recorder.Set_Frames({Frame_X(1.0f), Frame_X(-1.0f)}));
    recorder.Start_Playback(true);
    // Five calls over two frames read indices 0, 1, 0, 1, 0, so the wrap is passed twice.
    EXPECT_EQ(Play(recorder, 5), (std::vector<float>{1.0f, -1.0f, 1.0f, -1.0f, 1.0f}));
    EXPECT_TRUE(recorder.Is_Playing());
    recorder.Stop_Playback();
    EXPECT_FALSE(recorder.Is_Playing());
}

TEST(Input_Recorder_Test, More_Frames_Than_The_Store_Holds_Are_Refused)
{
    Scoped_Log_Capture log(9, Log_Capture_Strip_Time);
    Input_Recorder recorder;
    ASSERT_TRUE(recorder.Set_Frames({Frame_X(1.0f)}));
    // One frame above the limit, which the logged 1000001 puts at 1000000. The stored frame has
    // 1.0 and the refused ones 0.5, so the value played below tells whether the old frame
    // survived.
    EXPECT_FALSE(recorder.Set_Frames(std::vector<Player_Input_State>(Input_Recorder::max_frames + 1, Frame_X(0.5f))));
    EXPECT_EQ(log->Count(Log_Channel_Error, "1000001 frames refused"), 1);
    ASSERT_EQ(recorder.Get_Frame_Count(), 1u);
    recorder.Start_Playback(false);
    EXPECT_EQ(Play(recorder, 1), (std::vector<float>{1.0f}));
}

TEST(Input_Frame_File_Test, Written_Frames_Read_Back_Bit_For_Bit)
{
    std::vector<Player_Input_State> frames;
    const float floats[] = {0.1f, -0.0f, 1e-45f /* smallest subnormal */, std::numeric_limits<float>::max(),
                            -1.0f / 3.0f, 0.12f, 3.14159274f};
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        Player_Input_State f;
        Clear_Input_State(f);
        f.frame_word = i == 0 ? 0xFFFFFFFFu : u32(i);
        f.input_x = floats[i];
        // Shifting the index by one more for each field lets each of the five float fields take
        // all seven values over the loop: for i = 5, input_y takes floats[6] and jump_counter
        // wraps to floats[0].
        f.input_y = floats[(i + 1) % std::size(floats)];
        f.jump_counter = floats[(i + 2) % std::size(floats)];
        f.attack_counter = floats[(i + 3) % std::size(floats)];
        f.launch_jumping_counter = floats[(i + 4) % std::size(floats)];
        u8* bytes = &f.jump_pressed;
        // Fills the nine one-byte fields that start at jump_pressed, so they must stay adjacent.
        // For i = 0 they get 0 1 2 0 255 2 0 1 2: unset, the plain 1, a value that has to be
        // written out, and the largest a byte holds.
        for (int b = 0; b < 9; ++b)
            bytes[b] = u8((i + b) % 3 == 0 ? 0 : (b == 4 ? 255 : (i + b) % 3));
        frames.push_back(f);
        frames.push_back(f); // runs fold into counted lines
    }
    frames.push_back(Frame_X(0.0f));

    Testing::Scratch_Folder folder;
    ASSERT_TRUE(folder.Is_Made());
    const std::string path = folder / "frames.txt";
    std::string error;
    ASSERT_TRUE(Write_Input_Frame_File(path.c_str(), frames.data(), frames.size(), &error)) << error;
    Input_Recorder recorder;
    ASSERT_TRUE(recorder.Load_File(path.c_str(), &error)) << error;
    ASSERT_EQ(recorder.Get_Frame_Count(), frames.size());
    recorder.Start_Playback(false);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Player_Input_State* frame = recorder.Next_Frame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(Same(*frame, frames[i])) << "frame " << i;
    }
}

TEST(Input_Frame_File_Test, The_Writer_Folds_Runs_Into_Readable_Lines)
{
    // The runs have lengths 3, 1 and 2. A count is written only when it is above one, a frame with
    // nothing set becomes idle, fields at zero are left out, and a byte field at 1 is just its
    // name, while special_2_pressed = 2 needs its value.
    std::vector<Player_Input_State> frames(3, Frame_X(0.0f));
    Player_Input_State jump = Frame_X(1.0f);
    jump.jump_pressed = 1;
    jump.jump_counter = 0.12f;
    jump.special_2_pressed = 2;
    frames.push_back(jump);
    frames.push_back(Frame_X(-0.5f));
    frames.push_back(Frame_X(-0.5f));
    std::string text;
    ASSERT_TRUE(Format_Input_Frames(frames.data(), frames.size(), text, nullptr));
    EXPECT_EQ(text, "tessery-input-frames 1\n"
                    "3 idle\n"
                    "x=1 jump special_2=2 jump_counter=0.12\n"
                    "2 x=-0.5\n"
                    "end\n");
    // text still holds the previous result, so this also shows that the call replaces the content
    // instead of appending. A null pointer is accepted with a count of zero.
    ASSERT_TRUE(Format_Input_Frames(nullptr, 0, text, nullptr));
    EXPECT_EQ(text, "tessery-input-frames 1\nend\n");
}

TEST(Input_Frame_File_Test, A_Hand_Written_File_Reads_As_Documented)
{
    // Mixes what a person may type: CRLF line ends, blank lines, leading spaces, a tab between
    // tokens, comments after tokens. The lines give 2 + 1 + 3 + 1 = 7 frames, where the bare 3
    // stands for three idle ones.
    const std::string text = "tessery-input-frames 1\r\n"
                             "# stand, then jump and run right\r\n"
                             "\r\n"
                             "2 idle\r\n"
                             "  x=1\tjump jump_held jump_counter=0.12   # the press\r\n"
                             "3\r\n"
                             "y=-1 attack charge revive special_1 special_3 flow_switch frame_word=0x10 "
                             "attack_counter=1e-1 launch_jumping_counter=0.3\r\n"
                             "end\r\n"
                             "# nothing but comments after the end\r\n";
    std::vector<Player_Input_State> frames;
    std::string error;
    ASSERT_TRUE(Parse_Input_Frames(text, frames, &error)) << error;
    ASSERT_EQ(frames.size(), 7u);
    Player_Input_State expected[7];
    for (Player_Input_State& f : expected)
        Clear_Input_State(f);
    // Index 2 follows the two idle frames, 3 to 5 stay cleared for the bare count, and 6 is the
    // last line. A name without a value stores 1.
    expected[2].input_x = 1.0f;
    expected[2].jump_pressed = 1;
    expected[2].jump_held = 1;
    expected[2].jump_counter = 0.12f;
    Player_Input_State& last = expected[6];
    last.input_y = -1.0f;
    last.attack_pressed = last.charge_held = last.revive_held = 1;
    last.special_1_pressed = last.special_3_pressed = last.flow_switch_pressed = 1;
    last.frame_word = 16;
    last.attack_counter = 0.1f;
    last.launch_jumping_counter = 0.3f;
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_TRUE(Same(frames[i], expected[i])) << "frame " << i;
}

TEST(Input_Frame_File_Test, Bad_Input_Is_Refused_Naming_Its_Line)
{
    const std::string header = "tessery-input-frames 1\n";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "line 1: not an input frame file"},
        {"\n" + header + "end\n", "line 1: not an input frame file"},
        {"tessery-input-frames\nend\n", "line 1: not an input frame file"},
        {"tessery-input-frames 2\nend\n", "line 1: unsupported version '2'"},
        {header + "x=1 jupm\nend\n", "line 2: unknown token 'jupm'"},
        {header + "\n-3 x=1\nend\n", "line 3: unknown token '-3'"},
        {header + std::string("\x01\xff\n", 3) + "end\n", "line 2: unknown token '\?\?'"},
        {header + "x=abc\nend\n", "line 2: bad number in 'x=abc'"},
        {header + "x=\nend\n", "line 2: bad number in 'x='"},
        {header + "y=0.5.1\nend\n", "line 2: bad number in 'y=0.5.1'"},
        {header + "x=+1\nend\n", "line 2: bad number in 'x=+1'"},
        {header + "x=1e50\nend\n", "line 2: bad number in 'x=1e50'"},
        {header + "x=nan\nend\n", "line 2: 'x=nan' is not a finite number"},
        {header + "jump_counter=inf\nend\n", "line 2: 'jump_counter=inf' is not a finite number"},
        {header + "y=-infinity\nend\n", "line 2: 'y=-infinity' is not a finite number"},
        {header + "jump=256\nend\n", "line 2: bad number in 'jump=256' (a whole number 0 to 255)"},
        {header + "frame_word=4294967296\nend\n", "line 2: bad number in 'frame_word=4294967296'"},
        {header + "x\nend\n", "line 2: 'x' needs a value"},
        {header + "x=1 jump x=-1\nend\n", "line 2: 'x' given twice"},
        {header + "0 x=1\nend\n", "line 2: bad count '0'"},
        {header + "1000001\nend\n", "line 2: bad count '1000001'"},
        {header + "99999999999999999999999\nend\n", "line 2: bad count"},
        {header + "600000\n# half way\n400000 x=1\n1\nend\n", "line 5: more than 1000000 frames"},
        {header + "x=1\n", "line 2: the file ends without its 'end' line"},
        {header + "x=1\nend x=1\n", "line 3: 'end' must stand alone"},
        {header + "end\nx=1\n", "line 3: text after 'end'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Player_Input_State> frames{Frame_X(0.5f)};
        std::string error;
        EXPECT_FALSE(Parse_Input_Frames(c.text, frames, &error));
        // rfind with position 0 can match only at the start, so the case holds the message's
        // beginning.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        ASSERT_EQ(frames.size(), 1u); // left as it was
        EXPECT_EQ(frames[0].input_x, 0.5f);
    }
}

TEST(Input_Frame_File_Test, File_Failures_Are_Reported_And_Change_Nothing)
{
    Scoped_Log_Capture log(9, Log_Capture_Strip_Time);
    Testing::Scratch_Folder folder;
    ASSERT_TRUE(folder.Is_Made());
    std::string error;

    // Frames the reader would refuse are not written, and no file is left.
    const std::vector<Player_Input_State> frames{Frame_X(1.0f), Frame_X(NAN)};
    const std::string refused = folder / "nan.txt";
    EXPECT_FALSE(Write_Input_Frame_File(refused.c_str(), frames.data(), frames.size(), &error));
    // Frames are counted from 0 in this message, so frame 1 is the one with NAN; the valid frame
    // before it must not leave a partial file.
    EXPECT_NE(error.find("frame 1: x is not a finite number"), std::string::npos) << error;
    EXPECT_FALSE(Exists(refused));

    const std::string nowhere = folder / "no/such/folder/frames.txt";
    // A count of 1 passes only the valid frame, so the failure comes from the missing folder and
    // not from the NAN.
    EXPECT_FALSE(Write_Input_Frame_File(nowhere.c_str(), frames.data(), 1, &error));
    EXPECT_EQ(error.rfind(nowhere + ": cannot create", 0), 0u) << error;

    // A recorder keeps its frames when a load fails, and logs why.
    Input_Recorder recorder;
    ASSERT_TRUE(recorder.Set_Frames({Frame_X(0.25f)}));
    const std::string bad = folder / "bad.txt";
    Write_Text(bad, "tessery-input-frames 1\nx=1 dash\nend\n");
    const std::string missing = folder / "missing.txt";
    // One path for each stage: parsing the text, opening the file, and reading from it, for which
    // the path of a folder is used.
    struct Case {
        std::string path;
        std::string error;
    } const cases[] = {
        {bad, bad + ": line 2: unknown token 'dash'"},
        {missing, missing + ": cannot open"},
        {folder.Path(), folder.Path() + ": cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log->Clear();
        EXPECT_FALSE(recorder.Load_File(c.path.c_str(), &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(log->Count(Log_Channel_Error, c.error), 1);
        ASSERT_EQ(recorder.Get_Frame_Count(), 1u);
    }
    recorder.Start_Playback(false);
    EXPECT_EQ(Play(recorder, 1), (std::vector<float>{0.25f}));
}
