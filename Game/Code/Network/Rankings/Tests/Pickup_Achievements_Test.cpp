// Pickups and the player's state visit raise the achievement statistics and unlock the collecting
// achievements, on the file-backed online layer; the step hash's visit of the players touches none.
#include "Core/Scratch_Folder.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Player/Player_Events.h"
#include "Game/Entities/Player/Tests/Player_Test_Support.h"
#include "Game/Step_Hash.h"
#include "Network/Rankings/Achievements.h"
#include "Network/Rankings/Achievements_Tessery.h"
#include "Online/Online_Context.h"

#include <climits>
#include <cstring>
#include <utility>
#include <vector>

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

/// Every call made on the platform's achievements, counted; the raises kept.
class Counted_Achievements final : public Achievements {
public:
    bool Unlock(s32, s32) override { return Count(false); }
    bool Is_Unlocked(s32) override { return Count(false); }
    void Set_Stat_At_Least(s32 stat, s32 value) override
    {
        Count(0);
        m_raised.push_back({stat, value});
    }
    void Get_Stat(s32, s32* out) override { *out = Count(0); }
    s32 Get_State() override { return Count(1); }
    s32 Get_Stats_Status() override { return Count(-1); }
    void Request_Stats() override { Count(0); }

    int m_calls = 0;
    std::vector<std::pair<s32, s32>> m_raised;

private:
    template <typename T> T Count(T answer)
    {
        ++m_calls;
        return answer;
    }
};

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
    /// The player offers its state, as a store of its state asks of it.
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

// A store of the player's state raises the money statistic to the coins collected in all whenever
// they are more than it holds, one coin is enough; it never lowers it, and it unlocks nothing: the
// millionaire is the pickups' to unlock.
TEST_F(Pickup_Achievements_Test, The_State_Visit_Raises_The_Money_Statistic_To_The_Coins_Collected_In_All)
{
    Player_Actor& player = Player(0);
    struct Case {
        u32 collected;
        s32 stat;
    } cases[] = {
        {0, 0},                 // nothing collected, nothing stored
        {1, 1},                 // one coin more than stored
        {999, 999},             // no steps of a thousand
        {1900, 1900},           //
        {1500, 1900},           // fewer than stored: never lowered
        {1900, 1900},           // as many as stored
        {1000000, 1000000},     // a million: raised, and no more
        {0x80000005u, INT_MAX}, // more than the statistic holds: its largest value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collected);
        player.Get_Progress().m_coins_collected = c.collected;
        Visit(player);
        EXPECT_EQ(c.stat, Stat(achievement_stat_money_collected));
        EXPECT_FALSE(Is_Achievement_Unlocked(achievement_millionaire));
    }
}

// In a game of two machines both players are visited on each; only this machine's own player's
// coins count for its user, on the host (player 0) and on the client (player 1); a game without a
// local player raises nothing.
TEST_F(Pickup_Achievements_Test, The_Partners_State_Visit_Leaves_This_Users_Statistic)
{
    Spawn({0.0f, 2.0f}, true);
    struct Case {
        u32 local, visited;
        u32 collected;
        s32 stat;
    } cases[] = {
        {0, 1, 1000000, 0}, {0, 0, 5000, 5000}, {1, 0, 9000, 5000},
        {1, 1, 7000, 7000}, {255, 0, 20000, 7000}, {255, 1, 20000, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "local " << c.local << ", visited " << c.visited);
        m_players->Set_Local_Player_Index(c.local);
        Player(c.visited).Get_Progress().m_coins_collected = c.collected;
        Visit(Player(c.visited));
        EXPECT_EQ(c.stat, Stat(achievement_stat_money_collected));
    }
    EXPECT_FALSE(Is_Achievement_Unlocked(achievement_millionaire));
}

// The step hash visits both players many times a minute: hashing asks nothing of the platform and
// changes no statistic, whatever the coins and whichever player is this machine's, and leaves the
// players' records as they were. A store of the same player's state reaches the same platform.
TEST_F(Pickup_Achievements_Test, The_Step_Hash_Visits_The_Players_Without_Touching_The_Platform)
{
    Spawn({0.0f, 2.0f}, true);
    m_achievements.Reset();
    Counted_Achievements platform;
    ASSERT_EQ(&platform, Achievements::Instance());
    struct Case {
        u32 local;
        u32 collected[2];
    } cases[] = {
        {0, {5000, 0}},
        {0, {2000000, 2000000}}, // a million and more: what the pickups' rule would unlock
        {1, {0, 1500000}},
        {255, {3000, 4000}},
    };
    Step_Hash hash;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        m_players->Set_Local_Player_Index(c.local);
        Player(0).Get_Progress().m_coins_collected = c.collected[0];
        Player(1).Get_Progress().m_coins_collected = c.collected[1];
        const Player_Progression before[2] = {Player(0).Get_Progress(), Player(1).Get_Progress()};
        const u32 first = hash.Compute(m_players.get(), nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(first, hash.Compute(m_players.get(), nullptr, nullptr));
        EXPECT_EQ(0, platform.m_calls);
        for (u32 i = 0; i < 2; ++i)
            EXPECT_EQ(0, std::memcmp(&before[i], &Player(i).Get_Progress(), sizeof before[i])) << i;
    }
    // The way a store of the state takes reaches this platform: the hash's silence is its own.
    m_players->Set_Local_Player_Index(1);
    Visit(Player(1));
    EXPECT_EQ((std::vector<std::pair<s32, s32>>{{achievement_stat_money_collected, 4000}}), platform.m_raised);
}

} // namespace
