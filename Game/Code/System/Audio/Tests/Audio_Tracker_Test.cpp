// Tests of the tracker: its 32 slots and their reuse, lifetimes, pausing, moving and stopping.
#include "Game_Audio_Test_Support.h"

#include "System/Audio/Audio_Tracker.h"

using namespace Audio_Test;
using JQZ_Core_Dec_2005::Log_Channel_Error;

namespace {

class Tracker_Test : public Game_Audio_Fixture {
protected:
    void SetUp() override
    {
        Game_Audio_Fixture::SetUp();
        Create_Audio_Tracker(m_tracker);
        m_each_step = [this](float dt) { m_tracker->Update(dt); };
    }
    void TearDown() override
    {
        m_tracker.Reset();
        Game_Audio_Fixture::TearDown();
    }

    JQZ_ORVO::Owner_Ptr<Audio_Tracker> m_tracker;
};

} // namespace

TEST_F(Tracker_Test, Thirty_Two_Slots_Reused_Once_Their_Sounds_End)
{
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(m_tracker->Play(Id("tick"), 0.0f), i);
    EXPECT_EQ(m_tracker->Play(Id("tick"), 0.0f), -1);
    EXPECT_EQ(m_log->Count(Log_Channel_Error, "Audio tracker is full."), 1);
    // A slot given back is the next one taken.
    m_tracker->Stop(5);
    EXPECT_EQ(m_tracker->Play(Id("tick"), 0.0f), 5);

    // The 0.25 s ticks end; the update after lets go of every slot.
    Step(0.5f);
    EXPECT_LT(Rms(Step(0.05f)), 1e-4f);
    m_log->Clear();
    for (int i = 0; i < 32; ++i)
        EXPECT_GE(m_tracker->Play(Id("tick"), 0.0f), 0) << i;
    EXPECT_FALSE(m_log->Contains("Audio tracker is full."));
}

TEST_F(Tracker_Test, A_Lifetime_Stops_A_Sound_Still_Playing)
{
    const int slot = m_tracker->Play(Id("amb_drip"), 2.0f);
    ASSERT_GE(slot, 0);
    Step(1.9f);
    EXPECT_GT(Rms(Step(1.0f / 60.0f)), 0.05f);
    Step(0.1f);
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
    // Let go: the slot is free again.
    EXPECT_EQ(m_tracker->Play(Id("amb_drip"), 0.0f), slot);
}

TEST_F(Tracker_Test, Without_A_Lifetime_A_Sound_Is_Kept_While_It_Plays)
{
    const int loop = m_tracker->Play(Id("amb_drip"), 0.0f);
    const int tick = m_tracker->Play(Id("tick"), -1.0f);
    ASSERT_EQ(loop, 0);
    ASSERT_EQ(tick, 1);
    Step(3.0f);
    EXPECT_GT(Rms(Step(0.1f)), 0.05f); // the loop plays on
    // The tick ended and was let go: slot 1 is taken next.
    EXPECT_EQ(m_tracker->Play(Id("tick"), 0.0f), 1);
}

TEST_F(Tracker_Test, Paused_Sounds_Are_Silent_And_Their_Lifetimes_Wait)
{
    const int slot = m_tracker->Play(Id("amb_drip"), 1.0f);
    ASSERT_GE(slot, 0);
    Step(0.5f);
    m_tracker->Set_Paused(true);
    Step(0.05f);
    EXPECT_LT(Rms(Step(2.0f)), 1e-4f);
    m_tracker->Set_Paused(false);
    Step(0.05f);
    EXPECT_GT(Rms(Step(0.3f)), 0.05f); // 0.15 s of its lifetime left after this
    Step(0.2f);
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
}

TEST_F(Tracker_Test, A_Play_That_Gave_Nothing_Frees_Its_Slot_At_The_Next_Update)
{
    for (int i = 0; i < 31; ++i)
        ASSERT_GE(m_tracker->Play(Id("tick"), 0.0f), 0);
    // No such event, with a lifetime: the slot is taken now...
    EXPECT_EQ(m_tracker->Play(Id("no_such_event"), 5.0f), 31);
    EXPECT_EQ(m_tracker->Play(Id("tick"), 0.0f), -1);
    // ...and given back by the next update, not held for five seconds.
    Step(1.0f / 60.0f);
    EXPECT_EQ(m_tracker->Play(Id("tick"), 0.0f), 31);

    // The same while the sounds are switched down.
    m_tracker->Stop_All();
    m_audio->Set_Sounds_Volume(0.0f);
    for (int i = 0; i < 32; ++i)
        m_tracker->Play(Id("amb_drip"), 10.0f);
    Step(1.0f / 60.0f);
    m_audio->Set_Sounds_Volume(1.0f);
    EXPECT_GE(m_tracker->Play(Id("amb_drip"), 10.0f), 0);
}

TEST_F(Tracker_Test, A_Tracked_Sound_Moves_And_Stops)
{
    const int slot = m_tracker->Play_3D(Id("hum_3d"), {5, 0, 0}, 0.0f);
    ASSERT_GE(slot, 0);
    Step(0.05f);
    std::vector<float> out = Step(0.2f);
    EXPECT_GT(Rms(out, 1), Rms(out, 0) * 1.5f);
    m_tracker->Set_Position(slot, {-5, 0, 0});
    for (int bad : {-1, 32, 31, 1000})
        m_tracker->Set_Position(bad, {5, 0, 0});
    Step(0.05f);
    out = Step(0.2f);
    EXPECT_GT(Rms(out, 0), Rms(out, 1) * 1.5f);
    for (int bad : {-1, 32, 31, 1000})
        m_tracker->Stop(bad);
    EXPECT_GT(Rms(Step(0.1f)), 0.05f);
    m_tracker->Stop(slot);
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
}

TEST_F(Tracker_Test, Destroying_The_Tracker_Stops_Its_Sounds)
{
    m_tracker->Play(Id("amb_drip"), 0.0f);
    m_tracker->Play_3D(Id("hum_3d"), {1, 0, 0}, 10.0f);
    Step(0.1f);
    m_each_step = nullptr;
    m_tracker.Reset();
    EXPECT_LT(Rms(Step(0.1f)), 1e-4f);
}
