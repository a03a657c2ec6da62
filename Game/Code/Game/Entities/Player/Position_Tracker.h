// Position_Tracker: the last 16 places a player character went, sampled sparsely, as a spline on demand.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec2.h"

class Spline_Path;

/// A ring of the 16 most recent positions: a step adds one only after more than half a second
/// and only more than one unit away from the newest.
class Position_Tracker {
public:
    static constexpr JQZ_ORVO::u32 max_points = 16;
    /// Seconds a sample waits at least.
    static constexpr float sample_interval = 0.5f;
    /// Squared distance a new point must exceed from the newest one.
    static constexpr float min_distance_sq = 1.0f;

    Position_Tracker() { Clear(); }

    /// Every physics step with its dt and the character's position.
    void Add_Point(float dt, const JQZ_ORVO::Vec2& position);
    /// More than three points: enough for a spline.
    bool Has_Enough_Points() const { return m_count > 3; }
    /// Clears path, adds the points oldest first as (x, y, 0) and finishes it (open).
    void Build_Spline(Spline_Path& path) const;
    /// No points, no time.
    void Clear();

    JQZ_ORVO::u32 Get_Count() const { return m_count; }
    /// Point i counted from the oldest (0 .. Get_Count() - 1).
    const JQZ_ORVO::Vec2& Get_Point(JQZ_ORVO::u32 i) const { return m_points[(m_first + i) % max_points]; }
    /// Seconds since the last sample.
    float Get_Time() const { return m_time; }

private:
    JQZ_ORVO::Vec2 m_points[max_points];
    JQZ_ORVO::u32 m_first;
    JQZ_ORVO::u32 m_count;
    float m_time;
};
