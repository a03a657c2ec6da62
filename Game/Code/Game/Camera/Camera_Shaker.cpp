// Camera_Shaker: a linear fade, a floor of 15 % per axis, draws from the fixed random table.
#include "Game/Camera/Camera_Shaker.h"

#include "Core/Log.h"

using namespace JQZ_ORVO;

bool Camera_Shaker::Start(float strength, float duration)
{
    // Written as a negated test so that a NaN is refused as well; the strength test below does the
    // same.
    if (!(duration == Infinite_Shake_Time || duration > 0.0f)) {
        JQZ_LOG_ERROR("Camera shake refused: the duration %g is neither above 0 nor endless (-1).",
                      static_cast<double>(duration));
        return false;
    }
    if (!(strength >= 0.0f)) {
        JQZ_LOG_ERROR("Camera shake refused: negative strength doesn't mean anything (%g).", static_cast<double>(strength));
        return false;
    }
    // m_paused is left alone: a shake started during a pause waits for Resume.
    m_time = 0.0f;
    m_duration = duration;
    m_strength = strength;
    return true;
}

void Camera_Shaker::Stop()
{
    m_time = 0.0f;
    m_duration = 0.0f;
    m_strength = 0.0f;
    m_paused = false;
}

Vec2 Camera_Shaker::Evaluate(float dt)
{
    // Neither time nor the random cursor advances here, so a paused shake resumes where it
    // stopped.
    if (m_paused || m_strength == 0.0f)
        return {0.0f, 0.0f};
    m_time += dt;
    float fade = 0.0f;
    if (m_duration != Infinite_Shake_Time) {
        fade = m_time / m_duration;
        if (fade < 0.0f)
            fade = 0.0f;
        if (fade >= 1.0f) {
            Stop();
            return {0.0f, 0.0f};
        }
    }
    // Strength 2, a quarter through its duration, gives (2 - 0.5) * 0.5 = 0.75 and a floor of
    // 0.1125.
    const float amplitude = (m_strength - m_strength * fade) * 0.5f;
    const float floor = 0.15f * amplitude;
    const float r1 = m_random.Next_Float();
    const float r2 = m_random.Next_Float();
    const float r3 = m_random.Next_Float();
    const float r4 = m_random.Next_Float();
    // Two draws choose each axis's reach between floor and amplitude; the other two place the
    // offset within it, 0 giving -mx and 0.5 giving 0.
    const float mx = r1 * (amplitude - floor) + floor;
    const float my = r2 * (amplitude - floor) + floor;
    const float y = r3 * 2.0f * my - my;
    const float x = r4 * 2.0f * mx - mx;
    return {x, y};
}
