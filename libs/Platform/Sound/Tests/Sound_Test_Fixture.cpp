// The sound tests' fixture: writes the tones and the manifest once, opens a loopback system per test.
#include "Sound_Test_Fixture.h"

#include "Loopback_Test_Hooks.h"
#include "Ogg_Test_Writer.h"
#include "Sound_Log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Sound_Test {

// Gives each sound test a fresh event system whose output is rendered by hand and can be measured.
// The tones and the manifest are written once per suite into a shared folder; every test then
// opens its own system on that folder and releases it afterwards. A test loads the project, gets
// events by name, advances time with Step and checks the returned samples with Rms or the captured
// log lines.
const char* const TEST_MANIFEST = R"(# events used by the sound layer's tests
tessery_event_project 1
category sfx
category sfx/vo
category sfx/menu
category sfx/atmosphere
category sfx/gameplay
category music
category music/all

event one_shot group=effects category=sfx/gameplay sound=short.ogg max_playbacks=2
event loop group=effects category=sfx/atmosphere sound=long.ogg loop=1 max_playbacks=2 stop_fade=0.5
event refuse group=effects category=sfx/menu sound=short.ogg loop=1 max_playbacks=1 on_limit=fail
event spatial group=world category=sfx/gameplay sound=long.ogg loop=1 mode=3d min_distance=1 max_distance=100
event spatial_shot group=world category=sfx/gameplay sound=short.ogg mode=3d min_distance=1 max_distance=100
event music_track group=world category=music/all sound=music.ogg stream=1 loop=1 volume=0.8

reverb cave room=-1000 room_hf=-100 decay_time=2.5 reflections=-500 reverb=200 diffusion=100 density=100
reverb hall room=-1000 decay_time=1.5
)";

// Shared by the tests of a suite: set before the first test, and the folder is removed after the
// last.
std::string Sound_Fixture::s_folder;

std::vector<std::string>& Captured_Log()
{
    // A function-local static is built at first use, so it is ready whenever the first line
    // arrives.
    static std::vector<std::string> lines;
    return lines;
}

namespace {

void Capture(int, const char* line)
{
    Captured_Log().push_back(line);
}

// Tests never reach a sound device: OpenAL Soft reads its driver list at its first call, after this.
const bool g_silent_drivers = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

} // namespace

void Sound_Fixture::SetUpTestSuite()
{
    s_folder = Make_Temp_Folder();
    ASSERT_FALSE(s_folder.empty());
    ASSERT_TRUE(Write_Sine_Ogg(s_folder + "short.ogg", 0.3f));
    // 440 Hz for one second is 440 whole cycles, so the tone's end meets its start when an event
    // loops it.
    ASSERT_TRUE(Write_Sine_Ogg(s_folder + "long.ogg", 1.0f));
    // Long enough to need several refills of the stream queue, stereo as music is.
    ASSERT_TRUE(Write_Sine_Ogg(s_folder + "music.ogg", 1.5f, 330.0f, 0.5f, 2));
    ASSERT_TRUE(Write_Text_File(s_folder + "tessery.fev", TEST_MANIFEST));
}

void Sound_Fixture::TearDownTestSuite()
{
    Remove_Temp_Folder(s_folder);
}

void Sound_Fixture::SetUp()
{
    // Emptied before the system is created, so a test sees lines from its own set-up but none from
    // earlier tests.
    Captured_Log().clear();
    JQZ_Sound_AL::Set_Sound_Log_Sink(&Capture);
    // Must agree with the 44100 that Step divides into frames, or a step would no longer last 1/60
    // s.
    JQZ_Sound_AL::Use_Manual_Loopback(44100);
    ASSERT_EQ(FMOD_EventSystem_Create(&m_events), FMOD_OK);
    ASSERT_EQ(m_events->init(64, 0, nullptr, 0), FMOD_OK);
    ASSERT_EQ(m_events->setMediaPath(s_folder.c_str()), FMOD_OK);
    ASSERT_EQ(m_events->getSystemObject(&m_system), FMOD_OK);
}

void Sound_Fixture::TearDown()
{
    // Null when creation failed in SetUp, since TearDown runs even then. Release comes before the
    // sink is removed, so its log lines are still captured.
    if (m_events)
        m_events->release();
    JQZ_Sound_AL::Use_Manual_Loopback(0);
    JQZ_Sound_AL::Set_Sound_Log_Sink(nullptr);
}

FMOD::EventProject* Sound_Fixture::Load_Test_Project()
{
    FMOD::EventProject* project = nullptr;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // hence the null check after it.
    EXPECT_EQ(m_events->load("tessery.fev", nullptr, &project), FMOD_OK);
    if (!project)
        return nullptr;
    int groups = 0;
    project->getNumGroups(&groups);
    for (int i = 0; i < groups; ++i) {
        FMOD::EventGroup* group = nullptr;
        project->getGroupByIndex(i, true, &group);
        EXPECT_EQ(group->loadEventData(FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES, FMOD_EVENT_DEFAULT), FMOD_OK);
    }
    return project;
}

int Sound_Fixture::Event_Id(const char* name)
{
    int count = 0;
    m_events->getNumEvents(&count);
    for (int id = 0; id < count; ++id) {
        FMOD::Event* info = nullptr;
        char* event_name = nullptr;
        FMOD_EVENT_INFO record{};
        // INFOONLY asks for the description alone; a playable instance would use up one of the
        // event's limited slots.
        m_events->getEventBySystemID(static_cast<unsigned>(id), FMOD_EVENT_INFOONLY, &info);
        if (info && info->getInfo(nullptr, &event_name, &record) == FMOD_OK && std::strcmp(event_name, name) == 0)
            return static_cast<int>(record.systemid);
    }
    return -1;
}

FMOD::Event* Sound_Fixture::Get(const char* name)
{
    FMOD::Event* event = nullptr;
    const int id = Event_Id(name);
    // An unknown name fails the test here and yields null, which the caller must not use.
    EXPECT_GE(id, 0) << name;
    if (id >= 0) {
        EXPECT_EQ(m_events->getEventBySystemID(static_cast<unsigned>(id), FMOD_EVENT_DEFAULT, &event), FMOD_OK);
    }
    return event;
}

std::vector<float> Sound_Fixture::Step(float seconds)
{
    // Rounds to whole steps: 0.5 s is 30 steps of 735 frames, so 44100 floats in stereo. Less than
    // half a step gives no steps and an empty result.
    const int steps = static_cast<int>(std::lround(seconds * 60.0f));
    const int frames = 44100 / 60;
    std::vector<float> out(static_cast<size_t>(steps) * frames * 2);
    for (int i = 0; i < steps; ++i) {
        m_events->update();
        // Each step fills its own part of the buffer: step 1 starts at float 1470, which is 735
        // frames of two channels.
        EXPECT_TRUE(JQZ_Sound_AL::Render_Loopback(m_events, out.data() + static_cast<size_t>(i) * frames * 2, frames));
    }
    return out;
}

float Sound_Fixture::Rms(const std::vector<float>& stereo, int channel)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 0; i < stereo.size(); ++i) {
        if (channel >= 0 && static_cast<int>(i % 2) != channel)
            continue;
        sum += static_cast<double>(stereo[i]) * stereo[i];
        ++n;
    }
    // No matching samples gives 0 instead of a division by zero. A full sine of amplitude 0.5
    // measures about 0.354.
    return n ? static_cast<float>(std::sqrt(sum / static_cast<double>(n))) : 0.0f;
}

} // namespace Sound_Test
