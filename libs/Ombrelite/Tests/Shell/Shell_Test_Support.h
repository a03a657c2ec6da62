// Test doubles for the shell tests: a clock under the test's control and a scripted game logic.
#pragma once

#include "Core/Timer.h"
#include "Engine/Game_Logic.h"
#include "Engine/System_Cycler.h"

#include <functional>
#include <vector>

namespace Shell_Test {

/// A clock that moves only when the test, a step or a wait moves it.
class Fake_Clock : public JQZ_Ombrelite_Jul_2007::Cycler_Clock {
public:
    JQZ_Core_Dec_2005::Timer_Reading Now() override { return m_now; }
    /// Waiting passes the time that remains (as a sleep would), recorded.
    void Wait(float remaining) override
    {
        m_waits.push_back(remaining);
        Advance(remaining > 0.0f ? remaining : 1e-4f);
    }
    void Advance(float seconds) { JQZ_Core_Dec_2005::Timer_Add_Seconds(m_now, seconds); }

    JQZ_Core_Dec_2005::Timer_Reading m_now = 1000000;
    std::vector<float> m_waits;
};

/// Counts its steps and frames; each step may cost clock time or throw.
class Scripted_Logic : public JQZ_Ombrelite_Jul_2007::Game_Logic {
public:
    void Update_Frame(float seconds) override { m_frame_times.push_back(seconds); }
    void Update(float seconds) override
    {
        ++m_steps;
        m_step_seconds = seconds;
        if (m_on_step)
            m_on_step(m_steps);
        if (m_quit_after > 0 && m_steps >= m_quit_after)
            m_quit = true;
    }
    bool Is_Quit_Requested() override { return m_quit; }
    void Request_Quit() override { m_quit = true; }

    int m_steps = 0;
    float m_step_seconds = 0.0f;
    int m_quit_after = 0;
    bool m_quit = false;
    std::vector<float> m_frame_times;
    std::function<void(int)> m_on_step;
};

} // namespace Shell_Test
