// Melee attacks against targets: the hit box, the alignment rule, impulses, hit-stop, the wall
// strike, one hit per entity in object-id order, settling.
#include "Combat_Test_Support.h"

#include "Game/Entities/Player/Player_Progression.h"

using namespace JQZ_ORVO;
using namespace Combat_Test;
using namespace Attack_Params;

namespace {

// Drives a player's melee attacks through real steps and reads the outcome from the struck targets
// and from the attack handler. Swing is the common path: start the attack, run a step, raise the
// animation event that opens the hit, run another step. Hits are therefore already posted when it
// returns, and one step of hit time may have passed. Tests that loop over rows rebuild the whole
// level for each, so no target or pause carries over.
class Melee : public Combat_Fixture {
protected:
    /// Starts the attack, lets the overlap pass see its box, then raises the hit frame.
    void Swing(Player_Actor& p, u32 type)
    {
        // No mode is given, so the player picks it; the handler itself refuses an attack without
        // one, as the last test here shows.
        p.Start_Attack(type, atk_mode_none);
        Run(1);
        p.Raise_Anim_Event(Id("anim_melee_start"));
        Run(1);
    }
    void Set_Align(Player_Actor& p, s32 align)
    {
        // The flow is never set directly, so the alignment rows depend on the grant of a single
        // flow also making it the player's current one. Neutral grants nothing.
        if (align == Flow_Align::LIGHT)
            p.Grant_Ability(Player_Ability::at_light_flow);
        else if (align == Flow_Align::DARK)
            p.Grant_Ability(Player_Ability::at_dark_flow);
    }
};

TEST_F(Melee, Hit_Box_Alignment_And_Impulse)
{
    struct Row {
        const char* name;
        u32 type;
        s32 player_align;
        s32 target_align;
        Vec2 target_at;
        bool hittable;
        bool posted;
        Vec2 impulse;
    };
    const Row rows[] = {
        {"neutral target", attack_slash_1, Flow_Align::NEUTRAL, Flow_Align::NEUTRAL, {2.0f, 1.5f}, true, true, {5.0f, 0.0f}},
        {"same polarity is weak", attack_slash_1, Flow_Align::LIGHT, Flow_Align::LIGHT, {2.0f, 1.5f}, true, false, {}},
        {"opposite polarity", attack_slash_1, Flow_Align::LIGHT, Flow_Align::DARK, {2.0f, 1.5f}, true, true, {5.0f, 0.0f}},
        {"uppercut lifts", attack_uppercut, Flow_Align::NEUTRAL, Flow_Align::NEUTRAL, {2.0f, 3.5f}, true, true, {0.0f, 4.0f}},
        {"out of reach", attack_slash_1, Flow_Align::NEUTRAL, Flow_Align::NEUTRAL, {5.0f, 1.5f}, true, false, {}},
        {"behind", attack_slash_1, Flow_Align::NEUTRAL, Flow_Align::NEUTRAL, {-2.0f, 1.5f}, true, false, {}},
        {"refuses hits", attack_slash_1, Flow_Align::NEUTRAL, Flow_Align::NEUTRAL, {2.0f, 1.5f}, false, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Player_Actor& p = Ready_Player();
        Set_Align(p, row.player_align);
        Target& target = Add_Target(20, row.target_at, 1.0f, 1.0f);
        target.Set_Align(row.target_align);
        target.hittable = row.hittable;
        Swing(p, row.type);
        // Checked in the rows without a hit too, so that a miss cannot be mistaken for a swing
        // that never reached its hit frame.
        EXPECT_TRUE(p.Get_Atk_Handler().Has_Hit_Started());
        ASSERT_EQ(target.hits.size(), row.posted ? 1u : 0u);
        if (!row.posted)
            continue;
        const Damage_Info& hit = target.hits[0];
        EXPECT_EQ(hit.m_attack_type, static_cast<s32>(row.type));
        EXPECT_EQ(hit.m_attacker_id, 0);
        EXPECT_EQ(hit.m_damage_type, 8u);
        EXPECT_FLOAT_EQ(hit.m_attack_impulse.x, row.impulse.x);
        EXPECT_FLOAT_EQ(hit.m_attack_impulse.y, row.impulse.y);
        EXPECT_GT(hit.m_damage, 0.0f);
    }
}

TEST_F(Melee, One_Hit_Per_Entity_In_Object_Id_Order)
{
    Player_Actor& p = Ready_Player();
    std::vector<u32> order;
    Target& late = Add_Target(30, {1.2f, 1.5f}, 0.5f, 0.5f);
    // The target with the higher id is added first and stands at the smaller x, so the order 10,
    // 30 can come neither from insertion nor from position along the swing.
    Target& early = Add_Target(10, {2.4f, 1.5f}, 0.5f, 0.5f);
    early.Add_Box({1.8f, 1.5f}, 0.5f, 0.5f);
    late.order = &order;
    early.order = &order;
    Swing(p, attack_slash_1);
    // The second box of the same entity adds nothing.
    EXPECT_EQ(order, (std::vector<u32>{10, 30}));
}

TEST_F(Melee, A_Target_With_A_Hit_Interval_Stops_The_Attacker)
{
    Player_Actor& p = Ready_Player();
    Target& target = Add_Target(20, {2.0f, 1.5f}, 1.0f, 1.0f);
    target.hit_interval = 0.1f;
    Swing(p, attack_slash_1);
    ASSERT_EQ(target.hits.size(), 1u);
    EXPECT_TRUE(p.Is_Paused());
    // The hit time waits while the character is stopped.
    Run(3);
    // Three steps are 0.05 s, inside the 0.1 s stop, and the hit time must be exactly 0. Six more
    // make 0.15 s, by which time the stop is over and the time runs.
    EXPECT_EQ(p.Get_Atk_Handler().Get_Hit_Time(), 0.0f);
    Run(6);
    EXPECT_FALSE(p.Is_Paused());
    EXPECT_GT(p.Get_Atk_Handler().Get_Hit_Time(), 0.0f);
}

TEST_F(Melee, The_Sword_Strikes_A_Wall_Ahead)
{
    Player_Actor& p = Ready_Player();
    Add_Box(1.5f, 0.0f, 3.0f, 4.0f);
    Run(1);
    Swing(p, attack_slash_1);
    const Player_Atk_Handler& h = p.Get_Atk_Handler();
    EXPECT_EQ(h.Get_Hit_Result().m_kind, static_cast<u32>(Player_Hit_Result::kind_wall));
    // The reaction of a blocked ground slash facing right, played at once.
    EXPECT_EQ(h.Get_Hit_Reaction_Id(), 12u);
    EXPECT_FALSE(h.Is_Reaction_Pending());
    EXPECT_FALSE(h.Can_Combo_Attack());
}

TEST_F(Melee, Settling_And_The_Combo_Window)
{
    struct Row {
        u32 type;
        int steps;
        bool settled;
    };
    // 20 steps: a third of a second; 25: past 0.4 s.
    const Row rows[] = {{attack_slash_1, 20, true}, {attack_uppercut, 20, false}, {attack_uppercut, 25, true}};
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        Player_Actor& p = Ready_Player();
        Swing(p, row.type);
        EXPECT_FALSE(p.Get_Atk_Handler().Can_Combo_Attack());
        // Swing already ran one step after the hit frame, so one less is run here: 20 steps in
        // total are 0.33 s, 25 are 0.42 s.
        Run(row.steps - 1);
        EXPECT_EQ(p.Get_Atk_Handler().Is_Settled(), row.settled) << row.type << " " << row.steps;
        // Slashes 1 and 2 chain once past 0.14 s; the uppercut never does.
        EXPECT_EQ(p.Get_Atk_Handler().Can_Combo_Attack(), row.type == attack_slash_1);
    }
}

TEST_F(Melee, Combo_Chains_Slashes_And_Stop_Ends_The_Attack)
{
    Player_Actor& p = Ready_Player();
    Swing(p, attack_slash_1);
    // Only one step has passed since the hit, well before the 0.14 s window, and none passes
    // between the two calls. Combo_Next does not test the window; a caller that cares must ask
    // Can_Combo_Attack first.
    p.Combo_Next();
    EXPECT_EQ(p.Get_Atk_Handler().Get_Attack_Id(), static_cast<u32>(attack_slash_2));
    p.Combo_Next();
    EXPECT_EQ(p.Get_Atk_Handler().Get_Attack_Id(), static_cast<u32>(attack_slash_3));
    ASSERT_NE(p.Get_Atk_Handler().Get_Hit_Box(), nullptr);
    // The box is live as soon as the slash starts, with no hit event raised for it yet.
    EXPECT_TRUE(p.Get_Atk_Handler().Get_Hit_Box()->Is_Enabled());
    p.Stop_Attack();
    EXPECT_EQ(p.Get_Atk_Handler().Get_Attack_Id(), static_cast<u32>(attack_type_none));
    // Stopping switches the box off but keeps it, so the pointer may still be read.
    EXPECT_FALSE(p.Get_Atk_Handler().Get_Hit_Box()->Is_Enabled());
}

TEST_F(Melee, Start_Attack_Refuses_What_Is_No_Melee_Attack_And_Unpauses)
{
    Player_Actor& p = Ready_Player();
    // The handler turns down a special's id even with a valid mode, and a valid slash without a
    // mode; a refused start leaves no attack behind.
    EXPECT_FALSE(p.Get_Atk_Handler().Start_Attack(special_attack_smite, atk_mode_ground));
    EXPECT_FALSE(p.Get_Atk_Handler().Start_Attack(attack_slash_1, atk_mode_none));
    EXPECT_EQ(p.Get_Atk_Handler().Get_Attack_Id(), static_cast<u32>(attack_type_none));
    p.Pause(1.0f);
    p.Start_Attack(attack_slash_1, atk_mode_none);
    EXPECT_FALSE(p.Is_Paused());
    EXPECT_EQ(p.Get_Atk_Handler().Get_Attack_Mode(), static_cast<u32>(atk_mode_ground));
}

} // namespace
