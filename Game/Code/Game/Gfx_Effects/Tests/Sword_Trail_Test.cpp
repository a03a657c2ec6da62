// The sword trail: the ring's growth, sample strengths, Catmull-Rom smoothing, the strips' meshes
// and which strip records the blade.
#include "Gfx_Test_Support.h"

#include "Game/Gfx_Effects/Sword_Trail.h"

#include <cmath>
#include <memory>

using namespace Gfx_Test;

namespace {

class Sword_Trail_Test : public Fixture {
protected:
    std::unique_ptr<Trail_Strip> Strip() { return std::make_unique<Trail_Strip>(&World(), Generated_Mesh_Desc{}, 1); }
    /// A blade from (x, 0) to (x, 1).
    static void Sample(Trail_Strip& strip, float x, float intensity = 1.0f)
    {
        strip.Add_Sample(intensity, {0.0f, 0.0f}, {x, 0.0f, 0.0f}, {x, 1.0f, 0.0f});
    }
};

} // namespace

TEST_F(Sword_Trail_Test, The_Ring_Grows_By_Four_A_Sample_And_Drops_The_Oldest_When_Full)
{
    std::unique_ptr<Trail_Strip> strip = Strip();
    Sample(*strip, 0.0f);
    EXPECT_EQ(strip->Get_Count(), 1u);
    EXPECT_EQ(Vertices(strip->Get_Mesh()).size(), 0u) << "one sample draws nothing";
    Sample(*strip, 0.1f);
    EXPECT_EQ(strip->Get_Count(), 5u);
    EXPECT_EQ(Vertices(strip->Get_Mesh()).size(), 8u) << "2 x (count - 1)";
    for (int i = 2; i < 30; ++i)
        Sample(*strip, 0.1f * static_cast<float>(i));
    EXPECT_EQ(strip->Get_Count(), 117u);
    const float oldest = strip->At(0).a.x;
    Sample(*strip, 3.0f);
    EXPECT_EQ(strip->Get_Count(), 120u);
    EXPECT_GT(strip->At(0).a.x, oldest) << "the 31st sample already drops the oldest";
}

TEST_F(Sword_Trail_Test, A_Still_Blade_Leaves_Faint_Samples_And_A_Moving_One_Full_Ones)
{
    struct Case {
        float move;
        float strength;
    };
    for (const Case& c : {Case{0.0f, 0.1f}, Case{0.005f, 0.1f}, Case{0.011f, 1.0f}, Case{0.5f, 1.0f}}) {
        SCOPED_TRACE(c.move);
        std::unique_ptr<Trail_Strip> strip = Strip();
        Sample(*strip, 0.0f);
        Sample(*strip, c.move);
        EXPECT_NEAR(strip->At(4).w, c.strength, 1e-4f);
        EXPECT_NEAR(strip->At(2).w, 1.0f + (c.strength - 1.0f) * 0.5f, 1e-4f) << "strength blends along the segment";
    }
}

TEST_F(Sword_Trail_Test, Segments_Are_Smoothed_By_A_Catmull_Rom_Spline)
{
    // Blade positions on a parabola x = t, y = t^2 (the blade's second end one unit above).
    std::unique_ptr<Trail_Strip> strip = Strip();
    const float t[] = {0.0f, 1.0f, 2.0f, 3.0f};
    for (float s : t)
        strip->Add_Sample(1.0f, {0.0f, 0.0f}, {s, s * s, 0.0f}, {s, s * s + 1.0f, 0.0f});
    ASSERT_EQ(strip->Get_Count(), 13u);
    // The segment from sample 4 (t = 1) to sample 8 (t = 2), between 0 and 12: P0 = t0, P3 = t3.
    auto spline = [](float p0, float p1, float p2, float p3, float u) {
        return 0.5f * (2 * p1 + (p2 - p0) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u * u +
                       (-p0 + 3 * p1 - 3 * p2 + p3) * u * u * u);
    };
    for (u32 i = 1; i <= 3; ++i) {
        const float u = 0.25f * static_cast<float>(i);
        const float y = spline(0, 1, 4, 9, u); // y of the four real samples around it
        EXPECT_NEAR(strip->At(4 + i).a.x, 1.0f + u, 1e-5f) << i;
        EXPECT_NEAR(strip->At(4 + i).a.y, y, 1e-5f) << i;
        EXPECT_NEAR(strip->At(4 + i).b.y, y + 1.0f, 1e-5f) << i;
    }
    // The newest segment has no successor yet: the newest sample stands in for it.
    EXPECT_NEAR(strip->At(9).a.y, spline(1, 4, 9, 9, 0.25f), 1e-5f);
}

TEST_F(Sword_Trail_Test, The_Ribbon_Fades_And_Narrows_Away_From_The_Blade)
{
    std::unique_ptr<Trail_Strip> strip = Strip();
    for (int i = 0; i < 12; ++i)
        Sample(*strip, static_cast<float>(i));
    const std::vector<Generated_Vertex> v = Vertices(strip->Get_Mesh());
    ASSERT_GE(v.size(), 4u);
    // Newest first: the blade's pair at full alpha and full width.
    EXPECT_FLOAT_EQ(v[0].position.x, 11.0f);
    EXPECT_FLOAT_EQ(v[0].position.y, 0.0f);
    EXPECT_FLOAT_EQ(v[1].position.y, 1.0f);
    EXPECT_FLOAT_EQ(v[0].color[3], 1.0f);
    EXPECT_FLOAT_EQ(v[0].color[0], 0.5f);
    // The alpha falls to nothing within 8 units of ribbon, where the strip stops.
    const Generated_Vertex& last = v[v.size() - 2];
    EXPECT_LE(last.color[3], 0.001f);
    EXPECT_GT(last.position.x, 11.0f - 9.5f);
    EXPECT_LT(v.size(), 2u * (strip->Get_Count() - 1));
    // Past 1 unit the pair closes in: between 1 and 9.5 units it narrows to its centre line.
    const float width_far = v[v.size() - 1].position.y - last.position.y;
    EXPECT_LT(width_far, 1.0f);
    EXPECT_GT(width_far, 0.0f);
}

TEST_F(Sword_Trail_Test, Only_The_Strip_Of_The_Current_Flow_Or_The_Smite_Draws)
{
    Sword_Trail trail(&World(), Generated_Mesh_Desc{}, false);
    auto update = [&](s32 flow, bool smite, float x) {
        trail.Update(0.0f, flow, 1.0f, smite, {0.0f, 0.0f}, {x, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    };
    auto drawn = [&](u32 strip) {
        const std::vector<Generated_Vertex> v = Vertices(trail.Get_Strip(strip).Get_Mesh());
        return !v.empty() && v[0].color[3] > 0.0f;
    };
    update(1, false, 0.0f);
    update(1, false, 1.0f);
    EXPECT_TRUE(drawn(Sword_Trail::strip_light));
    EXPECT_FALSE(drawn(Sword_Trail::strip_dark));
    EXPECT_FALSE(drawn(Sword_Trail::strip_smite));
    // Light to dark: the light trail goes at once, the dark one starts.
    update(-1, false, 2.0f);
    update(-1, false, 3.0f);
    EXPECT_FALSE(drawn(Sword_Trail::strip_light));
    EXPECT_TRUE(drawn(Sword_Trail::strip_dark));
    // A smite takes the intensity from the flow's strip.
    update(-1, true, 4.0f);
    update(-1, true, 5.0f);
    EXPECT_FALSE(drawn(Sword_Trail::strip_dark));
    EXPECT_TRUE(drawn(Sword_Trail::strip_smite));
    // The blade's tip is two units out.
    const std::vector<Generated_Vertex> v = Vertices(trail.Get_Strip(Sword_Trail::strip_smite).Get_Mesh());
    EXPECT_FLOAT_EQ(v[1].position.y, Sword_Trail::blade_length);
}

TEST_F(Sword_Trail_Test, A_Strip_Without_A_Level_Still_Records)
{
    Trail_Strip strip(nullptr, Generated_Mesh_Desc{}, 1);
    Sample(strip, 0.0f);
    Sample(strip, 1.0f);
    EXPECT_EQ(strip.Get_Count(), 5u);
    EXPECT_EQ(strip.Get_Vertex_Count(), 8u);
}

TEST_F(Sword_Trail_Test, Turbo_Trails_Take_Other_Materials)
{
    for (u32 s = 0; s < Sword_Trail::strip_count; ++s)
        EXPECT_NE(Sword_Trail::Material(s, false), Sword_Trail::Material(s, true)) << s;
    EXPECT_EQ(Sword_Trail::Material(Sword_Trail::strip_dark, false), 0xFF3B9ED4u);
}
