// Tests of what the audio system makes heard: volumes down the category tree, mute, the listener,
// reverb and streams, measured on the rendered output.
#include "Audio_Test_Support.h"

#include "Audio_Channel_Impl.h"

#include <cmath>
#include <ostream>

using namespace Audio_Test;
using namespace JQZ_PLAT_Audio_Oct_2004;
using JQZ_Core_Dec_2005::Log_Channel_Warning;

namespace {

// The text goes behind Manifest_Header, which declares the categories named here. hum and theme
// loop, so their level can be measured again and again; they sit under different top categories,
// so the sounds volume and the music volume can be told apart. spatial_shot must not loop, because
// the reverb test listens for what remains after it has ended.
const char* const Events =
    "event hum group=effects category=sfx/gameplay sound=tone.ogg loop=1 max_playbacks=4\n"
    "event theme group=music category=music/all sound=tone.ogg loop=1\n"
    "event spatial group=world category=sfx/gameplay sound=tone.ogg loop=1 mode=3d min_distance=1 max_distance=100\n"
    "event spatial_shot group=world category=sfx/gameplay sound=blip.ogg mode=3d min_distance=1 max_distance=100 "
    "max_playbacks=4\n"
    "reverb cave room=-1000 room_hf=-100 decay_time=2.5 reflections=-500 reverb=200 diffusion=100 density=100\n";

using Audio_Output_Test = Audio_Fixture;

struct Volume_Case {
    const char* what;
    const char* event;      // "hum" (sfx/gameplay) or "theme" (music/all)
    float master;
    float sounds;
    float music;
    const char* sub_category; // set under "sfx" or "music" by the event's branch, or null
    float sub_volume;
    float event_volume;
    bool muted;
    float expected_ratio; // against everything at 1
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Volume_Case. Without it a failing case is printed as raw bytes.
void PrintTo(const Volume_Case& c, std::ostream* os) { *os << c.what; }

// Audio_Fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Volume_Tree : public Audio_Fixture, public ::testing::WithParamInterface<Volume_Case> {};

} // namespace

// Every level is compared with full, the level of the same event with all volumes at 1, so the
// test does not depend on the tone's absolute loudness. With sounds, sub-category and event each
// at 0.5 the expected ratio is 0.5 * 0.5 * 0.5 = 0.125.
TEST_P(Volume_Tree, Volumes_Multiply_Down_The_Category_Tree)
{
    const Volume_Case& c = GetParam();
    Load("game.fev", Events);
    Audio_Event_Control event = m_audio->Start_Event(c.event);
    // Three updates pass before the measurement, which keeps the onset of the tone out of full.
    Step(0.05f);
    const float full = Rms(Step(0.2f));
    // full is the divisor of the ratios below, so a silent start has to end the test here.
    ASSERT_GT(full, 0.05f);

    m_audio->Set_Master_Volume(c.master);
    m_audio->Set_Sounds_Volume(c.sounds);
    m_audio->Set_Music_Volume(c.music);
    // The parent category follows from the event, since theme lies in music/all and hum in
    // sfx/gameplay. The conversion to std::string makes this a comparison of text rather than of
    // pointers.
    if (c.sub_category)
        m_audio->Set_Category_Volume(std::string(c.event) == "theme" ? "music" : "sfx", c.sub_category, c.sub_volume);
    event.Set_Volume(c.event_volume);
    m_audio->Set_Muted(c.muted);
    Step(0.05f);
    // The tolerance is absolute: 0.125 accepts 0.105 to 0.145, which still excludes the 0.25 that
    // a forgotten factor would give. Where 0 is expected, the level has to drop below a fiftieth
    // of full.
    EXPECT_NEAR(Rms(Step(0.2f)) / full, c.expected_ratio, 0.02f) << c.what;

    // The getters keep the stored volumes while muted; unmuting brings them back.
    EXPECT_EQ(m_audio->Get_Sounds_Volume(), c.sounds);
    // Coming back to the full level also shows that the event kept running while it was muted or
    // at volume 0, because nothing starts it again.
    m_audio->Set_Muted(false);
    m_audio->Set_Master_Volume(1.0f);
    m_audio->Set_Sounds_Volume(1.0f);
    m_audio->Set_Music_Volume(1.0f);
    if (c.sub_category)
        m_audio->Set_Category_Volume(std::string(c.event) == "theme" ? "music" : "sfx", c.sub_category, 1.0f);
    event.Set_Volume(1.0f);
    Step(0.05f);
    EXPECT_NEAR(Rms(Step(0.2f)) / full, 1.0f, 0.02f) << c.what;
}

// The cases are named by index because their descriptions contain spaces and commas, which
// GoogleTest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, Volume_Tree,
    ::testing::Values(
        Volume_Case{"sounds", "hum", 1, 0.5f, 1, nullptr, 1, 1, false, 0.5f},
        Volume_Case{"sounds times its sub-category", "hum", 1, 0.5f, 1, "gameplay", 0.5f, 1, false, 0.25f},
        Volume_Case{"sounds, sub-category and event", "hum", 1, 0.5f, 1, "gameplay", 0.5f, 0.5f, false, 0.125f},
        Volume_Case{"a sibling sub-category leaves it alone", "hum", 1, 1, 1, "atmosphere", 0, 1, false, 1},
        Volume_Case{"music leaves sound effects alone", "hum", 1, 1, 0, nullptr, 1, 1, false, 1},
        Volume_Case{"music times music/all", "theme", 1, 1, 0.5f, "all", 0.5f, 1, false, 0.25f},
        Volume_Case{"sounds leave music alone", "theme", 1, 0, 1, nullptr, 1, 1, false, 1},
        Volume_Case{"master 0", "theme", 0, 1, 1, nullptr, 1, 1, false, 0},
        Volume_Case{"muted", "hum", 1, 1, 1, nullptr, 1, 1, true, 0}),
    [](const ::testing::TestParamInfo<Volume_Case>& info) { return "case_" + std::to_string(info.index); });

// All three calls ask for volume 0, so one that reached a real category by mistake would show up
// as a drop in the level of hum.
TEST_F(Audio_Output_Test, A_Missing_Category_Is_Reported_And_Changes_Nothing)
{
    Load("game.fev", Events);
    m_audio->Start_Event("hum");
    Step(0.05f);
    const float full = Rms(Step(0.2f));
    m_audio->Set_Category_Volume("voices", nullptr, 0.0f);
    m_audio->Set_Category_Volume("sfx", "footsteps", 0.0f);
    m_audio->Set_Category_Volume(nullptr, nullptr, 0.0f);
    // A null sub-category appears in the message as '<>'. The call with two null names must merely
    // leave the level alone; its log output is not checked.
    EXPECT_EQ(m_log->Count(Log_Channel_Warning, "Trying to set volume for category 'voices'/'<>', but it does not exist."),
              1);
    EXPECT_EQ(m_log->Count(Log_Channel_Warning,
                           "Trying to set volume for category 'sfx'/'footsteps', but it does not exist."),
              1);
    Step(0.05f);
    EXPECT_NEAR(Rms(Step(0.2f)) / full, 1.0f, 0.02f);
}

namespace {

struct Listener_Case {
    const char* what;
    JQZ_ORVO::Mtx44 listener;
    JQZ_ORVO::Vec3 source;
    bool right_louder;
};

void PrintTo(const Listener_Case& c, std::ostream* os) { *os << c.what; }

class Listener_Placement : public Audio_Fixture, public ::testing::WithParamInterface<Listener_Case> {};

// The translation sits in elements 12 to 14, the fourth row, which matches the row layout that
// Facing_Right uses for its axes.
JQZ_ORVO::Mtx44 At(float x, float y, float z)
{
    JQZ_ORVO::Mtx44 m = JQZ_ORVO::Mtx44::Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// Facing +x (the z row), up +y, at the origin; the rows are scaled to check the normalising.
JQZ_ORVO::Mtx44 Facing_Right()
{
    JQZ_ORVO::Mtx44 m = JQZ_ORVO::Mtx44::Identity();
    // The identity's 1 in this row has to be cleared as well, or the axis would be slanted. The
    // row becomes (0, 0, -3), so a source at z = -7 lies on the listener's right and one at z = 3
    // on the left.
    m.m[0] = 0, m.m[2] = -3; // x row
    m.m[5] = 2;              // y row
    m.m[8] = 4, m.m[10] = 0; // z row
    return m;
}

} // namespace

TEST_P(Listener_Placement, Places_Sounds_Relative_To_The_Listener)
{
    const Listener_Case& c = GetParam();
    Load("game.fev", Events);
    m_audio->Set_Listener(c.listener, JQZ_ORVO::Vec3{0, 0, 0});
    Audio_Event_Control event = m_audio->Get_Event("spatial");
    // The position is set between Get_Event and Start, so the sound is already placed when its
    // first samples are mixed.
    event.Set_3D_Attributes(c.source, JQZ_ORVO::Vec3{0, 0, 0});
    event.Start();
    Step(0.05f);
    const std::vector<float> out = Step(0.2f);
    const float left = Rms(out, 0), right = Rms(out, 1);
    // A factor between two nearly silent channels would mean little, so some audible output is
    // required first.
    EXPECT_GT(left + right, 0.01f);
    if (c.right_louder) {
        EXPECT_GT(right, left * 1.5f) << c.what;
    } else {
        EXPECT_GT(left, right * 1.5f) << c.what;
    }
}

// In the third case the source is at x = 5 but the listener at x = 10, an offset of -5. It has to
// be heard on the left although its own x is positive, which fails if the listener's position is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, Listener_Placement,
    ::testing::Values(Listener_Case{"right of a listener at the origin", At(0, 0, 0), {5, 0, 0}, true},
                      Listener_Case{"left of a listener at the origin", At(0, 0, 0), {-5, 0, 0}, false},
                      Listener_Case{"left of a listener moved right", At(10, 0, 0), {5, 0, 0}, false},
                      Listener_Case{"behind the screen, facing right", Facing_Right(), {0, 0, -7}, true},
                      Listener_Case{"in front of the screen, facing right", Facing_Right(), {0, 0, 3}, false}),
    [](const ::testing::TestParamInfo<Listener_Case>& info) { return "case_" + std::to_string(info.index); });

// With element 10 cleared the z row is (0, 0, 0), whose length is 0, and dividing by that length
// would spread NaN into the mix.
TEST_F(Audio_Output_Test, A_Listener_With_A_Zero_Forward_Row_Still_Mixes_Finite_Samples)
{
    Load("game.fev", Events);
    JQZ_ORVO::Mtx44 degenerate = JQZ_ORVO::Mtx44::Identity();
    degenerate.m[10] = 0.0f;
    m_audio->Set_Listener(degenerate, JQZ_ORVO::Vec3{0, 0, 0});
    Audio_Event_Control event = m_audio->Get_Event("spatial");
    event.Set_3D_Attributes({5, 0, 0}, {0, 0, 0});
    event.Start();
    // No settling step comes first, so the very first mixed samples are examined too.
    const std::vector<float> out = Step(0.2f);
    int bad = 0;
    for (float f : out)
        bad += !std::isfinite(f);
    EXPECT_EQ(bad, 0);
    // Silence would also consist of finite samples, so the sound must be audible as well.
    EXPECT_GT(Rms(out), 0.01f);
}

TEST_F(Audio_Output_Test, Reverb_Presets_Leave_A_Tail_And_Off_Removes_It)
{
    Load("game.fev", Events);
    EXPECT_EQ(m_audio->Get_Reverb_Preset_Count(), 1);
    EXPECT_STREQ(m_audio->Get_Reverb_Preset_Name(0), "cave");
    EXPECT_EQ(m_audio->Get_Reverb_Preset_Name(1), nullptr);
    EXPECT_EQ(m_audio->Get_Reverb_Preset_Name(-1), nullptr);

    // A 0.25 s one-shot in front of the listener; what is heard after it ended is the tail.
    auto tail_after_shot = [&] {
        Audio_Event_Control shot = m_audio->Get_Event("spatial_shot");
        shot.Set_3D_Attributes({0, 0, 2}, {0, 0, 0});
        shot.Start();
        // The shot lasts 0.25 s, so the measured window, from 0.35 s to 0.55 s, holds nothing of
        // the shot itself.
        Step(0.35f);
        const float tail = Rms(Step(0.2f));
        Step(3.0f); // the tail dies out before the next shot
        return tail;
    };
    EXPECT_LT(tail_after_shot(), 1e-4f); // no reverb at the start
    m_audio->Set_Reverb_Preset(0);
    const float cave = tail_after_shot();
    EXPECT_GT(cave, 1e-3f);
    m_audio->Set_Reverb_Preset(5); // no such preset: nothing changes
    // The bound separates the two outcomes clearly: cave is above 1e-3, so half of it is above
    // 5e-4, while a reverb that had been switched off would leave less than 1e-4.
    EXPECT_GT(tail_after_shot(), cave * 0.5f);
    // The index -1 turns the reverb off, whereas an index past the last preset, such as 5 above,
    // is ignored.
    m_audio->Set_Reverb_Preset(-1);
    EXPECT_LT(tail_after_shot(), 1e-4f);
}

TEST_F(Audio_Output_Test, Streams_Play_On_Their_Groups_And_Go_With_The_Last_Reference)
{
    JQZ_ORVO::Ref_Ptr<Audio_Sound> stream = m_audio->Create_Stream("music.ogg");
    ASSERT_TRUE(stream);
    EXPECT_FALSE(m_audio->Create_Stream("missing.ogg"));
    EXPECT_FALSE(m_audio->Create_Stream(nullptr));
    JQZ_ORVO::Ref_Ptr<Audio_Channel> music = m_audio->Play_Music(stream);
    EXPECT_TRUE(music->Is_Playing());
    Step(0.05f);
    const float full = Rms(Step(0.2f));
    ASSERT_GT(full, 0.05f);

    m_audio->Set_Sounds_Volume(0.0f); // the sounds group: not the music's
    Step(0.05f);
    EXPECT_NEAR(Rms(Step(0.2f)) / full, 1.0f, 0.02f);
    m_audio->Set_Music_Volume(0.5f);
    Step(0.05f);
    EXPECT_NEAR(Rms(Step(0.2f)) / full, 0.5f, 0.02f);
    // The channel's own volume multiplies with that of its group: 0.5 * 0.5 = 0.25 of full, which
    // was measured with both at 1.
    music->Set_Volume(0.5f);
    Step(0.05f);
    EXPECT_NEAR(Rms(Step(0.2f)) / full, 0.25f, 0.02f);

    // On the sounds group, whose volume is 0: silent.
    music->Stop();
    EXPECT_FALSE(music->Is_Playing());
    JQZ_ORVO::Ref_Ptr<Audio_Channel> sound = m_audio->Play_Sound(stream);
    // A group volume of 0 silences the channel but does not end it, which is why raising the
    // volume below makes it heard without another Play_Sound.
    EXPECT_TRUE(sound->Is_Playing());
    EXPECT_LT(Rms(Step(0.2f)), 1e-4f);
    m_audio->Set_Sounds_Volume(1.0f);
    Step(0.05f);
    EXPECT_GT(Rms(Step(0.2f)), 0.05f);

    // Dropping the last outside references: the next update releases the stream and its voices.
    sound.Reset();
    music.Reset();
    stream.Reset();
    m_audio->Update();
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
    EXPECT_EQ(m_audio->Get_Statistics().m_channels_playing, 0);
}

TEST_F(Audio_Output_Test, A_Stream_Set_Not_To_Loop_Ends)
{
    JQZ_ORVO::Ref_Ptr<Audio_Sound> stream = m_audio->Create_Stream("music.ogg");
    JQZ_ORVO::Ref_Ptr<Audio_Channel> channel = m_audio->Play_Sound(stream);
    // The setting is changed after Play_Sound, so it has to take effect on a channel that is
    // already playing.
    channel->Set_Looping(false);
    channel->Set_Priority(1.0f);
    // The tone is 1.5 s long. After 2.5 s a stream that still looped would be in its second pass
    // and fail both checks.
    Step(2.5f);
    EXPECT_FALSE(channel->Is_Playing());
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
}

// The expected values fit 256 * (1 - importance) held to the range 0 to 256: 0.5 gives 128, 2
// would give -256 and ends at 0. The huge values need the limit applied before the conversion to
// int, which is undefined for a float out of range. NaN counts as the least important.
TEST(Audio_Channel_Priority, Higher_Importance_Is_A_Lower_Layer_Priority)
{
    const struct {
        float importance;
        int layer;
    } cases[] = {{2.0f, 0}, {1.0f, 0}, {0.5f, 128}, {0.0f, 256}, {-1.0f, 256}, {1e30f, 0}, {-1e30f, 256}, {NAN, 256}};
    for (const auto& c : cases)
        EXPECT_EQ(Audio_Channel_Impl::Layer_Priority(c.importance), c.layer) << c.importance;
}

// Init is not called here, and both calls pass an empty sound. They still return a channel that
// can be used, so a caller can steer the result without testing it for null.
TEST(Audio_Dummy_Channel, Does_Nothing_And_Never_Plays)
{
    JQZ_ORVO::Owner_Ptr<Audio_System> audio;
    Create_Audio_System(audio);
    JQZ_ORVO::Ref_Ptr<Audio_Channel> a = audio->Play_Music(JQZ_ORVO::Ref_Ptr<Audio_Sound>());
    JQZ_ORVO::Ref_Ptr<Audio_Channel> b = audio->Play_Sound(JQZ_ORVO::Ref_Ptr<Audio_Sound>());
    EXPECT_EQ(a.Get(), b.Get()); // the one dummy
    a->Set_Volume(1.0f);
    a->Set_Looping(true);
    a->Stop();
    EXPECT_FALSE(a->Is_Playing());
}
