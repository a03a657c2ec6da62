// Spline_Path: uniform Catmull-Rom evaluation, the sampled length table and arc-length movement.
#include "Util/Spline_Path.h"

#include "Core/Log.h"

#include <cmath>

using namespace JQZ_ORVO;

void Spline_Path::Clear()
{
    m_segment = 0;
    m_distance = 0.0f;
    m_point_count = 0;
    m_sample_count = 0;
    m_closed = false;
}

void Spline_Path::Add_Point(const Vec3& point)
{
    if (m_point_count >= max_points) {
        JQZ_LOG_ERROR("Too many points on a spline. The max is %d.", max_points);
        return;
    }
    m_points[m_point_count++] = point;
}

// Run this once the last point is in: the table covers just the points stored by now, and points
// added later have no lengths until it is built again.
void Spline_Path::Build_Length_Table(bool closed)
{
    m_closed = closed;
    if (closed && m_point_count > 0)
        Add_Point(m_points[0]);

    m_sample_count = 0;
    // A path of 16 points has 15 segments, so at most 15 * 32 = 480 of the 512 entries are filled.
    for (s32 i = 0; i + 1 < m_point_count; ++i) {
        Vec3 previous = Evaluate(static_cast<float>(i));
        for (s32 j = 1; j <= samples_per_segment; ++j) {
            const Vec3 p = Evaluate(static_cast<float>(i) + static_cast<float>(j) / samples_per_segment);
            const float dx = p.x - previous.x;
            const float dy = p.y - previous.y;
            const float dz = p.z - previous.z;
            // Length_Before reads the entry written just before, so the table is a running sum
            // that never decreases. Move relies on that order.
            m_lengths[m_sample_count] = Length_Before(m_sample_count) + std::sqrt(dx * dx + dy * dy + dz * dz);
            ++m_sample_count;
            previous = p;
        }
    }
}

Vec3 Spline_Path::Evaluate(float t) const
{
    const s32 n = m_point_count;
    if (n <= 0)
        return Vec3{0.0f, 0.0f, 0.0f};
    const float max_t = static_cast<float>(n - 1);
    // NaN falls to 0 as well: the integer conversion below must see a number in range.
    if (!(t > 0.0f))
        t = 0.0f;
    if (t > max_t)
        t = max_t;
    // At t = max_t this gives the last point with f = 0, and the clamped i2 keeps the reads below
    // inside the stored points.
    const s32 d = static_cast<s32>(std::floor(t));
    const float f = t - static_cast<float>(d);

    // A closed path stores its first point again as its last; it wraps over that seam.
    const bool wrap = m_closed && n >= 2;
    const Vec3& p1 = m_points[d];
    const s32 i2 = d + 1 < n - 1 ? d + 1 : n - 1;
    const Vec3& p2 = m_points[i2];
    // With wrap, point n - 1 is a copy of point 0, so the neighbour before the start is n - 2. An
    // open path repeats its end point instead.
    const Vec3& p0 = d > 0 ? m_points[d - 1] : (wrap ? m_points[n - 2] : p1);
    const Vec3& p3 = d + 1 < n - 1 ? m_points[i2 + 1] : (wrap ? m_points[1] : p2);

    const float f2 = f * f;
    const float f3 = f2 * f;
    auto blend = [&](float a0, float a1, float a2, float a3) {
        // f = 0 leaves a1 and f = 1 leaves a2, which is why the curve passes through its points.
        return 0.5f * (2.0f * a1 + (a2 - a0) * f + (2.0f * a0 - 5.0f * a1 + 4.0f * a2 - a3) * f2 +
                       (3.0f * a1 - a0 - 3.0f * a2 + a3) * f3);
    };
    return Vec3{blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y), blend(p0.z, p1.z, p2.z, p3.z)};
}

float Spline_Path::Get_Param() const
{
    if (m_sample_count <= 0)
        return 0.0f;
    const float start = Length_Before(m_segment);
    const float step = Length_Before(m_segment + 1) - start;
    // Two equal points give a sample of no length: its start stands for the whole sample.
    const float within = step > 0.0f ? (m_distance - start) / step : 0.0f;
    // m_segment counts length samples, not point segments: halfway through sample 40 gives 40.5 /
    // 32 = 1.265625.
    return (static_cast<float>(m_segment) + within) / samples_per_segment;
}

float Spline_Path::Get_Length() const
{
    return Length_Before(m_sample_count);
}

void Spline_Path::Move(float delta)
{
    m_distance += delta;
    if (delta > 0.0f) {
        // The walk goes on from the current sample rather than searching the table, and stops at
        // the last sample so that Get_Param still finds an end for it.
        while (m_segment + 1 < m_sample_count && m_distance > Length_Before(m_segment + 1))
            ++m_segment;
    } else {
        while (m_segment > 0 && m_distance < Length_Before(m_segment))
            --m_segment;
    }
    const float length = Get_Length();
    if (!(m_distance > 0.0f))
        m_distance = 0.0f;
    if (m_distance > length)
        m_distance = length;
}

void Spline_Path::Reset_Position()
{
    m_segment = 0;
    m_distance = 0.0f;
}
