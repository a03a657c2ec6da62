// The recorder and the feed together: what the steps applied, recorded and fed back through the
// co-op buffer, is applied again frame for frame (offline across restarted buffers; online over a
// link that drops and delays packets, replayed over one that does not); the recorder's files, its
// log lines and its failures.
#include "Core/Log.h"
#include "Core/Log_Capture.h"
#include "Core/Scoped_Env.h"
#include "Core/Scratch_Folder.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Player/Input_Frame_File.h"
#include "Main/Input_Frame_Feed.h"
#include "Main/Input_Frame_Recorder.h"
#include "Network/Lockstep/Controller_Buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

constexpr float Recorder_Step = 1.0f / 60.0f;
constexpr u32 Recorder_Log_Slot = 8;

// Packets between two buffers, each held back a few steps and some dropped; seeded.
class Test_Link {
public:
    explicit Test_Link(bool faults) : m_faults(faults) {}
    void Send(u32 to, const u8 (&bytes)[Player_Input_Packet::Size])
    {
        if (m_faults && Next() % 100 < 20)
            return;
        Packet p{to, m_now + (m_faults ? Next() % 5 : 1), {}};
        std::memcpy(p.bytes.data(), bytes, sizeof bytes);
        m_in_flight.push_back(p);
    }
    template <class Deliver>
    void Deliver_Due(Deliver deliver)
    {
        std::vector<Packet> later;
        for (const Packet& p : m_in_flight)
            if (p.due <= m_now)
                deliver(p.to, p.bytes.data());
            else
                later.push_back(p);
        m_in_flight.swap(later);
    }
    u32 m_now = 0;

private:
    struct Packet {
        u32 to;
        u32 due;
        std::array<u8, Player_Input_Packet::Size> bytes;
    };
    u32 Next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return (m_state >> 16) & 0x7FFF;
    }
    bool m_faults;
    u32 m_state = 2024;
    std::vector<Packet> m_in_flight;
};

// A buffer with the test's pad, link and sample source.
class Test_Buffer : public Controller_Buffer {
public:
    Test_Buffer(u32 players, u32 me, Event_Manager* events, Test_Link* link, Local_Sample_Source* source)
        : Controller_Buffer(players, me, events), m_link(link), m_me(me), m_source(source)
    {
    }
    Controller_State m_pad = {};

protected:
    Controller_State Read_Pad(Game_Controller*) override { return m_pad; }
    void Post_Packet(const u8 (&bytes)[Player_Input_Packet::Size]) override
    {
        if (m_link)
            m_link->Send(1 - m_me, bytes);
    }
    Local_Sample_Source* Get_Sample_Source() const override { return m_source; }

private:
    Test_Link* m_link;
    u32 m_me;
    Local_Sample_Source* m_source;
};

// The link's packets that are due go to their buffers.
void Deliver(Test_Link& link, Test_Buffer* (&sides)[2])
{
    link.Deliver_Due([&](u32 to, const u8* bytes) { sides[to]->Receive_Packet(bytes, Player_Input_Packet::Size); });
}

// A restless pad: every stick value in turn on the left stick's x, any value on its y, the
// triggers on both sides of the player's 0.8, buttons and the d-pad going down and up.
class Restless_Pad {
public:
    explicit Restless_Pad(u32 seed) : m_state(seed) {}
    Controller_State Next()
    {
        Controller_State pad = {};
        const u32 n = m_count++;
        pad.values[Pad_Left_X] = float(s32(n % 255) - 127) / 127.0f;
        pad.values[Pad_Left_Y] = float(s32(Random() % 2001) - 1000) / 1000.0f;
        pad.values[Pad_Left_Trigger] = float(Random() % 101) / 100.0f;
        pad.values[Pad_Right_Trigger] = float(Random() % 101) / 100.0f;
        pad.values[Pad_Right_X] = float(s32(Random() % 255) - 127) / 127.0f;
        for (u32 b = 0; b < Controller_Button_Count; ++b) {
            // Held for a while, then released for a while; the d-pad, which sets the stick, seldom.
            const bool held = (m_buttons >> b) & 1u;
            if (Random() % (held ? 4 : b < 4 ? 100 : 6) == 0)
                m_buttons ^= 1u << b;
            pad.values[b] = (m_buttons >> b) & 1u ? 1.0f : 0.0f;
        }
        return pad;
    }

private:
    u32 Random()
    {
        m_state = m_state * 214013u + 2531011u;
        return (m_state >> 16) & 0x7FFF;
    }
    u32 m_state;
    u32 m_count = 0;
    u32 m_buttons = 0;
};

// The first count frames of both are the same.
bool Same(const std::vector<Player_Input_State>& a, const std::vector<Player_Input_State>& b, size_t count)
{
    return a.size() >= count && b.size() >= count && std::memcmp(a.data(), b.data(), count * sizeof a[0]) == 0;
}

// The first frame where two runs differ, for the failure message.
std::string First_Difference(const std::vector<Player_Input_State>& a, const std::vector<Player_Input_State>& b)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0) {
            std::string text;
            Format_Input_Frames(&a[i], 1, text, nullptr);
            std::string other;
            Format_Input_Frames(&b[i], 1, other, nullptr);
            return "step " + std::to_string(i) + ":\n" + text + "against\n" + other;
        }
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

class Input_Frame_Recorder_Test : public ::testing::Test {
protected:
    Input_Frame_Recorder_Test()
    {
        Create_Event_Manager(m_events[0], true);
        Create_Event_Manager(m_events[1], true);
    }
    ~Input_Frame_Recorder_Test() override
    {
        Set_Step_Frame_Listener(nullptr);
        Set_Local_Sample_Source(nullptr);
    }
    bool Logged(s32 channel, const std::string& part) const { return m_log->Contains(channel, part); }

    Testing::Scratch_Folder m_folder{"tessery_recorder_"};
    Owner_Ptr<Event_Manager> m_events[2];
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{Recorder_Log_Slot};
};

// One step's frame of a player built from bits alone (no controller): buttons down, buttons
// pressed, and the stick.
Player_Input_Frame Frame(u32 down, u32 pressed, float x)
{
    Player_Input_Frame frame = {};
    frame.m_state.m_down = down;
    frame.m_state.m_pressed = pressed;
    frame.m_state.m_axes[0] = x;
    return frame;
}

} // namespace

TEST_F(Input_Frame_Recorder_Test, Offline_Recorded_Frames_Fed_Back_Are_Applied_Again_Frame_For_Frame)
{
    // Three levels, the longer two restarted on the way (the buffer disabled and enabled again), played
    // under one control preset, replayed under the other and under the same.
    const u32 level_calls[] = {700, 5, 300};
    auto play = [&](Local_Sample_Source* source, s32 preset, Input_Frame_Recorder& recorder) {
        Set_Step_Frame_Listener(&recorder);
        Restless_Pad pad(7);
        for (u32 calls : level_calls) {
            Test_Buffer buffer(1, 0, m_events[0].Get(), nullptr, source);
            for (u32 call = 0; call < calls; ++call) {
                buffer.m_pad = pad.Next();
                if (source != nullptr) {
                    // Fed, the pad must not count: it holds A down and the stick half right.
                    buffer.m_pad = {};
                    buffer.m_pad.values[Pad_A] = 1.0f;
                    buffer.m_pad.values[Pad_Left_X] = 0.5f;
                }
                if (call == 150) {
                    buffer.Disable();
                    buffer.Enable();
                }
                buffer.Push_Local_Frame(nullptr, preset, 0, Recorder_Step);
            }
        }
        Set_Step_Frame_Listener(nullptr);
    };
    const std::array<s32, 2> preset_cases[] = {{0, 1}, {1, 1}};
    for (const std::array<s32, 2>& presets : preset_cases) {
        SCOPED_TRACE("played under " + std::to_string(presets[0]) + ", replayed under " + std::to_string(presets[1]));
        const std::string path = m_folder / "played.frames";
        Input_Frame_Recorder played({path});
        play(nullptr, presets[0], played);
        ASSERT_TRUE(played.Write(true));
        const std::vector<Player_Input_State>& frames = played.Get_Frames(0);
        ASSERT_EQ(frames.size(), 698u + 4u + 298u) << "a step per call but the first of a buffer and of a restart";
        std::set<float> xs;
        for (const Player_Input_State& frame : frames)
            xs.insert(frame.input_x);
        EXPECT_EQ(xs.size(), 255u) << "every 127th of the stick was recorded";

        Input_Frame_Feed feed;
        ASSERT_TRUE(feed.Load({path}));
        Input_Frame_Recorder again({m_folder / "again.frames"});
        play(&feed, presets[1], again);
        EXPECT_TRUE(Same(again.Get_Frames(0), frames, frames.size()))
            << First_Difference(again.Get_Frames(0), frames);
    }
}

TEST_F(Input_Frame_Recorder_Test, Online_Each_Side_Fed_Its_Own_Players_Frames_Replays_The_Lossy_Game_Over_A_Clean_Link)
{
    // The game: both sides on their pads over a link that drops and delays; each side keeps what
    // its steps applied for both players.
    std::vector<Player_Input_State> played[2][2];
    {
        Test_Link link(true);
        Test_Buffer host(2, 0, m_events[0].Get(), &link, nullptr), client(2, 1, m_events[1].Get(), &link, nullptr);
        Test_Buffer* sides[2] = {&host, &client};
        Restless_Pad pads[2] = {Restless_Pad(3), Restless_Pad(5)};
        for (u32 t = 0; t < 1500; ++t) {
            link.m_now = t;
            Deliver(link, sides);
            for (u32 s = 0; s < 2; ++s) {
                sides[s]->m_pad = pads[s].Next();
                if (sides[s]->Push_Local_Frame(nullptr, s32(s), 0, Recorder_Step) == 1)
                    for (u32 p = 0; p < 2; ++p)
                        played[s][p].push_back(Input_From_Frame(sides[s]->Get_Player_Frame(p)));
            }
        }
    }
    const size_t steps = std::min(played[0][0].size(), played[1][0].size());
    ASSERT_GT(steps, 600u) << "the game went on";
    for (u32 p = 0; p < 2; ++p)
        ASSERT_TRUE(Same(played[0][p], played[1][p], steps)) << "both sides applied the same frames";

    // The replay: each side fed the frames of its own player, recorded on its own side, over a
    // link that loses nothing; the pads are held down and must not count.
    const std::string files[2] = {m_folder / "host.frames", m_folder / "client.frames"};
    for (u32 s = 0; s < 2; ++s)
        ASSERT_TRUE(Write_Input_Frame_File(files[s].c_str(), played[s][s].data(), steps, nullptr));
    Input_Frame_Feed feeds[2];
    ASSERT_TRUE(feeds[0].Load({files[0]}));
    ASSERT_TRUE(feeds[1].Load({files[1]}));
    std::vector<Player_Input_State> replayed[2][2];
    {
        Test_Link link(false);
        Test_Buffer host(2, 0, m_events[0].Get(), &link, &feeds[0]), client(2, 1, m_events[1].Get(), &link, &feeds[1]);
        Test_Buffer* sides[2] = {&host, &client};
        for (u32 t = 0; replayed[0][0].size() < steps || replayed[1][0].size() < steps; ++t) {
            ASSERT_LT(t, 3 * steps) << "the replay went on";
            link.m_now = t;
            Deliver(link, sides);
            for (u32 s = 0; s < 2; ++s) {
                sides[s]->m_pad.values[Pad_A] = 1.0f;
                sides[s]->m_pad.values[Pad_Left_X] = 0.5f;
                // The presets swapped: a frame does not depend on them.
                if (sides[s]->Push_Local_Frame(nullptr, s32(1 - s), 0, Recorder_Step) == 1)
                    for (u32 p = 0; p < 2; ++p)
                        replayed[s][p].push_back(Input_From_Frame(sides[s]->Get_Player_Frame(p)));
            }
        }
    }
    for (u32 s = 0; s < 2; ++s)
        for (u32 p = 0; p < 2; ++p) {
            SCOPED_TRACE("side " + std::to_string(s) + ", player " + std::to_string(p));
            EXPECT_TRUE(Same(replayed[s][p], played[0][p], steps)) << First_Difference(replayed[s][p], played[0][p]);
        }
}

TEST_F(Input_Frame_Recorder_Test, Online_A_Press_On_The_Second_Step_Of_A_Sample_Is_Made_On_The_First)
{
    // One sample covers two steps online: a tap written for step 3 alone must still reach the game.
    const std::string path = m_folder / "tap.frames";
    {
        std::ofstream(path) << "tessery-input-frames 1\n3 idle\nattack\n4 idle\nend\n";
    }
    Input_Frame_Feed feed;
    ASSERT_TRUE(feed.Load({path}));
    Test_Link link(false);
    Test_Buffer host(2, 0, m_events[0].Get(), &link, &feed), client(2, 1, m_events[1].Get(), &link, nullptr);
    Test_Buffer* sides[2] = {&host, &client};
    std::vector<Player_Input_State> applied;
    for (u32 t = 0; t < 40; ++t) {
        link.m_now = t;
        Deliver(link, sides);
        client.Push_Local_Frame(nullptr, 0, 0, Recorder_Step);
        if (host.Push_Local_Frame(nullptr, 0, 0, Recorder_Step) == 1)
            applied.push_back(Input_From_Frame(host.Get_Player_Frame(0)));
    }
    ASSERT_GE(applied.size(), 8u);
    std::vector<u32> presses;
    for (u32 i = 0; i < applied.size(); ++i)
        if (applied[i].attack_pressed)
            presses.push_back(i);
    EXPECT_EQ(presses, std::vector<u32>{2});
}

TEST_F(Input_Frame_Recorder_Test, Files_Are_Written_Every_600_Steps_And_At_The_End_And_A_Failed_Write_Leaves_None)
{
    const std::string paths[2] = {m_folder / "p0.frames", m_folder / "p1.frames"};
    Input_Frame_Recorder recorder({paths[0], paths[1]});
    const Player_Input_Frame frames[2] = {Frame(1u << Control_Jump, 1u << Control_Jump, 0.5f), Frame(0, 0, -1.0f)};
    // Offline first: one player; then a co-op stretch.
    for (u32 i = 0; i < 599; ++i)
        recorder.On_Step_Frames(frames, 1);
    EXPECT_FALSE(std::filesystem::exists(paths[0])) << "not before 600 steps";
    recorder.On_Step_Frames(frames, 1);
    std::vector<Player_Input_State> read;
    ASSERT_TRUE(Read_Input_Frame_File(paths[0].c_str(), read, nullptr));
    EXPECT_EQ(read.size(), 600u);
    EXPECT_FALSE(std::filesystem::exists(paths[1])) << "offline only player 0 plays";
    for (u32 i = 0; i < 10; ++i)
        recorder.On_Step_Frames(frames, 2);
    EXPECT_FALSE(Logged(JQZ_Core_Dec_2005::Log_Channel_Normal, "Input frames: recorded"));

    ASSERT_TRUE(recorder.Write(true));
    EXPECT_TRUE(Logged(JQZ_Core_Dec_2005::Log_Channel_Normal, "Input frames: recorded 610 steps to " + paths[0]));
    EXPECT_TRUE(Logged(JQZ_Core_Dec_2005::Log_Channel_Normal, "Input frames: recorded 610 steps to " + paths[1]));
    ASSERT_TRUE(Read_Input_Frame_File(paths[0].c_str(), read, nullptr));
    ASSERT_EQ(read.size(), 610u);
    EXPECT_EQ(read[0].input_x, 0.5f);
    EXPECT_TRUE(read[0].jump_pressed && read[0].jump_held);
    ASSERT_TRUE(Read_Input_Frame_File(paths[1].c_str(), read, nullptr));
    ASSERT_EQ(read.size(), 610u) << "the second player idles until it joins: frame n is step n in both";
    EXPECT_EQ(read[599].input_x, 0.0f);
    EXPECT_EQ(read[600].input_x, -1.0f);
    EXPECT_FALSE(std::filesystem::exists(paths[0] + ".part"));

    // A folder that is not there: an error line, and no file of any kind.
    const std::string lost = m_folder / "missing/p0.frames";
    Input_Frame_Recorder failing({lost});
    failing.On_Step_Frames(frames, 1);
    EXPECT_FALSE(failing.Write(true));
    EXPECT_TRUE(Logged(JQZ_Core_Dec_2005::Log_Channel_Error, "Input frames: recording not written: " + lost));
    EXPECT_FALSE(std::filesystem::exists(lost));
    EXPECT_FALSE(std::filesystem::exists(lost + ".part"));
}

TEST_F(Input_Frame_Recorder_Test, A_Value_That_Names_No_File_Records_Nothing)
{
    for (const char* value : {",", "a.frames,", "a.frames,b.frames,c.frames"}) {
        SCOPED_TRACE(value);
        m_log->Clear();
        Testing::Scoped_Env env("TESSERY_RECORD_FRAMES", value);
        Install_Input_Frame_Recorder_If_Asked();
        EXPECT_TRUE(Logged(JQZ_Core_Dec_2005::Log_Channel_Error, "TESSERY_RECORD_FRAMES names one or two files"));
        Test_Buffer buffer(1, 0, m_events[0].Get(), nullptr, nullptr);
        for (u32 i = 0; i < 3; ++i)
            buffer.Push_Local_Frame(nullptr, 0, 0, Recorder_Step);
        Finish_Input_Frame_Recording();
        EXPECT_FALSE(Logged(JQZ_Core_Dec_2005::Log_Channel_Normal, "Input frames: recorded"));
    }
}
