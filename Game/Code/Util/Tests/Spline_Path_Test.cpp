// Tests of Spline_Path: interpolation, the length table and movement by arc length.
#include "Core/Log_Capture.h"
#include "Util/Spline_Path.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;

namespace {

float Distance(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Expect_Near(const Vec3& a, const Vec3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The length table is built here, so the returned path can be moved and measured at once. It
// stands at distance 0.
Spline_Path Path_Of(std::initializer_list<Vec3> points, bool closed)
{
    Spline_Path path;
    for (const Vec3& p : points)
        path.Add_Point(p);
    path.Build_Length_Table(closed);
    return path;
}

TEST(Spline_Path_Test, PassesThroughItsPoints)
{
    const Spline_Path path = Path_Of({{0, 0, 0}, {2, 1, 0}, {3, 3, 1}, {5, 2, 0}}, false);
    // Whole parameters leave a fraction of 0, where the blend reduces to the stored point.
    for (s32 i = 0; i < path.Get_Point_Count(); ++i)
        Expect_Near(path.Evaluate(float(i)), path.Get_Point(i), 1e-5f);
    // Parameters outside the path are clamped to its ends.
    Expect_Near(path.Evaluate(-3.0f), path.Get_Point(0), 1e-6f);
    Expect_Near(path.Evaluate(7.0f), path.Get_Point(3), 1e-6f);
    // NaN fails the t > 0 comparison in Evaluate and so lands on the first point.
    Expect_Near(path.Evaluate(std::nanf("")), path.Get_Point(0), 1e-6f);
    EXPECT_EQ(path.Get_Max_Param(), 3.0f);
}

TEST(Spline_Path_Test, StraightEvenPathHasItsLength)
{
    const Spline_Path path = Path_Of({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, false);
    // The curve stays on the x axis and never turns back, even in the end segments with their
    // repeated points, so the samples add up to the 3 units between the ends.
    EXPECT_NEAR(path.Get_Length(), 3.0f, 1e-4f);
}

// Length of the curve between two parameters, measured finely.
float Arc_Length(const Spline_Path& path, float from, float to)
{
    // Over the whole five-point path below this makes 100 pieces a segment, against the 32 of the
    // length table.
    const int pieces = 400;
    float length = 0.0f;
    Vec3 previous = path.Evaluate(from);
    for (int i = 1; i <= pieces; ++i) {
        const Vec3 p = path.Evaluate(from + (to - from) * float(i) / pieces);
        length += Distance(previous, p);
        previous = p;
    }
    return length;
}

TEST(Spline_Path_Test, EqualMovesCoverEqualDistancesAlongACurve)
{
    // Points of very different spacing: stepping the parameter evenly would race and crawl.
    Spline_Path path = Path_Of({{0, 0, 0}, {0.5f, 0.2f, 0}, {4, 3, 0}, {4.5f, 6, 0}, {9, 6.5f, 0}}, false);
    const float length = path.Get_Length();
    // Both lengths are sums of straight pieces, so they fall slightly short of the curve by
    // different amounts. The tolerance of 0.2% covers that.
    EXPECT_NEAR(length, Arc_Length(path, 0.0f, path.Get_Max_Param()), length * 0.002f);
    const int steps = 60;
    const float step = length / steps;
    float previous = path.Get_Param();
    EXPECT_EQ(previous, 0.0f);
    for (int i = 0; i < steps; ++i) {
        path.Move(step);
        const float param = path.Get_Param();
        // The arc between the two parameters is measured without the table. The 3% allows for
        // Get_Param interpolating linearly inside a sample.
        EXPECT_NEAR(Arc_Length(path, previous, param), step, step * 0.03f) << "step " << i;
        previous = param;
    }
    // Sixty additions of length / 60 may miss the length by rounding, so this compares with a
    // tolerance.
    EXPECT_NEAR(path.Get_Distance(), length, 1e-4f);
    EXPECT_NEAR(path.Get_Param(), path.Get_Max_Param(), 1e-4f);
    Expect_Near(path.Get_Position(), path.Get_Point(4), 1e-4f);
}

TEST(Spline_Path_Test, MovingBackRetracesTheWay)
{
    Spline_Path there = Path_Of({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {4, 4, 2}}, false);
    // The copy has its own position, so moving one path leaves the other where it is.
    Spline_Path direct = there;
    const float length = there.Get_Length();
    there.Move(0.8f * length);
    // 0.8 - 0.5 = 0.3 of the length. This leg takes the backward walk in Move, and the direct path
    // only the forward one.
    there.Move(-0.5f * length);
    direct.Move(0.3f * length);
    EXPECT_NEAR(there.Get_Param(), direct.Get_Param(), 1e-4f);
    Expect_Near(there.Get_Position(), direct.Get_Position(), 1e-4f);
}

TEST(Spline_Path_Test, DistanceStaysWithinThePath)
{
    Spline_Path path = Path_Of({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, false);
    path.Move(-5.0f);
    EXPECT_EQ(path.Get_Distance(), 0.0f);
    Expect_Near(path.Get_Position(), path.Get_Point(0), 1e-6f);
    path.Move(1000.0f);
    // Exact equality holds because Move assigns the length itself when the distance goes beyond
    // it.
    EXPECT_EQ(path.Get_Distance(), path.Get_Length());
    Expect_Near(path.Get_Position(), path.Get_Point(2), 1e-4f);
    path.Reset_Position();
    EXPECT_EQ(path.Get_Distance(), 0.0f);
    EXPECT_EQ(path.Get_Param(), 0.0f);
}

TEST(Spline_Path_Test, ClosedPathReturnsToItsStart)
{
    const Spline_Path open = Path_Of({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, false);
    Spline_Path closed = Path_Of({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true);
    EXPECT_TRUE(closed.Is_Closed());
    // The four corners and the repeated first one make five points, hence a largest parameter of
    // 4.
    EXPECT_EQ(closed.Get_Point_Count(), 5);
    EXPECT_EQ(closed.Get_Max_Param(), 4.0f);
    // Closing adds a fourth side between corners 4 apart. The margin of 3 leaves room for the
    // other sides changing shape once their neighbours wrap.
    EXPECT_GT(closed.Get_Length(), open.Get_Length() + 3.0f);
    closed.Move(closed.Get_Length());
    Expect_Near(closed.Get_Position(), closed.Get_Point(0), 1e-4f);
    // The seam is smooth: just before and just after it the path heads the same way.
    const Vec3 before = closed.Evaluate(3.99f), at = closed.Evaluate(4.0f), after = closed.Evaluate(0.01f);
    // Parameters 4 and 0 are the same point, so the slopes on both sides of it can be compared.
    // They agree only because Evaluate takes the neighbours across the seam.
    EXPECT_NEAR((at.x - before.x) / 0.01f, (after.x - at.x) / 0.01f, 0.1f);
    EXPECT_NEAR((at.y - before.y) / 0.01f, (after.y - at.y) / 0.01f, 0.1f);
}

TEST(Spline_Path_Test, SixteenPointsAtMostAndAFullClosedPathKeepsThem)
{
    Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    Spline_Path path;
    // The seventeenth point is refused with one error line, and point 15 remains the last.
    for (int i = 0; i < 17; ++i)
        path.Add_Point({float(i), float(i % 2), 0});
    EXPECT_EQ(path.Get_Point_Count(), 16);
    EXPECT_EQ(path.Get_Point(15).x, 15.0f);
    ASSERT_EQ(log->Lines().size(), 1u);
    EXPECT_EQ(log->Lines()[0].m_text, "Too many points on a spline. The max is 16.");
    EXPECT_EQ(log->Lines()[0].m_channel, JQZ_Core_Dec_2005::Log_Channel_Error);

    // No room for the closing point: the table covers the 16 stored points, closed.
    path.Build_Length_Table(true);
    // The second line comes from Build_Length_Table trying to append the first point to a full
    // path.
    EXPECT_EQ(log->Lines().size(), 2u);
    EXPECT_TRUE(path.Is_Closed());
    EXPECT_EQ(path.Get_Point_Count(), 16);
    EXPECT_EQ(path.Get_Max_Param(), 15.0f);
    path.Move(path.Get_Length());
    // 15 segments give 480 samples. At the end the position is in sample 479, fully covered: (479
    // + 1) / 32 = 15.
    EXPECT_NEAR(path.Get_Param(), 15.0f, 1e-4f);
}

TEST(Spline_Path_Test, RepeatedPointsAndEmptyPathsStayFinite)
{
    // The first segment lies between equal points with equal neighbours, so its 32 samples have no
    // length and Move has to step over them.
    Spline_Path path = Path_Of({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {2, 1, 0}}, false);
    // Forty moves of 0.05 add up to 2, which is more than this path's length, so the clamped end
    // is checked as well.
    for (int i = 0; i < 40; ++i) {
        path.Move(0.05f);
        ASSERT_TRUE(std::isfinite(path.Get_Param()));
        const Vec3 p = path.Get_Position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }

    Spline_Path empty;
    // With no points there is nothing to repeat for closing, and the table stays empty. Length and
    // parameter are then 0, and Evaluate returns the origin.
    empty.Build_Length_Table(true);
    empty.Move(3.0f);
    EXPECT_EQ(empty.Get_Length(), 0.0f);
    EXPECT_EQ(empty.Get_Param(), 0.0f);
    Expect_Near(empty.Get_Position(), Vec3{0, 0, 0}, 0.0f);
}

} // namespace
