// Cast_Helper's gathering: small gatherings stay in the helper, large ones spill over in order and
// are answered whole, and a helper reused for a smaller gathering forgets the larger one.
#include "Level_Geometry_Fixture.h"

#include "Game/Collision/Cast_Helper.h"

#include <gtest/gtest.h>

using namespace JQZ_ORVO;

namespace {

class Cast_Helper_Test : public Level_Geometry_Fixture {
protected:
    // n unit boxes in a row along y = 0, box i from x = 2i to 2i + 1.
    void Row(u32 n)
    {
        for (u32 i = 0; i < n; ++i)
            Add_Box(2.0f * static_cast<float>(i), 0.0f, 2.0f * static_cast<float>(i) + 1.0f, 1.0f);
    }
    // A gathering over boxes 0 .. n - 1 only.
    void Gather(Cast_Helper& caster, u32 n)
    {
        caster.Query(m_world, {0.2f, 0.2f, 2.0f * static_cast<float>(n - 1) + 0.8f, 0.8f}, true);
    }
};

TEST_F(Cast_Helper_Test, Every_Gathered_Shape_Answers_However_Many_There_Are)
{
    Row(300);
    const struct Case {
        u32 boxes;
        bool spills;
    } cases[] = {{1, false}, {Cast_Helper::reserved_shapes, false}, {Cast_Helper::reserved_shapes + 1, true}, {300, true}};
    for (const Case& c : cases) {
        Cast_Helper caster;
        Gather(caster, c.boxes);
        ASSERT_EQ(caster.Get_Count(), c.boxes) << c.boxes;
        EXPECT_EQ(caster.Get_Overflow_Capacity() > 0, c.spills) << c.boxes;
        // The last box gathered, wherever it is held, contains its centre; the gap beyond does not.
        const float last = 2.0f * static_cast<float>(c.boxes - 1);
        EXPECT_TRUE(caster.Test_Point({last + 0.5f, 0.5f})) << c.boxes;
        EXPECT_FALSE(caster.Test_Point({last + 1.5f, 0.5f})) << c.boxes;
        b2PolygonShape probe;
        Set_Box_Shape(probe, {0.1f, 0.1f}, {0.0f, 0.0f});
        EXPECT_TRUE(caster.Check_Overlap(probe, b2Transform(b2Vec2(last + 0.5f, 0.5f), b2Rot(0.0f)))) << c.boxes;
        // Every shape is held once.
        float x_sum = 0.0f;
        for (u32 i = 0; i < caster.Get_Count(); ++i)
            x_sum += caster.Get_Fixture(i).GetAABB(0).GetCenter().x;
        const float n = static_cast<float>(c.boxes);
        EXPECT_NEAR(x_sum, n * n - 0.5f * n, 1e-2f * n) << c.boxes;
    }
}

TEST_F(Cast_Helper_Test, A_Smaller_Gathering_Forgets_The_Spilled_Shapes)
{
    Row(200);
    Cast_Helper caster;
    Gather(caster, 200);
    ASSERT_EQ(caster.Get_Count(), 200u);
    Gather(caster, 3);
    EXPECT_EQ(caster.Get_Count(), 3u);
    EXPECT_FALSE(caster.Test_Point({2.0f * 150.0f + 0.5f, 0.5f})) << "a box of the earlier gathering";
    EXPECT_TRUE(caster.Test_Point({4.5f, 0.5f}));
}

} // namespace
