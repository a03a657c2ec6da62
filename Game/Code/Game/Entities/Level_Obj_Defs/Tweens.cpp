// Tween: the phases advanced by the elapsed time of the running phase.
#include "Game/Entities/Level_Obj_Defs/Tweens.h"

#include <algorithm>
#include <cfloat>

// Moves N floats through up to three timed phases. Start records the current value as the starting
// point and enters the first phase, and Advance then interpolates and changes phase as time runs
// out. Set and Init drop a running tween at once. Because Start reads the current value, a new
// tween needs Set first.
template <int N> void Tween<N>::Init()
{
    for (int i = 0; i < N; ++i) {
        m_start[i] = m_end[i] = m_target[i] = 0.0f;
        m_current[i] = FLT_MAX;
    }
    m_phase = phase_idle;
    m_phase_time = 0.0f;
    m_active = false;
}

template <int N> void Tween<N>::Set(const float* value)
{
    for (int i = 0; i < N; ++i)
        m_current[i] = value[i];
    m_phase = phase_idle;
    m_active = false;
}

template <int N> void Tween<N>::Start(const float* target, const float* end, float in_time, float hold_time,
                                      float out_time)
{
    for (int i = 0; i < N; ++i) {
        m_start[i] = m_current[i];
        m_target[i] = target[i];
        m_end[i] = end[i];
    }
    m_in_time = in_time;
    m_hold_time = hold_time;
    m_out_time = out_time;
    m_phase_time = 0.0f;
    m_phase = phase_in;
    m_active = true;
}

template <int N> void Tween<N>::Advance(float dt)
{
    if (m_phase == phase_idle)
        return;
    // One call handles one phase, so a long dt leaves its surplus for the next call.
    m_phase_time += dt;
    float& t = m_phase_time;
    switch (m_phase) {
    case phase_in: {
        const float f = m_in_time > 0.0f ? std::clamp(t, 0.0f, m_in_time) / m_in_time : 1.0f;
        for (int i = 0; i < N; ++i)
            m_current[i] = m_start[i] + (m_target[i] - m_start[i]) * f;
        if (t >= m_in_time) {
            // The surplus carries over: with an in time of 0.2, reaching 0.25 starts the next
            // phase at 0.05.
            t -= m_in_time;
            // With neither hold nor out time the tween stops at the target and never takes the end
            // value.
            m_phase = m_hold_time > 0.0f ? phase_hold : (m_out_time > 0.0f ? phase_out : phase_idle);
        }
        break;
    }
    case phase_hold:
        for (int i = 0; i < N; ++i)
            m_current[i] = m_target[i];
        if (t >= m_hold_time) {
            t -= m_hold_time;
            m_phase = m_out_time > 0.0f ? phase_out : phase_idle;
        }
        break;
    case phase_out: {
        // This phase is entered only with an out time above 0, so the division is defined.
        const float f = std::clamp(t, 0.0f, m_out_time) / m_out_time;
        for (int i = 0; i < N; ++i)
            m_current[i] = m_target[i] + (m_end[i] - m_target[i]) * f;
        if (t >= m_out_time) {
            t = 0.0f;
            m_phase = phase_idle;
        }
        break;
    }
    default:
        break;
    }
    if (m_phase == phase_idle)
        m_active = false;
}

// The bodies live here, so another N needs its own line here and an extern line in the header.
template class Tween<1>;
template class Tween<4>;
