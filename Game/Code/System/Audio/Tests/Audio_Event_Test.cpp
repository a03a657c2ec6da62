// Tests of the game's sound event table: fixed names, the project's own events, playing by index.
#include "Game_Audio_Test_Support.h"

using namespace Audio_Test;
using JQZ_Core_Dec_2005::Log_Channel_Error;
using JQZ_Core_Dec_2005::Log_Channel_Warning;
using JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control;

namespace {

using Audio_Event_Test = Game_Audio_Fixture;

} // namespace

TEST_F(Audio_Event_Test, Fixed_Names_Keep_Their_Indices_And_The_Project_Adds_Its_Own)
{
    EXPECT_EQ(Audio_Event::Find_By_Name("fx_button_select"), 1);
    EXPECT_EQ(Audio_Event::Find_By_Name("music_credits"), 147);
    EXPECT_EQ(Audio_Event::Find_By_Name("not_in_the_project"), -1);
    EXPECT_STREQ(Audio_Event::Get_Fixed_Name(148), "fx_loading_loop");
    EXPECT_EQ(Audio_Event::Get_Fixed_Name(149), nullptr);
    // Fixed names the project lacks are there, warned about, with no event behind them.
    EXPECT_EQ(Audio_Event::Find_By_Name("fx_loading_loop"), 148);
    EXPECT_EQ(Audio_Event::Get_System_Id(148), -1);
    EXPECT_TRUE(Audio_Event::Play(148).Is_Empty());
    EXPECT_EQ(m_log->Count(Log_Channel_Warning, "AUDIO EVENT DEFINED IN C++ NOT FOUND FROM AUDIO RESOURCE FILE: 'fx_next_item'"), 1);
    EXPECT_EQ(m_log->Count("AUDIO EVENT DEFINED IN C++ NOT FOUND"), 149 - 6);

    // The four events of the project's own follow, reached by id, playing the right event.
    EXPECT_EQ(Audio_Event::Get_Count(), 149 + 4);
    for (const char* name : {"amb_wind", "amb_drip", "tick", "hum_3d"}) {
        const int index = Audio_Event::Find_By_Id(Id(name));
        EXPECT_GE(index, 149) << name;
        EXPECT_EQ(Audio_Event::Get_System_Id(index), m_audio->Get_Event_Id(name)) << name;
    }
    Audio_Event_Control wind = Audio_Event::Play(Audio_Event::Find_By_Id(Id("amb_wind")));
    EXPECT_TRUE(wind.Is_Playing());
    EXPECT_GT(Level(), 0.05f);

    // Built once: a second build adds nothing.
    Audio_Event::Init_Event_Table();
    EXPECT_EQ(Audio_Event::Get_Count(), 149 + 4);
}

TEST_F(Audio_Event_Test, Indices_Outside_The_Table_Give_Empty_Controls)
{
    for (int index : {-1, 153, 1023, 5000}) {
        EXPECT_TRUE(Audio_Event::Play(index).Is_Empty()) << index;
        EXPECT_TRUE(Audio_Event::Get_Control(index).Is_Empty()) << index;
        EXPECT_TRUE(Audio_Event::Play_3D(index, {0, 0, 0}).Is_Empty()) << index;
    }
}

TEST_F(Audio_Event_Test, Nothing_Starts_While_The_Sounds_Are_Switched_Down)
{
    const int wind = Audio_Event::Find_By_Id(Id("amb_wind"));
    m_audio->Set_Sounds_Volume(0.001f);
    EXPECT_TRUE(Audio_Event::Play(wind).Is_Empty());
    EXPECT_TRUE(Audio_Event::Play_At(wind, {1, 1}).Is_Empty());
    // The mixer's way in still gets an instance: music is not a sound effect.
    const Audio_Event_Control control = Audio_Event::Get_Control(wind);
    EXPECT_FALSE(control.Is_Empty());
    EXPECT_FALSE(control.Is_Playing());
    m_audio->Set_Sounds_Volume(0.002f);
    EXPECT_FALSE(Audio_Event::Play(wind).Is_Empty());
}

TEST_F(Audio_Event_Test, Play_At_Places_The_Event_In_The_Plane_Of_The_Listener)
{
    // {3, 4} is right of and above a listener at the origin: heard on the right.
    const int beam = Audio_Event::Find_By_Name("pc_special_beam_loop");
    ASSERT_EQ(beam, 74);
    Audio_Event_Control control = Audio_Event::Play_At(beam, {3, 4});
    ASSERT_TRUE(control.Is_Playing());
    Step(0.05f);
    const std::vector<float> right_side = Step(0.2f);
    EXPECT_GT(Rms(right_side, 1), Rms(right_side, 0) * 1.5f);
    control.Stop();
    // The same distance to the left, as a 3-D position.
    control = Audio_Event::Play_3D(beam, {-3, 4, 0});
    Step(0.05f);
    const std::vector<float> left_side = Step(0.2f);
    EXPECT_GT(Rms(left_side, 0), Rms(left_side, 1) * 1.5f);
    // Same distance, so the same loudness.
    EXPECT_NEAR(Rms(left_side), Rms(right_side), 0.1f * Rms(right_side));
}

TEST_F(Audio_Event_Test, A_Second_Registration_Of_A_Name_Warns_And_Takes_Over_The_Id)
{
    const int count = Audio_Event::Get_Count();
    EXPECT_TRUE(Audio_Event::Register(count, "fx_button_select"));
    EXPECT_EQ(m_log->Count(Log_Channel_Warning, "Duplicate audio event id found 'fx_button_select', copypaste error?"), 1);
    EXPECT_EQ(Audio_Event::Find_By_Name("fx_button_select"), count);
    // minimd5 ids ignore case: the same id.
    EXPECT_EQ(Audio_Event::Find_By_Name("FX_BUTTON_SELECT"), count);
}

TEST_F(Audio_Event_Test, Before_The_Table_Is_Built_Nothing_Plays)
{
    Audio_Event::Reset_Event_Table();
    EXPECT_EQ(Audio_Event::Get_Count(), 0);
    EXPECT_EQ(Audio_Event::Find_By_Name("fx_button_select"), -1);
    EXPECT_TRUE(Audio_Event::Play(1).Is_Empty());
}

TEST_F(Audio_Event_Test, A_Project_Past_The_Table_Is_Cut_Off_With_A_Line_Per_Name)
{
    // 900 more events: 149 + 900 names for 1024 entries.
    std::string events;
    for (int i = 0; i < 900; ++i)
        events += "event many_" + std::to_string(i) + " group=many category=sfx/gameplay sound=blip.ogg\n";
    Audio_Event::Reset_Event_Table();
    Load("many.fev", events);
    m_log->Clear();
    Audio_Event::Init_Event_Table();
    EXPECT_EQ(Audio_Event::Get_Count(), Audio_Event::Table_Capacity);
    EXPECT_EQ(m_log->Count(Log_Channel_Error, "Audio event table is full (1024 entries), ignoring event '"),
              149 + 4 + 900 - 1024);
    // Every entry holds one of the names; the rest are not reachable.
    int reachable = 0;
    for (int i = 0; i < 900; ++i)
        reachable += Audio_Event::Find_By_Name(("many_" + std::to_string(i)).c_str()) >= 0;
    for (const char* name : {"amb_wind", "amb_drip", "tick", "hum_3d"})
        reachable += Audio_Event::Find_By_Name(name) >= 0;
    EXPECT_EQ(reachable, Audio_Event::Table_Capacity - Audio_Event::Fixed_Event_Count);
}
