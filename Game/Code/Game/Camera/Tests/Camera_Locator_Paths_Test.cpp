// Camera geometry: nearest points over triangles, paths and hulls, heights along a vertical, and the
// data it refuses.
#include "Camera_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Game/Camera/Camera_Locator_Paths.h"

#include <gtest/gtest.h>

using namespace JQZ_ORVO;

namespace {

using Camera_Test::Point;

constexpr u32 Key = 7;

Camera_Hull Hull(float x0, float y0, float x1, float y1, u32 key)
{
    Camera_Hull h;
    h.box_min = {x0, y0, 0.0f};
    h.box_max = {x1, y1, 0.0f};
    h.box_id = key;
    return h;
}

class Camera_Locator_Paths_Test : public ::testing::Test {
protected:
    // A camera mesh: the box [0, 10] x [0, 4] as two triangles of group g.
    void Add_Box_Mesh(u32 key, u32 group, float y0 = 0.0f, float y1 = 4.0f)
    {
        m_paths->Add_Triangle({0, y0}, {10, y0}, {10, y1}, key, group);
        m_paths->Add_Triangle({0, y0}, {10, y1}, {0, y1}, key, group);
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Ref_Ptr<Camera_Locator_Paths> m_paths = Create_Camera_Locator_Paths();
};

// The parity of mesh edges below a point tells inside from outside.
TEST_F(Camera_Locator_Paths_Test, Closest_Y_Finds_The_Nearest_Edge_Outside_And_Nothing_Inside)
{
    Add_Box_Mesh(Key, 0);
    const struct {
        Vec2 p;
        bool found;
        float y;
    } cases[] = {
        {{5, 9}, true, 4},     // above: the top edge
        {{5, -3}, true, 0},    // below: the bottom edge
        {{5, 2}, false, 0},    // inside: one edge below
        {{2, 3.9f}, false, 0}, // inside near the top (the diagonal counts too, twice on the way)
        {{12, 2}, false, 0},   // no edge spans x
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
        Vec2 out = {-1, -1};
        ASSERT_EQ(m_paths->Get_Closest_Y(c.p, Key, out), c.found);
        if (c.found) {
            EXPECT_EQ(out, (Vec2{c.p.x, c.y}));
        }
    }
    Vec2 out;
    EXPECT_FALSE(m_paths->Get_Closest_Y({5, 9}, Key + 1, out)) << "another key's geometry";
}

TEST_F(Camera_Locator_Paths_Test, Inside_A_Mesh_Hulls_And_Paths_Are_Not_Asked)
{
    Add_Box_Mesh(Key, 0);
    m_paths->Add_Hull(Hull(0, 1, 10, 1.5f, Key));
    Vec2 out;
    EXPECT_FALSE(m_paths->Get_Closest_Y({5, 2}, Key, out));
    // Above it the hull's clamp is nearer than the mesh's top.
    ASSERT_TRUE(m_paths->Get_Closest_Y({5, 6}, Key, out));
    EXPECT_EQ(out.y, 4.0f) << "mesh top 4 is 2 away, hull top 1.5 is 4.5 away";
}

TEST_F(Camera_Locator_Paths_Test, Vertical_Edges_And_One_Point_Paths_Give_No_Height)
{
    m_paths->Add_Triangle({3, 0}, {3.0005f, 5}, {3, 10}, Key, 0); // every edge narrower than 0.001
    m_paths->Add_Locator_Point(Point(3, 7, Key));
    Vec2 out;
    EXPECT_FALSE(m_paths->Get_Closest_Y({3, 20}, Key, out));
    // The one-point path still is a target point for the nearest point.
    ASSERT_TRUE(m_paths->Get_Closest_Point({3, 20}, Key, out));
    EXPECT_EQ(out, (Vec2{3, 10}));
}

TEST_F(Camera_Locator_Paths_Test, Closest_Point_Takes_The_Nearest_Of_Triangles_Paths_And_Hulls)
{
    Add_Box_Mesh(Key, 0);
    m_paths->Add_Locator_Point(Point(20, 0, Key));
    m_paths->Add_Locator_Point(Point(20, 10, Key));
    m_paths->Add_Hull(Hull(30, 0, 40, 2, Key));
    const struct {
        Vec2 p;
        Vec2 expected;
    } cases[] = {
        {{-3, 8}, {0, 4}},   // the box's corner
        {{5, 2}, {5, 2}},    // inside the box: itself
        {{17, 5}, {20, 5}},  // onto the path
        {{20, 14}, {20, 10}}, // past the path's end
        {{35, 9}, {35, 2}},  // clamped into the hull
        {{15, 2}, {10, 2}},  // 5 from the box, 5 from the path: the triangle came first
    };
    for (const auto& c : cases) {
        Vec2 out;
        ASSERT_TRUE(m_paths->Get_Closest_Point(c.p, Key, out));
        EXPECT_EQ(out, c.expected) << c.p.x << ", " << c.p.y;
    }
    Vec2 out;
    EXPECT_FALSE(m_paths->Get_Closest_Point({0, 0}, 99, out));
    EXPECT_FALSE(m_paths->Get_Closest_Y({20, 30}, Key, out)) << "the path is vertical: no height; the hull is off x";
}

TEST_F(Camera_Locator_Paths_Test, A_Path_Keeps_Two_Points_And_Refuses_A_Third_With_A_Warning)
{
    EXPECT_TRUE(m_paths->Add_Locator_Point(Point(0, 0, Key)));
    EXPECT_TRUE(m_paths->Add_Locator_Point(Point(10, 10, Key)));
    EXPECT_FALSE(m_paths->Add_Locator_Point(Point(99, 99, Key)));
    EXPECT_EQ(m_paths->Get_Path_Point_Count(Key), 2u);
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "already has 2 points, no more supported!"), 1);
    Vec2 out;
    ASSERT_TRUE(m_paths->Get_Closest_Y({4, 50}, Key, out));
    EXPECT_FLOAT_EQ(out.y, 4.0f);
}

// A hull at its default corners (min 999, max -999) would trip the old assertion: now an error line.
TEST_F(Camera_Locator_Paths_Test, A_Hull_With_Its_Minimum_Above_Its_Maximum_Is_Refused)
{
    EXPECT_FALSE(m_paths->Add_Hull(Camera_Hull()));
    EXPECT_FALSE(m_paths->Add_Hull(Hull(0, 5, 10, 4, Key)));
    EXPECT_TRUE(m_paths->Add_Hull(Hull(0, 4, 0, 4, Key))); // a point is a hull
    EXPECT_EQ(m_paths->Get_Hull_Count(), 1u);
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Error, "has its minimum above its maximum"), 2);
}

TEST_F(Camera_Locator_Paths_Test, Tables_Refuse_What_Lies_Beyond_Them)
{
    for (u32 g = 0; g < Camera_Locator_Paths::Max_Groups; ++g)
        ASSERT_TRUE(m_paths->Add_Triangle({0, 0}, {1, 0}, {0, 1}, g, g));
    EXPECT_FALSE(m_paths->Add_Triangle({0, 0}, {1, 0}, {0, 1}, 99, Camera_Locator_Paths::Max_Groups));
    EXPECT_FALSE(m_paths->Add_Triangle({0, 0}, {1, 0}, {0, 1}, 99, 500)) << "a group index that skips ahead";
    for (u32 t = 1; t < Camera_Locator_Paths::Max_Group_Triangles; ++t)
        ASSERT_TRUE(m_paths->Add_Triangle({0, 0}, {1, 0}, {0, 1}, 0, 0));
    EXPECT_FALSE(m_paths->Add_Triangle({0, 0}, {1, 0}, {0, 1}, 0, 0));
    EXPECT_FALSE(m_paths->Add_Triangle({0, 0}, {1, 0}, {0, 1}, 0, 0));
    EXPECT_EQ(m_log->Count("the rest left out"), 1) << "one line per mesh";

    for (u32 i = 0; i < Camera_Locator_Paths::Max_Paths; ++i)
        ASSERT_TRUE(m_paths->Add_Locator_Point(Point(0, 0, 1000 + i)));
    EXPECT_FALSE(m_paths->Add_Locator_Point(Point(0, 0, 5)));
    for (u32 i = 0; i < Camera_Locator_Paths::Max_Hulls; ++i)
        ASSERT_TRUE(m_paths->Add_Hull(Hull(0, 0, 1, 1, i)));
    EXPECT_FALSE(m_paths->Add_Hull(Hull(0, 0, 1, 1, 5)));
    EXPECT_EQ(m_paths->Get_Path_Count(), Camera_Locator_Paths::Max_Paths);
    EXPECT_EQ(m_paths->Get_Hull_Count(), Camera_Locator_Paths::Max_Hulls);
}

} // namespace
