// Position_Tracker: sampling the ring and turning it into a spline.
#include "Game/Entities/Player/Position_Tracker.h"

#include "Util/Spline_Path.h"

// Gathers time step by step and, once more than half a second has passed, stores the position if
// it is far enough from the newest. The ring is described by m_first, the oldest, and m_count.
// Build_Spline reads it back oldest first.
void Position_Tracker::Add_Point(float dt, const JQZ_ORVO::Vec2& position)
{
    m_time += dt;
    if (!(m_time > sample_interval))
        return;
    bool store = m_count == 0;
    if (!store) {
        const JQZ_ORVO::Vec2& newest = m_points[(m_first + m_count - 1) % max_points];
        const float dx = position.x - newest.x;
        const float dy = position.y - newest.y;
        store = dx * dx + dy * dy > min_distance_sq;
    }
    if (store) {
        // When the ring is full this slot is the oldest one: with m_first 3, (3 + 16) % 16 is 3.
        m_points[(m_first + m_count) % max_points] = position;
        if (m_count == max_points)
            m_first = (m_first + 1) % max_points; // the oldest was just overwritten
        else
            ++m_count;
    }
    // Restarts even when nothing was stored, so a player standing still is checked once per
    // interval, not every step.
    m_time = 0.0f;
}

void Position_Tracker::Build_Spline(Spline_Path& path) const
{
    path.Clear();
    for (JQZ_ORVO::u32 i = 0; i < m_count; ++i) {
        const JQZ_ORVO::Vec2& p = Get_Point(i);
        path.Add_Point({p.x, p.y, 0.0f});
    }
    path.Build_Length_Table(false);
}

void Position_Tracker::Clear()
{
    for (JQZ_ORVO::Vec2& p : m_points)
        p = {0.0f, 0.0f};
    m_first = 0;
    m_count = 0;
    m_time = 0.0f;
}
