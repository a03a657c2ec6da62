// Player_Input_Reader: what drives a player character in one step: its input state, read from its
// controller, from a scripted walk or from a playing recording, with the jump, attack and launch
// buffers that keep a press usable for a moment.
#pragma once

#include "Base/Types.h"
#include "Game/Entities/Player/Auto_Walk_Input.h"
#include "Game/Entities/Player/Input_Recorder.h"
#include "Game/Entities/Player/Player_Input_State.h"

class Game_Controller;
struct Player_Controls;

/// One per character.
class Player_Input_Reader {
public:
    Player_Input_Reader() { Clear_Input_State(m_state); }

    /// Condenses the controller (or the walk, or a playing recording) into the input state.
    /// controls: the current state's (their jump buffer); launch_may_buffer: a jump press now
    /// may start a launch (the character is in the air and not on a wall).
    void Read(Game_Controller* controller, const Player_Controls* controls, bool launch_may_buffer);
    /// The buffers run down by dt (the end of the character's input step).
    void Run_Down_Buffers(float dt);

    /// Disabled, the input state is cleared and no controller is read (a walk still is).
    void Set_Enabled(bool on);
    bool Is_Enabled() const { return m_enabled != 0; }
    /// The deterministic flag as it is hashed (1 byte).
    const JQZ_ORVO::u8* Get_Enabled_Flag() const { return &m_enabled; }

    Player_Input_State& Get_State() { return m_state; }
    const Player_Input_State& Get_State() const { return m_state; }
    Auto_Walk_Input& Get_Auto_Walk() { return m_auto_walk; }
    const Auto_Walk_Input& Get_Auto_Walk() const { return m_auto_walk; }
    Input_Recorder& Get_Recorder() { return m_recorder; }

private:
    Player_Input_State m_state;
    Auto_Walk_Input m_auto_walk;
    JQZ_ORVO::u8 m_enabled = 1;
    Input_Recorder m_recorder;
};
