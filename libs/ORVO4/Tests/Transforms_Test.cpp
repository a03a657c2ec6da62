// Transform maths: matrix conventions, builders, matrix/quaternion conversions, decomposition, helpers.
#include "BV/AA_Box_2D.h"
#include "K_Olva/Colour.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "K_Olva/Scalar.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace JQZ_ORVO;

namespace {

constexpr float k_Pi = 3.14159265358979f;
constexpr float k_Eps = 1e-5f;

void Expect_Vec3_Near(const Vec3& a, const Vec3& b, float eps = k_Eps)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// q and -q are the same rotation; the conversion picks the sign with w (or the pivot component) positive.
void Expect_Same_Rotation(const Quat& a, const Quat& b, float eps = k_Eps)
{
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, eps);
    EXPECT_NEAR(a.y, sign * b.y, eps);
    EXPECT_NEAR(a.z, sign * b.z, eps);
    EXPECT_NEAR(a.w, sign * b.w, eps);
}

void Expect_Mtx_Near(const Mtx44& a, const Mtx44& b, float eps = k_Eps)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

// The project's deterministic generator (the C library's 15-bit LCG), so the sample is the same everywhere.
struct Lcg {
    u32 state;
    float Next_Signed()
    {
        state = state * 214013u + 2531011u;
        return float((state >> 16) & 0x7FFF) * (1.0f / float(Get_Max_Int16())) * 2.0f - 1.0f;
    }
};

} // namespace

TEST(Mtx44, Points_Are_Row_Vectors_With_Translation_In_Row_3)
{
    Mtx44 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = float(i + 1);
    // p' = p x M: x m0 + y m4 + z m8 + m12, and so on; column 3 plays no part.
    Expect_Vec3_Near(Vec3{1, 2, 3} * m, {1 * 1 + 2 * 5 + 3 * 9 + 13, 1 * 2 + 2 * 6 + 3 * 10 + 14, 1 * 3 + 2 * 7 + 3 * 11 + 15});
    Expect_Vec3_Near(Vec3{1, 2, 3} * Mtx44_Translation({10, 0, 0}), {11, 2, 3});
}

TEST(Mtx44, Product_Applies_The_Left_Matrix_First)
{
    const Mtx44 scale = Mtx44_Scale({2, 2, 2});
    const Mtx44 move = Mtx44_Translation({1, 0, 0});
    // Scale then move: (1,1,1) -> (2,2,2) -> (3,2,2). The other order gives (4,2,2).
    Expect_Vec3_Near(Vec3{1, 1, 1} * (scale * move), {3, 2, 2});
    Expect_Vec3_Near(Vec3{1, 1, 1} * (move * scale), {4, 2, 2});
    // Non-commuting rotations: the product equals transforming in sequence.
    const Mtx44 a = Mtx44_Rot_X(0.3f) * Mtx44_Translation({1, 2, 3});
    const Mtx44 b = Mtx44_Rot_Y(-1.1f) * Mtx44_Rot_Z(0.7f);
    const Vec3 p{0.5f, -2, 4};
    Expect_Vec3_Near(p * (a * b), (p * a) * b);
    EXPECT_EQ(a * Mtx44::Identity(), a);
}

TEST(Mtx44, Rotation_Builders_Turn_Points_By_Minus_The_Angle)
{
    struct Case {
        const char* name;
        Mtx44 m;
        Vec3 in, out;
    };
    const float h = k_Pi / 2;
    const Case cases[] = {
        {"Rot_Z(pi/2) x", Mtx44_Rot_Z(h), {1, 0, 0}, {0, -1, 0}},
        {"Rot_Z(pi/2) y", Mtx44_Rot_Z(h), {0, 1, 0}, {1, 0, 0}},
        {"Rot_X(pi/2) y", Mtx44_Rot_X(h), {0, 1, 0}, {0, 0, -1}},
        {"Rot_X(pi/2) z", Mtx44_Rot_X(h), {0, 0, 1}, {0, 1, 0}},
        {"Rot_Y(pi/2) z", Mtx44_Rot_Y(h), {0, 0, 1}, {-1, 0, 0}},
        {"Rot_Y(pi/2) x", Mtx44_Rot_Y(h), {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Expect_Vec3_Near(c.in * c.m, c.out);
    }
}

TEST(Mtx44, Rotation_Builders_Match_Their_Quaternions)
{
    // Builders and quaternions share one convention: the builder of angle a is the matrix of the
    // quaternion of angle a about the same axis.
    const float a = 0.8f;
    const float s = std::sin(a / 2), c = std::cos(a / 2);
    Expect_Mtx_Near(Mtx44_Rot_X(a), Mtx44_From_Quat({s, 0, 0, c}));
    Expect_Mtx_Near(Mtx44_Rot_Y(a), Mtx44_From_Quat({0, s, 0, c}));
    Expect_Mtx_Near(Mtx44_Rot_Z(a), Mtx44_From_Quat({0, 0, s, c}));
}

TEST(Quat_Conversion, Edge_Cases)
{
    EXPECT_EQ(Mtx44_From_Quat(Quat::Identity()), Mtx44::Identity());
    EXPECT_EQ(Quat_From_Mtx44(Mtx44::Identity()), Quat::Identity());

    struct Case {
        const char* name;
        Quat q;
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {"180 about X (non-trace, pivot x)", {1, 0, 0, 0}},
        {"180 about Y (pivot y)", {0, 1, 0, 0}},
        {"180 about Z (pivot z)", {0, 0, 1, 0}},
        {"180 about (1,1,0)/sqrt2", {r, r, 0, 0}},
        {"90 about X (trace branch)", {r, 0, 0, r}},
        {"-90 about Z", {0, 0, -r, r}},
        {"trace exactly 0: 120 about (1,1,1)", {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Expect_Same_Rotation(Quat_From_Mtx44(Mtx44_From_Quat(c.q)), c.q);
    }
    // The 180-degree rotation about X comes back exactly, with the pivot component positive.
    EXPECT_EQ(Quat_From_Mtx44(Mtx44_From_Quat({1, 0, 0, 0})), (Quat{1, 0, 0, 0}));
}

TEST(Quat_Conversion, Pivot_Ties_Prefer_X_Then_Y)
{
    // With t < 0 the pivot is the largest diagonal element; a tie between x and y goes to x,
    // and z must be strictly larger than both.
    Mtx44 m = Mtx44_Scale({0, 0, -1});
    // diagonal (0, 0, -1): t = -1, m0 == m5 so x is the pivot: s = sqrt(0 - 0 + 1 + 1).
    Quat q = Quat_From_Mtx44(m);
    EXPECT_FLOAT_EQ(q.x, std::sqrt(2.0f) / 2);
    m = Mtx44_Scale({-1, 0, 0});
    // m5 > m0, m10 == m5: y stays the pivot.
    q = Quat_From_Mtx44(m);
    EXPECT_FLOAT_EQ(q.y, std::sqrt(2.0f) / 2);
    EXPECT_FLOAT_EQ(q.x, 0.0f);
    EXPECT_FLOAT_EQ(q.z, 0.0f);
}

TEST(Quat_Conversion, Random_Unit_Quaternions_Round_Trip)
{
    Lcg rng{12345};
    for (int n = 0; n < 500; ++n) {
        Quat q{rng.Next_Signed(), rng.Next_Signed(), rng.Next_Signed(), rng.Next_Signed()};
        if (Length_Sq(q) < 0.01f)
            continue;
        q = Normalise(q);
        SCOPED_TRACE(testing::Message() << "sample " << n << ": (" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")");
        const Quat back = Quat_From_Mtx44(Mtx44_From_Quat(q));
        Expect_Same_Rotation(back, q, 2e-5f);
        EXPECT_NEAR(Length(back), 1.0f, 2e-5f);
        if (HasFailure())
            return;
    }
}

TEST(Mtx44_Decompose, Scale_Rotation_Translation)
{
    struct Case {
        const char* name;
        Vec3 scale;
        Quat rotation;
        Vec3 translation;
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {"pure scale (2,3,4)", {2, 3, 4}, Quat::Identity(), {0, 0, 0}},
        {"identity", {1, 1, 1}, Quat::Identity(), {0, 0, 0}},
        {"scaled, turned and moved", {0.5f, 2, 7}, {0, r, 0, r}, {-3, 4, 5}},
        {"180 about X with scale", {3, 1, 2}, {1, 0, 0, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mtx44 m = Mtx44_Scale(c.scale) * Mtx44_From_Quat(c.rotation) * Mtx44_Translation(c.translation);
        Vec3 scale, translation;
        Quat rotation;
        Mtx44_Decompose(m, scale, rotation, translation);
        Expect_Vec3_Near(scale, c.scale);
        Expect_Same_Rotation(rotation, c.rotation);
        Expect_Vec3_Near(translation, c.translation);
    }

    Vec3 scale, translation;
    Quat rotation;
    Mtx44_Decompose(Mtx44_Scale({2, 3, 4}), scale, rotation, translation);
    EXPECT_EQ(scale, (Vec3{2, 3, 4}));
    EXPECT_EQ(rotation, Quat::Identity());
    EXPECT_EQ(translation, (Vec3{0, 0, 0}));
}

TEST(Mtx44_Decompose, Row_Length_Includes_Column_3)
{
    Mtx44 m = Mtx44::Identity();
    m.m[3] = 1; // row 0 = (1, 0, 0, 1)
    Vec3 scale, translation;
    Quat rotation;
    Mtx44_Decompose(m, scale, rotation, translation);
    EXPECT_FLOAT_EQ(scale.x, std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(scale.y, 1.0f);
}

TEST(Mtx44_Decompose, Collapsed_Axis_Gives_A_Finite_Rotation)
{
    Vec3 scale, translation;
    Quat rotation;
    Mtx44_Decompose(Mtx44_Scale({0, 1, 1}) * Mtx44_Translation({1, 2, 3}), scale, rotation, translation);
    EXPECT_EQ(scale, (Vec3{0, 1, 1}));
    EXPECT_TRUE(std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
                std::isfinite(rotation.w));
    Expect_Same_Rotation(rotation, Quat::Identity());
    EXPECT_EQ(translation, (Vec3{1, 2, 3}));
}

TEST(Mtx44, Inverse_Undoes_The_Transform)
{
    const Mtx44 m = Mtx44_Scale({2, 0.5f, 3}) * Mtx44_Rot_X(0.4f) * Mtx44_Rot_Z(-1.2f) * Mtx44_Translation({5, -6, 7});
    Expect_Mtx_Near(m * Mtx44_Inverse(m), Mtx44::Identity());
    Expect_Mtx_Near(Mtx44_Inverse(m) * m, Mtx44::Identity());
    EXPECT_EQ(Mtx44_Inverse(Mtx44::Identity()), Mtx44::Identity());
    // A general (projective) matrix: every column counts.
    Mtx44 p;
    const float values[16] = {2, 1, 0, 1, 0, 3, 1, 0, 1, 0, 4, 2, 1, 1, 1, 5};
    for (int i = 0; i < 16; ++i)
        p.m[i] = values[i];
    Expect_Mtx_Near(p * Mtx44_Inverse(p), Mtx44::Identity());
}

TEST(Vec3, Normalise_Leaves_Tiny_Vectors_Alone)
{
    Expect_Vec3_Near(Normalise(Vec3{3, 0, 4}), {0.6f, 0, 0.8f});
    // 2^-24 per component: squared length 3 x 2^-48, below 2^-46.
    const Vec3 tiny{0x1p-24f, 0x1p-24f, 0x1p-24f};
    EXPECT_EQ(Normalise(tiny), tiny);
    // 2^-23 in x alone: a squared length of exactly 2^-46 is still left alone; 2^-44 is normalised.
    EXPECT_EQ(Normalise(Vec3{0x1p-23f, 0, 0}), (Vec3{0x1p-23f, 0, 0}));
    EXPECT_EQ(Normalise(Vec3{0x1p-22f, 0, 0}), (Vec3{1, 0, 0}));
    EXPECT_EQ(Normalise(Quat{0, 0, 0, 0}), (Quat{0, 0, 0, 0}));
    Expect_Same_Rotation(Normalise(Quat{0, 0, 0, 2}), Quat::Identity());
}

TEST(Vec3, Products)
{
    EXPECT_EQ(Cross(Vec3{1, 0, 0}, Vec3{0, 1, 0}), (Vec3{0, 0, 1}));
    EXPECT_EQ(Cross(Vec3{0, 1, 0}, Vec3{1, 0, 0}), (Vec3{0, 0, -1}));
    EXPECT_EQ(Dot(Vec3{1, 2, 3}, Vec3{4, -5, 6}), 12.0f);
    EXPECT_EQ(Length(Vec3{2, 3, 6}), 7.0f);
}

TEST(Rgb_To_YCbCr, Conversion_And_Clamps)
{
    struct Case {
        const char* name;
        float r, g, b;
        Vec3 ycbcr;
    };
    const Case cases[] = {
        {"white", 1, 1, 1, {1, 0, 0}},
        {"above 1 is 1", 5, 2, 1.5f, {1, 0, 0}},
        {"black", 0, 0, 0, {0, 0, 0}},
        {"below 0 is 0", -1, -3, -0.5f, {0, 0, 0}},
        {"red", 1, 0, 0, {0.299f, -0.168736f, 0.5f}},
        {"blue", 0, 0, 1, {0.114f, 0.5f, -0.081312f}},
        {"green", 0, 1, 0, {0.587f, -0.331264f, -0.418688f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 v = Rgb_To_YCbCr(c.r, c.g, c.b);
        Expect_Vec3_Near(v, c.ycbcr, 1e-6f);
        EXPECT_LE(v.x, 1.0f);
        EXPECT_GE(v.x, 0.0f);
        EXPECT_LE(std::fabs(v.y), 0.5f);
        EXPECT_LE(std::fabs(v.z), 0.5f);
    }
}

TEST(Helpers, Box_Center_And_Random_Range)
{
    EXPECT_EQ((AA_Box_2D{-2, 1, 4, 5}.Get_Center()), (Vec2{1, 3}));
    EXPECT_EQ(Get_Max_Int16(), 32767);
}
