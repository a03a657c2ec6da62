// Spline_Path: a Catmull-Rom path of up to 16 points, followed at constant speed by arc length.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec3.h"

class Spline_Path {
public:
    /// Most points a path stores (a closed path's repeated first point included).
    static constexpr JQZ_ORVO::s32 max_points = 16;
    /// Length samples per segment between two points.
    static constexpr JQZ_ORVO::s32 samples_per_segment = 32;
    /// Room of the length table.
    static constexpr JQZ_ORVO::s32 max_samples = 512;

    /// An empty open path.
    Spline_Path() { Clear(); }

    /// No points, no length table, position at the start, open.
    void Clear();
    /// Appends a point; beyond 16 points the point is refused and an error logged.
    void Add_Point(const JQZ_ORVO::Vec3& point);
    /// Stores closed (a closed path appends its first point again) and samples the lengths.
    void Build_Length_Table(bool closed);
    /// The point at parameter t (0 to Get_Max_Param; clamped).
    JQZ_ORVO::Vec3 Evaluate(float t) const;
    /// The parameter of the current distance along the path.
    float Get_Param() const;
    /// The point at the current distance.
    JQZ_ORVO::Vec3 Get_Position() const { return Evaluate(Get_Param()); }
    /// The largest parameter: point count - 1.
    float Get_Max_Param() const { return static_cast<float>(m_point_count - 1); }
    /// The path's length as sampled by Build_Length_Table (0 without a table).
    float Get_Length() const;
    /// Moves the position by delta along the path, staying within [0, Get_Length].
    void Move(float delta);
    /// Back to the start of the path.
    void Reset_Position();

    /// Number of stored points.
    JQZ_ORVO::s32 Get_Point_Count() const { return m_point_count; }
    /// Point i of the stored points.
    const JQZ_ORVO::Vec3& Get_Point(JQZ_ORVO::s32 i) const { return m_points[i]; }
    /// Distance travelled from the start.
    float Get_Distance() const { return m_distance; }
    /// Whether the last Build_Length_Table closed the path.
    bool Is_Closed() const { return m_closed; }

private:
    /// Cumulative length before sample k (0 for k = 0).
    float Length_Before(JQZ_ORVO::s32 k) const { return k > 0 ? m_lengths[k - 1] : 0.0f; }

    JQZ_ORVO::s32 m_segment;
    float m_distance;
    JQZ_ORVO::s32 m_point_count;
    JQZ_ORVO::Vec3 m_points[max_points];
    JQZ_ORVO::s32 m_sample_count;
    float m_lengths[max_samples];
    bool m_closed;
};
