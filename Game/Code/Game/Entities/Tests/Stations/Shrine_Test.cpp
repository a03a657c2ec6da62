// Shrines: who is refilled and how, one player a second; upgrade shrines: prices from the upgrade
// tables, one purchase per player, and a type they cannot sell.
#include "Station_Test_Support.h"

#include "Game/Entities/Hit_Reaction_Table.h"
#include "Game/Entities/Player/Player_Events.h"
#include "Game/Entities/Static_Attributes.h"

using namespace JQZ_ORVO;
using namespace Station_Test;

namespace {

// Places shrines beside spawned players, sets their attributes, and checks what they give, to whom
// and at what price. Attributes go in between placing and Initialize, then touches and steps drive
// the shrine. Refill tests read the outcome from the Player_Action_Event log, while upgrade tests
// read prices and the player's progress. The upgrade fixture swaps the global price table for a
// small one and puts the old one back afterwards. Tests that walk a table of cases rebuild the
// fixture for each row, so no row inherits state from the one before.
constexpr u32 Light_Flow = 0x8;
constexpr u32 Dark_Flow = 0x20;

class Shrine_Test : public Station_Fixture {
protected:
    // The mode is set before Initialize, so the shrine is initialized with it. The player spawns
    // close to the shrine, but these tests state who is inside through Touch.
    Shrine_Obj& Make_Shrine(bool health, bool coop)
    {
        Spawn({0.0f, 0.5f}, coop);
        auto& shrine = Place<Shrine_Obj>("shrine", {0.0f, 0.0f});
        shrine.Set_Attribute(Id("health_mode"), Lua_Attribute_Value::Bool(health));
        m_entities->Initialize();
        return shrine;
    }
    // One point below the maximum is enough to count as lacking health.
    void Hurt(u32 i) { Player(i).Set_Health(Player(i).Get_Health_Max() - 1.0f); }
    void Heal(u32 i) { Player(i).Set_Health(Player(i).Get_Health_Max()); }
};

TEST_F(Shrine_Test, It_Refills_Only_A_Living_Player_Inside_Who_Lacks_What_It_Gives)
{
    struct Case {
        const char* name;
        bool health;   // a health (else a flow) shrine
        bool inside;
        bool alive;
        bool lacking;  // health below its maximum, flow below its maximum
        u32 ability;   // flow abilities granted
        bool refill;
    };
    const Case cases[] = {
        {"hurt player", true, true, true, true, 0, true},
        {"full health", true, true, true, false, 0, false},
        {"outside", true, false, true, true, 0, false},
        {"dead player", true, true, false, true, 0, false},
        {"light flow", false, true, true, true, Light_Flow, true},
        {"dark flow", false, true, true, true, Dark_Flow, true},
        {"no flow ability", false, true, true, true, 0, false},
        {"full flow", false, true, true, false, Light_Flow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp and TearDown only once around the whole test, so each row ends
        // the previous setup and starts its own. The last SetUp is matched by the framework's own
        // TearDown.
        TearDown();
        SetUp();
        auto& shrine = Make_Shrine(c.health, false);
        Player_Actor& player = Player(0);
        // Both abilities are removed first, so a flow shrine sees only what the row grants.
        player.Remove_Ability(Light_Flow);
        player.Remove_Ability(Dark_Flow);
        if (c.ability != 0)
            player.Grant_Ability(c.ability);
        player.Set_Max_Flow(g_player_flow_power_max);
        // Flow and health follow the same column, so a lacking player is at half flow and also one
        // point short of full health.
        player.Set_Flow(c.lacking ? 0.5f * player.Get_Max_Flow() : player.Get_Max_Flow());
        if (c.lacking)
            Hurt(0);
        else
            Heal(0);
        // The dead player row differs from the hurt player row in this value alone, so its refusal
        // can only come from being dead.
        player.Set_Alive(c.alive);
        Touch(shrine, 0, c.inside ? 1 : 0);
        EXPECT_EQ(shrine.Can_Refill(0), c.refill);

        Typed_Log<Player_Action_Event> actions;
        Step(shrine, 1);
        // The count must match before the first event is read, and a refused row must post none at
        // all.
        ASSERT_EQ(actions.Count(), c.refill ? 1u : 0u);
        EXPECT_EQ((shrine.Get_Flags() & Shrine_Obj::flag_used) != 0, c.refill) << "used only when it gave";
        if (c.refill) {
            const Player_Action_Event action = actions.At(0);
            EXPECT_EQ(action.m_source_id, shrine.Get_Obj_Id());
            EXPECT_EQ(action.m_source_kind, 41u);
            EXPECT_EQ(action.m_target_player, 0u);
            EXPECT_EQ(action.m_action, c.health ? 0u : 1u);
            EXPECT_EQ(action.m_count, c.health ? 1u : 5u);
        }
    }
}

// Both players lack health and stand inside, so only the serving order decides who gets each tick.
TEST_F(Shrine_Test, Two_Hurt_Players_Are_Served_One_A_Second_Player_Zero_First)
{
    auto& shrine = Make_Shrine(true, true);
    Hurt(0);
    Hurt(1);
    Touch(shrine, 0, 1);
    Touch(shrine, 1, 1);
    Touch(shrine, 7, 0); // no player: changes nothing
    ASSERT_TRUE(shrine.Is_Inside(0));

    Typed_Log<Player_Action_Event> actions;
    // Three ticks within 125 steps, the first at step 1, mean a period of at most 62 steps. That
    // is why each later run of 62 steps is long enough to hold another tick.
    Step(shrine, 125); // ticks at the first step, then about every second
    ASSERT_EQ(actions.Count(), 3u);
    // Player 0 still lacks health at each tick and so keeps the turn: the shrine does not
    // alternate between the two.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(actions.At(i).m_target_player, 0u) << "tick " << i;

    Heal(0);
    Step(shrine, 62);
    ASSERT_EQ(actions.Count(), 4u);
    EXPECT_EQ(actions.At(3).m_target_player, 1u) << "player 1 once player 0 is full";

    // Player 1 is still hurt but has left, and player 0 is still inside but full, so neither
    // qualifies.
    Touch(shrine, 1, 0);
    Step(shrine, 62);
    EXPECT_EQ(actions.Count(), 4u) << "nobody left to serve";
}

class Upgrade_Shrine_Test : public Shrine_Test {
protected:
    void SetUp() override
    {
        Shrine_Test::SetUp();
        // The table is saved before it is emptied. Emptying it sets every count and price not
        // filled in below to zero.
        m_saved = g_upgrade_params;
        g_upgrade_params = {};
        // Health: 10, 20, 30 coins; flow: 15, 25.
        const s32 health[] = {10, 20, 30};
        const s32 flow[] = {15, 25};
        for (u32 i = 0; i < 3; ++i)
            g_upgrade_params.values[0][i] = health[i];
        for (u32 i = 0; i < 2; ++i)
            g_upgrade_params.values[1][i] = flow[i];
        // The counts bound the valid entries: three health upgrades bought, or two flow upgrades,
        // already lie beyond the table.
        g_upgrade_params.counts[0] = 3;
        g_upgrade_params.counts[1] = 2;
    }
    void TearDown() override
    {
        // The table is global, so the test prices would otherwise reach later tests.
        g_upgrade_params = m_saved;
        Shrine_Test::TearDown();
    }
    // The type travels as a Lua number, hence the float. It must be set before Initialize, where
    // an unknown type is reported.
    Upgrade_Shrine& Make_Upgrade(s32 type, bool coop = false)
    {
        Spawn({0.0f, 0.5f}, coop);
        auto& shrine = Place<Upgrade_Shrine>("upgrade_shrine", {0.0f, 0.0f});
        shrine.Set_Attribute(Id("upgrade_type"), Lua_Attribute_Value::Number(static_cast<float>(type)));
        m_entities->Initialize();
        return shrine;
    }
    Upgrade_Params m_saved{};
};

TEST_F(Upgrade_Shrine_Test, The_Price_Follows_The_Upgrades_A_Player_Has_Bought)
{
    struct Case {
        s32 type;
        u32 bought;
        u32 price;
    };
    const Case cases[] = {
        {0, 0, 10}, {0, 1, 20}, {0, 2, 30},
        {0, 3, 0},  // beyond the table: the price of the last refresh (none yet)
        {1, 0, 15}, {1, 1, 25}, {1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " bought " << c.bought);
        // TearDown has to come first here: it restores the real table, which SetUp then saves
        // again. Without it, m_saved would end up holding the test prices.
        TearDown();
        SetUp();
        auto& shrine = Make_Upgrade(c.type);
        Player_Progression& progress = Player(0).Get_Progress();
        (c.type == 0 ? progress.m_health_upgrades : progress.m_flow_upgrades) = c.bought;
        // The step refreshes the price from the purchase count. One health upgrade bought, for
        // example, selects entry 1 of the health row, which is 20.
        Step(shrine);
        EXPECT_EQ(shrine.Get_Coins_Required(0), c.price);
    }
}

TEST_F(Upgrade_Shrine_Test, Each_Player_Buys_Once_And_The_Local_Purchase_Fades_The_Orb)
{
    auto& shrine = Make_Upgrade(Upgrade_Shrine::upgrade_flow);
    Player_Actor& player = Player(0);
    // Enough for the first flow price of 15, leaving the 25 checked below.
    player.Get_Progress().m_coins = 40;
    Step(shrine);
    ASSERT_TRUE(shrine.Is_Available());
    // No Touch is needed: the spawn point at (0, 0.5) already puts the player in the shrine at the
    // origin.
    ASSERT_TRUE(shrine.Can_Use(0)) << "the player stands in it";

    // The player character's purchase: price, upgrade, then the shrine is told.
    const float max_flow = player.Get_Max_Flow();
    // Purchase_Upgrade takes no arguments, so the kind and price must be handed to the player
    // beforehand.
    player.Set_Active_Shrine(shrine.Get_Upgrade_Type() == Upgrade_Shrine::upgrade_flow, shrine.Get_Coins_Required(0));
    player.Purchase_Upgrade();
    shrine.Set_Used(0);
    shrine.Play_Used(0);
    EXPECT_EQ(player.Get_Progress().m_coins, 25u);
    EXPECT_GE(player.Get_Max_Flow(), max_flow);
    EXPECT_EQ(player.Get_Progress().m_flow_upgrades, 1u);

    EXPECT_FALSE(shrine.Can_Use(0)) << "used once, refused even standing in it";
    EXPECT_FALSE(shrine.Is_Available());
    EXPECT_FLOAT_EQ(shrine.Get_Fade_Time(), 1.0f);
    // Only the graphics update runs here, with no simulation step, so the fade has to advance in
    // Update_Graphics.
    for (int i = 0; i < 150; ++i)
        shrine.Update_Graphics(Dt);
    EXPECT_LE(shrine.Get_Fade_Time(), 0.0f) << "faded out within two seconds";
    EXPECT_FALSE(shrine.Is_Orb_Shown());

    player.Set_Position({30.0f, 0.5f});
    Run(2);
    Upgrade_Shrine& far = Place<Upgrade_Shrine>("upgrade_shrine", {-30.0f, 0.0f});
    far.Set_Attribute(Id("upgrade_type"), Lua_Attribute_Value::Number(0.0f));
    // The other entities were initialized earlier, so this late shrine is initialized by itself.
    far.Initialize();
    EXPECT_FALSE(far.Can_Use(0)) << "nobody stands in it";
}

TEST_F(Upgrade_Shrine_Test, A_Shrine_Used_Before_Shows_No_Orb_But_Shows_On_The_Map_Once_Seen)
{
    auto& shrine = Make_Upgrade(Upgrade_Shrine::upgrade_health);
    // Set_Used without Play_Used stands for a purchase made earlier: the orb is hidden with no
    // fade played.
    shrine.Set_Used(0);
    EXPECT_FALSE(shrine.Is_Shown_On_Map());
    shrine.Screen_Activate();
    Step(shrine);
    EXPECT_FALSE(shrine.Is_Orb_Shown());
    EXPECT_TRUE(shrine.Is_Shown_On_Map());
}

TEST_F(Upgrade_Shrine_Test, A_Type_Other_Than_Health_Or_Flow_Is_Refused)
{
    auto& shrine = Make_Upgrade(3);
    EXPECT_GE(Logged("upgrade type 3 is neither health (0) nor flow (1)"), 1);
    Step(shrine);
    // The player stands in the shrine, so the refusal comes from the type and not from the
    // position.
    EXPECT_FALSE(shrine.Can_Use(0));
    EXPECT_EQ(shrine.Get_Coins_Required(0), 0u);
    EXPECT_FALSE(shrine.Is_Orb_Shown());
}

} // namespace
