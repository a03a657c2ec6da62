// The built sounds and sound event project, beside the program: each sound decodes as it was
// synthesised; the project loads in the sound layer without a complaint, has every category and
// event the game and the level scripts ask for, and its events are heard (on an output the test
// renders itself, so nothing sounds).
#include "Loopback_Test_Hooks.h"
#include "Sound/FMOD_Layer.h"
#include "Sound_Log.h"
#include "Sound_Synth.h"
#include "System/Audio/Audio_Event.h"

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Audio_Dir()
{
    const char* dir = getenv("TESSERY_AUDIO_DIR");
    // The slash is added here so that callers can append a file name directly. With the variable
    // unset the result is empty, which both the decoding test and the fixture's SetUp assert
    // against before touching a file.
    return dir ? std::string(dir) + "/" : std::string();
}

// Root mean square over the samples of all channels together: 0.3 and -0.3 give sqrt(0.18 / 2) =
// 0.3. No samples count as silence, which avoids dividing zero by zero.
double Rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// The log sink is a plain function pointer and can carry no state, so the lines live in a function
// static. They outlast a test, hence the clearing in SetUp.
std::vector<std::string>& Captured_Log()
{
    static std::vector<std::string> lines;
    return lines;
}

// Keeps lines of every level, so the tests' check for an empty log fails on anything the sink
// receives, not just on errors.
void Capture(int level, const char* line) { Captured_Log().push_back(std::to_string(level) + ": " + line); }

} // namespace

TEST(World_Audio_Test, Each_Built_Sound_Decodes_With_The_Channels_Rate_Length_And_Level_It_Was_Made_With)
{
    ASSERT_FALSE(Audio_Dir().empty());
    // The synthesiser runs again here and serves as the reference for the files on disk, so a
    // change to a sound needs the built files made anew before this passes.
    for (const Sound_Gen::Sound& made : Sound_Gen::Make_All_Sounds()) {
        SCOPED_TRACE(made.file_name);
        OggVorbis_File file;
        ASSERT_EQ(0, ov_fopen((Audio_Dir() + made.file_name).c_str(), &file));
        const vorbis_info* info = ov_info(&file, -1);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(made.channels, info->channels);
        EXPECT_EQ(made.rate, info->rate);
        EXPECT_EQ(static_cast<ogg_int64_t>(made.Frames()), ov_pcm_total(&file, -1));

        std::vector<float> decoded;
        for (;;) {
            float** pcm = nullptr;
            int section = 0;
            const long frames = ov_read_float(&file, &pcm, 4096, &section);
            // A negative count is a decoding error and zero is the end of the stream, so only a
            // positive count reaches the copy below.
            ASSERT_GE(frames, 0);
            if (frames == 0)
                break;
            // The decoder hands out one array per channel, while the made samples are counted over
            // all channels. Interleaving gives 200 values for 100 stereo frames, so the sizes can
            // be compared.
            for (long i = 0; i < frames; ++i)
                for (int c = 0; c < info->channels; ++c)
                    decoded.push_back(pcm[c][i]);
        }
        ov_clear(&file);
        EXPECT_EQ(made.samples.size(), decoded.size());
        // Lossy, but the same sound: its level within a tenth.
        EXPECT_NEAR(Rms(made.samples), Rms(decoded), 0.1 * Rms(made.samples));
    }
}

// Loads the whole project into an event system whose output is rendered by hand. SetUp hooks the
// log before creating the system, so complaints made while loading are kept for the tests to
// check, and time passes for the events only through Step.
class World_Audio_Project_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Audio_Dir().empty());
        Captured_Log().clear();
        JQZ_Sound_AL::Set_Sound_Log_Sink(&Capture);
        // This rate has to agree with the frames per step worked out in Step.
        JQZ_Sound_AL::Use_Manual_Loopback(44100);
        ASSERT_EQ(FMOD_OK, FMOD_EventSystem_Create(&m_events));
        ASSERT_EQ(FMOD_OK, m_events->init(64, 0, nullptr, 0));
        // Set before the load, because the project is named there without a directory.
        ASSERT_EQ(FMOD_OK, m_events->setMediaPath(Audio_Dir().c_str()));
        // As the game loads it: the whole project, every group.
        ASSERT_EQ(FMOD_OK, m_events->load("tessery.fev", nullptr, &m_project));
        int groups = 0;
        ASSERT_EQ(FMOD_OK, m_project->getNumGroups(&groups));
        for (int i = 0; i < groups; ++i) {
            FMOD::EventGroup* group = nullptr;
            ASSERT_EQ(FMOD_OK, m_project->getGroupByIndex(i, true, &group));
            ASSERT_EQ(FMOD_OK, group->loadEventData(FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES, FMOD_EVENT_DEFAULT));
        }
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when the system may never have
        // been created.
        if (m_events)
            m_events->release();
        // The loopback and the sink are set for the whole sound layer, not for this event system,
        // so they are undone here, after the release.
        JQZ_Sound_AL::Use_Manual_Loopback(0);
        JQZ_Sound_AL::Set_Sound_Log_Sink(nullptr);
    }

    // The system id of every event, by name.
    std::map<std::string, int> Event_Ids()
    {
        std::map<std::string, int> ids;
        int count = 0;
        m_events->getNumEvents(&count);
        for (int id = 0; id < count; ++id) {
            FMOD::Event* info = nullptr;
            char* name = nullptr;
            FMOD_EVENT_INFO record{};
            // An event that cannot be looked up is left out and shows later as a count of 0. Two
            // events sharing a name leave one entry, holding the later id.
            if (m_events->getEventBySystemID(static_cast<unsigned>(id), FMOD_EVENT_INFOONLY, &info) == FMOD_OK &&
                info->getInfo(nullptr, &name, &record) == FMOD_OK)
                ids[name] = static_cast<int>(record.systemid);
        }
        return ids;
    }

    // Renders seconds of game steps at 60 per second; the stereo output.
    std::vector<float> Step(float seconds)
    {
        // Rounded, so that a product falling just short of a whole number does not lose a step.
        const int steps = static_cast<int>(std::lround(seconds * 60.0f));
        // Divides evenly into 735 frames. Step(0.05f) is thus 3 steps, 2205 frames and 4410
        // floats.
        const int frames = 44100 / 60;
        std::vector<float> out(static_cast<size_t>(steps) * frames * 2);
        for (int i = 0; i < steps; ++i) {
            m_events->update();
            // An EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a
            // value.
            EXPECT_TRUE(JQZ_Sound_AL::Render_Loopback(m_events, out.data() + static_cast<size_t>(i) * frames * 2, frames));
        }
        return out;
    }

    FMOD::EventSystem* m_events = nullptr;
    FMOD::EventProject* m_project = nullptr;
};

TEST_F(World_Audio_Project_Test, Loads_Without_A_Complaint_With_Every_Category_And_Sound_Of_The_Game)
{
    // Every sound was found and decoded: no event is in error, none still loading.
    const std::map<std::string, int> ids = Event_Ids();
    // With no events the loop below would check nothing and pass.
    ASSERT_FALSE(ids.empty());
    for (const auto& [name, id] : ids) {
        FMOD::Event* info = nullptr;
        ASSERT_EQ(FMOD_OK, m_events->getEventBySystemID(static_cast<unsigned>(id), FMOD_EVENT_INFOONLY, &info));
        FMOD_EVENT_STATE state = 0;
        ASSERT_EQ(FMOD_OK, info->getState(&state));
        EXPECT_EQ(0u, state & (FMOD_EVENT_STATE_ERROR | FMOD_EVENT_STATE_LOADING)) << name;
    }
    // The message is evaluated only on failure, so front() is never called on an empty list.
    EXPECT_TRUE(Captured_Log().empty()) << Captured_Log().front();

    // The categories whose volumes the game sets.
    const struct {
        const char* category;
        const char* sub_category;
    } categories[] = {{"master", nullptr}, {"sfx", nullptr},  {"sfx", "vo"},    {"sfx", "menu"},
                      {"sfx", "atmosphere"}, {"sfx", "gameplay"}, {"music", nullptr}, {"music", "all"}};
    for (const auto& c : categories) {
        SCOPED_TRACE(std::string(c.category) + "/" + (c.sub_category ? c.sub_category : ""));
        FMOD::EventCategory* found = nullptr;
        ASSERT_EQ(FMOD_OK, m_events->getCategory(c.category, &found));
        if (c.sub_category) {
            FMOD::EventCategory* sub = nullptr;
            EXPECT_EQ(FMOD_OK, found->getCategory(c.sub_category, &sub));
        }
    }

    // Every event the game names itself...
    for (JQZ_ORVO::s32 i = 0; i < Audio_Event::Fixed_Event_Count; ++i)
        EXPECT_EQ(1u, ids.count(Audio_Event::Get_Fixed_Name(i))) << Audio_Event::Get_Fixed_Name(i);
    // ...and every track a level script starts; each level starts its music.
    const std::regex track_call(R"(AUDIO_start_(music|bg_track)\s*\(\s*generate_minimd5\s*\(\s*"([^"]+)\")");
    size_t scripts = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(getenv("TESSERY_LEVELS_DIR"))) {
        const std::string file = entry.path().filename().string();
        if (file.find(".gameplay_script.lua") == std::string::npos)
            continue;
        SCOPED_TRACE(file);
        ++scripts;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // Kept in a named string because the regex iterators point into it.
        const std::string script = text.str();
        bool music = false;
        // The first group tells music from bg_track, the second is the event's name. Only names
        // written as literals match; one passed in a variable is not checked.
        for (std::sregex_iterator it(script.begin(), script.end(), track_call), end; it != end; ++it) {
            EXPECT_EQ(1u, ids.count((*it)[2].str())) << (*it)[2].str();
            music = music || (*it)[1].str() == "music";
        }
        // A script that starts only a bg_track fails here.
        EXPECT_TRUE(music);
    }
    EXPECT_GT(scripts, 0u);
}

TEST_F(World_Audio_Project_Test, The_Worlds_Events_And_Music_Are_Heard_And_The_Loops_Keep_Playing)
{
    const std::map<std::string, int> ids = Event_Ids();
    // Loops are followed past their length (the wind's three seconds, the meadow's eight).
    const struct {
        const char* name;
        float past_loop_seconds;
    } cases[] = {{"amb_wind_loop", 3.2f},    {"fx_chime", 0.0f},         {"music_meadow_gate", 8.2f},
                 {"music_quarry_steps", 0.0f}, {"music_hollow_camp", 0.0f}, {"music_golem_arena", 0.0f},
                 {"fx_button_select", 0.0f}, {"pc_land_ground", 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fatal, because ids.at below would throw for a missing name.
        ASSERT_EQ(1u, ids.count(c.name));
        FMOD::Event* event = nullptr;
        // Fetched without the info-only flag used elsewhere, since this one has to play.
        ASSERT_EQ(FMOD_OK, m_events->getEventBySystemID(static_cast<unsigned>(ids.at(c.name)), FMOD_EVENT_DEFAULT, &event));
        ASSERT_EQ(FMOD_OK, event->start());
        EXPECT_GT(Rms(Step(0.05f)), 0.01);
        if (c.past_loop_seconds > 0.0f) {
            // This output is dropped. With the 0.05 seconds already rendered, the meadow music
            // stands at 8.25 seconds, past its end at eight.
            Step(c.past_loop_seconds);
            FMOD_EVENT_STATE state = 0;
            ASSERT_EQ(FMOD_OK, event->getState(&state));
            EXPECT_NE(0u, state & FMOD_EVENT_STATE_PLAYING);
            // Being in the playing state does not prove sound, so the level is measured again.
            EXPECT_GT(Rms(Step(0.2f)), 0.01);
        }
        // Stops at once, without a fade. The near silence required next keeps one case's sound
        // from passing for the following one's.
        event->stop(true);
        EXPECT_LT(Rms(Step(0.1f)), 1e-4);
    }
    EXPECT_TRUE(Captured_Log().empty()) << Captured_Log().front();
}
