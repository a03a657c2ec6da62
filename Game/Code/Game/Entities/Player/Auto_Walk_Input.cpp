// Auto_Walk_Input: starting a scripted walk and ending it at the target.
#include "Game/Entities/Player/Auto_Walk_Input.h"

// Supplies a constant sideways input until Step finds the target reached and clears the frame.
// Calling Walk_To during a walk changes target and direction but keeps the rest of the frame.
void Auto_Walk_Input::Walk_To(float target_x, float current_x)
{
    if (!m_active)
        Clear_Input_State(m_frame);
    m_active = true;
    m_target_x = target_x;
    m_direction = target_x < current_x ? -1.0f : (target_x == current_x ? 0.0f : 1.0f);
    m_walking = true;
    m_frame.input_x = m_direction;
}

void Auto_Walk_Input::Step(float current_x)
{
    if (!m_active || !m_walking)
        return;
    // Direction 0 takes the second test, which already holds at the starting x.
    const bool reached = m_direction > 0.0f ? current_x >= m_target_x : current_x <= m_target_x;
    if (reached)
        Deactivate();
}

void Auto_Walk_Input::Deactivate()
{
    m_active = false;
    m_walking = false;
    Clear_Input_State(m_frame);
}
