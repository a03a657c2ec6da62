// Points and particles along a skeleton: the spacing carried across joints, extras, and the
// capacities (points, particles per segment, bones).
#include "Gfx_Test_Support.h"

#include "Game/Gfx_Effects/Gfx_Skeleton.h"

#include <map>

using namespace Gfx_Test;

namespace {

/// Root, a bone under it at (0, 1), then two bones of 0.7 each straight up.
Test_Bones Chain()
{
    return Test_Bones({{1, 0, {0, 0, 0}}, {2, 0, {0, 1, 0}}, {3, 1, {0, 1.7f, 0}}, {4, 2, {0, 2.4f, 0}}});
}

class Particle_Recorder : public Skeleton_Particles {
public:
    s32 Create(u32 id) override
    {
        ids[next] = id;
        return next++;
    }
    void Set_Scale(s32 handle, float scale) override { scales[handle] = scale; }
    void Move(s32 handle, const Vec3& position) override { positions[handle] = position; }
    bool Is_Alive(s32) override { return true; }
    void Release(s32 handle) override
    {
        released.push_back(handle);
        positions.erase(handle);
    }
    s32 next = 0;
    std::map<s32, u32> ids;
    std::map<s32, float> scales;
    std::map<s32, Vec3> positions;
    std::vector<s32> released;
};

class Bone_Util_Test : public Fixture {};

} // namespace

TEST_F(Bone_Util_Test, Points_Carry_The_Spacing_Across_Joints)
{
    // Bone 1 places nothing; bone 2 runs from bone 1's joint (0, 1) to (0, 1.7): 0 and 0.5; bone 3
    // goes on at 0.3 past its start.
    const Test_Bones bones = Chain();
    Vec3 out[8];
    const u32 n = Bone_Util::Sample_Points(bones, 0.5f, nullptr, 0, out, 8);
    ASSERT_EQ(n, 3u);
    const float want[] = {1.0f, 1.5f, 2.0f};
    for (u32 i = 0; i < n; ++i) {
        EXPECT_FLOAT_EQ(out[i].x, 0.0f);
        EXPECT_NEAR(out[i].y, want[i], 1e-5f);
    }
}

TEST_F(Bone_Util_Test, An_Extra_Branch_Goes_On_From_Its_Bone)
{
    const Test_Bones bones = Chain();
    const Bone_Extra extra{4, {1.0f, 0.0f, 0.0f}}; // from the parent's joint, sideways
    Vec3 out[16];
    const u32 n = Bone_Util::Sample_Points(bones, 0.5f, &extra, 1, out, 16);
    // Bone 3's carried distance is 0.1: the branch has points at 0.1, 0.6.
    ASSERT_EQ(n, 5u);
    EXPECT_NEAR(out[3].x, 0.1f, 1e-5f);
    EXPECT_NEAR(out[4].x, 0.6f, 1e-5f);
    EXPECT_NEAR(out[4].y, 1.7f, 1e-5f);
}

TEST_F(Bone_Util_Test, Points_Past_The_Buffer_Are_Dropped_With_An_Error_Line)
{
    const Test_Bones bones({{1, 0, {0, 0, 0}}, {2, 0, {0, 0, 0}}, {3, 1, {0, 100, 0}}});
    Vec3 out[Bone_Util::max_sample_points + 1];
    out[Bone_Util::max_sample_points] = {-7.0f, -7.0f, -7.0f};
    EXPECT_EQ(Bone_Util::Sample_Points(bones, 0.1f, nullptr, 0, out, Bone_Util::max_sample_points),
              Bone_Util::max_sample_points);
    EXPECT_FLOAT_EQ(out[Bone_Util::max_sample_points].x, -7.0f) << "nothing written past the end";
    EXPECT_TRUE(Logged("more points than the 512 there is room for"));
    EXPECT_EQ(Bone_Util::Sample_Points(bones, 0.0f, nullptr, 0, out, 8), 0u) << "a zero step never ends otherwise";
}

TEST_F(Bone_Util_Test, Skeleton_Particles_Follow_The_Bones_And_Are_Let_Go_When_They_Shrink)
{
    Test_Bones bones = Chain();
    Particle_Recorder particles;
    const Gfx_Skeleton::Override red{4, 77, 2.0f};
    Gfx_Skeleton skeleton(bones, particles, 0.5f, 99, nullptr, 0, &red, 1);
    skeleton.Set_Intensity(0.5f);
    skeleton.Update(0.0f, Translation(10.0f, 0.0f));
    // Segment 2: particles at 0 and 0.5 along it; segment 3: at 0.3.
    ASSERT_EQ(particles.positions.size(), 3u);
    EXPECT_NEAR(skeleton.Get_Position(2, 1).y, 1.5f, 1e-5f);
    EXPECT_NEAR(skeleton.Get_Position(2, 1).x, 10.0f, 1e-5f) << "under the root transform";
    EXPECT_NEAR(skeleton.Get_Position(3, 0).y, 2.0f, 1e-5f);
    EXPECT_NEAR(skeleton.Get_Carried(2), 0.3f, 1e-5f);
    EXPECT_NEAR(skeleton.Get_Carried(3), 0.1f, 1e-5f);
    EXPECT_EQ(particles.ids[skeleton.Get_Particle(2, 0)], 99u);
    EXPECT_EQ(particles.ids[skeleton.Get_Particle(3, 0)], 77u) << "the override's effect";
    EXPECT_FLOAT_EQ(particles.scales[skeleton.Get_Particle(3, 0)], 1.0f) << "its scale times the intensity";

    // Bone 2 shrinks to 0.4: one particle fits, the second is stopped and let go.
    const s32 second = skeleton.Get_Particle(2, 1);
    bones.m_bones[2].joint.y = 1.4f;
    skeleton.Update(0.0f, Mtx44::Identity());
    EXPECT_EQ(skeleton.Get_Particle(2, 1), -1);
    EXPECT_EQ(particles.released, std::vector<s32>{second});
    EXPECT_FLOAT_EQ(particles.scales[second], 0.0f);
}

TEST_F(Bone_Util_Test, Skeleton_Capacities_Are_Checked)
{
    Particle_Recorder particles;
    // 40 bones: refused, inert.
    std::vector<Test_Bones::Bone> many;
    for (u32 i = 0; i < Gfx_Skeleton::max_bones; ++i)
        many.push_back({i + 1, i > 0 ? i - 1 : 0, {0, static_cast<float>(i), 0}});
    const Test_Bones too_many(many);
    Gfx_Skeleton refused(too_many, particles, 0.5f, 99, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(refused.Is_Inert());
    EXPECT_TRUE(Logged("Gfx_Skeleton: 40 bones and 0 extras (must stay below 40)"));
    refused.Update(0.0f, Mtx44::Identity());
    EXPECT_TRUE(particles.positions.empty());

    // A segment 100 long at step 0.5 would need 201 particles: 40 are placed.
    const Test_Bones long_bone({{1, 0, {0, 0, 0}}, {2, 0, {0, 0, 0}}, {3, 1, {0, 100, 0}}});
    Gfx_Skeleton clamped(long_bone, particles, 0.5f, 99, nullptr, 0, nullptr, 0);
    clamped.Update(0.0f, Mtx44::Identity());
    EXPECT_EQ(particles.positions.size(), Gfx_Skeleton::max_particles);
    EXPECT_TRUE(Logged("segment 2 needs more than 40 particles"));
}
