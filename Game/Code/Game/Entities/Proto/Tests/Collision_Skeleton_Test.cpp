// Tests of the collision skeleton: Box2D boxes that follow an animated pose of a packed protoscene;
// and of the particle glow strung along the same pose by its own node of the graph.
#include "Proto_Test_Support.h"

#include "Events/Event_Manager.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Collision_Shapes.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Proto/Collision_Skeleton.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Gfx_Effects/Gfx_Skeleton.h"

#include <box2d/box2d.h>

#include <cmath>

using namespace Proto_Test;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Ref_Ptr;

namespace {

/// Bones named "bone0".."boneN" with a parent table and matrices the test poses.
class Posed_Bones : public Proto_Bone_Set {
public:
    explicit Posed_Bones(std::vector<u32> parents) : m_parents(std::move(parents)), m_pose(m_parents.size(), Mtx44::Identity()) {}
    u32 Get_Bone_Count() const override { return static_cast<u32>(m_parents.size()); }
    u32 Get_Bone_Name(u32 i) const override { return Name(i); }
    u32 Get_Parent(u32 i) const override { return m_parents[i]; }
    Mtx44 Get_Bone_Matrix(u32 i) const override { return m_pose[i]; }

    static u32 Name(u32 i) { return Md5(("bone" + std::to_string(i)).c_str()); }
    void Place(u32 i, float x, float y)
    {
        m_pose[i].m[12] = x;
        m_pose[i].m[13] = y;
    }

    std::vector<u32> m_parents;
    std::vector<Mtx44> m_pose;
};

class Skeleton_Owner : public Entity_Base {
public:
    Skeleton_Owner() : Entity_Base(1, {0.0f, 0.0f}, 0.0f, 0) {}
};

/// A body's only box as the world holds it: centre, half sizes along its own axes, angle.
struct Box_Readback {
    float x, y, half_w, half_h, angle;
    bool enabled;
};

Box_Readback Read_Back(const Collision_Body* shape)
{
    const b2PolygonShape& polygon = shape->Get_Shape(0);
    float max_x = 0.0f, max_y = 0.0f;
    for (int v = 0; v < polygon.m_count; ++v) {
        max_x = std::fmax(max_x, polygon.m_vertices[v].x);
        max_y = std::fmax(max_y, polygon.m_vertices[v].y);
    }
    const b2Transform at = Game_Transform(shape->Get_Position(), shape->Get_Angle());
    const b2Vec2 centre = b2Mul(at, polygon.m_centroid);
    if (const b2Body* body = shape->Get_Physics_Body()) {
        // The physics body stands where the shape says.
        EXPECT_NEAR(body->GetPosition().x, shape->Get_Position().x, 1e-6f);
        EXPECT_NEAR(body->GetAngle(), -shape->Get_Angle(), 1e-6f);
    }
    // The angle as the physics world turns (the game's negated).
    return {centre.x, centre.y, max_x, max_y, -shape->Get_Angle(), shape->Has_Physics_Body()};
}

class Collision_Skeleton_Test : public Proto_Fixture {
protected:
    void SetUp() override
    {
        Proto_Fixture::SetUp();
        Set_Event_Managers(&m_events, &m_system_events);
        m_level_services.events = &m_events;
        m_owner = std::make_unique<Skeleton_Owner>();
        m_level_services.collision = m_collision.Get();
        m_level_services.protoscenes = this;
        m_owner->Set_Level(&m_level_services);
        m_owner->Create_Protoscene_At(Md5("proto_a"), true, nullptr, 0, 0, {1.0f, 1.0f});
        ASSERT_TRUE(m_owner->Get_Proto()->Has_Proto());
    }
    void TearDown() override
    {
        m_owner.reset();
        Set_Event_Managers(nullptr, nullptr);
        Proto_Fixture::TearDown();
    }
    Posed_Bones& Pose(std::vector<u32> parents)
    {
        auto* bones = new Posed_Bones(std::move(parents));
        m_owner->Get_Proto()->Set_Bone_Set(Ref_Ptr<Proto_Bone_Set>(bones));
        return *bones;
    }
    std::unique_ptr<Collision_Skeleton> Make(const std::vector<u32>& listed, float width)
    {
        std::vector<u32> names;
        for (u32 i : listed)
            names.push_back(Posed_Bones::Name(i));
        return std::make_unique<Collision_Skeleton>(m_owner.get(), names.data(), static_cast<u32>(names.size()), width);
    }
    /// Moves the protoscene's root and lets the graph update.
    void Step(float x, float y)
    {
        m_owner->Get_Proto()->Set_Transform({x, y}, 0.0f, {1.0f, 1.0f});
        m_level->Update(1.0f / 60.0f);
    }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    /// The owner's level: the collision world alone.
    Level_Services m_level_services;
    std::unique_ptr<Skeleton_Owner> m_owner;
};

} // namespace

TEST_F(Collision_Skeleton_Test, Boxes_Span_The_Segments_And_Follow_The_Pose)
{
    // bone1 hangs from the root (no shapes); bone2 from bone1; bone3 from bone2.
    Posed_Bones& bones = Pose({0, 0, 1, 2});
    bones.Place(1, 0.0f, 0.0f);
    bones.Place(2, 4.0f, 0.0f);
    bones.Place(3, 4.0f, 3.0f);
    auto skeleton = Make({1, 2, 3}, 2.0f);
    Step(10.0f, 0.0f);

    EXPECT_EQ(skeleton->Get_Joint_Shape(0), nullptr);
    EXPECT_EQ(skeleton->Get_Segment_Shape(0), nullptr);
    ASSERT_NE(skeleton->Get_Segment_Shape(1), nullptr);
    ASSERT_NE(skeleton->Get_Segment_Shape(2), nullptr);

    // Width 2, length 4: joint half extents (0.8, 0.96), segment (2, 1), from bone2 to bone1.
    const Box_Readback joint = Read_Back(skeleton->Get_Joint_Shape(1));
    EXPECT_NEAR(joint.half_w, 0.8f, 1e-5f);
    EXPECT_NEAR(joint.half_h, 0.96f, 1e-5f);
    EXPECT_NEAR(joint.x, 14.0f, 1e-5f);
    EXPECT_NEAR(joint.y, 0.0f, 1e-5f);
    const Box_Readback segment = Read_Back(skeleton->Get_Segment_Shape(1));
    EXPECT_NEAR(segment.half_w, 2.0f, 1e-5f);
    EXPECT_NEAR(segment.half_h, 1.0f, 1e-5f);
    EXPECT_NEAR(segment.x, 12.0f, 1e-5f);
    EXPECT_NEAR(segment.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(segment.angle), 3.14159265f, 1e-5f); // along the x axis, toward the parent
    // bone3 to bone2: straight down, length 3.
    const Box_Readback down = Read_Back(skeleton->Get_Segment_Shape(2));
    EXPECT_NEAR(down.x, 14.0f, 1e-5f);
    EXPECT_NEAR(down.y, 1.5f, 1e-5f);
    EXPECT_NEAR(down.half_w, 1.5f, 1e-5f);
    EXPECT_NEAR(down.angle, -1.5707963f, 1e-5f);

    // A new pose: the shapes move and turn, keeping the sizes of their first refresh.
    bones.Place(3, 4.0f + 6.0f, 0.0f);
    Step(10.0f, 5.0f);
    const Box_Readback moved = Read_Back(skeleton->Get_Segment_Shape(2));
    EXPECT_NEAR(moved.x, 17.0f, 1e-5f);
    EXPECT_NEAR(moved.y, 5.0f, 1e-5f);
    EXPECT_NEAR(moved.angle, 3.14159265f, 1e-5f);
    EXPECT_NEAR(moved.half_w, 1.5f, 1e-5f);
    EXPECT_NEAR(Read_Back(skeleton->Get_Joint_Shape(1)).y, 5.0f, 1e-5f);
}

TEST_F(Collision_Skeleton_Test, A_Bone_Too_Close_To_Its_Parent_Waits_And_Is_Sized_When_It_Moves_Away)
{
    Posed_Bones& bones = Pose({0, 0, 1});
    bones.Place(2, 0.005f, 0.0f);
    auto skeleton = Make({1, 2}, 1.0f);
    Step(0.0f, 0.0f);
    EXPECT_EQ(skeleton->Get_Segment_Shape(1), nullptr);
    bones.Place(2, 0.0f, 2.0f);
    Step(0.0f, 0.0f);
    ASSERT_NE(skeleton->Get_Segment_Shape(1), nullptr);
    EXPECT_NEAR(Read_Back(skeleton->Get_Segment_Shape(1)).half_w, 1.0f, 1e-5f);
}

TEST_F(Collision_Skeleton_Test, Disabling_Drops_The_Shapes_At_Once_And_Enabling_Waits_For_A_Refresh)
{
    Posed_Bones& bones = Pose({0, 0, 1, 2});
    bones.Place(2, 4.0f, 0.0f);
    bones.Place(3, 8.0f, 0.0f);
    auto skeleton = Make({2, 3}, 1.0f);
    Step(0.0f, 0.0f);
    Collision_Body* first = skeleton->Get_Segment_Shape(0);
    Collision_Body* second = skeleton->Get_Segment_Shape(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    skeleton->Set_Enabled(false);
    EXPECT_FALSE(Read_Back(second).enabled);
    EXPECT_TRUE(Read_Back(first).enabled); // the first listed bone's shapes are left alone
    // A disabled skeleton does not move its shapes.
    bones.Place(3, 8.0f, 4.0f);
    Step(0.0f, 0.0f);
    EXPECT_NEAR(Read_Back(second).y, 0.0f, 1e-5f);

    skeleton->Set_Enabled(true);
    EXPECT_FALSE(Read_Back(second).enabled);
    Step(0.0f, 0.0f);
    EXPECT_TRUE(Read_Back(second).enabled);
    EXPECT_NEAR(Read_Back(second).y, 2.0f, 1e-5f);
}

TEST_F(Collision_Skeleton_Test, Bones_At_64_And_Above_Are_Refused_And_Unlisted_Parents_Are_Computed)
{
    std::vector<u32> parents(70, 0);
    parents[3] = 2; // bone 2 is not listed
    parents[2] = 1;
    parents[65] = 3;
    Posed_Bones& bones = Pose(parents);
    bones.Place(2, 0.0f, 6.0f);
    bones.Place(3, 8.0f, 6.0f);
    bones.Place(65, 8.0f, 0.0f);
    auto skeleton = Make({3, 65}, 1.0f);
    EXPECT_TRUE(m_log->Contains("Collision_Skeleton: bone"));
    EXPECT_EQ(skeleton->Get_Bone_Index(1), -1);
    Step(0.0f, 0.0f);
    EXPECT_EQ(skeleton->Get_Segment_Shape(1), nullptr);
    ASSERT_NE(skeleton->Get_Segment_Shape(0), nullptr);
    const Box_Readback segment = Read_Back(skeleton->Get_Segment_Shape(0));
    EXPECT_NEAR(segment.x, 4.0f, 1e-5f); // midway to bone 2's own place
    EXPECT_NEAR(segment.y, 6.0f, 1e-5f);
    EXPECT_NEAR(segment.half_w, 4.0f, 1e-5f);
}

TEST_F(Collision_Skeleton_Test, Shapes_Leave_The_World_With_The_Skeleton)
{
    Posed_Bones& bones = Pose({0, 0, 1});
    bones.Place(2, 3.0f, 0.0f);
    auto skeleton = Make({1, 2}, 1.0f);
    Step(0.0f, 0.0f);
    EXPECT_EQ(m_collision->Get_World()->GetBodyCount(), 2);
    skeleton.reset();
    EXPECT_EQ(m_collision->Get_World()->GetBodyCount(), 0);
}

namespace {

/// Where each live particle of a skeleton glow stands.
class Glow_Particle_Places : public Skeleton_Particles {
public:
    s32 Create(u32) override
    {
        places.push_back({0.0f, 0.0f, 0.0f});
        return static_cast<s32>(places.size()) - 1;
    }
    void Set_Scale(s32, float) override {}
    void Move(s32 handle, const JQZ_ORVO::Vec3& at) override { places[static_cast<size_t>(handle)] = at; }
    bool Is_Alive(s32) override { return true; }
    void Release(s32) override { ++released; }

    std::vector<JQZ_ORVO::Vec3> places;
    int released = 0;
};

} // namespace

// The glow follows the protoscene by its node alone: no caller updates it, and each level update
// places its particles on the pose under the root where it has just moved. Its node goes with it.
TEST_F(Collision_Skeleton_Test, A_Followed_Glow_Is_Placed_By_Its_Node_After_The_Root_Moves)
{
    // bone2 hangs 1.0 to the right of bone1, which hangs from the root: at step 0.5 three
    // particles, at 0, 0.5 and 1.0 along it.
    Posed_Bones& bones = Pose({0, 0, 1});
    bones.Place(2, 1.0f, 0.0f);
    Glow_Particle_Places particles;
    auto glow = std::make_unique<Gfx_Skeleton>(*m_owner->Get_Proto()->Get_Bone_Set(), particles, 0.5f, 7u, nullptr,
                                               0u, nullptr, 0u);
    glow->Follow(*m_owner->Get_Proto());
    ASSERT_TRUE(glow->Is_Following()) << "the protoscene has a node to follow";

    const struct {
        float x, y;
    } steps[] = {{10.0f, 0.0f}, {-4.0f, 2.0f}};
    for (const auto& at : steps) {
        SCOPED_TRACE(at.x);
        Step(at.x, at.y);
        ASSERT_EQ(particles.places.size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(particles.places[k].x, at.x + 0.5f * static_cast<float>(k), 1e-5f);
            EXPECT_NEAR(particles.places[k].y, at.y, 1e-5f);
        }
    }
    glow.reset();
    EXPECT_EQ(particles.released, 3);
    Step(1.0f, 1.0f); // the graph runs on without the node
    EXPECT_NEAR(particles.places[0].x, -4.0f, 1e-5f);
}
