// What the specials show beyond the player: the full-screen effect the local player's shield, beam
// and charged blow start (never the partner's), and the shield burst that widens the flashes of
// absorbed bullets.
#include "Combat_Test_Support.h"

#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <vector>

using namespace JQZ_ORVO;
using namespace Combat_Test;
using namespace Attack_Params;

namespace {

// Records which full-screen effects the specials start, and checks how the shield burst changes
// the scale of the absorb flashes. The fixture puts the recorder and the collision world into its
// own level services, builds a new player manager over them and hands that manager to the bullets.
// Moves are then started directly on a player, and the recorded ids are compared at once, without
// a step.
struct Recorded_Screen_Effects : Null_Screen_Effect_Calls<Screen_Effects> {
    void Start_Effect(u32 effect_id) override { started.push_back(effect_id); }
    std::vector<u32> started;
};

class Special_Screen_Test : public Combat_Fixture {
protected:
    void SetUp() override
    {
        Combat_Fixture::SetUp();
        m_screen.started.clear();
        m_services.effects = &m_screen;
        m_services.collision = m_collision.Get();
        m_players = std::make_unique<Player_Manager>(&m_services);
        // The bullets were set up with the base fixture, so they must be pointed at the manager
        // just built or they would not deal with the players under test.
        m_bullets->Set_Players(m_players.get());
    }

    Level_Services m_services;
    Recorded_Screen_Effects m_screen;
};

TEST_F(Special_Screen_Test, The_Local_Players_Shield_Beam_And_Charged_Blow_Start_Their_Screen_Effects)
{
    struct Row {
        u32 type;
        const char* effect; // null: the move starts none
    };
    const Row rows[] = {
        {special_attack_bullet_shield, "player_bullet_shield"},
        {special_attack_focus_beam, "player_focus_beam"},
        {special_attack_charge, "player_charged_attack"},
        {special_attack_smite, nullptr},
        {special_move_ground_stomp, nullptr},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        Add_Floor();
        Spawn({0.0f, 0.0f}, true);
        m_players->Set_Local_Player_Index(0);
        Run(10);
        for (u32 i : {0u, 1u}) {
            // Both players get full flow, so a missing effect cannot be put down to a move that
            // was too expensive.
            Player(i).Set_Max_Flow(5.0f);
            Player(i).Set_Flow(5.0f);
        }
        // The partner goes first while the list is still empty; anything it started would show
        // here and again in the exact comparison below.
        Player(1).Start_Special(row.type);
        EXPECT_TRUE(m_screen.started.empty()) << row.type << ": the partner's move changes nothing on this screen";
        Player(1).End_Special();
        Player(0).Start_Special(row.type);
        const std::vector<u32> expected = row.effect ? std::vector<u32>{Id(row.effect)} : std::vector<u32>{};
        EXPECT_EQ(m_screen.started, expected) << row.type;
        Player(0).End_Special();
    }
}

TEST_F(Special_Screen_Test, The_Shield_Burst_Widens_The_Absorb_Flashes_When_Its_Blast_Is_Over)
{
    Player_Actor& p = Ready_Player();
    p.Set_Max_Flow(5.0f);
    p.Set_Flow(5.0f);
    const float before = p.Get_Gfx().Get_Hit_Flash().Get_Scale();
    p.Start_Special(special_attack_bullet_shield_atk);
    // Six steps are 0.1 s, with the blast still growing; nine more make 0.25 s, when its box is
    // off and the new scale must be in place.
    Run(6);
    EXPECT_FLOAT_EQ(p.Get_Gfx().Get_Hit_Flash().Get_Scale(), before) << "the blast still grows";
    Run(9);
    ASSERT_FALSE(p.Get_Special_Box()->Is_Enabled());
    EXPECT_FLOAT_EQ(p.Get_Gfx().Get_Hit_Flash().Get_Scale(), g_bullet_shield_scale * Bullet_Hit_Flash::default_scale);
    EXPECT_NE(before, g_bullet_shield_scale * Bullet_Hit_Flash::default_scale) << "the test tells the scales apart";
    p.End_Special();
}

} // namespace
