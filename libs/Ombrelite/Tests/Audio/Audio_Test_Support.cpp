// Audio test support: the process's tones, manifests, and the loopback audio fixture.
#include "Audio_Test_Support.h"

#include "Loopback_Test_Hooks.h"
#include "Ogg_Test_Writer.h"

#include <cmath>

namespace Audio_Test {

namespace {

// Empty until the environment's SetUp has run, so it must not be read during static
// initialisation.
std::string g_media_folder;

// Encoding is slow under an emulator: every tone is written once, before the first test.
class Tone_Environment : public ::testing::Environment {
public:
    // A fatal failure here makes GoogleTest skip the tests, so none of them runs without its
    // tones.
    void SetUp() override
    {
        g_media_folder = Sound_Test::Make_Temp_Folder();
        ASSERT_FALSE(g_media_folder.empty());
        ASSERT_TRUE(Sound_Test::Write_Sine_Ogg(g_media_folder + "tone.ogg", 1.0f, 440.0f, 0.5f));
        ASSERT_TRUE(Sound_Test::Write_Sine_Ogg(g_media_folder + "blip.ogg", 0.25f, 660.0f, 0.5f));
        ASSERT_TRUE(Sound_Test::Write_Sine_Ogg(g_media_folder + "music.ogg", 1.5f, 330.0f, 0.5f, 2));
    }
    void TearDown() override { Sound_Test::Remove_Temp_Folder(g_media_folder); }
};

::testing::Environment* const g_tones = ::testing::AddGlobalTestEnvironment(new Tone_Environment);

} // namespace

const std::string& Media_Folder()
{
    return g_media_folder;
}

std::string Manifest_Header()
{
    return "tessery_event_project 1\n"
           "category sfx\n"
           "category sfx/vo\n"
           "category sfx/menu\n"
           "category sfx/atmosphere\n"
           "category sfx/gameplay\n"
           "category music\n"
           "category music/all\n";
}

// A failed ASSERT leaves just this function; the calling test carries on.
void Write_Manifest(const std::string& file_name, const std::string& text)
{
    ASSERT_TRUE(Sound_Test::Write_Text_File(Media_Folder() + file_name, text)) << file_name;
}

// The samples {0.5, 0, 0.5, 0} give 0.5 for channel 0 and sqrt(0.5 / 4), about 0.354, for both.
// With no samples the result is 0, which avoids a division by zero.
float Rms(const std::vector<float>& stereo, int channel)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 0; i < stereo.size(); ++i) {
        if (channel >= 0 && static_cast<int>(i % 2) != channel)
            continue;
        sum += static_cast<double>(stereo[i]) * stereo[i];
        ++n;
    }
    return n ? static_cast<float>(std::sqrt(sum / static_cast<double>(n))) : 0.0f;
}

// The thread starter and the loopback have to be in place before the audio system is created and
// initialised.
void Audio_Fixture::SetUp()
{
    JQZ_Thread_Nov_2004::Set_Thread_Starter(&m_starter);
    JQZ_Sound_AL::Use_Manual_Loopback(Output_Rate);
    JQZ_PLAT_Audio_Oct_2004::Create_Audio_System(m_audio_owner);
    m_audio = static_cast<JQZ_PLAT_Audio_Oct_2004::Audio_System_Impl*>(m_audio_owner.Get());
    m_audio->Init(Media_Folder().c_str());
    ASSERT_TRUE(m_audio->Is_Initialized());
}

// The audio system goes first, as its shut-down still sleeps through m_starter. The starter is
// then unregistered because it dies with the fixture.
void Audio_Fixture::TearDown()
{
    Destroy_Audio();
    JQZ_Sound_AL::Use_Manual_Loopback(0);
    JQZ_Thread_Nov_2004::Set_Thread_Starter(nullptr);
}

// m_audio does not own the system, so it is cleared along with the owner. A second call, from
// TearDown, finds both empty.
void Audio_Fixture::Destroy_Audio()
{
    m_audio_owner.Reset();
    m_audio = nullptr;
}

void Audio_Fixture::Load(const std::string& file_name, const std::string& events)
{
    Write_Manifest(file_name, Manifest_Header() + events);
    m_audio->Load_Event_File(file_name.c_str(), false);
    ASSERT_FALSE(m_audio->Is_Loading());
}

// Each step renders 44100 / 60 = 735 frames, so 0.2 s gives 12 steps and 17640 floats. The time is
// rounded to whole steps. Update runs before rendering, so changes made by a test reach the first
// samples returned.
std::vector<float> Audio_Fixture::Step(float seconds)
{
    const int steps = static_cast<int>(std::lround(seconds * 60.0f));
    const int frames = Output_Rate / 60;
    std::vector<float> out(static_cast<size_t>(steps) * frames * 2);
    for (int i = 0; i < steps; ++i) {
        m_audio->Update();
        if (m_each_step)
            m_each_step(1.0f / 60.0f);
        EXPECT_TRUE(JQZ_Sound_AL::Render_Loopback(m_audio->Get_Event_System(),
                                                  out.data() + static_cast<size_t>(i) * frames * 2, frames));
    }
    return out;
}

} // namespace Audio_Test
