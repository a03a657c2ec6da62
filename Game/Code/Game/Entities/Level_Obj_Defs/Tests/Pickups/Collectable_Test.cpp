// Collectables: every kind's motion, delay, shape, counting and taking; dropped coins that fall,
// land, blink and expire; players taking them by touch; taken ones staying gone; kind 11 refused.
#include "Pickup_Test_Support.h"

#include "Game/Entities/Player/Player_Events.h"

using namespace JQZ_ORVO;
using namespace Pickup_Test;

namespace {

// Drives collectables by hand: a test places one by kind, initialises the manager, steps it and
// then reads its state and the level's counters. Death and removal are separate moments, since a
// dead object stays readable until the next dispatch deletes it. Tests therefore choose when to
// dispatch, or keep ids instead of references where the dispatch is not theirs to hold back.
class Collectable_Test : public Pickup_Fixture {
protected:
    // The kind is an attribute read when the manager initialises, so it must be set before that.
    // No range check happens here, which lets the refusal test pass bad kinds.
    Collectable_Obj& Place_Kind(s32 kind, const Vec2& at = {5.0f, 3.0f})
    {
        Collectable_Obj& collectable = Place<Collectable_Obj>("collectable", at);
        collectable.Set_Attribute(Id("item_type"), Lua_Attribute_Value::Number(static_cast<float>(kind)));
        return collectable;
    }
    void Step(Collectable_Obj& collectable, int steps)
    {
        // What dies is left undelivered, so that the test can still look at it.
        for (int i = 0; i < steps && collectable.Is_Alive(); ++i) {
            // Once the object is dead the loop ends, so a further Step on it does nothing. A
            // caller that wants the removal to happen must call Dispatch itself.
            collectable.Update(Dt);
            if (collectable.Is_Alive())
                Dispatch();
        }
    }
};

TEST_F(Collectable_Test, Each_Kind_Moves_Waits_Counts_And_Is_Taken_As_Its_Row_Says)
{
    // The delay is in seconds. The key flag stands for three things checked below: a tall box, no
    // movement and a delayed disappearance.
    struct Row {
        s32 kind;
        s32 motion;
        float delay;
        bool key;
    };
    const Row rows[] = {
        {0, Collectable_Obj::motion_floating, 0.4f, false}, {1, Collectable_Obj::motion_floating, 0.4f, false},
        {2, Collectable_Obj::motion_floating, 0.4f, false}, {3, Collectable_Obj::motion_floating, 0.4f, false},
        {4, Collectable_Obj::motion_floating, 0.0f, false}, {5, Collectable_Obj::motion_floating, 0.0f, false},
        {6, Collectable_Obj::motion_static, 0.0f, true},    {7, Collectable_Obj::motion_static, 0.0f, true},
        {8, Collectable_Obj::motion_static, 0.0f, true},    {9, Collectable_Obj::motion_static, 0.0f, true},
        {10, Collectable_Obj::motion_static, 0.0f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        // Every row expects a total and a sum of exactly 1, so the counts must start afresh with
        // each new manager instead of adding up over the eleven rows.
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        Collectable_Obj& collectable = Place_Kind(row.kind);
        m_entities->Initialize();
        ASSERT_TRUE(collectable.Is_Alive());
        EXPECT_TRUE(collectable.Is_Placed());
        EXPECT_EQ(collectable.Get_Motion(), row.motion);
        EXPECT_FLOAT_EQ(collectable.Get_Pickup_Delay(), row.delay);
        EXPECT_EQ(m_level_services.stats.collectable_total[row.kind], 1u);
        EXPECT_EQ(m_level_services.stats.collectable_sum, 1u);
        // Placed ones wait out the same delay as dropped ones.
        EXPECT_EQ(collectable.Can_Be_Collected(), row.delay == 0.0f);

        // Keys stand on a tall box; the rest float on a circle about their home.
        const AA_Box_2D box = collectable.Get_Collision_Box();
        EXPECT_NEAR(box.max_y - box.min_y, row.key ? 5.0f : 1.0f, 1e-4f);

        // Thirty steps are half a second at 60 steps a second, past the longest delay of 0.4 s.
        Step(collectable, 30);
        EXPECT_TRUE(collectable.Can_Be_Collected());
        const Vec2 at = collectable.Get_Position();
        // Exact comparison is intended: a static object must keep the very coordinates it was
        // placed at, while a floating one needs to differ in just one of them.
        EXPECT_EQ(at.x != 5.0f || at.y != 3.0f, !row.key) << "floating moves, static stays";

        // Collect is called directly for player 0, so no player or touch is needed here.
        collectable.Collect(0);
        EXPECT_EQ(m_level_services.stats.collectable_taken[row.kind], 1u);
        EXPECT_TRUE(collectable.Is_Collected());
        // A key goes 0.3 s after it was taken; everything else at once.
        EXPECT_EQ(collectable.Is_Alive(), row.key);
        // Twelve steps are 0.2 s, short of a key's 0.3 s; the ten below bring it to about 0.37 s,
        // past it. For the other kinds, already dead, both calls do nothing.
        Step(collectable, 12);
        EXPECT_EQ(collectable.Is_Alive(), row.key);
        Step(collectable, 10);
        EXPECT_FALSE(collectable.Is_Alive());
        Dispatch(); // the removal reaches this row's manager
    }
}

TEST_F(Collectable_Test, A_Kind_Above_10_Is_Refused_Uncounted)
{
    // Covers both sides of the range: the first two kinds above 10, and a negative one that would
    // index before the start of the counters.
    for (s32 kind : {11, -1, 12}) {
        SCOPED_TRACE(kind);
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        Collectable_Obj& collectable = Place_Kind(kind);
        m_entities->Initialize();
        EXPECT_FALSE(collectable.Is_Alive());
        EXPECT_FALSE(collectable.Is_Available());
        EXPECT_EQ(m_level_services.stats.collectable_sum, 0u);
        // Every counter is checked, so a refused kind cannot have been counted under some other
        // one.
        for (u32 i = 0; i < Collectable_Obj::counter_count; ++i)
            EXPECT_EQ(m_level_services.stats.collectable_total[i], 0u) << i;
        Dispatch();
    }
    // The log runs on across the loop: one message for each of the three kinds.
    EXPECT_EQ(Logged("is not 0 to 10; definition refused"), 3);
    // Breakables add their rewards to the same counters and refuse the same kinds.
    Collectable_Obj::Add_Level_Total(&m_level_services.stats, 11, 4);
    EXPECT_EQ(m_level_services.stats.collectable_sum, 0u);
}

TEST_F(Collectable_Test, A_Dropped_Coin_Falls_Lands_Blinks_In_Its_Second_Half_And_Expires)
{
    m_entities->Initialize();
    // Spawning while the manager is running, and not placing before Initialize, is what makes the
    // coin a dropped one.
    Collectable_Obj* coin = Collectable_Obj::Spawn_Collectable(m_entities.get(), 0, {2.0f, 3.0f}, {0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f, true);
    ASSERT_NE(coin, nullptr);
    Dispatch(); // the manager initialises what was spawned
    EXPECT_FALSE(coin->Is_Placed());
    EXPECT_EQ(coin->Get_Motion(), Collectable_Obj::motion_dropped);
    EXPECT_EQ(m_level_services.stats.collectable_sum, 0u) << "only placed ones count in the totals";

    int steps = 0;
    // The limit of 300 steps ends the loop for a coin that never lands; the assertion after it
    // then fails instead of the test hanging.
    while (!coin->Is_Landed() && steps < 300) {
        Step(*coin, 1);
        ++steps;
    }
    ASSERT_TRUE(coin->Is_Landed());
    EXPECT_NEAR(coin->Get_Position().y, 0.0f, 0.35f) << "rests on the floor";
    // Landing may come before or after the pickup delay is over, so this only demands that the
    // coin is not collectable while its age is 0.4 s or less.
    EXPECT_FALSE(coin->Can_Be_Collected() && coin->Get_Age() <= 0.4f);

    // Visible until half its 8 s have passed, then flipping every 0.06 s.
    while (coin->Get_Age() < 3.9f)
        Step(*coin, 1);
    EXPECT_TRUE(coin->Is_Blink_Visible());
    int flips = 0;
    bool last = coin->Is_Blink_Visible();
    // Blinking starts at 4.0 s, so this window holds about 0.5 s of it. One flip every 0.06 s
    // gives about 8; asking for 6 allows for flips falling on whole steps.
    while (coin->Is_Alive() && coin->Get_Age() < 4.5f) {
        Step(*coin, 1);
        flips += coin->Is_Blink_Visible() != last;
        last = coin->Is_Blink_Visible();
    }
    EXPECT_GE(flips, 6);
    // The coin expires at 8 s; the bound of 9 s ends the loop if it does not. The pointer stays
    // usable after its death because Step does not dispatch then.
    while (coin->Is_Alive() && coin->Get_Age() < 9.0f)
        Step(*coin, 1);
    EXPECT_FALSE(coin->Is_Alive());
    EXPECT_GT(coin->Get_Age(), 8.0f);
    EXPECT_FALSE(coin->Is_Collected());
    EXPECT_EQ(m_level_services.stats.collectable_taken[0], 0u) << "an expired coin is not counted";
}

TEST_F(Collectable_Test, A_Player_Takes_A_Coin_By_Touch_And_A_Health_Pack_Only_When_Hurt)
{
    Player_Actor& player = Spawn({0.0f, 0.5f});
    // Both lie at the same spot within the player's reach, so only the player's health can explain
    // why one is taken and the other left.
    const u32 coin = Place_Kind(1, {0.0f, 1.0f}).Get_Obj_Id();
    const u32 pack = Place_Kind(3, {0.0f, 1.0f}).Get_Obj_Id();
    m_entities->Initialize();
    // The manager deletes what was taken at the next dispatch: reach them by id.
    auto step_both = [&] {
        // The lookup is repeated on every step because either object may have been deleted by the
        // step before.
        for (u32 id : {coin, pack}) {
            if (Entity_Base* entity = m_entities->Get_Entity(id)) {
                entity->Update(Dt);
                entity->Update_Transform();
            }
        }
        Run(1);
    };
    for (u32 id : {coin, pack})
        m_entities->Get_Entity(id)->Screen_Activate();
    Typed_Log<Collectable_Event> taken;
    // The player's own count is compared with its value before the pickup, so the check does not
    // depend on where it starts.
    const u32 coins_before = player.Get_Progress().m_collected[1];
    // Forty steps are about 0.67 s, so the 0.4 s delay is over for both and the health pack had
    // its chance to be taken.
    for (int i = 0; i < 40; ++i)
        step_both();
    ASSERT_EQ(taken.Count(), 1u);
    EXPECT_EQ(taken.At(0).m_collectable_id, coin);
    EXPECT_EQ(taken.At(0).m_player_index, 0u);
    EXPECT_EQ(taken.At(0).m_kind, 1u);
    EXPECT_EQ(m_entities->Get_Entity(coin), nullptr);
    EXPECT_EQ(player.Get_Progress().m_collected[1], coins_before + 1);
    EXPECT_EQ(m_level_services.stats.collectable_taken[1], 1u);
    EXPECT_NE(m_entities->Get_Entity(pack), nullptr) << "a player at full health leaves the health pack";

    // The delay has already passed, so a few steps are enough once the player is hurt.
    player.Set_Health(player.Get_Health_Max() * 0.5f);
    for (int i = 0; i < 3; ++i)
        step_both();
    EXPECT_EQ(m_entities->Get_Entity(pack), nullptr);
    ASSERT_EQ(taken.Count(), 2u);
    EXPECT_EQ(taken.At(1).m_kind, 3u);
}

TEST_F(Collectable_Test, A_Taken_Collectable_Stays_Gone_After_A_Reload_And_Counts_Again)
{
    const u32 level = Id("pickup_level");
    Collectable_Obj& coin = Place_Kind(1);
    // The item id is the key of the saved value; the copy placed after the reload needs the same
    // one to find it.
    coin.Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id("coin_a")));
    m_entities->Initialize();
    Step(coin, 30);
    Entity_Variables variables;
    variables.Begin_Save();
    coin.Store_State(&variables, level, false);
    variables.End();
    EXPECT_EQ(variables.Get(level, Id("coin_a")), 0) << "not yet taken";

    coin.Collect(0);
    variables.Begin_Save();
    // The coin is dead by now, but nothing has been dispatched since, so it can still store its
    // state.
    coin.Store_State(&variables, level, false);
    variables.End();
    EXPECT_EQ(variables.Get(level, Id("coin_a")), 1);

    m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
    Collectable_Obj& again = Place_Kind(1);
    again.Set_Attribute(Id("item_id"), Lua_Attribute_Value::Id(Id("coin_a")));
    m_entities->Initialize();
    variables.Begin_Load();
    // Initialize has already counted the new coin in the total. Loading the stored 1 then counts
    // it as taken and removes it, so both counters end at 1 and the level's tally stays complete.
    again.Load_State(&variables, level);
    variables.End();
    EXPECT_FALSE(again.Is_Alive());
    EXPECT_EQ(m_level_services.stats.collectable_taken[1], 1u);
    EXPECT_EQ(m_level_services.stats.collectable_total[1], 1u);
}

TEST_F(Collectable_Test, A_Health_Pack_Breaks_Under_Three_Sword_Hits_Into_Five_Uncountable_Coins)
{
    Collectable_Obj& pack = Place_Kind(3);
    m_entities->Initialize();
    Step(pack, 30);
    Damage_Info hit = Default_Damage_Info();
    hit.m_attack_type = 1;
    hit.m_damage = 1.0f;
    EXPECT_FALSE(pack.Can_Be_Hit(0, 0x20)) << "only the sword attacks and the smite";
    // Every hit is followed by a short time in which the pack refuses another. Twenty steps, a
    // third of a second, let it pass, so each round can begin with a pack that accepts the hit
    // again.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pack.Can_Be_Hit(0, 1)) << i;
        pack.Receive_Damage(hit);
        EXPECT_FALSE(pack.Can_Be_Hit(0, 1)) << "just hit";
        Step(pack, 20);
    }
    EXPECT_FALSE(pack.Is_Alive());
    Dispatch();
    // The broken pack has the same object type as its coins, but Of_Type returns only living
    // entities, so the count is the five coins alone. The dispatch above comes first so that the
    // manager has taken in what was spawned.
    const std::vector<Entity_Base*> coins = Of_Type(Collectable_Obj::type_id);
    ASSERT_EQ(coins.size(), 5u);
    for (Entity_Base* coin : coins) {
        const auto& small = static_cast<const Collectable_Obj&>(*coin);
        EXPECT_EQ(small.Get_Kind(), 0);
        EXPECT_FALSE(small.Is_Countable());
    }
}

} // namespace
