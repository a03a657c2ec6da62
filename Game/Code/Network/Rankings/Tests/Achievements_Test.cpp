// Achievements on the file-backed online layer: unlocks, statistics that are stored without an
// unlock and survive a restart, raises and unlocks that wait for the stored statistics, the log.
#include "Core/Log_Capture.h"
#include "Network/Rankings/Achievements.h"
#include "Network/Rankings/Achievements_Tessery.h"
#include "Network/Tests/Online_Layer_Test.h"
#include "Online/Online_API.h"

using JQZ_Core_Dec_2005::Log_Channel_Warning;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::s32;

namespace {

class Achievements_Test : public Online_Layer_Test {
protected:
    void SetUp() override
    {
        Online_Layer_Test::SetUp();
        m_config = Make_Config();
    }
    void TearDown() override
    {
        m_achievements.Reset();
        m_context.reset();
        Online_Layer_Test::TearDown();
    }
    // A fresh start of the program for the same user: the layer, then the achievements.
    void Start(bool wait_for_stats = true)
    {
        m_achievements.Reset();
        m_context.reset();
        m_context = Make_Context(m_config);
        m_context->Make_Current();
        Create_Achievements(m_achievements);
        if (wait_for_stats) {
            ASSERT_TRUE(Pump_Until({m_context.get()}, [&] { return m_achievements->Get_Stats_Status() == 0; }));
        }
    }
    // What the layer holds for the user now, read afresh from its files.
    s32 Stored_Stat(const char* name)
    {
        EXPECT_TRUE(SteamUserStats()->RequestCurrentStats());
        s32 value = -1;
        EXPECT_TRUE(SteamUserStats()->GetStat(name, &value));
        return value;
    }
    s32 Stat(s32 stat)
    {
        s32 value = -1;
        Get_Achievement_Stat(stat, &value);
        return value;
    }

    Online_Config m_config;
    std::unique_ptr<Online_Context> m_context;
    Owner_Ptr<Achievements> m_achievements;
};

TEST_F(Achievements_Test, Unlocks_And_Statistics_Survive_A_Restart)
{
    Start();
    EXPECT_EQ(1, m_achievements->Get_State());
    EXPECT_FALSE(Is_Achievement_Unlocked(achievement_enthusiast));
    Set_Achievement_Stat_At_Least(achievement_stat_collectibles_found, 10);
    EXPECT_TRUE(Unlock_Achievement(achievement_enthusiast));
    // Raised after the unlock: stored only by the achievements themselves.
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 4200);
    EXPECT_TRUE(Is_Achievement_Unlocked(achievement_enthusiast));

    Start();
    EXPECT_TRUE(Is_Achievement_Unlocked(achievement_enthusiast));
    EXPECT_FALSE(Is_Achievement_Unlocked(achievement_collector));
    EXPECT_EQ(10, Stat(achievement_stat_collectibles_found));
    EXPECT_EQ(4200, Stat(achievement_stat_money_collected));
    // Unlocking again is no error.
    EXPECT_TRUE(Unlock_Achievement(achievement_enthusiast));
}

TEST_F(Achievements_Test, A_Raised_Statistic_Is_Stored_A_Little_After_It_Changed_And_Never_Lowered)
{
    Start();
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 3000);
    m_achievements->Update(Achievements::Store_Delay / 2);
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 5000);
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 4000);
    EXPECT_EQ(5000, Stat(achievement_stat_money_collected));
    // The batch is written once the delay from its first change has passed.
    m_achievements->Update(Achievements::Store_Delay / 2);
    EXPECT_EQ(5000, Stored_Stat("money_collected"));
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 6000);
    m_achievements->Update(Achievements::Store_Delay * 0.9f);
    EXPECT_EQ(5000, Stored_Stat("money_collected")) << "too early";
}

TEST_F(Achievements_Test, Raises_And_Unlocks_Before_The_Stored_Statistics_Arrive_Wait_For_Them)
{
    Start();
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 50000);
    Set_Achievement_Stat_At_Least(achievement_stat_collectibles_found, 5);

    Start(false);
    ASSERT_EQ(-1, m_achievements->Get_Stats_Status());
    Scoped_Log_Capture log(9);
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 2000);
    Set_Achievement_Stat_At_Least(achievement_stat_collectibles_found, 8);
    EXPECT_FALSE(Unlock_Achievement(achievement_two_birds));
    EXPECT_TRUE(log->Contains(Log_Channel_Warning, "------ Achievement 3 waits for the stored statistics ------"));
    EXPECT_FALSE(log->Contains(Log_Channel_Warning, "------ Achievement 3 unlocked ------"));

    ASSERT_TRUE(Pump_Until({m_context.get()}, [&] { return m_achievements->Get_Stats_Status() == 0; }));
    EXPECT_EQ(50000, Stat(achievement_stat_money_collected)) << "a smaller raise never overwrites the stored value";
    EXPECT_EQ(8, Stat(achievement_stat_collectibles_found));
    EXPECT_TRUE(Is_Achievement_Unlocked(achievement_two_birds));
    EXPECT_TRUE(log->Contains(Log_Channel_Warning, "------ Achievement 3 unlocked ------"));
    EXPECT_EQ(8, Stored_Stat("collectibles_found")) << "the unlock stored the waiting raise with it";
}

TEST_F(Achievements_Test, The_Unlock_Line_Says_What_Became_Of_The_Unlock)
{
    Start();
    struct Case {
        s32 index;
        bool unlocked;
        const char* line;
    } cases[] = {
        {achievement_grand_master, true, "------ Achievement 11 unlocked ------"},
        {12, false, "------ Achievement 12 refused by the online platform ------"},
        {-1, false, "------ Achievement -1 refused by the online platform ------"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Scoped_Log_Capture log(9);
        EXPECT_EQ(c.unlocked, Unlock_Achievement(c.index));
        EXPECT_TRUE(log->Contains(Log_Channel_Warning, c.line));
    }
}

TEST_F(Achievements_Test, Without_The_Platform_Nothing_Is_Unlocked_Or_Raised)
{
    // No achievements object: the game's calls do nothing.
    EXPECT_FALSE(Unlock_Achievement(achievement_survivor));
    EXPECT_EQ(0, Stat(achievement_stat_money_collected));
    // Signed off: the statistics never arrive, and the raise keeps waiting.
    m_config.m_logged_on = false;
    Start(false);
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 100);
    for (int i = 0; i < 3; ++i)
        SteamAPI_RunCallbacks();
    EXPECT_EQ(-1, m_achievements->Get_Stats_Status());
    EXPECT_FALSE(Is_Achievement_Unlocked(achievement_survivor));
}

} // namespace
