// Pickups and the player's state visit raise the achievement statistics and unlock the collecting
// achievements, on the file-backed online layer.
#include "Core/Scratch_Folder.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Player/Player_Events.h"
#include "Game/Entities/Player/Tests/Player_Test_Support.h"
#include "Network/Rankings/Achievements.h"
#include "Network/Rankings/Achievements_Tessery.h"
#include "Online/Online_Context.h"

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

class Pickup_Achievements_Test : public Player_Test::Player_Fixture {
protected:
    void SetUp() override
    {
        Player_Fixture::SetUp();
        m_root = Testing::Make_Scratch_Folder("tessery-pickups-");
        ASSERT_FALSE(m_root.empty());
        Online_Config config;
        config.m_rendezvous_dir = m_root + "/rendezvous";
        config.m_pref_dir = m_root + "/pref/";
        m_context = std::make_unique<Online_Context>(config);
        ASSERT_TRUE(m_context->Is_Ready());
        m_context->Make_Current();
        Create_Achievements(m_achievements);
        SteamAPI_RunCallbacks();
        Add_Floor();
        Spawn({0.0f, 2.0f});
    }
    void TearDown() override
    {
        m_achievements.Reset();
        m_context.reset();
        Online_Context::Clear_Current();
        Testing::Remove_Tree(m_root);
        Player_Fixture::TearDown();
    }
    /// The player offers its state, as the step hash and a state store ask of it.
    void Visit(Player_Actor& player)
    {
        Entity_State_Visitor visitor(nullptr, 0, 0, false);
        player.Visit_State(visitor);
    }
    void Take(u32 kind)
    {
        const Collectable_Event event = {0, 0, kind};
        m_events.Post(Collectable_Event::Event_Id, &event, sizeof(event), Event_Post_Local);
        Dispatch();
    }
    s32 Stat(s32 stat)
    {
        s32 value = -1;
        Get_Achievement_Stat(stat, &value);
        return value;
    }

    std::string m_root;
    std::unique_ptr<Online_Context> m_context;
    JQZ_ORVO::Owner_Ptr<Achievements> m_achievements;
};

TEST_F(Pickup_Achievements_Test, Meta_Coins_Count_Up_To_Enthusiast_And_Collector)
{
    struct Case {
        u32 taken;       // meta coins in all
        s32 stat;
        bool enthusiast, collector;
    } cases[] = {{9, 9, false, false}, {10, 10, true, false}, {41, 41, true, false}, {42, 42, true, true}};
    u32 taken = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        for (; taken < c.taken; ++taken)
            Take(Collectable_Kind::meta);
        EXPECT_EQ(c.stat, Stat(achievement_stat_collectibles_found));
        EXPECT_EQ(c.enthusiast, Is_Achievement_Unlocked(achievement_enthusiast));
        EXPECT_EQ(c.collector, Is_Achievement_Unlocked(achievement_collector));
    }
}

TEST_F(Pickup_Achievements_Test, Money_Is_Counted_In_Thousands_And_A_Million_Makes_A_Millionaire)
{
    Player_Actor& player = Player(0);
    struct Case {
        u32 collected_before;
        s32 stat;
        bool millionaire;
    } cases[] = {
        {500, 0, false},          // 600 in all: not yet a thousand more than stored
        {950, 1050, false},       // 1050: raised
        {1500, 1050, false},      // 1600: within a thousand of the stored value
        {999900, 1000000, true},  // a million
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collected_before);
        player.Get_Progress().m_coins_collected = c.collected_before;
        Take(Collectable_Kind::coin);
        EXPECT_EQ(c.stat, Stat(achievement_stat_money_collected));
        EXPECT_EQ(c.millionaire, Is_Achievement_Unlocked(achievement_millionaire));
    }
}

// The state visit raises the money statistic by the pickups' rule, before any pickup of this game.
TEST_F(Pickup_Achievements_Test, The_State_Visit_Raises_The_Money_Statistic_To_The_Coins_Collected_In_All)
{
    Player_Actor& player = Player(0);
    struct Case {
        u32 collected;
        s32 stat;
        bool millionaire;
    } cases[] = {
        {999, 0, false},          // not yet a thousand more than stored
        {1000, 1000, false},      // raised
        {1900, 1000, false},      // within a thousand of the stored value
        {1000000, 1000000, true}, // a million
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collected);
        player.Get_Progress().m_coins_collected = c.collected;
        Visit(player);
        EXPECT_EQ(c.stat, Stat(achievement_stat_money_collected));
        EXPECT_EQ(c.millionaire, Is_Achievement_Unlocked(achievement_millionaire));
    }
}

// In a game of two machines both players are visited on each; only this machine's own player's
// coins count for its user.
TEST_F(Pickup_Achievements_Test, The_Partners_State_Visit_Leaves_This_Users_Statistic)
{
    Spawn({0.0f, 2.0f}, true);
    ASSERT_EQ(0u, m_players->Get_Local_Player_Index());
    Player(1).Get_Progress().m_coins_collected = 1000000;
    Visit(Player(1));
    EXPECT_EQ(0, Stat(achievement_stat_money_collected));
    EXPECT_FALSE(Is_Achievement_Unlocked(achievement_millionaire));
    Player(0).Get_Progress().m_coins_collected = 5000;
    Visit(Player(0));
    EXPECT_EQ(5000, Stat(achievement_stat_money_collected));
}

} // namespace
