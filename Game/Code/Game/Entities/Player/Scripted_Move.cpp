// Scripted_Move: the eased path of a player's hang, climb and wall moves.
#include "Game/Entities/Player/Scripted_Move.h"

#include "Core/Log.h"

#include <cmath>

using namespace JQZ_ORVO;

void Scripted_Move::Start(const Vec2& from)
{
    m_points[0] = from;
    m_seconds[0] = 0.0f;
    m_count = 1;
    m_segment = 0;
    m_time = 0.0f;
    m_running = 0;
}

bool Scripted_Move::Add_Point(const Vec2& to, float seconds)
{
    if (m_count == 0 || m_count >= max_points) {
        JQZ_LOG_ERROR("Scripted move: no room for point %u (at most %u)", m_count, max_points);
        return false;
    }
    m_points[m_count] = to;
    m_seconds[m_count] = seconds;
    ++m_count;
    m_running = 1;
    return true;
}

Vec2 Scripted_Move::Step(float dt)
{
    if (!m_running)
        return Get_End();
    m_time += dt;
    // A segment of no length is passed at once.
    while (m_segment + 1 < m_count && m_time >= m_seconds[m_segment + 1]) {
        m_time -= m_seconds[m_segment + 1];
        ++m_segment;
    }
    if (m_segment + 1 >= m_count) {
        m_running = 0;
        return Get_End();
    }
    const Vec2& a = m_points[m_segment];
    const Vec2& b = m_points[m_segment + 1];
    // Cosine easing: the move starts and ends at rest.
    const float k = 0.5f - 0.5f * std::cos(3.14159265f * m_time / m_seconds[m_segment + 1]);
    return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k};
}

void Scripted_Move::Translate(const Vec2& target)
{
    if (m_count == 0)
        return;
    const Vec2 end = Get_End();
    const Vec2 d = {target.x - end.x, target.y - end.y};
    for (u32 i = 0; i < m_count; ++i)
        m_points[i] = {m_points[i].x + d.x, m_points[i].y + d.y};
}
