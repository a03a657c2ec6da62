// Shrines: who is refilled and how, one player a second; upgrade shrines: prices from the upgrade
// tables, one purchase per player made by the player's attack press, the price popup, and a type
// they cannot sell.
#include "Station_Test_Support.h"

#include "Game/Entities/Actors/Hit_Reaction_Table.h"
#include "Game/Entities/Player/Player_Events.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Hud/Hud_Overlay.h"
#include "Installed_Texts.h"

using namespace JQZ_ORVO;
using namespace Station_Test;

namespace {

// Tests the two kinds of shrine from contact to effect. Refill shrines are told of contact through
// Touch, stepped, and judged by the action events they post. Upgrade shrines take prices from a
// global table that the fixture replaces and restores, and refresh them in their update, so a step
// comes before any price is read. The purchase tests then run the players as well, so that an
// attack press goes through the player's states and marks the shrine used. Derived fixtures add to
// one another: spawn, price table, then a player ready to buy.
constexpr u32 Light_Flow = 0x8;
constexpr u32 Dark_Flow = 0x20;

class Shrine_Test : public Station_Fixture {
protected:
    // The player is spawned half a unit above the shrine's origin, before the shrine is placed.
    // The mode is set before initialization.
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
        // Each row gets a fresh level by running the fixture's own pair by hand. The calls stay
        // balanced, because the test framework's SetUp comes before the first TearDown and its
        // TearDown after the last SetUp.
        TearDown();
        SetUp();
        auto& shrine = Make_Shrine(c.health, false);
        Player_Actor& player = Player(0);
        // Both flow abilities are taken away first, so the row's ability is the only one that can
        // make a flow shrine respond.
        player.Remove_Ability(Light_Flow);
        player.Remove_Ability(Dark_Flow);
        if (c.ability != 0)
            player.Grant_Ability(c.ability);
        // The maximum is set before the current flow, which is computed from it as half or all.
        player.Set_Max_Flow(g_player_flow_power_max);
        player.Set_Flow(c.lacking ? 0.5f * player.Get_Max_Flow() : player.Get_Max_Flow());
        // Health and flow are lowered together, so the shrine's mode decides which one matters. In
        // the row without a flow ability the player is hurt too, yet a flow shrine must give
        // nothing.
        if (c.lacking)
            Hurt(0);
        else
            Heal(0);
        player.Set_Alive(c.alive);
        // Being inside is what this contact message says, not where the player stands: the
        // position is the same in every row.
        Touch(shrine, 0, c.inside ? 1 : 0);
        EXPECT_EQ(shrine.Can_Refill(0), c.refill);

        // The log is made before the step so that it is listening when the shrine posts its event.
        Typed_Log<Player_Action_Event> actions;
        Step(shrine, 1);
        ASSERT_EQ(actions.Count(), c.refill ? 1u : 0u);
        EXPECT_EQ((shrine.Get_Flags() & Shrine_Obj::flag_used) != 0, c.refill) << "used only when it gave";
        if (c.refill) {
            const Player_Action_Event action = actions.At(0);
            EXPECT_EQ(action.m_source_id, shrine.Get_Obj_Id());
            EXPECT_EQ(action.m_source_kind, 41u);
            EXPECT_EQ(action.m_target_player, 0u);
            // A health shrine sends action 0 with a count of 1, a flow shrine action 1 with a
            // count of 5.
            EXPECT_EQ(action.m_action, c.health ? 0u : 1u);
            EXPECT_EQ(action.m_count, c.health ? 1u : 5u);
        }
    }
}

TEST_F(Shrine_Test, Two_Hurt_Players_Are_Served_One_A_Second_Player_Zero_First)
{
    auto& shrine = Make_Shrine(true, true);
    Hurt(0);
    Hurt(1);
    Touch(shrine, 0, 1);
    Touch(shrine, 1, 1);
    // A message from a sender index that is no player must not clear the contact of player 0,
    // which the next line checks.
    Touch(shrine, 7, 0); // no player: changes nothing
    ASSERT_TRUE(shrine.Is_Inside(0));

    Typed_Log<Player_Action_Event> actions;
    // 125 steps are about 2.08 s, so ticks at roughly 0, 1 and 2 s make three. Player 1 waits
    // although he is hurt and inside, because player 0 still lacks health at each tick.
    Step(shrine, 125); // ticks at the first step, then about every second
    ASSERT_EQ(actions.Count(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(actions.At(i).m_target_player, 0u) << "tick " << i;

    Heal(0);
    // 62 steps are just over a second, which leaves room for exactly one more tick.
    Step(shrine, 62);
    ASSERT_EQ(actions.Count(), 4u);
    EXPECT_EQ(actions.At(3).m_target_player, 1u) << "player 1 once player 0 is full";

    // Player 1 leaves while still hurt, and player 0 is inside but full, so the next tick finds no
    // one who meets both conditions.
    Touch(shrine, 1, 0);
    Step(shrine, 62);
    EXPECT_EQ(actions.Count(), 4u) << "nobody left to serve";
}

TEST_F(Shrine_Test, Its_Scene_Is_The_Game_Variables_And_By_Default_The_Named_Scene_Of_Its_Mode)
{
    EXPECT_EQ(g_shrine_health_default_proto_id, Id("objects_shrine_health"));
    EXPECT_EQ(g_shrine_flow_default_proto_id, Id("objects_shrine_flow"));
}

// Puts a small known price table in place of the global one. Row 0 is health and row 1 flow,
// matching the upgrade types, and the column is the number of upgrades already bought.
class Upgrade_Shrine_Test : public Shrine_Test {
protected:
    void SetUp() override
    {
        Shrine_Test::SetUp();
        // The global table is saved before it is overwritten. SetUp and TearDown must alternate: a
        // second SetUp without a TearDown would save the test's prices as if they were the real
        // ones.
        m_saved = g_upgrade_params;
        g_upgrade_params = {};
        // Health: 10, 20, 30 coins; flow: 15, 25.
        const s32 health[] = {10, 20, 30};
        const s32 flow[] = {15, 25};
        for (u32 i = 0; i < 3; ++i)
            g_upgrade_params.values[0][i] = health[i];
        for (u32 i = 0; i < 2; ++i)
            g_upgrade_params.values[1][i] = flow[i];
        // The counts mark how many entries of each row are prices; a player who has bought that
        // many is past the end of the table.
        g_upgrade_params.counts[0] = 3;
        g_upgrade_params.counts[1] = 2;
    }
    void TearDown() override
    {
        // Restored before the base fixture is torn down, so the test prices do not leak into other
        // tests.
        g_upgrade_params = m_saved;
        Shrine_Test::TearDown();
    }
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
        // A new shrine is needed for each row because a price beyond the table keeps its last
        // value. With a reused shrine, three health upgrades would still show 30 from the row
        // before instead of 0.
        TearDown();
        SetUp();
        auto& shrine = Make_Upgrade(c.type);
        Player_Progression& progress = Player(0).Get_Progress();
        (c.type == 0 ? progress.m_health_upgrades : progress.m_flow_upgrades) = c.bought;
        // The price is looked up in the update: one upgrade bought selects the second health
        // entry, 20.
        Step(shrine);
        EXPECT_EQ(shrine.Get_Coins_Required(0), c.price);
    }
}

TEST_F(Upgrade_Shrine_Test, Each_Player_Buys_Once_And_The_Local_Purchase_Fades_The_Orb)
{
    auto& shrine = Make_Upgrade(Upgrade_Shrine::upgrade_flow);
    Player_Actor& player = Player(0);
    player.Get_Progress().m_coins = 40;
    Step(shrine);
    ASSERT_TRUE(shrine.Is_Available());
    ASSERT_TRUE(shrine.Can_Use(0)) << "the player stands in it";

    // The player character's purchase: price, upgrade, then the shrine is told.
    const float max_flow = player.Get_Max_Flow();
    // The player is handed the kind of upgrade and its price first, since Purchase_Upgrade takes
    // no arguments and works from them. With 40 coins and a flow price of 15, 25 remain.
    player.Set_Active_Shrine(shrine.Get_Upgrade_Type() == Upgrade_Shrine::upgrade_flow, shrine.Get_Coins_Required(0));
    player.Purchase_Upgrade();
    // Set_Used records the purchase for this player, and Play_Used starts the orb's fade. They are
    // separate calls, and both are needed for the checks below.
    shrine.Set_Used(0);
    shrine.Play_Used(0);
    EXPECT_EQ(player.Get_Progress().m_coins, 25u);
    EXPECT_GE(player.Get_Max_Flow(), max_flow);
    EXPECT_EQ(player.Get_Progress().m_flow_upgrades, 1u);

    EXPECT_FALSE(shrine.Can_Use(0)) << "used once, refused even standing in it";
    EXPECT_FALSE(shrine.Is_Available());
    EXPECT_FLOAT_EQ(shrine.Get_Fade_Time(), 1.0f);
    // The fade is advanced by the graphics update, not by the gameplay step.
    for (int i = 0; i < 150; ++i)
        shrine.Update_Graphics(Dt);
    EXPECT_LE(shrine.Get_Fade_Time(), 0.0f) << "faded out within two seconds";
    EXPECT_FALSE(shrine.Is_Orb_Shown());

    // The player is moved 60 units from the new shrine, so its refusal comes from distance, not
    // from an earlier purchase: this shrine has not been used.
    player.Set_Position({30.0f, 0.5f});
    Run(2);
    Upgrade_Shrine& far = Place<Upgrade_Shrine>("upgrade_shrine", {-30.0f, 0.0f});
    far.Set_Attribute(Id("upgrade_type"), Lua_Attribute_Value::Number(0.0f));
    far.Initialize();
    EXPECT_FALSE(far.Can_Use(0)) << "nobody stands in it";
}

namespace Ids = Player_States;
constexpr u32 Melee_Ability = 0x1;

// Adds real player input to the price table. Run steps the players, so a press is handled by the
// player's own state logic instead of the direct calls used in the test above.
class Upgrade_Purchase_Test : public Upgrade_Shrine_Test {
protected:
    /// The shrine of the type with player 0 standing in it, holding coins and able to swing.
    Upgrade_Shrine& Stand_In(s32 type, u32 coins)
    {
        auto& shrine = Make_Upgrade(type);
        shrine.Screen_Activate(); // on screen: its box takes contacts
        // With the ability to swing, a press that buys nothing has a visible result, the attack
        // state, which tells the two outcomes apart.
        Player(0).Grant_Ability(Melee_Ability);
        Player(0).Get_Progress().m_coins = coins;
        Step(shrine); // fixes the prices
        Run(30);      // lands on the floor, in the shrine
        return shrine;
    }
    // The button is down for a single step. Later runs go without this pad, so each call is one
    // press.
    void Attack()
    {
        Player_Test::Scripted_Controller pad;
        pad.pressed[Control_Attack] = true;
        Run(1, &pad);
    }
    // Raises the animation's event by hand, so the tests need not wait for a clip to reach its
    // frame; the step after it lets the player act on it.
    void Anim_Event(const char* name)
    {
        Player(0).Raise_Anim_Event(Id(name));
        Run(1);
    }
};

TEST_F(Upgrade_Purchase_Test, An_Attack_Press_In_The_Shrine_Buys_Its_Upgrade_Once_Instead_Of_A_Swing)
{
    struct Case {
        const char* name;
        s32 type;
        u32 price; // the first entry of the type's table
    };
    for (const Case& c : {Case{"health", Upgrade_Shrine::upgrade_health, 10}, Case{"flow", Upgrade_Shrine::upgrade_flow, 15}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto& shrine = Stand_In(c.type, 40);
        Player_Actor& player = Player(0);
        // Both maxima are read before the purchase, so the checks can show that one grew by its
        // upgrade step and the other stayed the same.
        const float health_max = player.Get_Health_Max(), flow_max = player.Get_Max_Flow();
        ASSERT_TRUE(player.Is_At_Upgrade_Shrine(true)) << "usable and affordable";

        Attack();
        EXPECT_EQ(player.Get_Cur_State_Id(), Ids::State_Upgrading) << "no swing at the shrine";
        EXPECT_TRUE(player.Is_Upgrading());
        // The shrine is marked used on the press, before any coins are taken. A second press
        // during the animation therefore finds nothing to buy.
        EXPECT_FALSE(shrine.Can_Use(0)) << "the shrine was told at once";
        EXPECT_FLOAT_EQ(shrine.Get_Fade_Time(), 1.0f) << "the local purchase fades the orb";
        EXPECT_EQ(player.Get_Progress().m_coins, 40u) << "paid on the animation's frame";

        // This event takes the price and grants the upgrade; the completion event further down
        // only lets the player return to standing.
        Anim_Event("anim_upgrade");
        EXPECT_EQ(player.Get_Progress().m_coins, 40u - c.price);
        const bool flow = c.type == Upgrade_Shrine::upgrade_flow;
        EXPECT_FLOAT_EQ(player.Get_Max_Flow(), flow ? flow_max + g_player_flow_power_upgrade : flow_max);
        EXPECT_FLOAT_EQ(player.Get_Health_Max(), flow ? health_max : health_max + g_player_health_upgrade_inc);
        EXPECT_EQ(flow ? player.Get_Progress().m_flow_upgrades : player.Get_Progress().m_health_upgrades, 1u);
        Anim_Event("event_upgrade_complete");
        Run(2);
        EXPECT_EQ(player.Get_Cur_State_Id(), Ids::State_Standing);

        // Coins are left for the next price, but this shrine sells each player one upgrade.
        EXPECT_FALSE(player.Is_At_Upgrade_Shrine());
        // Money cannot be the reason for this refusal. After health, 30 coins are left and the
        // next price is 20; after flow, 25 are left and the next price is exactly 25.
        Attack();
        EXPECT_EQ(player.Get_Cur_State_Id(), Ids::State_Attack) << "a swing like anywhere else";
        // A second of play gives a delayed purchase time to show up before coins and upgrades are
        // compared again.
        Run(60);
        EXPECT_EQ(player.Get_Progress().m_coins, 40u - c.price);
        EXPECT_EQ(flow ? player.Get_Progress().m_flow_upgrades : player.Get_Progress().m_health_upgrades, 1u);
    }
}

TEST_F(Upgrade_Purchase_Test, Without_The_Price_The_Press_Is_A_Swing_And_Nothing_Is_Bought)
{
    // Nine coins against a first price of ten tests the edge of affordability.
    auto& shrine = Stand_In(Upgrade_Shrine::upgrade_health, 9);
    Player_Actor& player = Player(0);
    EXPECT_TRUE(player.Is_At_Upgrade_Shrine()) << "in a usable shrine";
    // The argument adds the check of the coins; without it, standing in a shrine that can still be
    // used is enough.
    EXPECT_FALSE(player.Is_At_Upgrade_Shrine(true)) << "but one coin short";
    const float health_max = player.Get_Health_Max();
    Attack();
    EXPECT_EQ(player.Get_Cur_State_Id(), Ids::State_Attack);
    Run(60);
    EXPECT_FALSE(player.Is_Upgrading());
    EXPECT_EQ(player.Get_Progress().m_coins, 9u);
    EXPECT_FLOAT_EQ(player.Get_Health_Max(), health_max);
    EXPECT_TRUE(shrine.Can_Use(0)) << "still for sale";
}

TEST_F(Upgrade_Purchase_Test, Stepping_In_Offers_The_Price_At_Most_Once_In_Twelve_Seconds)
{
    const Installed_Texts texts({{"hint_upgrade_health", "%d coins: more health (100%)"},
                                 {"hint_upgrade_flow", "%d coins: more flow"}});
    Hud_Overlay hud(false);
    auto& shrine = Make_Upgrade(Upgrade_Shrine::upgrade_health);
    shrine.Screen_Activate();
    Player_Actor& player = Player(0);
    Step(shrine);

    // The player's contact with the shrine starts the popup's timer (no HUD runs here).
    player.Teleport({-6.0f, 0.5f}, true);
    // The player spawns inside the shrine, so he is first moved six units away. Otherwise the
    // contact that starts the timer could not be told from the one he began with.
    Run(20);
    EXPECT_LE(player.Get_Shrine_Popup_Timer(), 0.0f) << "not in the shrine yet";
    player.Teleport({0.0f, 0.5f}, true);
    Run(2);
    // The timer starts at about 12 s, and two steps take off 0.03 s, leaving roughly 11.97.
    EXPECT_GT(player.Get_Shrine_Popup_Timer(), 11.9f);

    EXPECT_FALSE(player.Offer_Upgrade(shrine, &hud)) << "shown a moment ago";
    EXPECT_EQ(hud.Get_Tip_Count(), 0);
    // 721 steps are about 12.02 s, just past the waiting time.
    Run(721);
    ASSERT_TRUE(player.Offer_Upgrade(shrine, &hud));
    ASSERT_EQ(hud.Get_Tip_Count(), 1);
    // The text's own percent sign survives, so the message must not be passed whole to a
    // printf-style formatter.
    EXPECT_EQ(hud.Get_Tip(0), "10 coins: more health (100%)") << "only the price is formatted";

    // Tips are cleared so that index 0 below is the flow shrine's message and not the earlier
    // health one.
    hud.Clear_Tips();
    auto& flow = Place<Upgrade_Shrine>("upgrade_shrine", {1.0f, 0.0f});
    flow.Set_Attribute(Id("upgrade_type"), Lua_Attribute_Value::Number(1.0f));
    flow.Initialize();
    Step(flow);
    // The offer just made starts the wait again, so it has to run out before another can succeed.
    Run(721);
    ASSERT_TRUE(player.Offer_Upgrade(flow, &hud));
    EXPECT_EQ(hud.Get_Tip(0), "15 coins: more flow");

    // Waiting once more rules out the timer as the reason for the refusal that follows.
    Run(721);
    shrine.Set_Used(0);
    EXPECT_FALSE(player.Offer_Upgrade(shrine, &hud)) << "used: nothing to offer";
}

TEST_F(Upgrade_Purchase_Test, The_Partner_Sees_No_Popup_On_This_Machine_But_Buys_With_Its_Own_Press)
{
    const Installed_Texts texts(Installed_Texts::Texts{{"hint_upgrade_health", "%d coins"}});
    Hud_Overlay hud(true);
    auto& shrine = Make_Upgrade(Upgrade_Shrine::upgrade_health, true);
    shrine.Screen_Activate();
    Player_Actor& partner = Player(1);
    // Thirty coins cover the price of ten, so the missing popup is not a matter of money.
    partner.Get_Progress().m_coins = 30;
    Step(shrine);
    Run(30);
    EXPECT_FALSE(partner.Offer_Upgrade(shrine, &hud));
    EXPECT_EQ(hud.Get_Tip_Count(), 0);

    Player_Test::Scripted_Controller pad;
    pad.pressed[Control_Attack] = true;
    // The first pad is player 0's and stays idle; the press comes from the second pad alone, so
    // the purchase can be credited to the partner.
    Run(1, &m_idle, &pad);
    EXPECT_TRUE(partner.Is_Upgrading());
    EXPECT_FALSE(shrine.Can_Use(1));
    EXPECT_TRUE(shrine.Can_Use(0)) << "each player buys for himself";
    EXPECT_FLOAT_EQ(shrine.Get_Fade_Time(), 0.0f) << "the orb fades only for the local player";
}

// The first %d is replaced and the rest is copied as it stands. In the second row the later %d,
// the %s and the lone % at the end have no arguments, so reading them as formats would be
// undefined behaviour.
TEST_F(Upgrade_Shrine_Test, Offer_Messages_Format_Only_The_Price)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"For %d coins", "For 25 coins"},
        {"%d coins, %d again, %s and %", "25 coins, %d again, %s and %"},
        {"No price here", "No price here"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Upgrade_Shrine::Offer_Message(c.text, 25), c.message) << c.text;
    // A missing text gives an empty message, the same as an empty one.
    EXPECT_EQ(Upgrade_Shrine::Offer_Message(nullptr, 25), "");
}

TEST_F(Upgrade_Shrine_Test, A_Shrine_Used_Before_Shows_No_Orb_But_Shows_On_The_Map_Once_Seen)
{
    auto& shrine = Make_Upgrade(Upgrade_Shrine::upgrade_health);
    // Marked used before its first update, as for a shrine bought from earlier: the orb must be
    // hidden from the start, without a fade.
    shrine.Set_Used(0);
    EXPECT_FALSE(shrine.Is_Shown_On_Map());
    // Having been on screen is what puts the shrine on the map; being used does not take it off
    // again.
    shrine.Screen_Activate();
    Step(shrine);
    EXPECT_FALSE(shrine.Is_Orb_Shown());
    EXPECT_TRUE(shrine.Is_Shown_On_Map());
}

TEST_F(Upgrade_Shrine_Test, A_Type_Other_Than_Health_Or_Flow_Is_Refused)
{
    // Type 3 has no row among the two filled in. The shrine is still created, but it logs the bad
    // type and stays unusable with a price of 0, even with the player standing in it.
    auto& shrine = Make_Upgrade(3);
    EXPECT_GE(Logged("upgrade type 3 is neither health (0) nor flow (1)"), 1);
    Step(shrine);
    EXPECT_FALSE(shrine.Can_Use(0));
    EXPECT_EQ(shrine.Get_Coins_Required(0), 0u);
    EXPECT_FALSE(shrine.Is_Orb_Shown());
}

} // namespace
