// The player's flow, abilities, health, damage, death, revive, pickup balls, collectables and the
// progress record.
#include "Player_Test_Support.h"

#include "Game/Entities/Core/Collection_Tracker.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "System/Save_Game_Data.h"
#include "System/Save_Game_Records.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace JQZ_ORVO;
using namespace Player_Test;

namespace {

// Puts players through damage, death, revival, pickups and flow changes, and checks the player
// together with its progress record. Hits go straight in through Post_Damage, while collectables
// and partner actions travel as events and show their result after a Dispatch. Whatever takes
// time, such as balls in flight, blinks and the doom timer, needs Run, at 60 steps a second. Two
// tests swap m_players for a manager built on their own Level_Services, to watch what the players
// report or spawn, and must drop it before those locals die.
class Player_Health_Test : public Player_Fixture {
protected:
    // The 8 in the type is what makes a hit cost health, so a caller that passes its own type has
    // to keep that bit if damage is wanted. The attack direction is fixed at 1; a test picks the
    // side that is struck through the facing direction it sets first.
    Damage_Info Hit(float damage, u32 type = 8)
    {
        Damage_Info info = Default_Damage_Info();
        info.m_damage = damage;
        info.m_damage_type = type;
        info.m_attack_dir = 1.0f;
        return info;
    }
    // The reward is in place on return, but an event posted by the handler itself still waits for
    // another Dispatch.
    void Post_Collectable(u32 player, u32 kind)
    {
        const Collectable_Event event = {77, player, kind};
        m_events.Post(Event_Ids::collectable, &event, sizeof(event), Event_Post_Local);
        Dispatch();
    }
};

} // namespace

TEST_F(Player_Health_Test, Health_Changes_Below_A_Tenth_Are_Ignored_And_One_Point_Left_Is_Injured)
{
    Player_Actor& p = Spawn({0.0f, 5.0f});
    EXPECT_EQ(p.Get_Health(), 3.0f);
    EXPECT_EQ(p.Get_Progress().m_health, 3.0f);
    struct Case {
        float set;
        float health;
        bool injured;
    };
    // The rows run in sequence, each starting from the health the last one left. Setting 1.45
    // after 1.5 is a change of 0.05, so health stays at 1.5. Zero health does not count as
    // injured.
    const Case cases[] = {
        {2.95f, 3.0f, false}, // within 0.1: nothing
        {1.5f, 1.5f, true},   // one whole point left
        {1.45f, 1.5f, true},  // within 0.1 again
        {2.0f, 2.0f, false},
        {10.0f, 3.0f, false}, // clamped to the maximum
        {-4.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        p.Set_Health(c.set);
        EXPECT_EQ(p.Get_Health(), c.health) << c.set;
        EXPECT_EQ(p.Is_Injured(), c.injured) << c.set;
        EXPECT_EQ(p.Get_Progress().m_health, c.health) << "the record follows";
    }
}

TEST_F(Player_Health_Test, A_Hit_Takes_Health_Blinks_And_Then_Protects_Unless_It_Must_Land)
{
    Player_Actor& p = Spawn({0.0f, 5.0f});
    p.Set_Facing_Dir(1);
    p.Post_Damage(Hit(1.0f));
    EXPECT_EQ(p.Get_Health(), 2.0f);
    EXPECT_EQ(p.Get_Blink_Kind(), Player_Actor::blink_invincible);
    EXPECT_TRUE(p.Is_Blinking());
    // The hit only requests the state; the player enters it in a later step, so the next state is
    // checked and not the current one.
    EXPECT_EQ(p.Get_States().Get_Next_State_Id(), static_cast<u32>(Player_States::State_Hit));
    // The player stores the type with 1 added when the blow comes from the side it faces, so 8
    // becomes 9.
    EXPECT_EQ(p.Get_Last_Damage_Info().m_damage_type, 8u + 1u) << "a hit from the side it faces";
    EXPECT_EQ(p.Get_Progress().m_level_damage_taken, 1u);
    EXPECT_EQ(p.Get_Progress().m_total_damage_taken, 1u);
    // While blinking: ignored, unless the hit has the always bit.
    p.Post_Damage(Hit(1.0f));
    EXPECT_EQ(p.Get_Health(), 2.0f);
    // The 8 stays in the type so that the hit still costs health: 2 goes down to 1 in spite of the
    // blink.
    p.Post_Damage(Hit(1.0f, 8 | Player_Actor::damage_bit_always));
    EXPECT_EQ(p.Get_Health(), 1.0f);
    EXPECT_TRUE(p.Is_Injured());
    // The blink runs out after its time.
    Run(100);
    EXPECT_EQ(p.Get_Blink_Kind(), Player_Actor::blink_none);
    // Scripted or ethereal players ignore hits too.
    p.Set_Awesome(true);
    p.Post_Damage(Hit(1.0f));
    EXPECT_EQ(p.Get_Health(), 1.0f);
    // With the blink over and this switched off again, only the missing 8 in type 16 can explain
    // why the next hit costs nothing.
    p.Set_Awesome(false);
    // Without the damage bit a hit only shakes the player.
    p.Post_Damage(Hit(1.0f, 16));
    EXPECT_EQ(p.Get_Health(), 1.0f);
}

TEST_F(Player_Health_Test, A_Killing_Hit_Kills_Once_And_A_Second_Only_Warns)
{
    Player_Actor& p = Spawn({0.0f, 5.0f});
    // 5 points against a full health of 3, so one hit is enough.
    p.Post_Damage(Hit(5.0f));
    EXPECT_FALSE(p.Is_Alive());
    EXPECT_EQ(p.Get_States().Get_Next_State_Id(), static_cast<u32>(Player_States::State_Dying));
    p.Post_Damage(Hit(5.0f));
    // A count of 1 after two killing hits shows that the first one gave no warning.
    EXPECT_EQ(Logged("WARNING: player [0] was killed more than once"), 1);
    // A lone dead player with no health ball in flight meets the conditions at once.
    EXPECT_TRUE(m_players->Are_Death_Conditions_Met());
}

// The log names what killed a player: a shot (which names no attacker), or the attacker of any
// other hit.
TEST_F(Player_Health_Test, A_Death_Is_Logged_With_What_Killed_The_Player)
{
    struct Case {
        u32 damage_type;
        s32 attacker;
        s32 attack_type;
        const char* cause;
    };
    // The shot row expects no id in its text. The other row expects the attacker padded to eight
    // hex digits, so 0x20003 is logged as 0x00020003.
    const Case cases[] = {
        {damage_bit_shot | 8, 0, 0, "a shot"},
        {8, 0x20003, 1, "object 0x00020003 (attack type 0x1)"},
    };
    // One player for each case: the two of a co-op game.
    Spawn({3.0f, 5.0f}, true);
    for (u32 i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.cause);
        Player_Actor& p = Player(i);
        Damage_Info hit = Hit(5.0f, c.damage_type);
        hit.m_attacker_id = c.attacker;
        hit.m_attack_type = c.attack_type;
        char expected[160];
        // Built before the hit lands, from the position the player will die at, rounded to two
        // decimals as in the log.
        std::snprintf(expected, sizeof expected, "Player %u: killed by %s at %.2f %.2f", unsigned(i), c.cause,
                      p.Get_Position().x, p.Get_Position().y);
        (*m_log)->Clear();
        p.Post_Damage(hit);
        ASSERT_FALSE(p.Is_Alive());
        EXPECT_EQ(Logged(expected), 1) << expected;
        // This shorter text matches a death line of either player, so it also catches a second
        // line with a different cause. It relies on the log being cleared for each case.
        EXPECT_EQ(Logged(": killed by"), 1) << "one line a death";
    }
}

TEST_F(Player_Health_Test, In_Coop_The_Survivor_Carries_The_Doom_And_Dies_When_It_Runs_Out)
{
    Player_Actor& first = Spawn({0.0f, 5.0f}, true);
    Player_Actor& second = Player(1);
    first.Post_Damage(Hit(5.0f));
    // The first player's death starts a 30 second timer on the one still alive.
    EXPECT_TRUE(second.Is_Doomed());
    EXPECT_FLOAT_EQ(second.Get_Doom_Timer(), 30.0f);
    EXPECT_FALSE(m_players->Are_Death_Conditions_Met());
    // 60 * 29 steps are 29 seconds, one short of the limit; the 70 steps further down bring the
    // total to about 30.2 seconds.
    Run(60 * 29);
    EXPECT_TRUE(second.Is_Alive());
    Run(70);
    EXPECT_FALSE(second.Is_Alive()) << "the doom ran out";
    EXPECT_EQ(Logged("Player 1 failed to resurrect the other player."), 1);
    EXPECT_FLOAT_EQ(second.Get_Last_Damage_Info().m_damage, 3.0f) << "a hit of its own whole health";
    EXPECT_TRUE(m_players->Are_Death_Conditions_Met());
}

TEST_F(Player_Health_Test, A_Health_Ball_Revives_A_Dying_Player_Before_Healing_It)
{
    // The floor keeps the player in place for the seconds the balls need to reach it.
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 0.05f});
    p.Post_Damage(Hit(5.0f));
    // One step turns the requested dying state into the current one.
    Run(1);
    ASSERT_EQ(p.Get_Cur_State_Id(), static_cast<u32>(Player_States::State_Dying));
    // The last argument selects health balls, which are counted while they fly; with false the
    // balls carry flow and leave that count alone.
    p.Spawn_Attracted_Balls(1, {4.0f, 1.0f}, true);
    EXPECT_EQ(p.Get_Active_Health_Balls(), 1u);
    EXPECT_FALSE(m_players->Are_Death_Conditions_Met()) << "a ball is on its way";
    // Four seconds cover the flight of the ball, the revival and the blink that follows it.
    Run(60 * 4);
    EXPECT_TRUE(p.Is_Alive());
    EXPECT_EQ(p.Get_Health(), 1.0f);
    EXPECT_EQ(p.Get_Active_Health_Balls(), 0u);
    EXPECT_EQ(p.Get_Blink_Kind(), Player_Actor::blink_none) << "the revive's blink ran out meanwhile";
    EXPECT_EQ(Logged("Collected health bol: 1"), 1);

    // Balls the effect has no room for never fly: a fallen party does not wait on them.
    p.Post_Damage(Hit(5.0f));
    Run(1);
    ASSERT_FALSE(p.Is_Alive());
    // Flow balls take all places but one, so of the three health balls asked for next only one
    // fits. The count must follow what was really spawned, because the death conditions are held
    // back while it is above zero.
    p.Spawn_Attracted_Balls(Flow_Group_Visualizer::max_groups - 1, {4.0f, 1.0f}, false);
    p.Spawn_Attracted_Balls(3, {4.0f, 1.0f}, true);
    EXPECT_EQ(p.Get_Active_Health_Balls(), 1u) << "one fitted";
    p.Spawn_Attracted_Balls(1, {4.0f, 1.0f}, true);
    EXPECT_EQ(p.Get_Active_Health_Balls(), 1u) << "none fitted";
}

TEST_F(Player_Health_Test, Flow_Balls_Charge_The_Living_And_Are_Lost_On_The_Dead)
{
    Add_Floor();
    Player_Actor& p = Spawn({0.0f, 0.05f});
    p.Set_Max_Flow(2.0f);
    p.Spawn_Attracted_Balls(4, {2.0f, 5.0f}, false);
    Run(60 * 4);
    // Each ball is worth 0.05, so four give 0.2, well below the maximum of 2.
    EXPECT_NEAR(p.Get_Flow(), 4.0f * 0.05f, 1e-6f);
    p.Post_Damage(Hit(5.0f));
    // This ball is sent after the death and still flies; its flow is refused on arrival, which is
    // when the log line is written.
    p.Spawn_Attracted_Balls(1, {2.0f, 5.0f}, false);
    Run(60 * 4);
    EXPECT_NEAR(p.Get_Flow(), 4.0f * 0.05f, 1e-6f);
    EXPECT_EQ(Logged("Player(0) cannot gain flow when dead."), 1);
}

TEST_F(Player_Health_Test, Flow_Is_Clamped_And_The_Swap_Needs_Both_Flows)
{
    Player_Actor& p = Spawn({0.0f, 5.0f});
    EXPECT_EQ(p.Get_Flow_Align(), Flow_Align::NEUTRAL);
    EXPECT_EQ(p.Get_Max_Flow(), 1.0f);
    // The maximum is itself capped at 10, and the 12 set as flow below is cut to that same 10.
    p.Set_Max_Flow(25.0f);
    EXPECT_EQ(p.Get_Max_Flow(), 10.0f);
    p.Set_Flow(12.0f);
    EXPECT_EQ(p.Get_Flow(), 10.0f);
    EXPECT_TRUE(p.Is_Flow_Available());
    // Flow counts as unavailable with a maximum of 0, even though 10 points are still stored.
    p.Set_Max_Flow(0.0f);
    EXPECT_FALSE(p.Is_Flow_Available());
    EXPECT_EQ(p.Get_Flow(), 10.0f) << "the maximum does not clamp the flow itself";

    // Set_Player_Flow returns the alignment in force after the call, so a refused swap gives back
    // the old one.
    EXPECT_EQ(p.Set_Player_Flow(Flow_Align::SWAP), Flow_Align::NEUTRAL) << "no flows: no swap";
    // Delivers what is still queued before the log starts listening, so that the count further
    // down covers only the changes from here on.
    Dispatch();
    Event_Log changes(Event_Ids::entity_changed_flow_align);
    p.Grant_Ability(Player_Ability::at_light_flow);
    EXPECT_EQ(p.Get_Flow_Align(), Flow_Align::LIGHT);
    // The maximum was set to 0 above, which is why the grant puts it back to 1.
    EXPECT_EQ(p.Get_Max_Flow(), 1.0f) << "a flow granted with no maximum gets the start value";
    EXPECT_EQ(p.Set_Player_Flow(Flow_Align::SWAP), Flow_Align::LIGHT) << "one flow: no swap";
    p.Grant_Ability(Player_Ability::at_dark_flow);
    EXPECT_EQ(p.Get_Flow_Align(), Flow_Align::DARK);
    for (const s32 expected : {Flow_Align::LIGHT, Flow_Align::DARK, Flow_Align::LIGHT})
        EXPECT_EQ(p.Set_Player_Flow(Flow_Align::SWAP), expected);
    EXPECT_EQ(p.Get_Progress().m_flow_align, Flow_Align::LIGHT);
    Dispatch();
    // The five are neutral to light, light to dark and the three swaps. The swap refused with only
    // one flow posts nothing.
    EXPECT_EQ(changes.m_payloads.size(), 5u) << "one event per change";
    // Losing dark flow turns a player light, losing light flow neutral.
    p.Set_Player_Flow(Flow_Align::DARK);
    p.Remove_Ability(Player_Ability::at_dark_flow);
    EXPECT_EQ(p.Get_Flow_Align(), Flow_Align::LIGHT);
    p.Remove_Ability(Player_Ability::at_light_flow);
    EXPECT_EQ(p.Get_Flow_Align(), Flow_Align::NEUTRAL);
    EXPECT_FALSE(p.Has_Ability(Player_Ability::at_light_flow));
}

TEST_F(Player_Health_Test, An_Alignment_That_Is_No_Flow_Is_Refused_With_An_Error)
{
    Player_Actor& p = Spawn({0.0f, 5.0f});
    p.Grant_Ability(Player_Ability::at_light_flow);
    // The grant has just changed the alignment to light; its event must be gone before the log
    // opens, or the final check for no events would fail.
    Dispatch();
    Event_Log changes(Event_Ids::entity_changed_flow_align);
    int refused = 0;
    // The last value is the lowest s32. It is written as a subtraction because 2147483648 does not
    // fit an int before the minus sign is applied.
    for (const s32 alignment : {s32(3), s32(Flow_Align::UNDEFINED), s32(-2), s32(1000), s32(-2147483647 - 1)}) {
        SCOPED_TRACE(alignment);
        EXPECT_EQ(p.Set_Player_Flow(alignment), Flow_Align::LIGHT);
        EXPECT_EQ(p.Get_Flow_Align(), Flow_Align::LIGHT);
        EXPECT_EQ(p.Get_Progress().m_flow_align, Flow_Align::LIGHT);
        // The log is not cleared between values, so the expected count grows by one with each
        // refusal.
        EXPECT_EQ(Logged("no such flow alignment"), ++refused);
    }
    Dispatch();
    EXPECT_TRUE(changes.m_payloads.empty());
}

TEST_F(Player_Health_Test, Flow_Powers_Are_Taken_And_Given_Back_With_The_Alignment)
{
    Player_Actor& p = Spawn({0.0f, 5.0f});
    for (u32 bit : {Player_Ability::at_melee_attack, Player_Ability::at_light_flow, Player_Ability::at_dark_flow,
                    Player_Ability::at_ground_slide})
        p.Grant_Ability(bit);
    // Dark is chosen explicitly, so that the restore below has a known alignment to bring back.
    p.Set_Player_Flow(Flow_Align::DARK);
    // Takes the flow abilities and sets the alignment to neutral, but must leave the other
    // abilities alone. What was taken is remembered for Restore_Flow_Powers.
    p.Remove_Flow_Powers();
    EXPECT_EQ(p.Get_Flow_Align(), Flow_Align::NEUTRAL);
    EXPECT_FALSE(p.Has_Ability(Player_Ability::at_dark_flow));
    EXPECT_TRUE(p.Has_Ability(Player_Ability::at_melee_attack));
    EXPECT_TRUE(p.Has_Ability(Player_Ability::at_ground_slide));
    p.Restore_Flow_Powers();
    EXPECT_EQ(p.Get_Flow_Align(), Flow_Align::DARK);
    EXPECT_TRUE(p.Has_Ability(Player_Ability::at_dark_flow));
}

TEST_F(Player_Health_Test, Collectables_Reward_By_Kind)
{
    Player_Actor& p = Spawn({0.0f, 5.0f}, true);
    Event_Log metas(Event_Ids::collectable_player);
    // Leaves room below the maximum of 3 so that the health pack has something to heal.
    p.Set_Health(2.0f);
    Post_Collectable(0, Collectable_Kind::health_pack);
    EXPECT_EQ(p.Get_Health(), 3.0f);
    Post_Collectable(0, Collectable_Kind::small_coin);
    Post_Collectable(0, Collectable_Kind::coin);
    // 10 for the small coin and 100 for the coin.
    EXPECT_EQ(p.Get_Progress().m_coins, 110u);
    EXPECT_EQ(p.Get_Progress().m_coins_collected, 110u);
    Post_Collectable(1, Collectable_Kind::coin);
    EXPECT_EQ(p.Get_Progress().m_coins, 110u) << "the other player's pickup";
    EXPECT_EQ(Player(1).Get_Progress().m_coins, 100u);
    Post_Collectable(0, Collectable_Kind::meta);
    Post_Collectable(0, Collectable_Kind::meta);
    // Picking up the same kind twice counts twice, in both tallies.
    EXPECT_EQ(p.Get_Progress().m_collected[Collectable_Kind::meta], 2u);
    EXPECT_EQ(p.Get_Progress().m_collected_2[Collectable_Kind::meta], 2u);
    Dispatch(); // what a handler posts is delivered at the next dispatch
    ASSERT_EQ(metas.m_payloads.size(), 2u);
    // The payload is read as four u32 words: the player, the kind, how many of that kind the
    // player now has, and one more value. The second payload must therefore carry a count of 2.
    u32 words[4];
    std::memcpy(words, metas.m_payloads[1].data(), sizeof words);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], Collectable_Kind::meta);
    EXPECT_EQ(words[2], 2u);
    EXPECT_EQ(words[3], 42u);
    Post_Collectable(0, Collectable_Kind::boss_key_spider);
    // The spider's key shows up as item 2, and must not set the neighbouring item 3.
    EXPECT_TRUE(m_players->Any_Player_Has_Item(2));
    EXPECT_FALSE(m_players->Any_Player_Has_Item(3));
    // Nothing is checked after kind 99; the call only has to return.
    Post_Collectable(0, 99);
    // True means the bit was newly set, so a repeat gives false. Valid bits run from 0 to 63.
    EXPECT_TRUE(p.Mark_Collected(5));
    EXPECT_FALSE(p.Mark_Collected(5));
    EXPECT_FALSE(p.Mark_Collected(64)) << "only 64 bits";
}

TEST_F(Player_Health_Test, A_Bit_Newly_Collected_Is_Reported_Once_To_The_Games_Tracker_For_Its_Player)
{
    Level_Services level;
    Collection_Tracker tracker;
    level.collection = &tracker;
    level.collision = m_collision.Get();
    m_players = std::make_unique<Player_Manager>(&level);
    Spawn({0.0f, 5.0f}, true);
    EXPECT_TRUE(Player(1).Mark_Collected(5));
    EXPECT_TRUE(tracker.Was_Reported(5, 1));
    EXPECT_FALSE(tracker.Was_Reported(5, 0)) << "the bit is the collecting player's";
    // Mark_Collected has already reported this bit for player 1, so a direct report of the same
    // pair is turned down.
    EXPECT_FALSE(tracker.Report(5, 1)) << "already reported";
    EXPECT_TRUE(Player(0).Mark_Collected(63));
    EXPECT_TRUE(tracker.Was_Reported(63, 0));
    EXPECT_FALSE(Player(0).Mark_Collected(64));
    EXPECT_FALSE(tracker.Was_Reported(64, 0));
    // Player indexes are 0 and 1, so 2 is refused.
    EXPECT_FALSE(tracker.Report(0, 2)) << "two players";
    // The manager belongs to the fixture and would outlive the tracker and level services, which
    // are locals here and which it was built on.
    m_players.reset();
}

TEST_F(Player_Health_Test, Balls_Sent_By_A_Partner_Fly_From_It_To_The_Other_Only)
{
    Spawn({0.0f, 5.0f}, true);
    // Player 0 is the source, player 1 the target, and 3 is the number of balls.
    const Player_Action_Event to_second = {0, Player_Action_Event::source_player, 1, Player_Action_Event::action_flow, 3,
                                           0.0f, 0.0f};
    m_events.Post(Event_Ids::player_action, &to_second, sizeof(to_second), Event_Post_Local);
    const Player_Action_Event to_self = {0, Player_Action_Event::source_player, 0, Player_Action_Event::action_health, 2,
                                         0.0f, 0.0f};
    m_events.Post(Event_Ids::player_action, &to_self, sizeof(to_self), Event_Post_Local);
    Dispatch();
    // Exactly the three flow balls: the two health balls player 0 aimed at itself must appear on
    // neither player.
    EXPECT_EQ(Player(1).Get_Attraction_Effect().Get_Group_Count(), 3u);
    EXPECT_EQ(Player(0).Get_Attraction_Effect().Get_Group_Count(), 0u);
    EXPECT_EQ(Player(0).Get_Active_Health_Balls(), 0u);
}

namespace {

// The one-shot effects the players spawn, by resource number and place.
struct Health_Test_Shots : Particle_Manager {
    void Spawn_One_Shot_By_Resource_Current(u32 resource, const Mtx44& t, s32) override
    {
        // Elements 12 and 13 of the matrix hold the x and y of its translation, which is where the
        // effect appears.
        shots.push_back({resource, {t.m[12], t.m[13]}});
    }
    struct Shot {
        u32 resource;
        Vec2 at;
    };
    std::vector<Shot> shots;
};

} // namespace

TEST_F(Player_Health_Test, A_Player_Giving_Health_Flashes_At_Its_Centre_Whoever_Receives_It)
{
    struct Row {
        const char* what;
        u32 source_kind;
        u32 target;
        u32 action;
        bool flash;
        u32 balls_to_second;
    };
    // The flash depends on the source being a player and the action being health, while the target
    // only decides who gets balls.
    const Row rows[] = {
        {"health to the partner", Player_Action_Event::source_player, 1, Player_Action_Event::action_health, true, 2},
        {"health to itself: the flash, no balls", Player_Action_Event::source_player, 0, Player_Action_Event::action_health, true, 0},
        {"flow to the partner", Player_Action_Event::source_player, 1, Player_Action_Event::action_flow, false, 2},
        {"health from a point", Player_Action_Event::source_point, 1, Player_Action_Event::action_health, false, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Health_Test_Shots shots;
        Level_Services services;
        services.particles = &shots;
        // Drops the players of the previous setup before a manager is built on this row's
        // services.
        m_players.reset();
        services.collision = m_collision.Get();
        m_players = std::make_unique<Player_Manager>(&services);
        Spawn({0.0f, 5.0f}, true);
        // Moves the giver away from its spawn point and from the event's own point at x 7, so a
        // flash at either of those places would be noticed.
        Player(0).Teleport({3.0f, 5.0f}, true);
        const Player_Action_Event event = {0, row.source_kind, row.target, row.action, 2, 7.0f, 5.0f};
        m_events.Post(Event_Ids::player_action, &event, sizeof(event), Event_Post_Local);
        Dispatch();
        u32 flashes = 0;
        for (const Health_Test_Shots::Shot& shot : shots.shots) {
            // Other one-shot effects may be recorded as well; only this resource is the flash.
            if (shot.resource != 175u)
                continue;
            ++flashes;
            EXPECT_FLOAT_EQ(shot.at.x, Player(0).Get_Center_Pos().x);
            EXPECT_FLOAT_EQ(shot.at.y, Player(0).Get_Center_Pos().y);
        }
        EXPECT_EQ(flashes, row.flash ? 1u : 0u) << "once, though both players hear the event";
        EXPECT_EQ(Player(1).Get_Attraction_Effect().Get_Group_Count(), row.balls_to_second);
        // The services and the recorder end with this row, so the players that use them have to go
        // first.
        m_players.reset();
    }
}

// The record goes into the save data as its 208 bytes and comes back whole.
TEST_F(Player_Health_Test, The_Progress_Record_Round_Trips_Through_The_Save_Data)
{
    Player_Actor& p = Spawn({0.0f, 5.0f});
    // Starts from the defaults and then sets fields of several kinds, flow, health, coins, flags
    // and a reserved byte, so a loss in any of these areas shows up in the comparison.
    Player_Progression record = Player_Progression::Make_Default();
    record.m_abilities = Player_Ability::at_light_flow | Player_Ability::at_dark_flow | Player_Ability::at_melee_attack;
    record.m_health_max = 5.0f;
    record.m_health = 1.0f;
    record.m_flow_max = 4.0f;
    record.m_flow = 2.5f;
    record.m_flow_available = 1;
    record.m_flow_align = Flow_Align::DARK;
    record.m_coins = 1234;
    record.m_progress_flags = Player_Progression::flag_checkpoint_reached;
    record.m_meta_unlocks[2] = 1;
    record.m_reserved_136[3] = 0xAB; // bytes of the save format travel unchanged

    JQZ_ORVO::Ref_Ptr<Save_Game_Data> save;
    Create_Save_Game_Data(save);
    Player_Progress bytes;
    // The save data knows the record only as raw bytes, so it is copied in whole, and copied out
    // the same way after loading.
    std::memcpy(bytes.m_bytes, &record, sizeof bytes.m_bytes);
    save->Get_Player_Progress_1().Set(bytes);
    Byte_Array image;
    save->Write_Image(image);
    // Reading into a second object makes sure the values come from the written image and not from
    // the first object.
    JQZ_ORVO::Ref_Ptr<Save_Game_Data> loaded;
    Create_Save_Game_Data(loaded);
    ASSERT_TRUE(loaded->Read_Image(image.Begin(), image.End()));
    Player_Progression back;
    std::memcpy(&back, loaded->Get_Player_Progress_1().Get().m_bytes, sizeof back);

    p.Load_Progress(back);
    // Compares every byte, so Load_Progress may neither adjust a value nor drop the reserved
    // bytes.
    EXPECT_EQ(std::memcmp(&p.Get_Progress(), &record, sizeof record), 0);
    EXPECT_EQ(p.Get_Health(), 1.0f);
    EXPECT_EQ(p.Get_Health_Max(), 5.0f);
    EXPECT_TRUE(p.Is_Injured());
    EXPECT_EQ(p.Get_Flow(), 2.5f);
    EXPECT_EQ(p.Get_Flow_Align(), Flow_Align::DARK);
    EXPECT_TRUE(p.Get_Progress().Is_Meta_Unlocked(2));
    EXPECT_EQ(p.Get_Progress().m_abilities & Player_Ability::at_power_dash, 0u) << "the progress flag is not an ability";
}
