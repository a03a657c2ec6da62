// Tests of what reaches the output: volume products, mute, listener panning, reverb and streams.
#include "Loopback_Test_Hooks.h"
#include "Sound_Test_Fixture.h"

#include <cmath>
#include <ostream>

using namespace Sound_Test;

namespace {

// Measures the rendered output to check how volumes, listener position, reverb and looping shape
// what is heard. Tests compare Rms levels: a ratio against full volume for gains, one channel
// against the other for panning, and near zero for silence. After a change they usually render a
// short Step and drop it, so that the measured stretch holds only the settled level. Two tables of
// cases feed the parameterised tests, while the remaining tests set up their own scene on the same
// fixture. The last test leaves the fixture aside and opens a real output device.
struct Volume_Case {
    const char* what;
    const char* category;     // top-level category, or "master"
    const char* sub_category; // or null
    float volume;
    float master_group;       // master channel group volume
    float expected_ratio;     // output of the "loop" event (sfx/atmosphere) against full volume
};

// Found by GoogleTest through the argument's namespace. Without it, a failing case would be
// printed as raw bytes.
void PrintTo(const Volume_Case& c, std::ostream* os) { *os << c.what; }

class Volume_Products : public Sound_Fixture, public ::testing::WithParamInterface<Volume_Case> {};

} // namespace

// Takes the level at full volume first and then again after the change, so the result is a ratio
// that does not depend on how loud the sound file is.
TEST_P(Volume_Products, Multiply_Along_Categories_And_The_Master_Group)
{
    const Volume_Case& c = GetParam();
    Load_Test_Project();
    FMOD::Event* evt = Get("loop");
    ASSERT_EQ(evt->start(), FMOD_OK);
    Step(0.05f);
    const float full = Rms(Step(0.2f));
    // Keeps the division below meaningful, since a silent event would give no usable ratio.
    ASSERT_GT(full, 0.1f);

    FMOD::EventCategory* cat = nullptr;
    ASSERT_EQ(m_events->getCategory(c.category, &cat), FMOD_OK);
    // With a sub-category the volume goes on that one alone, and its parent keeps full volume.
    if (c.sub_category) {
        ASSERT_EQ(cat->getCategory(c.sub_category, &cat), FMOD_OK);
    }
    ASSERT_EQ(cat->setVolume(c.volume), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    m_system->getMasterChannelGroup(&master);
    master->setVolume(c.master_group);
    Step(0.05f);
    const float scaled = Rms(Step(0.2f));
    // The gains multiply: 0.5 on the master category and 0.5 on the master group give 0.25, and
    // anything from 0.23 to 0.27 passes.
    EXPECT_NEAR(scaled / full, c.expected_ratio, 0.02f) << c.what;
}

// The loop event sits in sfx/atmosphere, so silencing gameplay or music must leave the ratio at 1.
// The generated names use the index because test names may not contain the spaces found in the
// descriptions.
INSTANTIATE_TEST_SUITE_P(
    Cases, Volume_Products,
    ::testing::Values(
        Volume_Case{"fader preset 3 on atmosphere", "sfx", "atmosphere", 0.2f, 1.0f, 0.2f},
        Volume_Case{"sfx times its sub-category", "sfx", nullptr, 0.5f, 1.0f, 0.5f},
        Volume_Case{"master category", "master", nullptr, 0.5f, 1.0f, 0.5f},
        Volume_Case{"master category and master group", "master", nullptr, 0.5f, 0.5f, 0.25f},
        Volume_Case{"another sub-category leaves it alone", "sfx", "gameplay", 0.0f, 1.0f, 1.0f},
        Volume_Case{"music leaves sound effects alone", "music", nullptr, 0.0f, 1.0f, 1.0f},
        Volume_Case{"muted", "sfx", nullptr, 1.0f, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<Volume_Case>& info) { return "case_" + std::to_string(info.index); });

// The event's own gain joins the product: 0.5 for sfx times 0.5 for the event gives 0.25 of the
// full level.
TEST_F(Sound_Fixture, Event_Volume_Multiplies_With_The_Category_Chain)
{
    Load_Test_Project();
    FMOD::Event* evt = Get("loop");
    ASSERT_EQ(evt->start(), FMOD_OK);
    Step(0.05f);
    const float full = Rms(Step(0.2f));
    FMOD::EventCategory* sfx = nullptr;
    m_events->getCategory("sfx", &sfx);
    sfx->setVolume(0.5f);
    evt->setVolume(0.5f);
    float volume = 0.0f;
    evt->getVolume(&volume);
    // Reads back the event's own setting and not the product of 0.25 that is heard.
    EXPECT_EQ(volume, 0.5f);
    Step(0.05f);
    EXPECT_NEAR(Rms(Step(0.2f)) / full, 0.25f, 0.02f);
}

// Events and a plain stream reach the output by different routes, and both must pass through the
// master group. The volume is then restored to show that muting did not stop anything.
TEST_F(Sound_Fixture, Muting_The_Master_Group_Silences_Events_And_Streams)
{
    Load_Test_Project();
    FMOD::ChannelGroup* master = nullptr;
    FMOD::ChannelGroup* music = nullptr;
    m_system->getMasterChannelGroup(&master);
    m_system->createChannelGroup("music_channel_group", &music);
    // Puts the music group below master, so that the master volume also governs the stream
    // assigned to it.
    master->addGroup(music);
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(m_system->createStream("music.ogg", FMOD_HARDWARE | FMOD_LOOP_NORMAL | FMOD_2D, nullptr, &stream), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_system->playSound(FMOD_CHANNEL_FREE, stream, false, &channel), FMOD_OK);
    channel->setChannelGroup(music);
    Get("loop")->start();
    EXPECT_GT(Rms(Step(0.1f)), 0.1f);
    master->setVolume(0.0f);
    Step(0.05f);
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
    master->setVolume(1.0f);
    Step(0.05f);
    EXPECT_GT(Rms(Step(0.1f)), 0.1f);
    // The music group alone silences only the stream.
    music->setVolume(0.0f);
    Get("loop")->start();
    Step(0.05f);
    // The stream is muted by its group at this point, so this level comes from the events alone.
    const float events_only = Rms(Step(0.1f));
    channel->stop();
    EXPECT_GT(events_only, 0.1f);
}

// Gives a source position and the direction the listener faces. The listener's own position is
// fixed in the test, so only the offset between the two decides the side.
struct Pan_Case {
    const char* what;
    FMOD_VECTOR source;
    FMOD_VECTOR forward;
    bool right_louder;
};

void PrintTo(const Pan_Case& c, std::ostream* os) { *os << c.what; }

class Listener_Panning : public Sound_Fixture, public ::testing::WithParamInterface<Pan_Case> {};

// Places the listener and the source before the start, so the sound is panned from its first
// sample, then compares the left and right levels.
TEST_P(Listener_Panning, Follows_Left_Handed_Axes)
{
    const Pan_Case& c = GetParam();
    Load_Test_Project();
    // As the player manager places it: the player's position raised by 1.2, z at -2, no velocity.
    const FMOD_VECTOR position{0.0f, 1.2f, -2.0f}, velocity{0, 0, 0}, up{0, 1, 0};
    ASSERT_EQ(m_events->set3DListenerAttributes(0, &position, &velocity, &c.forward, &up), FMOD_OK);
    FMOD::Event* evt = Get("spatial");
    ASSERT_EQ(evt->set3DAttributes(&c.source, &velocity, nullptr), FMOD_OK);
    ASSERT_EQ(evt->start(), FMOD_OK);
    Step(0.05f);
    std::vector<float> out = Step(0.2f);
    const float left = Rms(out, 0), right = Rms(out, 1);
    // Distance must not make the sound vanish, as a comparison of two near-silent channels would
    // prove nothing.
    EXPECT_GT(left + right, 0.01f);
    if (c.right_louder) {
        // Asks for a clear margin of half as much again, so a slight imbalance does not count as
        // panning.
        EXPECT_GT(right, left * 1.5f) << c.what;
    } else {
        EXPECT_GT(left, right * 1.5f) << c.what;
    }
}

// The listener stands at z -2. Facing +x, a source at z -7 is 5 units towards -z and so on the
// right, while one at z 3 is 5 units towards +z and on the left. The first two cases face +z,
// where +x is on the right.
INSTANTIATE_TEST_SUITE_P(
    Cases, Listener_Panning,
    ::testing::Values(Pan_Case{"to the right, facing the screen", {5, 0, 0}, {0, 0, 1}, true},
                      Pan_Case{"to the left, facing the screen", {-5, 0, 0}, {0, 0, 1}, false},
                      // Facing +x in left-handed axes, -z lies to the right: only right if z is negated.
                      Pan_Case{"behind the screen, facing right", {0, 1.2f, -7}, {1, 0, 0}, true},
                      Pan_Case{"into the screen, facing right", {0, 1.2f, 3}, {1, 0, 0}, false}),
    [](const ::testing::TestParamInfo<Pan_Case>& info) { return "case_" + std::to_string(info.index); });

// A forward vector of zero length gives no direction, and normalising it would divide by zero.
// Resulting NaN samples would spoil the whole mix, so every sample is checked.
TEST_F(Sound_Fixture, A_Listener_With_A_Zero_Forward_Vector_Still_Mixes_Finite_Samples)
{
    // The audio system passes a degenerate forward row on unnormalised.
    Load_Test_Project();
    const FMOD_VECTOR position{0, 0, 0}, zero{0, 0, 0}, up{0, 1, 0}, source{5, 0, 0};
    ASSERT_EQ(m_events->set3DListenerAttributes(0, &position, &zero, &zero, &up), FMOD_OK);
    FMOD::Event* evt = Get("spatial");
    evt->set3DAttributes(&source, &zero, nullptr);
    ASSERT_EQ(evt->start(), FMOD_OK);
    const std::vector<float> out = Step(0.2f);
    int bad = 0;
    for (float f : out)
        bad += !std::isfinite(f);
    EXPECT_EQ(bad, 0);
    // Plain silence would also be finite, so the event has to be heard as well.
    EXPECT_GT(Rms(out), 0.01f);
}

// Positions are not fixed at the start: moving the source from 5 units left to 5 units right while
// it plays must swap the louder channel.
TEST_F(Sound_Fixture, Moving_A_Playing_Event_Moves_Its_Sound)
{
    Load_Test_Project();
    FMOD::Event* evt = Get("spatial");
    const FMOD_VECTOR left{-5, 0, 0}, right{5, 0, 0};
    evt->set3DAttributes(&left, nullptr, nullptr);
    ASSERT_EQ(evt->start(), FMOD_OK);
    Step(0.05f);
    std::vector<float> before = Step(0.1f);
    evt->set3DAttributes(&right, nullptr, nullptr);
    Step(0.05f);
    std::vector<float> after = Step(0.1f);
    EXPECT_GT(Rms(before, 0), Rms(before, 1));
    EXPECT_GT(Rms(after, 1), Rms(after, 0));
}

// Checks the presets read from the manifest first and then uses one of them, comparing the sound
// left after a short event with the reverb off and on.
TEST_F(Sound_Fixture, Reverb_Presets_Come_From_The_Manifest_And_Leave_A_Tail)
{
    Load_Test_Project();
    int presets = 0;
    m_events->getNumReverbPresets(&presets);
    ASSERT_EQ(presets, 2);
    // Starts from the off preset, so the cave values checked below must have been filled in by the
    // call.
    FMOD_REVERB_PROPERTIES cave = FMOD_PRESET_OFF;
    char* name = nullptr;
    ASSERT_EQ(m_events->getReverbPresetByIndex(0, &cave, &name), FMOD_OK);
    EXPECT_STREQ(name, "cave");
    EXPECT_EQ(cave.Room, -1000);
    // Out-values are kept on failure.
    FMOD_REVERB_PROPERTIES untouched = FMOD_PRESET_OFF;
    untouched.Room = -1234;
    char sentinel[] = "kept";
    name = sentinel;
    // Two presets have indices 0 and 1, so 2 is the first invalid one.
    EXPECT_NE(m_events->getReverbPresetByIndex(2, &untouched, &name), FMOD_OK);
    EXPECT_EQ(name, sentinel);
    EXPECT_EQ(untouched.Room, -1234);

    // A 3-D one-shot of 0.3 s: with the cave reverb the output goes on after it ends.
    const FMOD_VECTOR near{0, 0, 2};
    // Measures from 0.4 s to 0.6 s after the start, when the 0.3 s shot itself is over. The checks
    // inside are EXPECT ones because ASSERT returns without a value, which a lambda returning a
    // float does not allow.
    auto tail_after_shot = [&](const FMOD_REVERB_PROPERTIES& props) {
        EXPECT_EQ(m_events->setReverbProperties(&props), FMOD_OK);
        FMOD::Event* evt = Get("spatial_shot");
        evt->set3DAttributes(&near, nullptr, nullptr);
        EXPECT_EQ(evt->start(), FMOD_OK);
        Step(0.4f);
        float tail = Rms(Step(0.2f));
        Step(3.0f); // let any tail die out before the next case
        return tail;
    };
    const FMOD_REVERB_PROPERTIES off = FMOD_PRESET_OFF;
    // Run without reverb first, to show that the event alone leaves nothing in the measured
    // stretch.
    EXPECT_LT(tail_after_shot(off), 1e-4f);
    EXPECT_GT(tail_after_shot(cave), 1e-3f);
}

// A looping stream must refill without gaps. Turning looping off later must let it run out by
// itself and end the channel.
TEST_F(Sound_Fixture, Streams_Loop_Through_Many_Refills_Until_Looping_Is_Turned_Off)
{
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(m_system->createStream("music.ogg", FMOD_HARDWARE | FMOD_LOOP_NORMAL | FMOD_2D, nullptr, &stream), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_system->playSound(FMOD_CHANNEL_FREE, stream, false, &channel), FMOD_OK);
    channel->setPriority(128);
    // Three times the file's 1.5 s: it must keep sounding at every point.
    for (int second = 0; second < 4; ++second)
        EXPECT_GT(Rms(Step(1.0f)), 0.1f) << second;
    bool playing = false;
    ASSERT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing);
    bool is_virtual = true;
    FMOD::Channel* by_index = nullptr;
    // The stream is the only thing playing, so it is found on voice 0.
    ASSERT_EQ(m_system->getChannel(0, &by_index), FMOD_OK);
    EXPECT_EQ(by_index->isVirtual(&is_virtual), FMOD_OK);
    EXPECT_FALSE(is_virtual);

    ASSERT_EQ(channel->setMode(FMOD_LOOP_OFF), FMOD_OK);
    // What is queued ahead plus at most one more pass through the file.
    Step(2.5f);
    EXPECT_NE(channel->isPlaying(&playing), FMOD_OK); // ended: the handle is stale
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
    EXPECT_EQ(stream->release(), FMOD_OK);
}

// Playing for 3 s makes the streamed event depend on refills, and each second is checked
// separately so that a dropout shows where it happened. Stopping its category must then silence
// it, including what was already buffered.
TEST_F(Sound_Fixture, Streamed_Events_Play_Past_Their_Buffers_And_Stop_With_Their_Category)
{
    Load_Test_Project();
    FMOD::Event* evt = Get("music_track");
    ASSERT_EQ(evt->start(), FMOD_OK);
    for (int second = 0; second < 3; ++second)
        EXPECT_GT(Rms(Step(1.0f)), 0.1f) << second;
    FMOD::EventCategory* music = nullptr;
    m_events->getCategory("music", &music);
    music->stopAllEvents();
    Step(0.05f);
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
}

// The sound is released while its channel still plays. The channel must end with it, or it would
// go on reading from a sound that no longer exists.
TEST_F(Sound_Fixture, Releasing_A_Sound_Stops_Its_Channels)
{
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(m_system->createStream("music.ogg", FMOD_LOOP_NORMAL | FMOD_2D, nullptr, &stream), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(m_system->playSound(FMOD_CHANNEL_FREE, stream, false, &channel), FMOD_OK);
    ASSERT_EQ(channel->setVolume(2.0f), FMOD_OK); // clamped to 1
    Step(0.1f);
    ASSERT_EQ(stream->release(), FMOD_OK);
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_TRUE(playing); // out-value kept
    int count = -1;
    m_system->getChannelsPlaying(&count);
    // The voice is given back as well, not merely silenced.
    EXPECT_EQ(count, 0);
    FMOD::Sound* missing = nullptr;
    EXPECT_EQ(m_system->createStream("nothing.ogg", FMOD_2D, nullptr, &missing), FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(missing, nullptr);
}

// Covers the queries used for display. Most start from -1, or from 0 where the type is unsigned,
// so that an answer can be told from an untouched variable.
TEST_F(Sound_Fixture, Statistics_Calls_Answer)
{
    Load_Test_Project();
    Get("loop")->start();
    int channels = -1, hardware = -1, software = -1;
    float dsp = -1, stream = -1, update = -1, total = -1;
    unsigned int length = 0, version = 0;
    int buffers = 0;
    EXPECT_EQ(m_system->getChannelsPlaying(&channels), FMOD_OK);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(m_system->getCPUUsage(&dsp, &stream, nullptr, &update, &total), FMOD_OK);
    // The total is reported as a fixed 0 here, so it is no measure of load.
    EXPECT_EQ(total, 0.0f);
    EXPECT_EQ(m_system->getDSPBufferSize(&length, &buffers), FMOD_OK);
    EXPECT_GT(length, 0u);
    EXPECT_EQ(m_system->getHardwareChannels(&hardware), FMOD_OK);
    EXPECT_EQ(m_system->getSoftwareChannels(&software), FMOD_OK);
    EXPECT_EQ(software, 64);
    EXPECT_EQ(m_system->getVersion(&version), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(m_system->getChannel(1, &channel), FMOD_ERR_INVALID_HANDLE); // nothing on voice 1
    EXPECT_EQ(channel, nullptr);
    // With 64 voices the valid indices are 0 to 63. An index out of range is a bad parameter,
    // unlike a valid voice with nothing on it, which gives an invalid handle.
    EXPECT_EQ(m_system->getChannel(64, &channel), FMOD_ERR_INVALID_PARAM);
}

// Goes through the normal initialisation instead of the fixture, so this test creates the event
// system and has to release it itself.
TEST(Sound_Output, Init_Opens_A_Device_Or_Runs_Silently)
{
    // ALSOFT_DRIVERS=null in the test environment: OpenAL Soft's silent output is the device.
    FMOD::EventSystem* events = nullptr;
    ASSERT_EQ(FMOD_EventSystem_Create(&events), FMOD_OK);
    ASSERT_EQ(events->init(64, 0, nullptr, 0), FMOD_OK);
    EXPECT_TRUE(JQZ_Sound_AL::Has_Output_Device(events));
    // A system that plays to a device cannot be rendered through the loopback hook, which must
    // answer false here.
    EXPECT_FALSE(JQZ_Sound_AL::Render_Loopback(events, nullptr, 0));
    EXPECT_EQ(events->update(), FMOD_OK);
    EXPECT_EQ(events->release(), FMOD_OK);
}
