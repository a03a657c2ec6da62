// Scripted_Move: a short eased path that carries a player character onto a ledge, over its edge or
// onto a wall, replacing its own movement while it runs.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec2.h"

class Scripted_Move {
public:
    /// Room for the start point and two more.
    static constexpr JQZ_ORVO::u32 max_points = 3;

    /// A new path that starts at from; nothing runs until a second point is added.
    void Start(const JQZ_ORVO::Vec2& from);
    /// Appends a point reached seconds after the previous one; refused (logged) past max_points.
    bool Add_Point(const JQZ_ORVO::Vec2& to, float seconds);
    /// One step: the position on the path after dt more seconds. Ends the move at its last point.
    JQZ_ORVO::Vec2 Step(float dt);
    void Stop() { m_running = 0; }
    bool Is_Running() const { return m_running != 0; }
    /// Moves every point so that the last one lands on target (the path follows a moving hook).
    void Translate(const JQZ_ORVO::Vec2& target);
    /// The last point of the path.
    JQZ_ORVO::Vec2 Get_End() const { return m_points[m_count > 0 ? m_count - 1 : 0]; }

private:
    JQZ_ORVO::Vec2 m_points[max_points] = {};
    float m_seconds[max_points] = {};
    JQZ_ORVO::u32 m_count = 0;
    JQZ_ORVO::u32 m_segment = 0;
    float m_time = 0.0f;
    JQZ_ORVO::u8 m_running = 0;
};
