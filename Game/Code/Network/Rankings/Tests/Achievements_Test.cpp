// Achievements on the file-backed online layer: unlocks store the statistics raised before them,
// raises alone stay in the layer until the next unlock, an unlock before the statistics' notice is
// stored at once, the status is always -1, the log line.
#include "Core/Log_Capture.h"
#include "Network/Rankings/Achievements.h"
#include "Network/Rankings/Achievements_Tessery.h"
#include "Network/Tests/Online_Layer_Test.h"
#include "Online/Online_API.h"

#include <iterator>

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
    // A fresh start of the program for the same user: the layer, then the achievements, the
    // layer's notices delivered or not.
    void Start(bool deliver_notices = true)
    {
        m_achievements.Reset();
        m_context.reset();
        m_context = Make_Context(m_config);
        m_context->Make_Current();
        Create_Achievements(m_achievements);
        if (deliver_notices)
            for (int i = 0; i < 3; ++i)
                SteamAPI_RunCallbacks();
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

TEST_F(Achievements_Test, An_Unlock_Stores_The_Raises_Before_It_And_Later_Raises_Wait_For_The_Next)
{
    Start();
    EXPECT_EQ(1, m_achievements->Get_State());
    EXPECT_FALSE(Is_Achievement_Unlocked(achievement_enthusiast));
    Set_Achievement_Stat_At_Least(achievement_stat_collectibles_found, 10);
    EXPECT_TRUE(Unlock_Achievement(achievement_enthusiast));
    // Raised after the unlock: held by the layer until an unlock stores it, so lost with the program.
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 4200);
    EXPECT_EQ(4200, Stat(achievement_stat_money_collected));
    EXPECT_TRUE(Is_Achievement_Unlocked(achievement_enthusiast));

    Start();
    EXPECT_TRUE(Is_Achievement_Unlocked(achievement_enthusiast));
    EXPECT_FALSE(Is_Achievement_Unlocked(achievement_collector));
    EXPECT_EQ(10, Stat(achievement_stat_collectibles_found));
    EXPECT_EQ(0, Stat(achievement_stat_money_collected));
    // Unlocking again is no error, and stores again.
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 4200);
    EXPECT_TRUE(Unlock_Achievement(achievement_enthusiast));
    EXPECT_EQ(4200, Stored_Stat("money_collected"));
    m_achievements->Request_Stats();
    EXPECT_EQ(3, m_achievements->Get_State());
}

TEST_F(Achievements_Test, A_Statistic_Is_Never_Lowered)
{
    Start();
    const s32 raises[] = {3000, 5000, 4000, 5000, -1};
    const s32 after[] = {3000, 5000, 5000, 5000, 5000};
    for (size_t i = 0; i < std::size(raises); ++i) {
        Set_Achievement_Stat_At_Least(achievement_stat_money_collected, raises[i]);
        EXPECT_EQ(after[i], Stat(achievement_stat_money_collected)) << raises[i];
    }
}

// The layer reads the stored statistics as it is asked for them, so an unlock and a raise that come
// before its notice take the stored values into account and are stored at once; nothing marks the
// notice, so the status stays -1.
TEST_F(Achievements_Test, Before_The_Notice_An_Unlock_Is_Stored_At_Once_And_The_Status_Stays_Minus_One)
{
    Start();
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 50000);
    EXPECT_TRUE(Unlock_Achievement(achievement_survivor));

    Start(false);
    EXPECT_EQ(-1, m_achievements->Get_Stats_Status());
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 2000);
    Set_Achievement_Stat_At_Least(achievement_stat_collectibles_found, 8);
    EXPECT_TRUE(Unlock_Achievement(achievement_two_birds));
    EXPECT_EQ(50000, Stat(achievement_stat_money_collected)) << "a smaller raise never overwrites the stored value";
    for (int i = 0; i < 3; ++i)
        SteamAPI_RunCallbacks();
    EXPECT_EQ(-1, m_achievements->Get_Stats_Status()) << "even after the statistics arrived";

    Start();
    EXPECT_TRUE(Is_Achievement_Unlocked(achievement_two_birds));
    EXPECT_TRUE(Is_Achievement_Unlocked(achievement_survivor));
    EXPECT_EQ(8, Stat(achievement_stat_collectibles_found)) << "the unlock stored the raise before it";
    EXPECT_EQ(50000, Stat(achievement_stat_money_collected));
}

// The line is written whatever became of the unlock.
TEST_F(Achievements_Test, The_Unlock_Line_Is_Written_Whether_Or_Not_The_Platform_Took_It)
{
    Start();
    struct Case {
        s32 index;
        bool unlocked;
        const char* line;
    } cases[] = {
        {achievement_grand_master, true, "------ Achievement 11 unlocked ------"},
        {12, false, "------ Achievement 12 unlocked ------"},
        {-1, false, "------ Achievement -1 unlocked ------"},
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
    // Signed off: the statistics never arrive; reads answer 0 and false, and the platform refuses.
    m_config.m_logged_on = false;
    Start();
    Set_Achievement_Stat_At_Least(achievement_stat_money_collected, 100);
    EXPECT_EQ(0, Stat(achievement_stat_money_collected));
    EXPECT_FALSE(Unlock_Achievement(achievement_survivor));
    EXPECT_FALSE(Is_Achievement_Unlocked(achievement_survivor));
}

} // namespace
