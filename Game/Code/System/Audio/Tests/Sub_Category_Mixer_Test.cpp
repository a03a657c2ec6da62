// Tests of the mixer: fades measured at known steps, the track pool, music modes and music tracks.
#include "Game_Audio_Test_Support.h"

#include "System/Audio/Sub_Category_Mixer.h"

using namespace Audio_Test;
using JQZ_Core_Dec_2005::Log_Channel_Error;

namespace {

class Mixer_Test : public Game_Audio_Fixture {
protected:
    void SetUp() override
    {
        Game_Audio_Fixture::SetUp();
        JQZ_ORVO::Owner_Ptr<Sub_Category_Mixer> mixer;
        Create_Sub_Category_Mixer(mixer);
        m_mixer.Reset(static_cast<Sub_Category_Mixer_Impl*>(mixer.Release()));
        ASSERT_EQ(Sub_Category_Mixer::Instance(), m_mixer.Get());
        // As the game root runs them: the audio system's update, then the mixer's.
        m_each_step = [this](float dt) { m_mixer->Update(dt); };
    }
    void TearDown() override
    {
        m_mixer.Reset();
        Game_Audio_Fixture::TearDown();
    }

    // Slots in use, in order.
    std::vector<int> Used() const
    {
        std::vector<int> used;
        for (int slot = 0; slot < 16; ++slot)
            if (m_mixer->Get_Track(slot))
                used.push_back(slot);
        return used;
    }
    float Volume(int slot) const
    {
        const Mixer_Track* track = m_mixer->Get_Track(slot);
        return track ? track->m_control.Get_Volume() : -1.0f;
    }
    const FMOD::Event* Event_Of(int slot) const
    {
        const Mixer_Track* track = m_mixer->Get_Track(slot);
        return track ? track->m_control.Get_Event() : nullptr;
    }
    // Full level of one track: fade in for a second, then measure.
    float Full_Level()
    {
        Step(1.0f);
        return Rms(Step(0.2f));
    }

    JQZ_ORVO::Owner_Ptr<Sub_Category_Mixer_Impl> m_mixer;
};

} // namespace

TEST_F(Mixer_Test, A_Track_Fades_In_Over_A_Second_And_Out_Over_Another)
{
    const int slot = m_mixer->Play_Track(Id("amb_wind"));
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Volume(slot), 0.0f);
    // Levels at known steps of 1/60 s: the volume and what is heard.
    struct Point {
        int steps;
        float volume;
    };
    std::vector<std::vector<float>> heard;
    int done = 0;
    for (const Point& p : {Point{15, 0.25f}, Point{30, 0.5f}, Point{60, 1.0f}}) {
        std::vector<float> last;
        for (; done < p.steps; ++done)
            last = Step(1.0f / 60.0f);
        EXPECT_NEAR(Volume(slot), p.volume, 1e-4f) << p.steps;
        heard.push_back(last);
    }
    // Sixty float steps of 1/60 fall just short of a second: the fade ends on the next one.
    Step(1.0f / 60.0f);
    EXPECT_FALSE(m_mixer->Get_Track(slot)->m_fading);
    EXPECT_EQ(Volume(slot), 1.0f);
    const float full = Rms(Step(0.2f));
    ASSERT_GT(full, 0.05f);
    EXPECT_NEAR(Rms(heard[0]) / full, 0.25f, 0.04f);
    EXPECT_NEAR(Rms(heard[1]) / full, 0.5f, 0.04f);

    m_mixer->Stop_Track(slot);
    Step(0.5f);
    EXPECT_NEAR(Volume(slot), 0.5f, 1e-4f);
    EXPECT_NEAR(Rms(Step(1.0f / 60.0f)) / full, 0.49f, 0.04f);
    Step(0.5f);
    EXPECT_EQ(m_mixer->Get_Track(slot), nullptr); // silent: let go
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
}

TEST_F(Mixer_Test, Sixteen_Tracks_At_Most)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_mixer->Play_Track(Id("amb_wind")), i);
    EXPECT_EQ(m_mixer->Play_Track(Id("amb_wind")), -1);
    EXPECT_EQ(m_log->Count(Log_Channel_Error,
                           "Max playing ambient/music audio tracks reached (current max: 16), ignoring play request."),
              1);
    m_mixer->Stop_Track(7);
    Step(1.0f);
    EXPECT_EQ(Used().size(), 15u);
    EXPECT_EQ(m_mixer->Play_Track(Id("amb_wind")), 7);
}

TEST_F(Mixer_Test, Unknown_Ids_And_Slots_Are_Ignored)
{
    m_log->Clear();
    EXPECT_EQ(m_mixer->Play_Track(Id("no_such_event")), -1);
    EXPECT_TRUE(m_log->Lines().empty());
    const int slot = m_mixer->Play_Track(Id("amb_wind"));
    // Slots a script or a decoration may hand back: none of them may touch the playing track.
    for (int bad : {-1, 16, 1000, -1000, slot + 1})
        m_mixer->Stop_Track(bad);
    Step(1.1f);
    EXPECT_EQ(Volume(slot), 1.0f);
    EXPECT_EQ(Used(), std::vector<int>{slot});
}

TEST_F(Mixer_Test, A_Track_Whose_Event_Is_Missing_Is_Let_Go_Once_Stopped)
{
    // "fx_next_item" is a fixed name the project lacks: the slot holds an empty control.
    const int slot = m_mixer->Play_Track_Index(0);
    ASSERT_GE(slot, 0);
    Step(0.5f);
    EXPECT_NE(m_mixer->Get_Track(slot), nullptr);
    m_mixer->Stop_Track(slot);
    Step(1.0f / 60.0f);
    EXPECT_EQ(m_mixer->Get_Track(slot), nullptr);
}

TEST_F(Mixer_Test, Music_Modes_Start_Their_Tracks_And_Repeat_Only_When_Forced)
{
    EXPECT_EQ(m_mixer->Get_Music_Mode(), Music_Mode_None);
    m_mixer->Set_Music_Mode(Music_Mode_Title, false);
    EXPECT_EQ(m_mixer->Get_Music_Mode(), Music_Mode_Title);
    ASSERT_EQ(Used().size(), 1u);
    const int first = Used()[0];
    const FMOD::Event* title = Event_Of(first);
    const float full = Full_Level();
    ASSERT_GT(full, 0.05f);

    // The same mode again: the same instance plays on.
    m_mixer->Set_Music_Mode(Music_Mode_Title, false);
    EXPECT_EQ(Used(), std::vector<int>{first});
    EXPECT_EQ(Event_Of(first), title);
    EXPECT_EQ(Volume(first), 1.0f);

    // Forced: the old instance fades out while a new one fades in.
    m_mixer->Set_Music_Mode(Music_Mode_Title, true);
    ASSERT_EQ(Used().size(), 2u);
    const int second = Used()[0] == first ? Used()[1] : Used()[0];
    EXPECT_TRUE(m_mixer->Get_Track(first)->m_stop_when_silent);
    Step(0.5f);
    EXPECT_NEAR(Volume(first), 0.5f, 1e-4f);
    EXPECT_NEAR(Volume(second), 0.5f, 1e-4f);
    Step(0.5f);
    EXPECT_EQ(Used(), std::vector<int>{second});
    EXPECT_NEAR(Rms(Step(0.2f)) / full, 1.0f, 0.05f);

    // The level's mode starts nothing: everything fades away.
    m_mixer->Set_Music_Mode(Music_Mode_Level, false);
    Step(1.0f);
    EXPECT_TRUE(Used().empty());
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);

    // Credits (a streamed event) and the introduction start their own tracks.
    m_mixer->Set_Music_Mode(Music_Mode_Credits, false);
    EXPECT_GT(Full_Level(), 0.05f);
    m_mixer->Set_Music_Mode(Music_Mode_Introduction, false);
    Step(1.0f);
    ASSERT_EQ(Used().size(), 1u);
    EXPECT_EQ(Event_Of(Used()[0]) != nullptr, true);
    EXPECT_GT(Rms(Step(0.2f)), 0.05f);
}

TEST_F(Mixer_Test, The_Music_Track_Crossfades_To_Another_And_Ignores_The_Same)
{
    m_mixer->Set_Music_Track(Id("amb_wind"));
    const int wind = m_mixer->Get_Music_Track_Slot();
    ASSERT_GE(wind, 0);
    Step(1.0f);
    m_mixer->Set_Music_Track(Id("amb_wind"));
    EXPECT_EQ(Used(), std::vector<int>{wind});

    m_mixer->Set_Music_Track(Id("amb_drip"));
    const int drip = m_mixer->Get_Music_Track_Slot();
    ASSERT_GE(drip, 0);
    EXPECT_NE(drip, wind);
    Step(0.5f);
    EXPECT_NEAR(Volume(wind), 0.5f, 1e-4f);
    EXPECT_NEAR(Volume(drip), 0.5f, 1e-4f);
    Step(0.5f);
    EXPECT_EQ(Used(), std::vector<int>{drip});

    m_mixer->Stop_Music_Track();
    EXPECT_EQ(m_mixer->Get_Music_Track_Slot(), -1);
    Step(1.0f);
    EXPECT_TRUE(Used().empty());
    // Stopped, the same track can be chosen again.
    m_mixer->Set_Music_Track(Id("amb_drip"));
    EXPECT_GE(m_mixer->Get_Music_Track_Slot(), 0);
}

TEST_F(Mixer_Test, Destroying_The_Mixer_Leaves_The_Events_To_The_Audio_System)
{
    const int slot = m_mixer->Play_Track(Id("amb_wind"));
    Step(1.0f);
    const JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control control = m_mixer->Get_Track(slot)->m_control;
    m_each_step = nullptr;
    m_mixer.Reset();
    EXPECT_EQ(Sub_Category_Mixer::Instance(), nullptr);
    EXPECT_TRUE(control.Is_Playing());
    Destroy_Audio();
}
