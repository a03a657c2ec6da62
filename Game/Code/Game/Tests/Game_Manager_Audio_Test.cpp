// Tests of what the running game leaves playing when it ends and the menus come back.
#include "Game_Audio_Test_Support.h"
#include "Game_Services.h"

#include "Core/Scratch_Folder.h"
#include "Game/Game_Manager.h"
#include "System/Audio/Sub_Category_Mixer.h"
#include "System/Command_Line_Options.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace Audio_Test;
using JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control;

namespace {

// A voice line: a sound of its own that nobody tracks, longer than the test's steps.
const char* const Voice_Event = "event vo_long_line group=world category=sfx/vo sound=tone.ogg\n";

class Game_Manager_Audio_Test : public Game_Audio_Fixture, protected Game_Services {
protected:
    void SetUp() override
    {
        Audio_Fixture::SetUp();
        Audio_Event::Reset_Event_Table();
        Load("tessery.fev", std::string(Game_Events) + Voice_Event);
        Audio_Event::Init_Event_Table();
        m_old = std::filesystem::current_path();
        m_dir = Testing::Make_Scratch_Folder("tessery_game_audio_");
        ASSERT_FALSE(m_dir.empty());
        std::filesystem::current_path(m_dir);
        Reset_Command_Line_Option_Values();
        Open_Game_Services();
        Create_Sub_Category_Mixer(m_mixer);
        m_each_step = [this](float dt) { m_mixer->Update(dt); };
    }
    void TearDown() override
    {
        m_each_step = nullptr;
        m_game.Reset();
        m_mixer.Reset();
        Close_Game_Services();
        Reset_Command_Line_Option_Values();
        std::filesystem::current_path(m_old);
        Testing::Remove_Tree(m_dir);
        Game_Audio_Fixture::TearDown();
    }

    std::filesystem::path m_old;
    std::string m_dir;
    JQZ_ORVO::Owner_Ptr<Sub_Category_Mixer> m_mixer;
    JQZ_ORVO::Owner_Ptr<Game_Manager> m_game;
};

} // namespace

TEST_F(Game_Manager_Audio_Test, Ending_A_Game_Stops_Its_One_Shots_And_Brings_The_Menu_Music)
{
    Game_Session_Parameters params = Game_Session_Parameters::Make_Default();
    params.m_bytes[2] = 1; // a new game
    params.Set_Game_Mode(Game_Session_Parameters::Mode_Story);
    Create_Game_Manager(m_game, params, false);
    ASSERT_EQ(m_mixer->Get_Music_Mode(), 4); // the level chooses the music: none plays yet

    Audio_Event_Control voice = Audio_Event::Play(Audio_Event::Find_By_Name("vo_long_line"));
    ASSERT_TRUE(voice.Is_Playing());
    const float during = Level();
    ASSERT_GT(during, 0.05f);
    ASSERT_TRUE(voice.Is_Playing());

    m_game.Reset();
    EXPECT_FALSE(voice.Is_Playing());
    // The menu music, started after everything stopped, fades in and plays on alone.
    EXPECT_EQ(m_mixer->Get_Music_Mode(), 2);
    Step(1.2f);
    EXPECT_GT(Level(), 0.05f);
}
