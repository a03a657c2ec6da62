// Input_Frame_Controller: one step's input frame read back through the controller queries.
#pragma once

#include "Network/Lockstep/Controller_Buffer.h"
#include "System/Input/Controller.h"

/// The frame's actions. A frame out of the controller buffer answers for every game action
/// through the player's controller of that step; a frame built from a state alone answers from
/// its bits and axes. Both machines of a co-op game read their players through this, so they see
/// the same values.
class Input_Frame_Controller final : public Null_Controller {
public:
    explicit Input_Frame_Controller(const Player_Input_Frame& frame) : m_frame(frame) {}
    bool Was_Pressed(JQZ_ORVO::u32 action) override { return m_frame.Is_Pressed(action); }
    bool Was_Released(JQZ_ORVO::u32 action) override;
    bool Is_Down(JQZ_ORVO::u32 action) override;
    /// An axis action's value; a button's 1 while held, else 0.
    float Get_Value(JQZ_ORVO::u32 action) override;

private:
    const Player_Input_Frame& m_frame;
};
