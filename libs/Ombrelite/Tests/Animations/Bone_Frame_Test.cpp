// Tests of bone frames: the frame arithmetic, the pose object and bone matrices.
#include "Animations/Bone_Frame.h"
#include "Animations/Bone_Parent_Table.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace JQZ_Core_Dec_2005;
using JQZ_ORVO::Quat;

namespace {

// Checks the arithmetic on bone frames: the quaternion product, blending and adding poses with one
// weight or a weight per bone, copying, and building matrices through a parent table. The helpers
// build frames and rotations from plain numbers and compare quaternions within a tolerance. Pose
// tests write start frames through Mutable_Frames, run one operation and read the result through
// Frames. Matrix tests pass frames straight to the table and compare with products worked out from
// the local matrices.
Bone_Pose_Frame Frame(float tx, float ty, float tz, Quat q, float word = 0.0f)
{
    return {{tx, ty, tz}, word, q};
}

// The axis must have unit length, or the result is not a unit quaternion. The angle is in radians
// and halved, as a quaternion holds the sine and cosine of half the turn.
Quat Axis_Angle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle / 2);
    return {x * s, y * s, z * s, std::cos(angle / 2)};
}

// Components are compared one by one, so q and -q count as different although they are the same
// rotation. Expected values need the sign the operation produces.
void Expect_Quat_Near(const Quat& a, const Quat& b, float eps = 1e-6f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

TEST(Bone_Frame, Hamilton_Product_Keeps_The_Own_Rotation_On_The_Left)
{
    const Quat i{1, 0, 0, 0}, j{0, 1, 0, 0};
    EXPECT_EQ(Quat_Hamilton(i, j), (Quat{0, 0, 1, 0}));   // i j = k
    EXPECT_EQ(Quat_Hamilton(j, i), (Quat{0, 0, -1, 0}));  // j i = -k
    // A general pair against the written formula.
    const Quat o{0.1f, 0.2f, 0.3f, 0.9f}, d{-0.4f, 0.5f, 0.2f, 0.7f};
    const Quat r = Quat_Hamilton(o, d);
    EXPECT_FLOAT_EQ(r.x, o.w * d.x + o.x * d.w + o.y * d.z - o.z * d.y);
    EXPECT_FLOAT_EQ(r.y, o.w * d.y - o.x * d.z + o.y * d.w + o.z * d.x);
    EXPECT_FLOAT_EQ(r.z, o.w * d.z + o.x * d.y - o.y * d.x + o.z * d.w);
    EXPECT_FLOAT_EQ(r.w, o.w * d.w - o.x * d.x - o.y * d.y - o.z * d.z);
}

TEST(Bone_Frame, Construction_And_Reset_Give_Identity_Frames)
{
    Bone_Frame_Impl pose(3);
    Bone_Pose_Frame* f = pose.Mutable_Frames().m_begin;
    // Dirtying the fourth word as well shows that Reset clears it, unlike Blend, which leaves it
    // alone.
    f[1] = Frame(1, 2, 3, {0, 1, 0, 0}, 7.0f);
    pose.Reset();
    for (const Bone_Pose_Frame* p = pose.Frames().m_begin; p != pose.Frames().m_end; ++p) {
        EXPECT_EQ(p->m_t[0], 0.0f);
        EXPECT_EQ(p->m_t[1], 0.0f);
        EXPECT_EQ(p->m_t[2], 0.0f);
        EXPECT_EQ(p->m_word, 0.0f);
        EXPECT_EQ(p->m_q, Quat::Identity());
    }
    // Frames must start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f) % 16, 0u);
}

TEST(Bone_Frame, Blend_Moves_Toward_The_Source_The_Short_Way_And_Keeps_The_Fourth_Word)
{
    Bone_Frame_Impl pose(1);
    pose.Mutable_Frames().m_begin[0] = Frame(0, 0, 0, Quat::Identity(), 5.0f);
    const Quat target = Axis_Angle(0, 0, 1, 1.0f);
    // The negated target has a negative dot product with the identity, so Blend must flip its sign
    // first. Mixing it in as it stands would nearly cancel w (0.5 - 0.44) and give a turn far from
    // 0.5 radians.
    const Bone_Pose_Frame src[1] = {Frame(2, 4, -2, {-target.x, -target.y, -target.z, -target.w}, 9.0f)};
    pose.Blend(src, src + 1, 0.5f);
    const Bone_Pose_Frame& r = pose.Frames().m_begin[0];
    EXPECT_FLOAT_EQ(r.m_t[0], 1.0f);
    EXPECT_FLOAT_EQ(r.m_t[1], 2.0f);
    EXPECT_FLOAT_EQ(r.m_t[2], -1.0f);
    EXPECT_EQ(r.m_word, 5.0f);
    // Half way to a 1 radian turn (its negated quaternion is the same rotation): 0.5 radians.
    Expect_Quat_Near(r.m_q, Axis_Angle(0, 0, 1, 0.5f), 1e-5f);
}

TEST(Bone_Frame, Blend_At_Full_Weight_Still_Normalises_And_Tiny_Weights_Do_Nothing)
{
    Bone_Frame_Impl pose(1);
    const Bone_Pose_Frame src[1] = {Frame(1, 1, 1, {0, 0, 2, 0})}; // not unit: full weight shows the normalisation
    pose.Blend(src, src + 1, 1.0f);
    Expect_Quat_Near(pose.Frames().m_begin[0].m_q, {0, 0, 1, 0});
    pose.Reset();
    // The weight lies just under the 0.001 threshold. Without the skip the translation would
    // become 0.0009, so the exact zero below proves nothing was applied.
    pose.Blend(src, src + 1, 0.0009f);
    EXPECT_EQ(pose.Frames().m_begin[0].m_t[0], 0.0f);
}

TEST(Bone_Frame, Add_At_Exactly_One_Multiplies_Without_Normalising)
{
    // Lengths 2 and 3 make normalisation visible: the plain product has w = 2 * 3 = 6, while
    // scaling the added rotation to unit length first leaves w = 2.
    const Quat own{0, 0, 0, 2}, add{0, 0, 0, 3};
    Bone_Frame_Impl exact(1), near(1);
    exact.Mutable_Frames().m_begin[0] = Frame(1, 0, 0, own);
    near.Mutable_Frames().m_begin[0] = Frame(1, 0, 0, own);
    const Bone_Pose_Frame src[1] = {Frame(1, 2, 3, add)};
    exact.Add(src, src + 1, 1.0f);
    EXPECT_EQ(exact.Frames().m_begin[0].m_q, (Quat{0, 0, 0, 6}));
    EXPECT_EQ(exact.Frames().m_begin[0].m_t[0], 2.0f);
    near.Add(src, src + 1, 0.9999f);
    // The normalised path: D is a unit quaternion, so the length stays that of the own rotation.
    EXPECT_NEAR(near.Frames().m_begin[0].m_q.w, 2.0f, 1e-5f);
    EXPECT_NEAR(near.Frames().m_begin[0].m_t[2], 3.0f * 0.9999f, 1e-6f);
}

TEST(Bone_Frame, Scaled_Add_Applies_A_Fraction_Of_The_Rotation_After_The_Own_One)
{
    Bone_Frame_Impl pose(1);
    const Quat own = Axis_Angle(1, 0, 0, 0.7f);
    pose.Mutable_Frames().m_begin[0] = Frame(0, 0, 0, own);
    const Quat turn = Axis_Angle(0, 1, 0, 1.2f);
    // The negated turn checks that the short arc is taken here too. The expected product keeps the
    // own rotation on the left, so swapping the operands would fail, as turns about x and y do not
    // commute.
    const Bone_Pose_Frame src[1] = {Frame(0, 0, 0, {-turn.x, -turn.y, -turn.z, -turn.w})};
    pose.Add(src, src + 1, 0.5f);
    // nlerp(identity, turn, 0.5) on the short arc is the half turn exactly (symmetric case).
    Expect_Quat_Near(pose.Frames().m_begin[0].m_q, Quat_Hamilton(own, Axis_Angle(0, 1, 0, 0.6f)), 1e-5f);
}

TEST(Bone_Frame, Weighted_Operations_Skip_Bones_Below_The_Threshold)
{
    Bone_Frame_Impl blend(3), add(3);
    const Bone_Pose_Frame src[3] = {Frame(1, 0, 0, Quat::Identity()), Frame(1, 0, 0, Quat::Identity()),
                                    Frame(1, 0, 0, Quat::Identity())};
    // The threshold applies to the bone weight times the overall weight. 0.0019 alone is above
    // 0.001, but halved it falls below, so bone 1 is skipped; bone 2 gets 0.5 * 0.5 = 0.25.
    const float weights[3] = {1.0f, 0.0019f, 0.5f};
    blend.Blend_Weighted(src, src + 3, weights, 0.5f);
    add.Add_Weighted(src, src + 3, weights, 0.5f);
    EXPECT_FLOAT_EQ(blend.Frames().m_begin[0].m_t[0], 0.5f);
    EXPECT_EQ(blend.Frames().m_begin[1].m_t[0], 0.0f); // 0.00095 < 0.001
    EXPECT_FLOAT_EQ(blend.Frames().m_begin[2].m_t[0], 0.25f);
    EXPECT_FLOAT_EQ(add.Frames().m_begin[0].m_t[0], 0.5f);
    EXPECT_EQ(add.Frames().m_begin[1].m_t[0], 0.0f);
    EXPECT_FLOAT_EQ(add.Frames().m_begin[2].m_t[0], 0.25f);
}

TEST(Bone_Frame, Set_All_And_Copy_Range)
{
    Bone_Frame_Impl pose(3);
    const Bone_Pose_Frame src[3] = {Frame(1, 0, 0, Quat::Identity(), 1), Frame(2, 0, 0, Quat::Identity(), 2),
                                    Frame(3, 0, 0, Quat::Identity(), 3)};
    pose.Set_All(src, src + 2); // a shorter source leaves the rest alone
    EXPECT_EQ(pose.Frames().m_begin[1].m_word, 2.0f);
    EXPECT_EQ(pose.Frames().m_begin[2].m_t[0], 0.0f);
    pose.Reset();
    // The source is indexed by bone number: bone 1 takes src[1], giving 2, and not the first
    // source frame. Bone 0 lies before the range and keeps its reset value.
    pose.Copy_Range(1, src, 3);
    EXPECT_EQ(pose.Frames().m_begin[0].m_t[0], 0.0f);
    EXPECT_EQ(pose.Frames().m_begin[1].m_t[0], 2.0f);
    EXPECT_EQ(pose.Frames().m_begin[2].m_t[0], 3.0f);
}

TEST(Bone_Parent_Table, Root_Alone_Gives_Its_Local_Matrix)
{
    // The root's parent entry is never used as an index; 99 would reach far outside the single
    // matrix.
    const JQZ_ORVO::u32 parents[1] = {99};
    const Bone_Parent_Table table{parents, parents + 1};
    const Bone_Pose_Frame frames[1] = {Frame(1, 2, 3, Axis_Angle(0, 0, 1, 0.3f))};
    JQZ_ORVO::Mtx44 m[1];
    table.Build_Matrices(m, frames, frames + 1);
    EXPECT_EQ(m[0], Bone_Local_Matrix(frames[0]));
    // Translation sits in elements 12 to 14, which fits the vector-on-the-left products used in
    // these tests.
    EXPECT_EQ(m[0].m[12], 1.0f);
    EXPECT_EQ(m[0].m[15], 1.0f);
}

TEST(Bone_Parent_Table, A_Child_Applies_Its_Local_Matrix_Then_Its_Parents)
{
    // Each child comes after its parent, so one forward pass finds the parent's matrix already
    // built.
    const JQZ_ORVO::u32 parents[3] = {0, 0, 1};
    const Bone_Parent_Table table{parents, parents + 3};
    const float half_pi = 1.5707964f;
    const Bone_Pose_Frame frames[3] = {Frame(0, 5, 0, Axis_Angle(0, 0, 1, half_pi)),
                                       Frame(1, 0, 0, Quat::Identity()), Frame(0, 2, 0, Quat::Identity())};
    JQZ_ORVO::Mtx44 m[3];
    table.Build_Matrices(m, frames, frames + 3);
    // Bone 1's origin is (1, 0, 0) in the root's space, moved by the root's matrix.
    const JQZ_ORVO::Vec3 origin{0, 0, 0};
    const JQZ_ORVO::Vec3 expected1 = JQZ_ORVO::Vec3{1, 0, 0} * m[0];
    const JQZ_ORVO::Vec3 got1 = origin * m[1];
    EXPECT_NEAR(got1.x, expected1.x, 1e-5f);
    EXPECT_NEAR(got1.y, expected1.y, 1e-5f);
    const JQZ_ORVO::Vec3 expected2 = JQZ_ORVO::Vec3{0, 2, 0} * m[1];
    const JQZ_ORVO::Vec3 got2 = origin * m[2];
    EXPECT_NEAR(got2.x, expected2.x, 1e-5f);
    EXPECT_NEAR(got2.y, expected2.y, 1e-5f);
    // With vectors on the left, the local matrix must be the left factor to act first. m[1]
    // already contains the root, so one product covers the whole chain.
    EXPECT_EQ(m[2], Bone_Local_Matrix(frames[2]) * m[1]);
}

TEST(Bone_Parent_Table, A_Parent_After_Its_Child_Is_Not_Followed)
{
    const JQZ_ORVO::u32 parents[2] = {0, 1}; // bone 1 names itself
    const Bone_Parent_Table table{parents, parents + 2};
    EXPECT_FALSE(table.Is_Well_Ordered());
    const Bone_Pose_Frame frames[2] = {Frame(0, 5, 0, Quat::Identity()), Frame(1, 0, 0, Quat::Identity())};
    JQZ_ORVO::Mtx44 m[2];
    table.Build_Matrices(m, frames, frames + 2);
    // Bone 1 is treated like a root and keeps its local matrix. Following its parent entry would
    // read m[1] before it has been written.
    EXPECT_EQ(m[1], Bone_Local_Matrix(frames[1]));
}

} // namespace
