// A sign's board: as wide and high as its text shows on screen plus a margin, in world units at
// whatever distance the camera stands, and no board where the view gives no size.
#include "Game/Entities/Level_Obj_Defs/Text_Sign_Obj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace JQZ_ORVO;

TEST(Sign_Panel, The_Board_Covers_The_Text_And_Its_Margin_At_Any_Camera_Distance)
{
    constexpr float m = Text_Sign_Obj::panel_margin;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float half_width, half_height, per_unit_x, per_unit_y;
        bool fits;
        float world_x, world_y;
    };
    const Row rows[] = {
        // Near: one world unit spans 0.1 of the screen.
        {0.4f, 0.05f, 0.1f, 0.1f, true, (0.4f + m) / 0.1f, (0.05f + m) / 0.1f},
        // Twice as far: the same text needs a board twice as large.
        {0.4f, 0.05f, 0.05f, 0.05f, true, (0.4f + m) / 0.05f, (0.05f + m) / 0.05f},
        // A screen whose y runs downwards gives a negative step: the size is the same.
        {0.4f, 0.05f, 0.1f, -0.1f, true, (0.4f + m) / 0.1f, (0.05f + m) / 0.1f},
        // No size to take: a degenerate view, a camera behind the sign, or nothing measured.
        {0.4f, 0.05f, 0.0f, 0.1f, false, 0.0f, 0.0f},
        {0.4f, 0.05f, nan, 0.1f, false, 0.0f, 0.0f},
        {0.4f, 0.05f, 0.1f, std::numeric_limits<float>::infinity(), false, 0.0f, 0.0f},
        {0.0f, 0.0f, 0.1f, 0.1f, false, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.half_width << " " << row.per_unit_x << " " << row.per_unit_y);
        Vec2 half = {-1.0f, -1.0f};
        EXPECT_EQ(Text_Sign_Obj::Panel_Half_Size(row.half_width, row.half_height, row.per_unit_x, row.per_unit_y, half),
                  row.fits);
        if (!row.fits)
            continue;
        EXPECT_NEAR(half.x, row.world_x, 1e-4f);
        EXPECT_NEAR(half.y, row.world_y, 1e-4f);
        // The board is wider than the text by the margin on each side, seen at that distance.
        EXPECT_GT(half.x * std::fabs(row.per_unit_x), row.half_width);
    }
}

TEST(Sign_Panel, A_Sign_At_The_Views_Side_Slides_In_Until_It_Is_Read_Whole)
{
    struct Row {
        float left, right, shift;
    };
    const Row rows[] = {
        {0.2f, 0.6f, 0.0f},    // inside: stays at its place
        {0.0f, 1.0f, 0.0f},    // exactly the view: centred already
        {0.7f, 1.3f, -0.3f},   // over the right side: in by what sticks out
        {-0.25f, 0.15f, 0.25f}, // over the left side
        {1.5f, 1.9f, -0.9f},   // beyond the right side altogether
        {-0.4f, 1.2f, 0.1f},   // wider than the view: centred on it
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.left << " " << row.right);
        const float shift = Text_Sign_Obj::Shift_Into_View(row.left, row.right);
        EXPECT_NEAR(shift, row.shift, 1e-5f);
        if (row.right - row.left <= 1.0f) {
            EXPECT_GE(row.left + shift, -1e-5f);
            EXPECT_LE(row.right + shift, 1.0f + 1e-5f);
        }
    }
    EXPECT_EQ(Text_Sign_Obj::Shift_Into_View(std::numeric_limits<float>::quiet_NaN(), 0.5f), 0.0f);
}
