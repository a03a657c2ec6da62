// Player_Input_Reader: one step's input of a character and its buffers.
#include "Game/Entities/Player/Player_Input_Reader.h"

#include "Game/Entities/Player/Player_State_Machine.h"
#include "Game/Entities/Player/Player_States.h"
#include "System/Input/Controller.h"

using namespace JQZ_ORVO;

namespace {

// An axis beyond this reads as a held trigger.
constexpr float Trigger_Held = 0.8f;
constexpr float Attack_Buffer = 0.15f;
constexpr float Launch_Buffer = 0.3f;

} // namespace

void Player_Input_Reader::Read(Game_Controller* controller, const Player_Controls* controls, bool launch_may_buffer)
{
    // The walk comes before the enabled test, so it drives a character whose input is off;
    // returning here also leaves a playing recording where it is.
    if (m_auto_walk.Is_Active()) {
        // The walk's presses act for one step only.
        Player_Input_State& frame = m_auto_walk.Get_Frame();
        // Copied before the presses are cleared, so this step still sees them and the next does
        // not.
        m_state = frame;
        frame.jump_pressed = 0;
        frame.flow_switch_pressed = 0;
        return;
    }
    if (!m_enabled)
        return;
    Player_Input_State& s = m_state;
    if (controller != nullptr) {
        s.input_x = controller->Get_Value(Control_Axis_X);
        s.input_y = controller->Get_Value(Control_Axis_Y);
        // The digital directions override the axis, and the later test wins: left and right
        // together give 1, up and down together give -1.
        if (controller->Is_Down(Control_Left))
            s.input_x = -1.0f;
        if (controller->Is_Down(Control_Right))
            s.input_x = 1.0f;
        if (controller->Is_Down(Control_Up))
            s.input_y = 1.0f;
        if (controller->Is_Down(Control_Down))
            s.input_y = -1.0f;
        s.jump_pressed = controller->Was_Pressed(Control_Jump) ? 1 : 0;
        s.attack_pressed = controller->Was_Pressed(Control_Attack) ? 1 : 0;
        s.charge_held = controller->Get_Value(Control_Charge) > Trigger_Held ? 1 : 0;
        s.jump_held = controller->Is_Down(Control_Jump) ? 1 : 0;
        s.flow_switch_pressed = controller->Was_Pressed(Control_Flow_Switch) ? 1 : 0;
        s.revive_held = controller->Get_Value(Control_Revive) > Trigger_Held ? 1 : 0;
        s.special_1_pressed = controller->Was_Pressed(Control_Special_1) ? 1 : 0;
        s.special_3_pressed = controller->Was_Pressed(Control_Special_3) ? 1 : 0;
        s.special_2_pressed = controller->Was_Pressed(Control_Special_2) ? 1 : 0;
    } else {
        // Without a controller everything reads as released, but the buffers are saved across the
        // clear so that an earlier press keeps its remaining time.
        const Player_Input_State buffers = s;
        Clear_Input_State(s);
        s.jump_counter = buffers.jump_counter;
        s.attack_counter = buffers.attack_counter;
        s.launch_jumping_counter = buffers.launch_jumping_counter;
    }
    if (s.attack_pressed)
        s.attack_counter = Attack_Buffer;
    if (controls != nullptr && (controls->flags & Player_Control_Flags::Jump_Buffer)) {
        if (s.jump_pressed)
            s.jump_counter = controls->jump_buffer_time;
    } else {
        // A state without the flag drops the buffer at once, so a jump buffered earlier cannot
        // carry through it into a later state.
        s.jump_counter = 0.0f;
    }
    if (s.jump_pressed && launch_may_buffer)
        s.launch_jumping_counter = Launch_Buffer;
    // Comes last so that a recorded frame replaces the whole record, buffers included; when no
    // frame is returned, the input read above stands.
    if (m_recorder.Is_Playing())
        if (const Player_Input_State* frame = m_recorder.Next_Frame())
            s = *frame;
}

void Player_Input_Reader::Run_Down_Buffers(float dt)
{
    // Nothing stops at zero: 0.1 less a dt of 0.15 leaves -0.05, so a spent buffer is zero or
    // below, not exactly zero.
    m_state.attack_counter -= dt;
    m_state.jump_counter -= dt;
    m_state.launch_jumping_counter -= dt;
}

void Player_Input_Reader::Set_Enabled(bool on)
{
    m_enabled = on ? 1 : 0;
    if (!on)
        Clear_Input_State(m_state);
}
