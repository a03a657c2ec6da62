// Controller_Buffer: the per-level lock-step buffer of both players' input frames.
#pragma once

#include "Base/Types.h"
#include "Events/Event_Handler.h"
#include "Events/Event_Ids.h"

class Game_Controller;

/// One player's input of one step (36 bytes): actions held, actions pressed in this step, and
/// the values of the axis actions, quantised to steps of 1/127 so that they cross the wire whole.
struct Input_Frame_State {
    JQZ_ORVO::u32 m_down;
    JQZ_ORVO::u32 m_pressed; ///< bit n: action n was pressed in this step
    float m_axes[7];
};
static_assert(sizeof(Input_Frame_State) == 36, "an input state is 36 bytes");

/// Actions 0 to 14 travel in a frame; four of them are axes.
constexpr JQZ_ORVO::u32 Input_Frame_Action_Count = 15;
/// The axis slot of an action (13 horizontal, 14 vertical, 3 revive trigger, 7 charge trigger), or -1.
inline JQZ_ORVO::s32 Input_Frame_Axis(JQZ_ORVO::u32 action)
{
    switch (action) {
    case 13: return 0;
    case 14: return 1;
    case 3: return 2;
    case 7: return 3;
    default: return -1;
    }
}
/// value clamped to [-1, 1] and rounded to a whole number of 127ths.
float Quantise_Axis(float value);
/// The frame of a controller (in game actions; null gives an empty frame).
Input_Frame_State Read_Input_Frame(Game_Controller* controller);

/// A player's frame of one step: the input and the pause request that the player's machine passed.
struct Player_Input_Frame {
    Input_Frame_State m_state;
    JQZ_ORVO::u32 m_request;

    bool Is_Pressed(JQZ_ORVO::u32 action) const { return action < 32 && (m_state.m_pressed >> action) & 1u; }
};

/// Payload of player_input_data: one machine's frame of one step.
struct Player_Input_Data_Event {
    static constexpr JQZ_ORVO::u32 Event_Id = Event_Ids::player_input_data;
    JQZ_ORVO::u32 m_step;
    JQZ_ORVO::u32 m_player;
    Player_Input_Frame m_frame;
};

/// Holds each step until both players' frames are there. The other machine's frames arrive as
/// player_input_data on the system event manager; the local frame is posted to the peer.
class Controller_Buffer : private System_Event_Handler<Player_Input_Data_Event> {
public:
    /// players: 1 or 2; client: this machine plays the second player.
    Controller_Buffer(JQZ_ORVO::u32 players, bool client);
    virtual ~Controller_Buffer() = default;

    /// Takes this machine's frame of the current step (once per step: a held step keeps the frame
    /// it took first) and posts it to the peer (again at every held step). 1 when both players' frames are present (always
    /// with one player), the step then being consumed; 0 when the step must wait.
    virtual JQZ_ORVO::u32 Push_Local_Frame(Game_Controller* pad, JQZ_ORVO::s32 option, JQZ_ORVO::u32 pause_request,
                                           float dt);
    /// The frame of player 0 or 1 of the step released last (empty for an absent player).
    virtual const Player_Input_Frame& Get_Player_Frame(JQZ_ORVO::u32 player) const;
    /// Posts the local frame again (keeps the peer fed while paused).
    virtual void Send_Input_Packet();
    virtual void Enable() { m_enabled = true; }
    virtual void Disable() { m_enabled = false; }

    /// The step whose frames are awaited.
    JQZ_ORVO::u32 Get_Step() const { return m_step; }
    bool Is_Enabled() const { return m_enabled; }

protected:
    /// This machine's input of the step from the pad (in game actions; empty without a pad).
    virtual Input_Frame_State Read_Pad(Game_Controller* pad, JQZ_ORVO::s32 option);

private:
    void On_Event(const Player_Input_Data_Event* payload) override;
    void Post_Local();

    // Frames ahead of the current step that the peer may already have sent.
    static constexpr JQZ_ORVO::u32 window = 8;

    JQZ_ORVO::u32 m_players;
    JQZ_ORVO::u32 m_local_player;
    JQZ_ORVO::u32 m_step = 0;
    bool m_enabled = true;
    bool m_local_taken = false;
    Player_Input_Frame m_local = {};
    Player_Input_Frame m_remote[window] = {};
    bool m_remote_present[window] = {};
    Player_Input_Frame m_released[2] = {};
};
