// Vec4_Tween and Float_Tween: a value that runs in to a target, holds it, then runs out to an end.
#pragma once

#include "Base/Types.h"

/// The three-phase tween over N floats: phase 1 runs from the start to the target over the in
/// time, phase 2 holds the target, phase 3 runs from the target to the end over the out time;
/// phase 0 is idle. A hold or out time of 0 or less skips its phase.
template <int N> class Tween {
public:
    enum Phase : JQZ_ORVO::s32 { phase_idle = 0, phase_in = 1, phase_hold = 2, phase_out = 3 };

    /// Current value unset (the largest float), idle.
    Tween() { Init(); }
    void Init();
    /// Current value at once, idle.
    void Set(const float* value);
    /// From the current value to target over in_time, holding hold_time, then to end over out_time.
    void Start(const float* target, const float* end, float in_time, float hold_time, float out_time);
    /// Advances by dt (nothing while idle).
    void Advance(float dt);

    const float* Get() const { return m_current; }
    JQZ_ORVO::s32 Get_Phase() const { return m_phase; }
    bool Is_Active() const { return m_phase != phase_idle; }

private:
    float m_start[N];
    float m_end[N];
    float m_target[N];
    float m_current[N];
    float m_hold_time = 0.0f;
    float m_in_time = 0.0f;
    float m_out_time = 0.0f;
    JQZ_ORVO::s32 m_phase = phase_idle;
    float m_phase_time = 0.0f;
    bool m_active = false;
};

/// Four floats: colours.
class Vec4_Tween : public Tween<4> {};

/// One float.
class Float_Tween : public Tween<1> {
public:
    void Set_Value(float value) { Set(&value); }
    void Start_Value(float target, float end, float in_time, float hold_time, float out_time)
    {
        Start(&target, &end, in_time, hold_time, out_time);
    }
    float Value() const { return Get()[0]; }
};

extern template class Tween<1>;
extern template class Tween<4>;
