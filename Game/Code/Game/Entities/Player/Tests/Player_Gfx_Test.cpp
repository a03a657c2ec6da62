// What the player hands its effects: the turbo weapon's trail, the aura's look by state, and the
// cloth flashing and hiding with the figure.
#include "Player_Test_Support.h"

#include "Game/Entities/Player/Player_Aura_Look.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/World/Game_Events.h"

#include <algorithm>

using namespace JQZ_ORVO;
using namespace Player_Test;

namespace {

// Checks what a player passes on to its visual effects, reading the results back through Get_Gfx.
// Two tests cover the turbo trail from its two sources, an unlock event and a loaded progress
// record. The aura test runs a table through Choose_Player_Aura_Look and needs no spawned player.
// The cloth test steps the game and samples the colour added to the cloth.
class Player_Gfx_Test : public Player_Fixture {
protected:
    /// What the feature unlocker does for unlock id: sets the players' flag, then tells them.
    void Unlock(u32 id, u32 flag)
    {
        // The records are written before the event goes out, so a handler that reads the flag
        // finds it already set.
        for (u32 i = 0; i < m_players->Get_Player_Count(); ++i)
            Player(i).Get_Progress().m_meta_unlocks[flag] = 1;
        const Meta_Unlocked_Event event = {id};
        m_events.Post(Event_Ids::meta_unlocked, &event, sizeof(event), Event_Post_Local);
        // Dispatching here lets a test check the trail as soon as Unlock returns.
        Dispatch();
    }
};

} // namespace

TEST_F(Player_Gfx_Test, Only_The_Turbo_Weapons_Unlock_Turns_Every_Players_Trail_Turbo)
{
    struct Case {
        u32 id;
        u32 flag;
        bool turbo;
    };
    // Unlock id and record index are different numbers: id 12 goes with index 2 and is the one row
    // that turns the trail turbo.
    for (const Case& c : {Case{5, 0, false}, Case{9, 1, false}, Case{12, 2, true}}) {
        SCOPED_TRACE(c.id);
        // New players for each row, so no flag set by an earlier row is left over.
        m_players.reset();
        m_players = std::make_unique<Player_Manager>();
        Spawn({0.0f, 1.0f}, true);
        // The trail has to start plain, or the turbo row could pass without the unlock doing
        // anything.
        ASSERT_FALSE(Player(0).Get_Gfx().Get_Sword_Trail().Is_Turbo());
        Unlock(c.id, c.flag);
        EXPECT_EQ(Player(0).Get_Gfx().Get_Sword_Trail().Is_Turbo(), c.turbo);
        EXPECT_EQ(Player(1).Get_Gfx().Get_Sword_Trail().Is_Turbo(), c.turbo);
    }
}

TEST_F(Player_Gfx_Test, A_Loaded_Record_Brings_The_Trail_Of_Its_Weapon)
{
    Player_Actor& player = Spawn({0.0f, 1.0f});
    // Works on a copy of the live record, so the load changes the weapon flag and nothing else.
    Player_Progression turbo = player.Get_Progress();
    turbo.m_meta_unlocks[Player_Progression::meta_turbo_weapon] = 1;
    // No event is posted here: loading the record has to switch the trail by itself.
    player.Load_Progress(turbo);
    EXPECT_TRUE(player.Get_Gfx().Get_Sword_Trail().Is_Turbo());
    // A record without it (another save) gives the plain trail back.
    Player_Progression plain = turbo;
    plain.m_meta_unlocks[Player_Progression::meta_turbo_weapon] = 0;
    player.Load_Progress(plain);
    EXPECT_FALSE(player.Get_Gfx().Get_Sword_Trail().Is_Turbo());
}

TEST_F(Player_Gfx_Test, The_Aura_Gathers_While_Power_Builds_Trails_On_Fast_Moves_And_Dies_With_The_Player)
{
    struct Case {
        u32 state;
        bool alive;
        bool gathering;
        float size;
        u32 mode;
    };
    // The rows also fix which input wins. A power dash while gathering is still left behind, so
    // the state beats gathering; a dead player who gathers gets size 0, so death beats both.
    const Case cases[] = {
        {Player_States::State_Standing, true, false, 1.0f, Flow_Aura::mode_on_body},
        {Player_States::State_Jumping, true, false, 1.0f, Flow_Aura::mode_on_body},
        {Player_States::State_Standing, true, true, 1.0f, Flow_Aura::mode_drawn_in},
        {Player_States::State_Charge_Attack, true, false, 1.0f, Flow_Aura::mode_drawn_in},
        {Player_States::State_Ground_Slide, true, false, 1.0f, Flow_Aura::mode_left_behind},
        {Player_States::State_Power_Dash, true, true, 1.0f, Flow_Aura::mode_left_behind},
        {Player_States::State_Ground_Stomp, true, false, 1.0f, Flow_Aura::mode_left_behind},
        {Player_States::State_Healing, true, false, 3.0f, Flow_Aura::mode_drawn_in},
        {Player_States::State_Upgrading, true, false, 3.0f, Flow_Aura::mode_drawn_in},
        {Player_States::State_Dying, true, false, 0.0f, Flow_Aura::mode_on_body},
        {Player_States::State_Standing, false, true, 0.0f, Flow_Aura::mode_on_body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " alive " << c.alive << " gathering " << c.gathering);
        const Player_Aura_Look look = Choose_Player_Aura_Look(c.state, c.alive, c.gathering);
        EXPECT_EQ(look.size, c.size);
        EXPECT_EQ(look.mode, c.mode);
    }
}

TEST_F(Player_Gfx_Test, The_Cloth_Flashes_Red_With_The_Figures_Blink_And_Clears_After_It)
{
    Player_Actor& player = Spawn({0.0f, 1.0f});
    player.Start_Blink(Player_Actor::blink_invincible, 0.5f, true);
    // The red varies during the blink, so the highest value of 20 steps is kept instead of
    // trusting a single step.
    float reddest = 0.0f;
    for (int i = 0; i < 20; ++i) {
        Run(1);
        reddest = std::max(reddest, player.Get_Gfx().Get_Cloth().Get_Add()[0]);
    }
    EXPECT_FLOAT_EQ(reddest, 0.5f) << "the blink's red reaches the cloth";
    Run(60);
    EXPECT_FALSE(player.Is_Blinking());
    EXPECT_EQ(player.Get_Gfx().Get_Cloth().Get_Add()[0], 0.0f);
    EXPECT_EQ(player.Get_Gfx().Get_Cloth().Get_Add()[3], 0.0f);
}
