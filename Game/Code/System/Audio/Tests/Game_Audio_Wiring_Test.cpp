// Tests of where the game hands volumes to the audio system: the game root's start-up options and
// the save's options.
#include "Game_Audio_Test_Support.h"

#include "Main/Game_Logic_Impl.h"
#include "System/Audio/Sub_Category_Mixer.h"
#include "Loopback_Test_Hooks.h"
#include "System/Command_Line_Options.h"
#include "System/Save.h"

#include <algorithm>
#include <ostream>

using namespace Audio_Test;
using JQZ_PLAT_Audio_Oct_2004::Audio_System;

namespace {

// Checks the volumes the audio system ends up with along two routes. One creates the whole game
// logic for each set of command line words and reads the volumes back, then checks the order of
// the shutdown log; the other applies a save's options to the fixture's own audio system. Both
// depend on the global command line option values, so these are reset before each parse and again
// in both TearDowns, which keeps one case's words out of the next.
void Parse(const std::vector<const char*>& words)
{
    Reset_Command_Line_Option_Values();
    for (const char* word : words)
        Get_Command_Line_Options()->Parse_Arg(word);
}

struct Option_Case {
    const char* what;
    std::vector<const char*> words;
    float music;
    float master;
};

// googletest finds this overload through the parameter's namespace and prints the case by its
// label in failure messages.
void PrintTo(const Option_Case& c, std::ostream* os) { *os << c.what; }

class Game_Root_Audio : public ::testing::TestWithParam<Option_Case> {
protected:
    void SetUp() override
    {
        // Both settings are global and have to be in place before the test creates the game logic.
        // The starter is lent by address, so TearDown withdraws it before the fixture's member
        // goes.
        JQZ_Thread_Nov_2004::Set_Thread_Starter(&m_starter);
        JQZ_Sound_AL::Use_Manual_Loopback(Output_Rate);
    }
    void TearDown() override
    {
        Reset_Command_Line_Option_Values();
        JQZ_Sound_AL::Use_Manual_Loopback(0);
        JQZ_Thread_Nov_2004::Set_Thread_Starter(nullptr);
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Instant_Thread_Starter m_starter;
};

} // namespace

TEST_P(Game_Root_Audio, Start_Up_Options_Set_The_Music_And_Master_Volumes)
{
    const Option_Case& c = GetParam();
    Parse(c.words);
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Game_Logic> logic;
    Create_Game_Logic(logic);
    Audio_System* audio = Audio_System::Instance();
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->Is_Initialized());
    ASSERT_NE(Sub_Category_Mixer::Instance(), nullptr);
    EXPECT_EQ(audio->Get_Music_Volume(), c.music) << c.what;
    EXPECT_EQ(audio->Get_Master_Volume(), c.master) << c.what;
    // Stays at 1 in every case: -nosound acts on the master volume instead.
    EXPECT_EQ(audio->Get_Sounds_Volume(), 1.0f);
    logic->Update(1.0f / 60.0f);

    // Leaves only the lines of the destruction to search.
    m_log->Clear();
    logic.Reset();
    EXPECT_EQ(Audio_System::Instance(), nullptr);
    EXPECT_EQ(Sub_Category_Mixer::Instance(), nullptr);
    const std::vector<std::string> lines = m_log->Texts();
    const auto closing = std::find(lines.begin(), lines.end(), "Closing audio systems.");
    ASSERT_NE(closing, lines.end());
    // Both checks come before closing[1] is read, which needs a line after the one found. The two
    // lines must be neighbours, with nothing logged in between.
    ASSERT_NE(closing + 1, lines.end());
    EXPECT_EQ(closing[1], "[AUDIO] Starting destruction.");
}

INSTANTIATE_TEST_SUITE_P(Cases, Game_Root_Audio,
                         ::testing::Values(Option_Case{"no options", {}, 0.7f, 1.0f},
                                           Option_Case{"-nomusic", {"-nomusic"}, 0.0f, 1.0f},
                                           Option_Case{"-no_music", {"-no_music"}, 0.0f, 1.0f},
                                           Option_Case{"-nosound", {"-nosound"}, 0.7f, 0.0f},
                                           Option_Case{"both", {"-nosounds", "-nomusic"}, 0.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<Option_Case>& info) {
                             // Test names may not hold the dashes and spaces of the labels, so the
                             // index is used.
                             return "case_" + std::to_string(info.index);
                         });

namespace {

// A host of the game's kind: only gamma and texts are its own; the audio options go to the defaults.
class Gamma_Host : public Save_Host {
public:
    void Apply_Gamma(float setting) override { m_gamma = setting; }
    JQZ_ORVO::String Get_Text(JQZ_ORVO::u32) override { return JQZ_ORVO::String(); }
    // Starts at a value the tests don't expect, so a 0.5 shows that Apply_Gamma was called.
    float m_gamma = -1.0f;
};

class Save_Audio_Options : public Game_Audio_Fixture {
protected:
    void TearDown() override
    {
        m_save.Reset();
        Reset_Command_Line_Option_Values();
        Game_Audio_Fixture::TearDown();
    }
    void Make_Save()
    {
        Save_Setup setup;
        setup.m_preference_path = Media_Folder().c_str();
        setup.m_host = &m_host;
        Create_Save(m_save, setup);
        m_save->Get_Music_Volume().Set(0.25f);
        m_save->Get_Sound_Volume().Set(0.5f);
    }

    // Declared before m_save, which is given its address, so it outlives the save.
    Gamma_Host m_host;
    JQZ_ORVO::Owner_Ptr<Save> m_save;
};

} // namespace

TEST_F(Save_Audio_Options, Applying_The_Options_Sets_The_Audio_Volumes)
{
    Make_Save();
    ASSERT_TRUE(Audio_Event::Play(Audio_Event::Find_By_Id(Id("amb_wind"))).Is_Playing());
    const float full = Level();
    m_save->Apply_Options();
    EXPECT_EQ(m_audio->Get_Music_Volume(), 0.25f);
    EXPECT_EQ(m_audio->Get_Sounds_Volume(), 0.5f);
    // The test sets no gamma itself: 0.5 is the save's own starting value.
    EXPECT_EQ(m_host.m_gamma, 0.5f);
    // The wind is in sfx/atmosphere, so the sounds volume of 0.5 halves it and the music volume of
    // 0.25 plays no part.
    EXPECT_NEAR(Level() / full, 0.5f, 0.02f);
}

TEST_F(Save_Audio_Options, Switched_Off_Music_And_Sound_Keep_Their_Volumes)
{
    Parse({"-nomusic", "-nosound"});
    Make_Save();
    // Stands in for the start-up, which sets these to 0 for the same words. Applying the save must
    // then leave music at 0, not 0.25, and sounds at 1, not 0.5, while gamma still goes through.
    m_audio->Set_Music_Volume(0.0f);
    m_audio->Set_Master_Volume(0.0f);
    m_save->Apply_Options();
    EXPECT_EQ(m_audio->Get_Music_Volume(), 0.0f);
    EXPECT_EQ(m_audio->Get_Sounds_Volume(), 1.0f);
    EXPECT_EQ(m_host.m_gamma, 0.5f);
}
