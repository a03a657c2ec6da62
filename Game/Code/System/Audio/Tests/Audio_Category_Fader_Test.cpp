// Tests of the category fader: preset targets, the 0.7 per second curve, what is heard, the reset.
#include "Game_Audio_Test_Support.h"

#include "Engine/Published_Schedulers.h"
#include "System/Audio/Audio_Category_Fader.h"

using namespace Audio_Test;
using JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control;

namespace {

// Drives the fader through a frame scheduler the fixture owns, and checks it two ways: by the
// targets and levels it reports, and by the loudness of events that play. The fixture publishes
// the scheduler before it makes the fader, since cycling that scheduler is what moves the levels,
// and takes them apart in the reverse order. The last test ties audio steps to scheduler cycles,
// so that sound and fades share one clock.
class Fader_Test : public Game_Audio_Fixture {
protected:
    void SetUp() override
    {
        Game_Audio_Fixture::SetUp();
        JQZ_Core_Dec_2005::Create_Scheduler(m_frames, 1.0f / 60.0f);
        JQZ_Ombrelite_Jul_2007::Publish_Schedulers(nullptr, m_frames.Get());
        m_fader = std::make_unique<Audio_Category_Fader>();
    }
    void TearDown() override
    {
        // The hook may capture this and cycle m_frames, so it goes before the scheduler it would
        // reach.
        m_each_step = nullptr;
        m_fader.reset();
        JQZ_Ombrelite_Jul_2007::Publish_Schedulers(nullptr, nullptr);
        m_frames.Reset();
        Game_Audio_Fixture::TearDown();
    }

    JQZ_ORVO::Owner_Ptr<JQZ_Core_Dec_2005::Scheduler> m_frames;
    std::unique_ptr<Audio_Category_Fader> m_fader;
};

} // namespace

TEST_F(Fader_Test, Preset_3_Moves_Each_Level_At_Point_Seven_Per_Second)
{
    m_fader->Set_Preset(3);
    EXPECT_FLOAT_EQ(m_fader->Get_Target(Audio_Category_Fader::Atmosphere), 0.2f);
    EXPECT_FLOAT_EQ(m_fader->Get_Target(Audio_Category_Fader::Gameplay), 0.0f);
    EXPECT_FLOAT_EQ(m_fader->Get_Target(Audio_Category_Fader::Music), 0.2f);
    // Frames of 0.1 s: a step of 0.07 each.
    struct Point {
        int frames;
        float atmosphere, gameplay, music;
    };
    // After 11 steps 1 - 0.77 = 0.23 is still above the 0.2 target. The twelfth would give 0.16,
    // so atmosphere and music stop at 0.2, while gameplay goes on to 0.02 after 14 and is held at
    // 0 from 15.
    const Point curve[] = {{0, 1, 1, 1},         {1, 0.93f, 0.93f, 0.93f}, {5, 0.65f, 0.65f, 0.65f},
                           {11, 0.23f, 0.23f, 0.23f}, {12, 0.2f, 0.16f, 0.2f}, {14, 0.2f, 0.02f, 0.2f},
                           {15, 0.2f, 0.0f, 0.2f},   {30, 0.2f, 0.0f, 0.2f}};
    int done = 0;
    for (const Point& p : curve) {
        // done carries over between points, so frames counts from the start of the fade.
        for (; done < p.frames; ++done)
            m_frames->Cycle(0.1f);
        EXPECT_NEAR(m_fader->Get_Level(Audio_Category_Fader::Atmosphere), p.atmosphere, 1e-5f) << p.frames;
        EXPECT_NEAR(m_fader->Get_Level(Audio_Category_Fader::Gameplay), p.gameplay, 1e-5f) << p.frames;
        EXPECT_NEAR(m_fader->Get_Level(Audio_Category_Fader::Music), p.music, 1e-5f) << p.frames;
        EXPECT_EQ(m_fader->Get_Level(Audio_Category_Fader::Vo), 1.0f);
        EXPECT_EQ(m_fader->Get_Level(Audio_Category_Fader::Menu), 1.0f);
    }
    // Back to preset 0 at the same pace; an unknown preset changes nothing.
    m_fader->Set_Preset(0);
    m_fader->Set_Preset(4);
    m_fader->Set_Preset(-1);
    m_frames->Cycle(0.1f);
    EXPECT_NEAR(m_fader->Get_Level(Audio_Category_Fader::Gameplay), 0.07f, 1e-5f);
    EXPECT_NEAR(m_fader->Get_Level(Audio_Category_Fader::Atmosphere), 0.27f, 1e-5f);
}

TEST_F(Fader_Test, A_Full_Swing_Takes_At_Least_One_Over_Point_Seven_Seconds_Of_Frames)
{
    m_fader->Set_Preset(1);
    // 1 / 0.7 is about 1.429 s, or 85.7 frames: after 85 the level is still about 0.008, and the
    // 86th step is cut short at exactly 0.
    for (int frame = 1; frame <= 86; ++frame) {
        m_frames->Cycle(1.0f / 60.0f);
        const float level = m_fader->Get_Level(Audio_Category_Fader::Gameplay);
        if (frame < 86) {
            ASSERT_GT(level, 0.0f) << frame;
        } else {
            EXPECT_EQ(level, 0.0f);
        }
    }
    EXPECT_EQ(m_fader->Get_Level(Audio_Category_Fader::Music), 1.0f);
}

TEST_F(Fader_Test, What_Is_Heard_Follows_The_Levels_And_Comes_Back_When_The_Fader_Goes)
{
    ASSERT_TRUE(Audio_Event::Play(Audio_Event::Find_By_Id(Id("amb_wind"))).Is_Playing()); // sfx/atmosphere
    Audio_Event_Control title = Audio_Event::Play(Audio_Event::Find_By_Name("music_menu_title")); // music/all
    const float both = Level();
    title.Set_Paused(true);
    const float wind_alone = Level();
    // Also keeps the divisor of the later ratio well away from 0.
    ASSERT_GT(wind_alone, 0.05f);
    title.Set_Paused(false);

    // Set only once the reference levels are taken: from here the steps inside Level() move the
    // fades too.
    m_each_step = [this](float dt) { m_frames->Cycle(dt); };
    m_fader->Set_Preset(3);
    Step(1.2f); // 0.8 down at 0.7 per second
    EXPECT_NEAR(Level() / both, 0.2f, 0.02f);
    title.Set_Paused(true);
    EXPECT_NEAR(Level() / wind_alone, 0.2f, 0.02f);
    title.Set_Paused(false);

    // The destruction sets all five back to 1.
    m_each_step = nullptr;
    m_fader.reset();
    EXPECT_NEAR(Level() / both, 1.0f, 0.02f);
}
