// The time a step of a machine that talks to another process covers: the real time since its last
// step. Task time-outs then run on the clock the other process also lives by, so a peer that is
// late by seconds (an emulator on a loaded machine) is not taken for one that never came.
#pragma once

#include <algorithm>
#include <chrono>

class Real_Time_Step {
public:
    /// Seconds since the last call (the first call covers one 60th); never more than a quarter
    /// second, as the game's own steps are bounded.
    float Next()
    {
        const auto now = std::chrono::steady_clock::now();
        float dt = 1.0f / 60.0f;
        if (m_started)
            dt = std::min(std::chrono::duration<float>(now - m_last).count(), 0.25f);
        m_started = true;
        m_last = now;
        return dt;
    }

private:
    bool m_started = false;
    std::chrono::steady_clock::time_point m_last;
};
