// Auto_Walk_Input: the scripted walk that feeds a player character in place of its controller.
#pragma once

#include "Game/Entities/Player/Player_Input_State.h"

/// While active, the character reads this frame instead of its controller: full horizontal input
/// towards the target until the character's x reaches it. The character passes its x in.
class Auto_Walk_Input {
public:
    Auto_Walk_Input() { Clear_Input_State(m_frame); }

    /// Walks towards target_x from current_x: active and walking, input_x the direction (-1, 0 or
    /// 1). A walk that starts from inactive begins with a cleared frame.
    void Walk_To(float target_x, float current_x);
    /// The per-step end check: at or past the target (x >= target going right, x <= target
    /// otherwise) the walk ends and deactivates.
    void Step(float current_x);
    /// Off, not walking, frame cleared.
    void Deactivate();

    bool Is_Active() const { return m_active; }
    bool Is_Walking() const { return m_walking; }
    /// The input this walk gives for the step.
    const Player_Input_State& Get_Frame() const { return m_frame; }
    /// The same frame for the reader that takes its one-step presses out after copying it.
    Player_Input_State& Get_Frame() { return m_frame; }
    float Get_Target_X() const { return m_target_x; }
    /// -1 left, 0 already there, 1 right.
    float Get_Direction() const { return m_direction; }

private:
    bool m_active = false;
    Player_Input_State m_frame;
    bool m_walking = false;
    float m_target_x = 0.0f;
    float m_direction = 0.0f;
};
