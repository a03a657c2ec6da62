// Physics bodies: their shapes and boxes, the game's angle in the physics world, the level queries
// and the movers that moving bodies carry.
#include "Game/Collision/Cast_Helper.h"
#include "Game/Collision/Character_Mover.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Manager_Impl.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Collision/Enemy_Movers.h"

#include "Core/Log_Capture.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace JQZ_ORVO;

namespace {

// Half of pi, in radians, as the angles of bodies are.
constexpr float Quarter_Turn = 1.5707963f;

// Puts the box into a vector in the order min x, min y, max x, max y, so one comparison checks all
// four sides and a failure prints them. The comparison is exact, so it suits boxes whose numbers
// floats hold exactly.
std::vector<float> Corners(const AA_Box_2D& box)
{
    return {box.min_x, box.min_y, box.max_x, box.max_y};
}

// A real manager with its own physics world for each test, and a log capture the tests can count
// messages in.
class Collision_Body_Test : public ::testing::Test {
protected:
    // Declared before the manager, so it is there first and goes last; messages logged while the
    // manager is set up or taken down are captured as well.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Collision_Manager_Impl m_manager;
};

// Follows a body through enabled, disabled, enabled again and released. The level queries have to
// agree with it at each stage, and the world's body count shows that nothing is left over or made
// twice.
TEST_F(Collision_Body_Test, A_Box_Body_Is_Solid_While_Its_Physics_Is_Enabled)
{
    // The box is given relative to the position: (-1, 0) to (1, 2) at (10, 5) becomes (9, 5) to
    // (11, 7).
    Ref_Ptr<Collision_Body> body = m_manager.Create_Box_Body({-1.0f, 0.0f, 1.0f, 2.0f}, {10.0f, 5.0f}, 7);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->Get_User_Value(), 7u);
    EXPECT_EQ(Corners(body->Get_World_Box()), std::vector<float>({9.0f, 5.0f, 11.0f, 7.0f}));
    EXPECT_TRUE(body->Has_Physics_Body());
    EXPECT_TRUE(m_manager.Point_In_Level({10.0f, 6.0f}));
    const Ray_Hit down = m_manager.Ray_Cast({10.0f, 9.0f}, {10.0f, 0.0f});
    ASSERT_TRUE(down.hit);
    EXPECT_NEAR(down.point.y, 7.0f, 0.02f); // the skin of Box2D's polygons
    EXPECT_EQ(down.normal.y, 1.0f);

    body->Set_Physics_Enabled(false);
    // Disabling a second time has no physics body left to remove and must change nothing.
    body->Set_Physics_Enabled(false);
    EXPECT_FALSE(body->Has_Physics_Body());
    EXPECT_FALSE(m_manager.Point_In_Level({10.0f, 6.0f}));
    EXPECT_FALSE(m_manager.Ray_Cast({10.0f, 9.0f}, {10.0f, 0.0f}).hit);
    body->Set_Physics_Enabled(true);
    // Exactly one: enabling makes the physics body anew and must not leave another in the world.
    EXPECT_EQ(m_manager.Get_World()->GetBodyCount(), 1);
    EXPECT_TRUE(m_manager.Point_In_Level({10.0f, 6.0f}));

    // Drops the test's reference, and the physics body has to leave the world with it.
    body.Reset();
    EXPECT_EQ(m_manager.Get_World()->GetBodyCount(), 0);
}

// The physics angle is the game angle negated. Both readings are checked, then the geometry,
// because two sign errors could cancel in the numbers but not in which points are solid.
TEST_F(Collision_Body_Test, The_Game_Angle_Turns_The_Other_Way_In_The_Physics_World)
{
    Ref_Ptr<Collision_Body> body = m_manager.Create_Box_Body({-2.0f, -0.5f, 2.0f, 0.5f}, {0.0f, 0.0f}, 0);
    body->Set_Angle(Quarter_Turn);
    EXPECT_NEAR(body->Get_Physics_Body()->GetAngle(), -Quarter_Turn, 1e-6f);
    EXPECT_NEAR(body->Get_Body_Angle(), Quarter_Turn, 1e-6f);
    // Standing on end: the local box is tall now.
    const AA_Box_2D local = body->Get_Local_Box();
    EXPECT_NEAR(local.max_x, 0.5f, 1e-5f);
    EXPECT_NEAR(local.max_y, 2.0f, 1e-5f);
    // A game angle turns clockwise: the box's right end (+2, 0) goes down to (0, -2).
    EXPECT_TRUE(m_manager.Point_In_Level({0.0f, -1.8f}));
    // This point was inside the box before the turn, so it shows that the old shape is gone.
    EXPECT_FALSE(m_manager.Point_In_Level({1.8f, 0.0f}));
}

// The second argument picks the corners: 0 gives six in one polygon, 1 gives twelve in two.
// Corners run counter-clockwise from straight below, so with six of them the second is 60 degrees
// on, at (0.866, -0.5).
TEST_F(Collision_Body_Test, Round_Bodies_Start_Straight_Below_Their_Centre)
{
    Ref_Ptr<Collision_Body> six = m_manager.Create_Round_Body({3.0f, 4.0f}, 0, 1.0f, 2);
    ASSERT_EQ(six->Get_Shape_Count(), 1u);
    EXPECT_EQ(six->Get_Shape(0).m_count, 6);
    EXPECT_NEAR(six->Get_Shape(0).m_vertices[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(six->Get_Shape(0).m_vertices[0].y, -1.0f, 1e-6f);
    EXPECT_NEAR(six->Get_Shape(0).m_vertices[1].x, std::sqrt(3.0f) / 2.0f, 1e-6f); // counter-clockwise

    // Twelve corners are two halves in Box2D's eight-cornered polygons, together the whole round.
    Ref_Ptr<Collision_Body> twelve = m_manager.Create_Round_Body({-3.0f, 0.0f}, 1, 1.0f, 2);
    ASSERT_EQ(twelve->Get_Shape_Count(), 2u);
    // Each half has seven corners, as the two corners on the cut belong to both: 12 + 2 = 14.
    EXPECT_EQ(twelve->Get_Shape(0).m_count + twelve->Get_Shape(1).m_count, 14);
    // Probes the round at 0.9 of its radius. The sides of a regular twelve-corner shape come no
    // nearer than cos(15 degrees) = 0.966, so each point should be inside, also along the cut
    // between the halves.
    for (float angle = 0.0f; angle < 6.28f; angle += 0.3f)
        EXPECT_TRUE(m_manager.Point_In_Level({-3.0f + 0.9f * std::cos(angle), 0.9f * std::sin(angle)})) << angle;
    // At (0.75, 0.75) from the centre the distance is 1.06: outside the round, though inside the
    // square around it.
    EXPECT_FALSE(m_manager.Point_In_Level({-3.0f + 0.75f, 0.75f}));
}

// Covers creation of dynamic bodies, their flight, and the level queries that leave them out.
TEST_F(Collision_Body_Test, Dynamic_Bodies_Fly_And_Rays_Pass_Through_Them)
{
    Ref_Ptr<Collision_Body> box =
        m_manager.Create_Dynamic_Box_Body({0.0f, 10.0f}, 0.5f, {2.0f, 0.0f}, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0.9f, 0.0f);
    // The given angle goes to the physics body as it stands.
    EXPECT_NEAR(box->Get_Physics_Body()->GetAngle(), 0.5f, 1e-6f);
    // Read back in the game's sense, so the sign is turned even though the angle went in as it
    // stands.
    EXPECT_NEAR(box->Get_Body_Angle(), -0.5f, 1e-6f);
    EXPECT_FALSE(box->Get_Physics_Body()->IsSleepingAllowed());
    for (int i = 0; i < 30; ++i)
        m_manager.Step(1.0f / 60.0f);
    // Thirty steps of a 60th are half a second, which at a speed of 2 makes about 1.0; 0.9 leaves
    // room for the way the steps add up.
    EXPECT_GT(box->Get_Body_Position().x, 0.9f);
    EXPECT_LT(box->Get_Body_Position().y, 10.0f); // gravity
    EXPECT_FALSE(m_manager.Ray_Cast({-5.0f, 0.0f}, {5.0f, 20.0f}).hit);
    EXPECT_FALSE(m_manager.Point_In_Level(box->Get_Body_Position()));

    Ref_Ptr<Collision_Body> piece = m_manager.Create_Shape_Body(1, {0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}, 0.0f, 0.0f);
    EXPECT_NEAR(piece->Get_Shape(0).m_vertices[2].x, 0.075f, 1e-6f);
    EXPECT_NEAR(piece->Get_Shape(0).m_vertices[2].y, 0.15f, 1e-6f);
    // An unknown preconfigured shape gives a body without fixtures.
    Ref_Ptr<Collision_Body> none = m_manager.Create_Shape_Body(9, {0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}, 0.0f, 0.0f);
    EXPECT_EQ(none->Get_Shape_Count(), 0u);
    EXPECT_EQ(none->Get_Physics_Body()->GetFixtureList(), nullptr);
}

// The ends of the ray and the point found are world coordinates: a body at x = 5 reaching 1 to
// each side is met at 4. The conversion to the body's frame stays inside the call.
TEST_F(Collision_Body_Test, A_Body_Casts_Rays_In_Its_Own_Frame)
{
    Ref_Ptr<Collision_Body> body = m_manager.Create_Box_Body({-1.0f, -1.0f, 1.0f, 1.0f}, {5.0f, 0.0f}, 0);
    Vec2 point{0.0f, 0.0f};
    ASSERT_TRUE(body->Ray_Cast({0.0f, 0.0f}, {10.0f, 0.0f}, point));
    EXPECT_NEAR(point.x, 4.0f, 0.02f);
    // Passes at y = 2, clear of the top at 1.
    EXPECT_FALSE(body->Ray_Cast({0.0f, 2.0f}, {10.0f, 2.0f}, point));
    EXPECT_FALSE(body->Ray_Cast({1.0f, 1.0f}, {1.0f, 1.0f}, point)); // no length, no hit
}

TEST_F(Collision_Body_Test, Level_Overlaps_Test_The_Objects_Polygon)
{
    Ref_Ptr<Collision_Body> floor = m_manager.Create_Box_Body({-10.0f, -1.0f, 10.0f, 0.0f}, {0.0f, 0.0f}, 0);
    Ref_Ptr<Collision_Object> object = m_manager.Create_Object(group_player, nullptr);
    object->Set_Box_Size(1.0f, 1.0f);
    object->Set_Transform({0.0f, 0.4f}, 0.0f);
    EXPECT_TRUE(m_manager.Overlaps_Level(*object));
    object->Set_Transform({0.0f, 0.6f}, 0.0f);
    EXPECT_FALSE(m_manager.Overlaps_Level(*object));
    object->Set_Circle(2.0f); // circles are not tested against the level
    // With a radius of 2 the circle would reach down to -1.4, deep into the floor, and still gets
    // no answer.
    EXPECT_FALSE(m_manager.Overlaps_Level(*object));

    Cast_Helper caster;
    m_manager.Query_Box(caster, {-1.0f, -0.5f, 1.0f, 0.5f}, true);
    EXPECT_EQ(caster.Get_Count(), 1u);
    EXPECT_TRUE(caster.Test_Point({0.0f, -0.5f}));
    m_manager.Query_Box(caster, {-1.0f, 5.0f, 1.0f, 6.0f}, true);
    EXPECT_EQ(caster.Get_Count(), 0u);
    // The same point was found a moment ago. The helper answers from its last gathering, which is
    // now empty.
    EXPECT_FALSE(caster.Test_Point({0.0f, -0.5f}));
}

// Moving a body carries a mover that it would overlap at its new place, even when that mover does
// not stand on it.
TEST_F(Collision_Body_Test, A_Moving_Body_Carries_The_Movers_It_Meets)
{
    Ref_Ptr<Character_Mover> inside = m_manager.Create_Character_Mover();
    Ref_Ptr<Character_Mover> away = m_manager.Create_Character_Mover();
    inside->m_loc = {0.0f, 1.0f};
    away->m_loc = {20.0f, 1.0f};
    Ref_Ptr<Collision_Body> platform = m_manager.Create_Box_Body({-1.0f, -0.5f, 1.0f, 0.5f}, {0.0f, 0.0f}, 0);
    // Rising into the first mover's body pushes it along; the other stays.
    platform->Set_Position({0.0f, 1.0f});
    // Exactly the platform's own step of 1, not just far enough to be free of it.
    EXPECT_EQ(inside->m_loc.y, 2.0f);
    EXPECT_EQ(away->m_loc.y, 1.0f);
    EXPECT_TRUE(platform->Overlaps_Mover_At({0.0f, 2.0f}));
    // Neither mover is near: one is at x = 0 and the other at 20.
    EXPECT_FALSE(platform->Overlaps_Mover_At({5.0f, 2.0f}));
    // Two movers at most, one per player.
    EXPECT_FALSE(m_manager.Create_Character_Mover());
    EXPECT_EQ(m_log->Count("Collision_Manager: there are already 2 character movers; another is refused."), 1);
}

// Landing records the platform as the ground body, and Set_Position then carries the mover by the
// same step at once, with no call to Move in between.
TEST_F(Collision_Body_Test, A_Platform_Carries_The_Player_Standing_On_It)
{
    Ref_Ptr<Character_Mover> player = m_manager.Create_Character_Mover();
    Ref_Ptr<Collision_Body> platform = m_manager.Create_Box_Body({-2.0f, -0.5f, 2.0f, 0.0f}, {0.0f, 0.0f}, 0);
    player->m_loc = {0.5f, 0.3f};
    // Starting at 0.3 above the platform's top, a fall of 0.5 is enough to land.
    const Move_Result landed = player->Move({0.0f, -0.5f}, true);
    ASSERT_TRUE(landed.on_ground);
    EXPECT_EQ(landed.ground_body, platform.Get());
    EXPECT_EQ(player->Get_Ground_Body(), platform.Get());
    const Vec2 stood = player->m_loc;

    platform->Set_Position({3.0f, 1.0f});
    EXPECT_FLOAT_EQ(player->m_loc.x, stood.x + 3.0f);
    EXPECT_FLOAT_EQ(player->m_loc.y, stood.y + 1.0f);
    // An idle move after the ride has to find the platform again under the feet, in its new place.
    const Move_Result settled = player->Move({0.0f, 0.0f}, true);
    EXPECT_TRUE(settled.on_ground);
    EXPECT_NEAR(player->m_loc.y, stood.y + 1.0f, 0.02f);

    // A platform that goes leaves nothing to stand on behind.
    platform.Reset();
    // The mover's pointer is cleared when the platform goes, so it does not point to a destroyed
    // body.
    EXPECT_EQ(player->Get_Ground_Body(), nullptr);
}

// References may live longer than the manager. What is left must still answer calls: bodies keep a
// position without physics, and movers find no world.
TEST_F(Collision_Body_Test, Bodies_Outlive_The_Manager_Where_They_Were)
{
    // A manager of the test's own, as the fixture's cannot be destroyed halfway through a test.
    auto manager = std::make_unique<Collision_Manager_Impl>();
    Ref_Ptr<Collision_Body> body = manager->Create_Box_Body({0.0f, 0.0f, 1.0f, 1.0f}, {3.0f, 4.0f}, 0);
    Ref_Ptr<Character_Mover> mover = manager->Create_Character_Mover();
    Ref_Ptr<Enemy_Mover_Hug_Surface> hugger = manager->Create_Surface_Hugger();
    Ref_Ptr<Enemy_Mover_Level_Surface> walker = manager->Create_Level_Surface_Mover({1.4f, 1.8f, 1.0f, 0.4f}, false);
    Ref_Ptr<Enemy_Mover_Hug_Surface> gone = manager->Create_Surface_Hugger();
    gone.Reset(); // forgotten by the manager as it goes
    manager.reset();
    // The enemies' movers find no world to move through, and say so by finding nothing.
    hugger->m_location = {3.0f, 5.0f};
    EXPECT_TRUE(hugger->Move_Hug(1.0f).in_air);
    walker->m_location = {3.0f, 5.0f};
    EXPECT_FALSE(walker->Move({1.0f, 0.0f}).on_ground);
    // The world took the physics body with it, though the body itself is still held.
    EXPECT_FALSE(body->Has_Physics_Body());
    body->Set_Physics_Enabled(true); // no world: stays without a physics body
    EXPECT_FALSE(body->Has_Physics_Body());
    // The position is kept in the body itself, so it can be set and read without a world.
    body->Set_Position({5.0f, 4.0f});
    EXPECT_EQ(body->Get_Body_Position().x, 5.0f);
    EXPECT_EQ(mover->Get_World(), nullptr);
}

} // namespace
