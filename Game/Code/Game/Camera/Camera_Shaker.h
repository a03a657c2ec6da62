// Camera_Shaker: the one screen shake of the gameplay camera, a random jitter that fades over its
// duration or lasts until stopped.
#pragma once

#include "K_Olva/Vec2.h"
#include "Util/Fast_Random.h"

class Camera_Shaker {
public:
    /// The duration of a shake that lasts until stopped.
    static constexpr float Infinite_Shake_Time = -1.0f;

    Camera_Shaker() : m_random(0) {}

    /// Starts (or replaces) a shake. The duration must be Infinite_Shake_Time or above 0 and the
    /// strength 0 or more: anything else is refused with an error line and false, the running shake kept.
    bool Start(float strength, float duration);
    /// Back to idle; also clears the pause.
    void Stop();
    void Pause() { m_paused = true; }
    void Resume() { m_paused = false; }
    /// The offset of this frame; advances the shake's time by dt.
    JQZ_ORVO::Vec2 Evaluate(float dt);

    bool Is_Shaking() const { return m_strength != 0.0f; }
    bool Is_Paused() const { return m_paused; }
    float Get_Time() const { return m_time; }
    float Get_Strength() const { return m_strength; }
    float Get_Duration() const { return m_duration; }
    /// Where the shaker reads its fixed random table.
    JQZ_ORVO::u32 Get_Random_Cursor() const { return m_random.Get_Cursor(); }

private:
    float m_time = 0.0f;
    float m_duration = 0.0f;
    float m_strength = 0.0f;
    bool m_paused = false;
    Fast_Random m_random;
};
