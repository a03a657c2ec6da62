// Input_Frame_Controller: the frame's controller, or its bits and axes, as controller answers.
#include "Network/Lockstep/Input_Frame_Controller.h"

// Queries go to the frame's controller when it has one, else to the bits and axes of the state.
// That state holds no releases, so without a controller no action reads as released.
bool Input_Frame_Controller::Was_Released(JQZ_ORVO::u32 action)
{
    return m_frame.m_controller != nullptr && m_frame.m_controller->Was_Released(action);
}

bool Input_Frame_Controller::Is_Down(JQZ_ORVO::u32 action)
{
    if (m_frame.m_controller != nullptr)
        return m_frame.m_controller->Is_Down(action);
    // Shifting the 32-bit mask by 32 or more is undefined, so such actions read as not held.
    return action < 32 && ((m_frame.m_state.m_down >> action) & 1u) != 0;
}

float Input_Frame_Controller::Get_Value(JQZ_ORVO::u32 action)
{
    if (m_frame.m_controller != nullptr)
        return m_frame.m_controller->Get_Value(action);
    const JQZ_ORVO::s32 axis = Input_Frame_Axis(action);
    if (axis >= 0)
        return m_frame.m_state.m_axes[axis];
    return Is_Down(action) ? 1.0f : 0.0f;
}
