// Breakables: kinds and the hits they accept, rewards in the level totals and dropped on breaking,
// events, delayed bomb breaks, flow-aligned ones and the persistent broken flag.
#include "Pickup_Test_Support.h"

#include "Game/Camera/Camera_Offsets.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Breakable_Block_Obj.h"
#include "Game/Entities/Player/Player_Progression.h"

#include <cstring>

using namespace JQZ_ORVO;
using namespace Pickup_Test;

namespace {

// The tests place a breakable by its attributes, initialise the entity manager themselves, and
// then hit, break or invoke the object directly. Drops and posted events are looked at after a
// Dispatch.
class Breakable_Test : public Pickup_Fixture {
protected:
    // Leaves the initialising to the caller, who may still add a type or a flow alignment.
    // Attributes have to be set before m_entities->Initialize(), which works out the type and the
    // level totals from them.
    Breakable_Def& Place_Breakable(std::initializer_list<std::pair<const char*, Lua_Attribute_Value>> keys)
    {
        Breakable_Def& breakable = Place<Breakable_Def>("breakable", {4.0f, 1.0f});
        for (const auto& key : keys)
            breakable.Set_Attribute(Id(key.first), key.second);
        return breakable;
    }
    // The attack types used here are single bits, such as 1, 128, 1024 and 8192. The attacker is a
    // player's index, and the default of -1 means that no player did it.
    static Damage_Info Hit(float damage, s32 attack_type, s32 attacker = -1)
    {
        Damage_Info info = Default_Damage_Info();
        info.m_damage = damage;
        info.m_attack_type = attack_type;
        info.m_attacker_id = attacker;
        return info;
    }
    /// The kinds of the collectables alive, counted by kind.
    std::vector<u32> Dropped() const
    {
        // One slot for each kind, indexed by the kind's value, so Dropped()[5] is the number of
        // collectables of kind 5. Newly dropped ones need a Dispatch before they are looked at.
        std::vector<u32> counts(Collectable_Obj::counter_count, 0);
        for (Entity_Base* entity : Of_Type(Collectable_Obj::type_id))
            ++counts[static_cast<u32>(static_cast<Collectable_Obj*>(entity)->Get_Kind())];
        return counts;
    }
};

// The totals are announced at Initialize and the drops appear at the break. Each row holds both,
// so a reward that promises one number and drops another is caught.
TEST_F(Breakable_Test, Rewards_Count_In_The_Level_Totals_And_Drop_When_It_Breaks)
{
    struct Row {
        const char* name;
        s32 reward;
        s32 count;
        // Null leaves breakable_type unset, which gives a plain breakable.
        const char* kind;
        std::vector<u32> totals; // the level's collectable totals, kinds 0 to 3
        std::vector<u32> dropped; // kinds 0 to 3
    };
    // Rewards 1 and 3 drop reward_count pieces of the kind with the same number. Reward 11 gives a
    // fixed mix of 18 of kind 0 and 2 of kind 1 for its count of 1. Reward 12 ignores its count of
    // 5 and gives one of kind 0, or nothing from a charge wall.
    const Row rows[] = {
        {"three coins", 1, 3, nullptr, {0, 3, 0, 0}, {0, 3, 0, 0}},
        {"a wall of none gives one small coin", 12, 5, nullptr, {1, 0, 0, 0}, {1, 0, 0, 0}},
        {"vase goodies", 11, 1, nullptr, {18, 2, 0, 0}, {18, 2, 0, 0}},
        {"two health packs", 3, 2, nullptr, {0, 0, 0, 2}, {0, 0, 0, 2}},
        {"a charge wall of none gives nothing", 12, 1, "breakable_wall_charge", {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new manager for each row leaves the earlier drops behind. The expected totals are
        // those of one row, not sums over the rows, so they have to start from zero again with it.
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        Breakable_Def& breakable =
            Place_Breakable({{"reward", Lua_Attribute_Value::Number(static_cast<float>(row.reward))},
                             {"reward_count", Lua_Attribute_Value::Number(static_cast<float>(row.count))}});
        if (row.kind != nullptr)
            breakable.Set_Attribute(Id("breakable_type"), Lua_Attribute_Value::Id(Id(row.kind)));
        m_entities->Initialize();
        // Copies the first four totals out of the array, so that they compare with the row as one
        // vector.
        const std::vector<u32> totals(m_level_services.stats.collectable_total, m_level_services.stats.collectable_total + 4);
        EXPECT_EQ(totals, row.totals);
        // Only reward 11 makes a breakable count as a vase, both here and in vases_broken after
        // the break.
        EXPECT_EQ(m_level_services.stats.vases, row.reward == 11 ? 1u : 0u);

        // Breaks it directly, without a hit, so health and accepted attack types play no part in
        // the rewards.
        breakable.Break(0xFFFF, {{4.0f, 1.0f}, {0.0f, 0.0f}, false});
        Dispatch(); // the dropped collectables are initialised
        EXPECT_EQ(m_level_services.stats.vases_broken, row.reward == 11 ? 1u : 0u);
        std::vector<u32> dropped = Dropped();
        // Cuts the counts down to kinds 0 to 3, the ones a row lists; otherwise the vectors would
        // differ in length and never be equal.
        dropped.resize(4);
        EXPECT_EQ(dropped, row.dropped);
        for (Entity_Base* entity : Of_Type(Collectable_Obj::type_id)) {
            const auto& drop = static_cast<const Collectable_Obj&>(*entity);
            // Each drop has to be countable although it adds nothing to the level totals, which
            // are checked again after this loop.
            EXPECT_TRUE(drop.Is_Countable());
            EXPECT_EQ(drop.Get_Motion(), Collectable_Obj::motion_dropped);
            EXPECT_GT(drop.Get_Velocity().y, 5.9f) << "thrown upwards";
        }
        // Dropped ones are no placed ones: the totals stay as the breakable set them.
        const std::vector<u32> after(m_level_services.stats.collectable_total, m_level_services.stats.collectable_total + 4);
        EXPECT_EQ(after, row.totals);
    }
}

// Can_Be_Hit is asked with 255, which stands for no attacker, so the answer depends on the kind
// and the cooling down and not on where a player stands.
TEST_F(Breakable_Test, Each_Kind_Accepts_Its_Own_Attacks_And_A_Hit_Cools_Down)
{
    struct Row {
        const char* kind;
        s32 type;
        u32 accepted;
        u32 refused;
    };
    const Row rows[] = {
        {"", Breakable_Def::type_plain, 1, 0},
        {"breakable_floor", Breakable_Def::type_floor, 1024, 1},
        {"breakable_wall_charge", Breakable_Def::type_wall_charge, 128, 1},
        {"breakable_wall_bomb", Breakable_Def::type_wall_bomb, 8192, 128},
        {"breakable_floor_bomb", Breakable_Def::type_floor_bomb, 8192, 1024},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        // A health of 3 is more than the hit of 1 takes from a plain breakable (3 - 1 = 2), so its
        // refusal afterwards comes from the cooling down and not from being broken.
        Breakable_Def& breakable = Place_Breakable({{"health", Lua_Attribute_Value::Number(3.0f)}});
        // An empty kind leaves the attribute unset, and the type then has to come out as plain.
        if (*row.kind != '\0')
            breakable.Set_Attribute(Id("breakable_type"), Lua_Attribute_Value::Id(Id(row.kind)));
        m_entities->Initialize();
        EXPECT_EQ(breakable.Get_Obj_Type(), row.type);
        EXPECT_TRUE(breakable.Can_Be_Hit(255, row.accepted));
        EXPECT_FALSE(breakable.Can_Be_Hit(255, row.refused));
        breakable.Receive_Damage(Hit(1.0f, static_cast<s32>(row.accepted)));
        EXPECT_FALSE(breakable.Can_Be_Hit(255, row.accepted)) << "cooling down";
        // Time passes here through Update_Graphics alone, so that is where the cooling down has to
        // run off.
        for (int i = 0; i < 20; ++i)
            breakable.Update_Graphics(Dt);
        // The end of the cooling down is asked of the plain kind and the two bomb kinds; charge
        // walls and floors are let off.
        EXPECT_TRUE(breakable.Can_Be_Hit(255, row.accepted) || row.type == Breakable_Def::type_wall_charge ||
                    row.type == Breakable_Def::type_floor);
        // Delivers what this row left waiting before the next row replaces the manager.
        Dispatch();
    }
}

// Death and breaking apart are two steps for a bomb wall: Is_Broken is true at once, while the
// reward waits for a delay that Update_Graphics counts down.
TEST_F(Breakable_Test, A_Bomb_Wall_Breaks_A_Tenth_Of_A_Second_After_Its_Death_And_Drops_Then)
{
    Breakable_Def& wall = Place_Breakable({{"reward", Lua_Attribute_Value::Number(1.0f)},
                                           {"reward_count", Lua_Attribute_Value::Number(2.0f)}});
    wall.Set_Attribute(Id("breakable_type"), Lua_Attribute_Value::Id(Id("breakable_wall_bomb")));
    m_entities->Initialize();
    wall.Receive_Damage(Hit(5.0f, 8192));
    EXPECT_TRUE(wall.Is_Broken());
    Dispatch();
    EXPECT_TRUE(Of_Type(Collectable_Obj::type_id).empty()) << "not yet";
    // Five updates are still too few and three more are enough, so the drop falls on the sixth,
    // seventh or eighth. The slack keeps rounding in the summed time from deciding the test.
    for (int i = 0; i < 5; ++i)
        wall.Update_Graphics(Dt);
    Dispatch();
    EXPECT_EQ(Of_Type(Collectable_Obj::type_id).size(), 0u);
    for (int i = 0; i < 3; ++i)
        wall.Update_Graphics(Dt);
    Dispatch();
    EXPECT_EQ(Of_Type(Collectable_Obj::type_id).size(), 2u);
    // Many more updates after the drop show that the delay does not run out a second time and
    // double the two collectables.
    for (int i = 0; i < 30; ++i)
        wall.Update_Graphics(Dt);
    Dispatch();
    EXPECT_EQ(Of_Type(Collectable_Obj::type_id).size(), 2u) << "once only";
}

// Invokes go straight to On_Invoke, so the one Dispatch below has only the results to deliver: the
// break event and the drop.
TEST_F(Breakable_Test, Its_Event_Breaks_It_Once_And_Sends_The_Break_Event)
{
    Breakable_Def& breakable = Place_Breakable({{"event_id", Lua_Attribute_Value::Id(Id("smash"))},
                                                {"break_event_id", Lua_Attribute_Value::Id(Id("smashed"))},
                                                {"reward", Lua_Attribute_Value::Number(5.0f)}});
    m_entities->Initialize();
    Event_Invoke invoke{};
    invoke.m_kind = 0;
    // Ids are unsigned hashes and the invoke holds a signed number; the cast keeps the bits, so
    // the two still match.
    invoke.m_event_id = static_cast<s32>(Id("smash"));
    breakable.On_Invoke(invoke);
    EXPECT_FALSE(breakable.Is_Broken()) << "an off invoke breaks nothing";
    invoke.m_kind = 1;
    breakable.On_Invoke(invoke);
    // The second on invoke finds it already broken. It must neither send the break event again nor
    // drop a second reward, hence the single 1 in the log and the single piece of kind 5.
    breakable.On_Invoke(invoke);
    Dispatch();
    EXPECT_TRUE(breakable.Is_Broken());
    EXPECT_EQ(m_invokes->Kinds_Of(Id("smashed")), (std::vector<u32>{1}));
    EXPECT_EQ(Dropped()[5], 1u);
}

// The attacker's index leads to the player's flow, so both hits name player 0. The opposed hit
// leaves the health at 2 and the aligned one takes it to 1. No update runs between them, so the
// opposed hit must not block the next.
TEST_F(Breakable_Test, A_Light_Breakable_Hit_By_A_Dark_Player_Loses_No_Health)
{
    Player_Actor& player = Spawn({0.0f, 0.5f});
    player.Set_Player_Flow(Flow_Align::DARK);
    Breakable_Def& breakable = Place_Breakable({{"health", Lua_Attribute_Value::Number(2.0f)}});
    breakable.Set_Flow_Align(Flow_Align::LIGHT);
    m_entities->Initialize();
    breakable.Receive_Damage(Hit(1.0f, 1, 0));
    EXPECT_FLOAT_EQ(breakable.Get_Health(), 2.0f);
    player.Set_Player_Flow(Flow_Align::LIGHT);
    breakable.Receive_Damage(Hit(1.0f, 1, 0));
    EXPECT_FLOAT_EQ(breakable.Get_Health(), 1.0f);
}

// The item id and the level are the same on both sides of the reload, while the object and its
// manager are new. Only the stored variables carry the broken flag across.
TEST_F(Breakable_Test, A_Broken_Vase_Stays_Broken_After_A_Reload_And_Counts_As_Broken)
{
    const u32 level = Id("pickup_level");
    Breakable_Def& vase = Place_Breakable({{"reward", Lua_Attribute_Value::Number(11.0f)},
                                           {"item_id", Lua_Attribute_Value::Id(Id("vase_a"))}});
    m_entities->Initialize();
    vase.Receive_Damage(Hit(1.0f, 1));
    ASSERT_TRUE(vase.Is_Broken());
    Entity_Variables variables;
    variables.Begin_Save();
    vase.Store_State(&variables, level, false);
    variables.End();
    Dispatch();

    // The variables live outside the manager, so they survive its replacement.
    m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
    Breakable_Def& again = Place_Breakable({{"reward", Lua_Attribute_Value::Number(11.0f)},
                                            {"item_id", Lua_Attribute_Value::Id(Id("vase_a"))}});
    m_entities->Initialize();
    variables.Begin_Load();
    // Loading comes after Initialize: the vase is first counted as present, then as broken. Both
    // counts end at 1, so the vase from before the reload is not counted on top.
    again.Load_State(&variables, level);
    variables.End();
    EXPECT_TRUE(again.Is_Broken());
    EXPECT_FALSE(again.Has_Collision_Box());
    EXPECT_EQ(m_level_services.stats.vases, 1u);
    EXPECT_EQ(m_level_services.stats.vases_broken, 1u);
    EXPECT_FALSE(again.Can_Be_Hit(255, 1));
}

// Each row breaks a wall and a vase with the same attacker. Two things break but the count rises
// by one, because a wall with reward 1 is no vase.
TEST_F(Breakable_Test, The_Player_Who_Breaks_A_Vase_Counts_It_And_The_First_When_No_Player_Did)
{
    struct Row {
        const char* name;
        s32 attacker;
        u32 counted[2]; // vases of players 0 and 1 after the break
    };
    const Row rows[] = {
        {"broken by the second player", 1, {0, 1}},
        {"broken by the first player", 0, {1, 0}},
        {"broken by no player", -1, {1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        Spawn({0.0f, 1.0f}, true);
        // Both come from a save older than the count: its bytes were reserved and zero there.
        Player_Progression older = Player_Progression::Make_Default();
        older.m_total_kills = 7;
        older.m_health_upgrades = 2;
        // The record is copied through plain bytes, as a save would hold it, so that the test can
        // look at the bytes of the count before loading.
        u8 image[sizeof older];
        std::memcpy(image, &older, sizeof image);
        // The OR of the four bytes is zero only if each of them is zero. The test stops here
        // otherwise, since a count that did not start at 0 would spoil the numbers expected below.
        ASSERT_EQ(image[184] | image[185] | image[186] | image[187], 0);
        // Each player loads its own copy, so a count written to one cannot show up in the other.
        for (u32 i = 0; i < 2; ++i) {
            Player_Progression record;
            std::memcpy(&record, image, sizeof record);
            Player(i).Load_Progress(record);
        }
        Breakable_Def& vase = Place_Breakable({{"reward", Lua_Attribute_Value::Number(11.0f)}});
        Breakable_Def& wall = Place_Breakable({{"reward", Lua_Attribute_Value::Number(1.0f)}});
        m_entities->Initialize();
        wall.Receive_Damage(Hit(1.0f, 1, row.attacker));
        vase.Receive_Damage(Hit(1.0f, 1, row.attacker));
        ASSERT_TRUE(vase.Is_Broken());
        // Both players are checked in each row, so a vase given to the wrong player, or to both,
        // fails. An attacker of -1 gives it to player 0.
        for (u32 i = 0; i < 2; ++i) {
            const Player_Progression& progress = Player(i).Get_Progress();
            EXPECT_EQ(progress.m_vases_broken, row.counted[i]) << "player " << i;
            EXPECT_EQ(progress.m_total_kills, 7u) << "the fields beside it keep their values";
            EXPECT_EQ(progress.m_health_upgrades, 2u);
        }
        Dispatch();
    }
}

TEST_F(Breakable_Test, A_Floor_Knows_Who_Stands_On_It_And_Shakes_The_Camera_Only_When_A_Player_Breaks_It)
{
    struct Row {
        const char* name;
        s32 attacker;
        float shake;
    };
    const Row rows[] = {{"stomped by the player", 0, 1.2f}, {"broken by no player", -1, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The shake belongs to the game's one camera, not to the floor or the manager, so a rest
        // from an earlier row or test would be read as this row's strength.
        Stop_Camera_Shake();
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        Player_Actor& player = Spawn({4.0f, 1.5f});
        Breakable_Def& floor = Place<Breakable_Def>("breakable", {4.0f, 0.25f});
        floor.Set_Attribute(Id("breakable_type"), Lua_Attribute_Value::Id(Id("breakable_floor")));
        m_entities->Initialize();
        // The floor's solid body, as its scene would give it: the player lands on it.
        const Ref_Ptr<Collision_Body> body =
            m_collision->Create_Box_Body({-1.0f, -0.25f, 1.0f, 0.25f}, {4.0f, 0.25f}, floor.Get_Obj_Id());
        // Gives the player time to fall onto the floor before the checker is asked.
        Run(40);
        floor.Update_Graphics(Dt);
        ASSERT_NE(floor.Get_Floor_Checker(), nullptr);
        EXPECT_TRUE(floor.Get_Floor_Checker()->Get_Flag(0));

        // A stomp lands only when the player is over the floor (its box widened by 0.5).
        const Vec2 on_floor = player.Get_Position();
        // Standing in the right place is not enough: attack 1 is refused even there, and 1024 is
        // accepted.
        EXPECT_FALSE(floor.Can_Be_Hit(0, 1));
        EXPECT_TRUE(floor.Can_Be_Hit(0, 1024));
        // The floor's centre is at x = 4, so 5.1 is a distance of 1.1 and refused, while 4.9 is
        // 0.9 and accepted. The height stays as landed, so only x decides.
        player.Set_Position({5.1f, on_floor.y});
        EXPECT_FALSE(floor.Can_Be_Hit(0, 1024));
        player.Set_Position({4.9f, on_floor.y});
        EXPECT_TRUE(floor.Can_Be_Hit(0, 1024));
        player.Set_Position(on_floor);

        // The floor breaks in both rows; the attacker alone decides whether the camera shakes with
        // a strength of 1.2 or not at all.
        floor.Receive_Damage(Hit(1.0f, 1024, row.attacker));
        EXPECT_TRUE(floor.Is_Broken());
        EXPECT_FLOAT_EQ(Get_Camera_Offset_State().shaker.Get_Strength(), row.shake);
        Stop_Camera_Shake();
        Dispatch();
    }
}

// A charge wall is the one kind whose marker depends on the player: 37 with the second flag set,
// and 32 once the charge attack is known. The other kinds show the same number before and after.
TEST_F(Breakable_Test, The_Map_Marks_Each_Kind_Until_It_Breaks_And_Charge_Walls_By_The_Players_Ability)
{
    struct Row {
        const char* kind;
        s32 marker;
        bool second;
        s32 with_charge; // the marker once the local player has the charge attack
    };
    const Row rows[] = {
        {"", 70, false, 70},
        {"breakable_wall_bomb", 30, false, 30},
        {"breakable_floor_bomb", 31, false, 31},
        {"breakable_wall_charge", 37, true, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_pickups);
        Player_Actor& player = Spawn({0.0f, 0.5f});
        Breakable_Def& breakable = Place_Breakable({});
        if (*row.kind != '\0')
            breakable.Set_Attribute(Id("breakable_type"), Lua_Attribute_Value::Id(Id(row.kind)));
        m_entities->Initialize();
        // Takes the ability away first, so that the first marker does not depend on what a spawned
        // player starts with.
        player.Remove_Ability(Player_Ability::at_charge_attack);
        bool second = false;
        EXPECT_EQ(breakable.Get_Map_Marker(second), row.marker);
        EXPECT_EQ(second, row.second);
        player.Grant_Ability(Player_Ability::at_charge_attack);
        EXPECT_EQ(breakable.Get_Map_Marker(second), row.with_charge);
        // Attack 1 is one that a charge wall refuses in Can_Be_Hit, yet it breaks here.
        // Receive_Damage does not ask about the attack type again, so callers have to ask
        // Can_Be_Hit first.
        breakable.Receive_Damage(Hit(5.0f, 1));
        ASSERT_TRUE(breakable.Is_Broken());
        // Every kind falls back to 70, the marker of a plain breakable, and Is_Shown_On_Map then
        // hides it.
        EXPECT_EQ(breakable.Get_Map_Marker(second), 70) << "broken";
        EXPECT_FALSE(breakable.Is_Shown_On_Map());
        Dispatch();
    }
}

// The refusal needs the same player and the same attack as the swing under way. The last two
// checks change one of these at a time, and each change lets the hit through.
TEST_F(Breakable_Test, A_Shattering_Breakable_Refuses_The_Swing_Whose_Blade_Met_No_Wall)
{
    Player_Actor& player = Spawn({3.0f, 0.5f});
    Breakable_Def& crystal = Place_Breakable({{"health", Lua_Attribute_Value::Number(3.0f)}});
    // The type is given as a ready hash; the assertion on type_shatter below makes sure that it is
    // recognised.
    crystal.Set_Attribute(Id("breakable_type"), Lua_Attribute_Value::Id(0xD7E8A4EAu));
    m_entities->Initialize();
    ASSERT_EQ(crystal.Get_Obj_Type(), Breakable_Def::type_shatter);
    // The same question before the attack starts is answered with yes, so the later refusal comes
    // from the running swing.
    EXPECT_TRUE(crystal.Can_Be_Hit(0, 1));
    ASSERT_TRUE(player.Get_Atk_Handler().Start_Attack(1, Attack_Params::atk_mode_ground));
    EXPECT_FALSE(crystal.Can_Be_Hit(0, 1)) << "the current swing, which met no wall";
    EXPECT_TRUE(crystal.Can_Be_Hit(0, 2)) << "another attack";
    EXPECT_TRUE(crystal.Can_Be_Hit(255, 1)) << "no attacker";
}

} // namespace

namespace {

// The last argument is the random sequence. Two sequences with the same seed have to give the same
// impulse, and a third one is used to work out the exact values by hand.
TEST_F(Breakable_Test, A_Block_Throws_Its_Pieces_By_Its_Impulse_And_The_Spiders_From_Its_Own_Sequence)
{
    const Vec2 at = {3.0f, 2.0f};
    Fast_Random first(0x00050002u);
    Fast_Random second(0x00050002u);
    const Break_Up_Params a = Breakable_Block_Obj::Impulse_For(Id("boss_spider"), at, {0.0f, 0.0f}, first);
    const Break_Up_Params b = Breakable_Block_Obj::Impulse_For(Id("boss_spider"), at, {0.0f, 0.0f}, second);
    // The same object on two machines throws alike: nothing but its seeded sequence decides.
    EXPECT_EQ(a.m_velocity_x, b.m_velocity_x);
    EXPECT_EQ(a.m_velocity_y, b.m_velocity_y);
    // With u and v from 0 up to but not including 1, 2u - 1 lies in [-1, 1) and -2v - 8 in (-10,
    // -8]. For u = 0.25 and v = 0.5 the impulse is (-0.5, -9). That is why one end of each range
    // is strict.
    EXPECT_GE(a.m_velocity_x, -1.0f);
    EXPECT_LT(a.m_velocity_x, 1.0f);
    EXPECT_GT(a.m_velocity_y, -10.0f);
    EXPECT_LE(a.m_velocity_y, -8.0f);
    Fast_Random expected(0x00050002u);
    // The order of the draws matters: the first number goes to y and the second to x. Swapping
    // them would change the throw for the same seed.
    const float v = expected.Next_Float();
    const float u = expected.Next_Float();
    EXPECT_EQ(a.m_velocity_x, 2.0f * u - 1.0f);
    EXPECT_EQ(a.m_velocity_y, -2.0f * v - 8.0f);

    // The dragon's impulse is fixed at (20, 15), whatever impulse is passed in and however far the
    // sequence has advanced.
    const Break_Up_Params dragon = Breakable_Block_Obj::Impulse_For(Id("boss_dragon"), at, {1.0f, 1.0f}, first);
    EXPECT_EQ(dragon.m_velocity_x, 20.0f);
    EXPECT_EQ(dragon.m_velocity_y, 15.0f);
    EXPECT_FALSE(dragon.m_radial);
    const Break_Up_Params radial = Breakable_Block_Obj::Impulse_For(0x9FD21FD1u, at, {1.0f, 1.0f}, first);
    EXPECT_TRUE(radial.m_radial);
    // An id of 0 selects no special case: the impulse passed in comes back unchanged, and the
    // origin is the block's position.
    const Break_Up_Params plain = Breakable_Block_Obj::Impulse_For(0, at, {-4.0f, 2.0f}, first);
    EXPECT_EQ(plain.m_velocity_x, -4.0f);
    EXPECT_EQ(plain.m_velocity_y, 2.0f);
    EXPECT_EQ(plain.m_origin_x, 3.0f);
}

// The block stands outside the entity manager, so the test itself has to pass it the invoke and
// the updates.
TEST_F(Breakable_Test, A_Block_Dies_On_Its_Event_And_Drops_Its_Body_A_Tenth_Later)
{
    Breakable_Block_Obj block(0x10, {3.0f, 1.0f}, 0.0f);
    block.Set_Attribute(Id("event_id"), Lua_Attribute_Value::Id(Id("crumble")));
    block.Initialize();
    Event_Invoke invoke{};
    invoke.m_kind = 1;
    // Both invokes are of kind 1 and differ only in the id, so the id is what keeps the first from
    // arming the block.
    invoke.m_event_id = static_cast<s32>(Id("other"));
    block.On_Invoke(invoke);
    EXPECT_FALSE(block.Is_Armed());
    invoke.m_event_id = static_cast<s32>(Id("crumble"));
    block.On_Invoke(invoke);
    EXPECT_TRUE(block.Is_Armed());
    // The collision box goes at once, while the block stays armed until the delay has run out.
    EXPECT_FALSE(block.Has_Collision_Box());
    // Still armed after five updates and no longer after seven, so the delay ends on the sixth or
    // seventh.
    for (int i = 0; i < 5; ++i)
        block.Update(Dt);
    EXPECT_TRUE(block.Is_Armed());
    for (int i = 0; i < 2; ++i)
        block.Update(Dt);
    EXPECT_FALSE(block.Is_Armed());
}

} // namespace
