// Bullets and beams against players: absorbed by the player's own polarity, hurting at the other,
// caught by the shield, and the player's beam sweeping across targets.
#include "Combat_Test_Support.h"
#include "Attached_Test_Support.h"

#include "Game/Bullets/Resources/Bullet_Type.h"
#include "Game/Entities/Player/Player_Beam_Attack.h"
#include "Game/Entities/Player/Player_Bullet_Absorber.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Progression.h"
#include "System/Game_Resources.h"

#include <cmath>

using namespace JQZ_ORVO;
using namespace Combat_Test;
using namespace Attack_Params;

namespace {

// The tests fire barrages built in code at a player, or fire the player's own beam at recording
// targets, and step events, world, players and bullets together through Run_All. Outcomes are read
// from the bullet's kill type, the damage events, the recorded particle shots and the hits kept by
// each target. Angles run clockwise from straight up, so 90 degrees, or half of Pi, points right.
constexpr float Pi = 3.14159265358979323846f;
constexpr u32 Control_Axis_X = 13;
constexpr u32 Control_Axis_Y = 14;

using Bullet_Hits = Combat_Fixture;

TEST_F(Bullet_Hits, Own_Polarity_Charges_The_Other_Hurts)
{
    struct Row {
        s32 bullet_align;
        u32 kill_type;
        bool hurt;
    };
    const Row rows[] = {{Flow_Align::LIGHT, Bullet_Status::absorbed_player, false},
                        {Flow_Align::DARK, Bullet_Status::hit_player, true}};
    for (const Row& row : rows) {
        // The framework has already run SetUp before the body, so each row tears that level down
        // and builds a fresh one. The framework's own TearDown then pairs with the last SetUp.
        TearDown();
        SetUp();
        Player_Actor& p = Ready_Player();
        p.Grant_Ability(Player_Ability::at_light_flow);
        const float health = p.Get_Health();
        Add_Def("shot", Bullet_Type::small, row.bullet_align, 10.0f, 5.0f);
        // The log must exist before the shot is fired, or it could miss the damage event.
        Player_Test::Event_Log damage(Event_Ids::entity_damage);
        const u32 id = m_bullets->Spawn_Barrage({-4.0f, 0.9f}, 90.0f, Id("shot"), 0, true, nullptr, 4);
        Barrage_Inst* barrage = m_bullets->Find_Barrage(id);
        ASSERT_NE(barrage, nullptr);
        // The reference is taken before the run because the kill type is read from it afterwards,
        // once the bullet has ended.
        const Bullet_Ref bullet = barrage->Get_Bullet(0);
        Run_All(40);
        EXPECT_EQ(bullet.m_data->Get_Kill_Type(), row.kill_type) << row.bullet_align;
        EXPECT_EQ(p.Get_Health() < health, row.hurt);
        // This check is fatal on a mismatch because the code below reads the first payload.
        ASSERT_EQ(damage.m_payloads.size(), row.hurt ? 1u : 0u);
        if (!row.hurt) {
            EXPECT_LT(std::fabs(p.Get_Absorb_Point().x), 1.1f);
            continue;
        }
        Entity_Damage_Event event;
        // The payload is kept as raw bytes, so it is copied into a real event instead of being
        // read in place through a cast.
        std::memcpy(&event, damage.m_payloads[0].data(), sizeof event);
        EXPECT_EQ(event.m_obj_type, entity_type_player);
        EXPECT_EQ(event.m_obj_id, 0u);
        EXPECT_EQ(event.m_info.m_damage_type, 0x1008u);
        // The shot flies right from x = -4, so -1 points back to the side it came from.
        EXPECT_EQ(event.m_info.m_attack_dir, -1.0f);
        EXPECT_EQ(event.m_info.m_reserved_id, -1);
    }
}

// Where the hit bursts stand: a beam from outside the player's circle bursts where it enters it,
// facing back out; one that starts inside bursts at its start facing back along it; a bullet of the
// player's own flow bursts where it is absorbed, facing out from the player's centre.
TEST_F(Bullet_Hits, Hit_Bursts_Sit_Where_Bullets_And_Beams_Meet_The_Players_Circle)
{
    struct Row {
        const char* name;
        s32 type;
        s32 align;
        float start_x; // from the player's centre, at its height, firing right
    };
    const Row rows[] = {
        {"a beam from outside the circle", Bullet_Type::beam_basic, Flow_Align::DARK, -6.0f},
        {"a beam starting inside it", Bullet_Type::beam_basic, Flow_Align::DARK, -0.5f},
        {"an absorbed bullet", Bullet_Type::small, Flow_Align::LIGHT, -4.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Attached_Test::Recording_Particles particles;
        Level_Services level;
        level.particles = &particles;
        m_bullets->Set_Level(&level);
        Player_Actor& p = Ready_Player();
        p.Grant_Ability(Player_Ability::at_light_flow);
        p.Set_Player_Flow(Flow_Align::LIGHT);
        const Vec2 centre = p.Get_Center_Pos();
        Add_Def("shot", row.type, row.align, 10.0f, 5.0f);
        m_bullets->Spawn_Barrage({centre.x + row.start_x, centre.y}, 90.0f, Id("shot"), 0, true, nullptr, 4);
        Run_All(1);
        const u32 burst = Get_Game_Resource(
            static_cast<u32>(Bullet_Type::Get_Cached_Info(row.type, row.align).m_hit_player_effect));
        // The loop stops at the first one-shot, so the player has moved as little as possible when
        // the burst is measured against its centre.
        for (int i = 0; i < 60 && particles.m_one_shots.empty(); ++i)
            Run_All(1);
        ASSERT_FALSE(particles.m_one_shots.empty());
        const Attached_Test::Recording_Particles::Spawn& shot = particles.m_one_shots.front();
        EXPECT_EQ(shot.id, burst);
        const float r = g_bullet_deflect_radius_normal;
        // A start_x above -r lies inside the circle. For a radius between 0.5 and 4, the row at
        // -0.5 takes this branch and those at -6 and -4 take the other.
        if (row.start_x > -r) {
            EXPECT_NEAR(shot.transform.m[12], centre.x + row.start_x, 1e-4f) << "at the beam's start";
            EXPECT_NEAR(shot.transform.m[13], centre.y, 1e-4f);
            EXPECT_NEAR(shot.transform.m[4], -1.0f, 1e-4f) << "facing back along the beam";
            EXPECT_NEAR(shot.transform.m[5], 0.0f, 1e-4f);
        } else {
            // The centre sways a little as the player breathes: measured from where it is now.
            const Vec2 now = p.Get_Center_Pos();
            const float dx = shot.transform.m[12] - now.x;
            const float dy = shot.transform.m[13] - now.y;
            const float d = std::sqrt(dx * dx + dy * dy);
            // A bullet moves in steps and may be noticed anywhere within reach, so it gets only an
            // upper bound, while the beam must meet the circle itself.
            if (row.type == Bullet_Type::small)
                EXPECT_LE(d, r + 0.2f) << "where the bullet came within reach";
            else
                EXPECT_NEAR(d, r, 0.02f) << "on the circle, where the beam enters it";
            // Dividing by d gives the cosine of the angle from straight left, so -0.9 allows about
            // 26 degrees either way.
            EXPECT_LT(dx, -0.9f * d) << "on the side the shot came from";
            EXPECT_LT(shot.transform.m[4], -0.9f) << "facing back out";
        }
        // The level and its particles are locals of this pass, so the bullet manager has to let go
        // of them before they are destroyed.
        m_bullets->Set_Level(nullptr);
    }
}

TEST_F(Bullet_Hits, The_Shield_Catches_Bullets_In_Reach_And_Counts_Their_Arrival)
{
    Player_Actor& p = Ready_Player();
    p.Grant_Ability(Player_Ability::at_light_flow);
    Add_Def("slow", Bullet_Type::small, Flow_Align::DARK, 0.5f, 10.0f);
    // Two bullets start roughly 5 and 7 from the player and the third 30 away, which is why two
    // are expected. At a speed of 0.5 they hardly move before the shield starts.
    m_bullets->Spawn_Barrage({-6.0f, 4.0f}, 0.0f, Id("slow"), 0, true, nullptr, 4);
    m_bullets->Spawn_Barrage({5.0f, 1.0f}, 0.0f, Id("slow"), 0, true, nullptr, 4);
    m_bullets->Spawn_Barrage({30.0f, 1.0f}, 0.0f, Id("slow"), 0, true, nullptr, 4);
    Run_All(1);
    p.Start_Special(special_attack_bullet_shield);
    Player_Bullet_Absorber& shield = p.Get_Absorber();
    // No step has run since Start_Special, so the catching must happen inside that call.
    EXPECT_EQ(shield.Get_Caught(), 2u);
    // Within half a second plus the distance over the flight speed.
    Run_All(60);
    EXPECT_EQ(shield.Get_Absorbed(), 2u);
    EXPECT_TRUE(shield.Is_Done());
    // Each absorbed bullet counts for a thirtieth, so two give 2/30.
    EXPECT_FLOAT_EQ(shield.Get_Progress(), 2.0f / 30.0f);
    // The bullets are of the hurting polarity, so full health shows that they were caught and did
    // not hit.
    EXPECT_FLOAT_EQ(p.Get_Health(), p.Get_Health_Max());
    p.End_Special();
    EXPECT_EQ(p.Get_Cur_Special_Attack(), static_cast<u32>(attack_type_none));
}

TEST(Beam_Aim, The_Start_Snaps_To_Eight_Directions)
{
    struct Row {
        Vec2 aim;
        float facing;
        Vec2 snapped;
    };
    // The rows fit a cut on each axis between 0.3 and 0.5, not the nearest angle: (-0.9, 0.3)
    // drops its y, and (-0.5, -0.5) keeps both axes. (0.3, 0.2) is 34 degrees up, nearer the
    // diagonal, yet gives the plain facing direction. Diagonals come back as (1, 1), not at unit
    // length.
    const Row rows[] = {
        {{0.0f, 0.0f}, -1.0f, {-1.0f, 0.0f}}, {{0.3f, 0.2f}, 1.0f, {1.0f, 0.0f}},  {{0.7f, 0.7f}, 1.0f, {1.0f, 1.0f}},
        {{0.1f, -0.9f}, 1.0f, {0.0f, -1.0f}}, {{-0.9f, 0.3f}, 1.0f, {-1.0f, 0.0f}}, {{-0.5f, -0.5f}, 1.0f, {-1.0f, -1.0f}},
    };
    for (const Row& row : rows) {
        const Vec2 s = Player_Beam_Attack_Impl::Snap_Aim(row.aim, row.facing);
        EXPECT_EQ(s.x, row.snapped.x) << row.aim.x << "," << row.aim.y;
        EXPECT_EQ(s.y, row.snapped.y) << row.aim.x << "," << row.aim.y;
    }
}

class Beam : public Combat_Fixture {
protected:
    Player_Actor& Ready_Beam()
    {
        // The floor ends at x = 2 so that the sweep can pass below it. From a centre about 0.9 up,
        // the line to the sweep test's lower target crosses y = 0 near x = 2.9, beyond the edge.
        Add_Box(-2.0f, -1.0f, 2.0f, 0.0f);
        Player_Actor& p = Spawn({0.0f, 0.0f});
        Run(10);
        Add_Def("Player_Beam_Attack", Bullet_Type::beam_player, Flow_Align::UNDEFINED, 60.0f, 30.0f);
        // The beam state holds the character still; its stand-in does not, so take the stick off.
        p.Get_States().Change_State(Player_States::State_Special_Beam_Attack);
        p.Get_Controls().flags &= ~static_cast<u32>(Player_Control_Flags::Move_Input | Player_Control_Flags::Face_Input);
        return p;
    }
};

TEST_F(Beam, Stopping_During_The_Charge_Fires_Nothing)
{
    Player_Actor& p = Ready_Beam();
    p.Start_Special(special_attack_focus_beam);
    // Thirty steps fall within the charge; the sweep test finds the beam firing after 65.
    Run_All(30);
    EXPECT_FALSE(p.Get_Beam().Is_Firing());
    p.End_Special();
    EXPECT_TRUE(p.Get_Beam().Is_Finished());
    EXPECT_EQ(m_bullets->Get_Barrage_Count(), 0u);
}

TEST_F(Beam, The_Sweep_Hits_Targets_In_Its_Path_In_Order)
{
    Player_Actor& p = Ready_Beam();
    const Vec2 origin = p.Get_Center_Pos();
    std::vector<u32> order;
    // A on the first line of fire, B further round the sweep (clockwise, downwards).
    Target& a = Add_Target(40, {origin.x + 6.0f, origin.y}, 0.6f, 0.6f);
    // Half of Pi is the first line of fire, and 0.3 more turns it downwards. At distance 8 the
    // target sits about 7.6 right of and 2.4 below the player's centre.
    const float angle_b = 0.5f * Pi + 0.3f;
    Target& b = Add_Target(41, {origin.x + 8.0f * std::sin(angle_b), origin.y + 8.0f * std::cos(angle_b)}, 0.6f, 0.6f);
    // Both targets append their ids to the same vector, so it shows the order of hits across them.
    a.order = &order;
    b.order = &order;
    Player_Test::Scripted_Controller pad;
    pad.value[Control_Axis_X] = 1.0f;
    // One step with the stick to the right comes before the special starts, so that the aim is
    // already set when the charge begins.
    Run_All(1, &pad);
    p.Start_Special(special_attack_focus_beam);
    Run_All(65, &pad);
    ASSERT_TRUE(p.Get_Beam().Is_Firing());
    EXPECT_NEAR(p.Get_Beam().Get_State().angle, 0.5f * Pi, 0.001f);
    // The stick pushed down and right, as far as it goes.
    pad.value[Control_Axis_X] = 0.7071f;
    pad.value[Control_Axis_Y] = -0.7071f;
    float last = p.Get_Beam().Get_State().angle;
    // Turning 0.3 radians at 0.1 a second takes about three seconds, and the step limit has to
    // cover that.
    for (int i = 0; i < 230 && !p.Get_Beam().Is_Finished(); ++i) {
        Run_All(1, &pad);
        const float now = p.Get_Beam().Get_State().angle;
        // Never faster than 0.1 radians per second.
        EXPECT_LE(now - last, 0.1f * Player_Test::Step + 1e-5f);
        last = now;
    }
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), 40u);
    EXPECT_NE(std::find(order.begin(), order.end(), 41u), order.end());
    // A target may be hit more than once; std::find gives the first entry of each id, so this
    // compares first hits.
    EXPECT_EQ(std::find(order.begin(), order.end(), 41u) > std::find(order.begin(), order.end(), 40u), true);
    EXPECT_EQ(a.hits[0].m_attack_type, static_cast<s32>(special_attack_focus_beam));
}

} // namespace
