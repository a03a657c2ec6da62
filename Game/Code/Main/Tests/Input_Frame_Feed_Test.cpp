// The input-frame feed: a file's frames reach the player's actions one step each through the co-op
// buffer (under either control preset), nothing is pressed past the end, and a bad file leaves the
// pad in charge.
#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Core/Scoped_Env.h"
#include "Core/Scratch_Folder.h"
#include "Events/Event_Manager.h"
#include "Main/Input_Frame_Feed.h"
#include "Network/Lockstep/Controller_Buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

constexpr float Step = 1.0f / 60.0f;
constexpr u32 Log_Slot = 8;

// A buffer whose pad holds A down, so that a sample from the pad is told from a fed one.
class Pad_Buffer : public Controller_Buffer {
public:
    // One player in seat 0 makes the game offline, so a step waits for no other side's packets.
    explicit Pad_Buffer(Event_Manager* events) : Controller_Buffer(1, 0, events) {}

protected:
    // The controller argument is ignored, which lets the tests pass null to Push_Local_Frame.
    Controller_State Read_Pad(Game_Controller*) override
    {
        Controller_State pad = {};
        pad.values[Pad_A] = 1.0f;
        return pad;
    }
};

// The player's actions as the step reads them.
struct Read_Back {
    // Read fills these by position, so the order here and the order of its list must change
    // together.
    float x, y;
    bool jump_down, jump_pressed, attack_pressed, flow_pressed, special_1, special_2, special_3;
    float charge, revive;
};

// Looks the actions up by index through the frame's controller, which must not be null. Index 0 is
// read twice, as held and as newly pressed, to tell a jump kept down from one that starts on this
// step.
Read_Back Read(const Player_Input_Frame& frame)
{
    Game_Controller* c = frame.m_controller;
    return {c->Get_Value(13),     c->Get_Value(14),     c->Is_Down(0),        c->Was_Pressed(0),
            c->Was_Pressed(1),    c->Was_Pressed(2),    c->Was_Pressed(4),    c->Was_Pressed(5),
            c->Was_Pressed(6),    c->Get_Value(7),      c->Get_Value(3)};
}

// Built anew for each test, so every test starts with its own folder, event manager and log
// capture.
class Input_Frame_Feed_Test : public ::testing::Test {
protected:
    Input_Frame_Feed_Test()
    {
        Create_Event_Manager(m_events, true);
    }
    ~Input_Frame_Feed_Test() override
    {
        // A failed ASSERT leaves the test body before its own reset, and the source is shared by
        // all buffers, so it is cleared here for the next test.
        Set_Local_Sample_Source(nullptr);
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_folder / name;
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // complete before its path is returned. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    bool Logged(s32 channel, const std::string& part) const { return m_log->Contains(channel, part); }

    Testing::Scratch_Folder m_folder{"tessery_feed_"};
    Owner_Ptr<Event_Manager> m_events;
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{Log_Slot};
};

} // namespace

TEST_F(Input_Frame_Feed_Test, Frames_Reach_The_Players_Actions_In_Order_Under_Both_Presets)
{
    // Each line between the header and "end" is one step, and what a line leaves out is zero or
    // released. The second line has jump_held without jump, so the jump is down but not newly
    // pressed.
    const std::string path = Write("run.txt", "tessery-input-frames 1\n"
                                              "x=0.5 y=-1 jump jump_held\n"
                                              "x=0.3 jump_held attack charge\n"
                                              "flow_switch revive special_1\n"
                                              "special_2 special_3\n"
                                              "end\n");
    // Frame by frame: what the step's player reads. 0.3 comes back as the nearest 127th.
    const Read_Back expected[] = {
        {0.5f, -1.0f, true, true, false, false, false, false, false, 0.0f, 0.0f},
        {0.3f, 0.0f, true, false, true, false, false, false, false, 1.0f, 0.0f},
        {0.0f, 0.0f, false, false, false, true, true, false, false, 0.0f, 1.0f},
        {0.0f, 0.0f, false, false, false, false, false, true, true, 0.0f, 0.0f},
    };
    // Feed and buffer are made again for each preset, so both passes start at the file's first
    // frame.
    for (s32 preset : {0, 1}) {
        SCOPED_TRACE(preset);
        Input_Frame_Feed feed;
        ASSERT_TRUE(feed.Load({path}));
        Set_Local_Sample_Source(&feed);
        Pad_Buffer buffer(m_events.Get());
        EXPECT_EQ(buffer.Push_Local_Frame(nullptr, preset, 0, Step), 0u) << "the first step only takes a frame";
        for (size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(i);
            // Steps run one call behind the samples: call i + 2 applies file frame i, so four
            // frames take five calls.
            ASSERT_EQ(buffer.Push_Local_Frame(nullptr, preset, 0, Step), 1u);
            const Read_Back got = Read(buffer.Get_Player_Frame(0));
            const Read_Back& want = expected[i];
            // Rounding to a 127th moves an axis by half of one at most: 0.3 is 38.1 of them and
            // comes back as 38/127, about 0.2992.
            EXPECT_NEAR(got.x, want.x, 0.5f / 127.0f);
            EXPECT_EQ(got.x, Quantise_Axis(got.x)) << "fed axes are quantised like a pad's";
            EXPECT_NEAR(got.y, want.y, 0.5f / 127.0f);
            EXPECT_EQ(got.jump_down, want.jump_down);
            EXPECT_EQ(got.jump_pressed, want.jump_pressed);
            EXPECT_EQ(got.attack_pressed, want.attack_pressed);
            EXPECT_EQ(got.flow_pressed, want.flow_pressed);
            EXPECT_EQ(got.special_1, want.special_1);
            EXPECT_EQ(got.special_2, want.special_2);
            EXPECT_EQ(got.special_3, want.special_3);
            // Only the side of 0.8 is compared, not the exact trigger value.
            EXPECT_EQ(got.charge > 0.8f, want.charge > 0.8f);
            EXPECT_EQ(got.revive > 0.8f, want.revive > 0.8f);
        }
        // The feed ends with this iteration, so the source must not go on pointing to it.
        Set_Local_Sample_Source(nullptr);
    }
}

TEST_F(Input_Frame_Feed_Test, Past_The_End_Nothing_Is_Pressed_And_The_End_Is_Logged_Once)
{
    Input_Frame_Feed feed;
    // The leading 2 repeats the frame, so this one line covers steps 0 and 1.
    ASSERT_TRUE(feed.Load({Write("short.txt", "tessery-input-frames 1\n2 x=1 jump_held\nend\n")}));
    Set_Local_Sample_Source(&feed);
    Pad_Buffer buffer(m_events.Get());
    // Six calls apply five steps: two from the file, then three past its end.
    for (int step = 0; step < 6; ++step)
        buffer.Push_Local_Frame(nullptr, 0, 0, Step);
    const Read_Back last = Read(buffer.Get_Player_Frame(0));
    EXPECT_EQ(last.x, 0.0f);
    EXPECT_FALSE(last.jump_down) << "neither the file nor the pad";
    // The step logged is the number of frames the file held, and the later steps past the end must
    // not log it again.
    EXPECT_EQ(m_log->Count("Input frames: " + m_folder / "short.txt" + " ended at step 2"), 1);
}

TEST_F(Input_Frame_Feed_Test, A_Bad_File_Logs_Its_Line_And_Leaves_The_Pad_In_Charge)
{
    const struct {
        const char* name;
        const char* text; // null: no file
        // Lines are counted from 1 with the header included. The cut file lacks its "end", which
        // is reported at its last line, 2.
        const char* error; // in the error line, after the file's path
    } cases[] = {
        {"typo.txt", "tessery-input-frames 1\n3 x=1\njupm\nend\n", ": line 3: "},
        {"cut.txt", "tessery-input-frames 1\n3 x=1\n", ": line 2: "},
        {"missing.txt", nullptr, ": cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->Clear();
        const std::string path = c.text ? Write(c.name, c.text) : m_folder / c.name;
        // Must be set before the install call below, which takes the path from it.
        Testing::Scoped_Env env("TESSERY_INPUT_FRAMES", path.c_str());
        Install_Input_Frames_If_Asked();
        Pad_Buffer buffer(m_events.Get());
        buffer.Push_Local_Frame(nullptr, 0, 0, Step);
        ASSERT_EQ(buffer.Push_Local_Frame(nullptr, 0, 0, Step), 1u);
        EXPECT_TRUE(Logged(JQZ_Core_Dec_2005::Log_Channel_Error, path + c.error));
        // Only the pad holds jump. The first two files have valid x=1 frames before the error, and
        // had those been fed, jump would be up.
        EXPECT_TRUE(Read(buffer.Get_Player_Frame(0)).jump_down) << "the pad is read";
    }
}
