// Controller_Buffer: frames of the peer are kept in a small window of steps ahead; anything outside
// it, or for the wrong player, is dropped.
#include "Network/Controller_Buffer.h"

#include "Core/Log.h"
#include "System/Input/Controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;

Controller_Buffer::Controller_Buffer(u32 players, bool client)
    : m_players(players == 2 ? 2 : 1), m_local_player(client && players == 2 ? 1 : 0)
{
}

float Quantise_Axis(float value)
{
    // NaN reads as 0: a pad's value never reaches the game unchecked.
    if (!(value == value))
        return 0.0f;
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    return std::round(clamped * 127.0f) / 127.0f;
}

Input_Frame_State Read_Input_Frame(Game_Controller* controller)
{
    Input_Frame_State state;
    std::memset(&state, 0, sizeof(state));
    if (controller == nullptr)
        return state;
    for (u32 action = 0; action < Input_Frame_Action_Count; ++action) {
        if (controller->Is_Down(action))
            state.m_down |= 1u << action;
        if (controller->Was_Pressed(action))
            state.m_pressed |= 1u << action;
        const s32 axis = Input_Frame_Axis(action);
        if (axis >= 0)
            state.m_axes[axis] = Quantise_Axis(controller->Get_Value(action));
    }
    return state;
}

Input_Frame_State Controller_Buffer::Read_Pad(Game_Controller* pad, s32)
{
    return Read_Input_Frame(pad);
}

u32 Controller_Buffer::Push_Local_Frame(Game_Controller* pad, s32 option, u32 pause_request, float)
{
    if (!m_local_taken) {
        m_local.m_state = Read_Pad(pad, option);
        m_local.m_request = pause_request;
        m_local_taken = true;
    }
    // Sent again at every held step: the frames travel unreliably.
    Post_Local();
    if (m_players == 2 && !m_remote_present[m_step % window])
        return 0;
    std::memset(static_cast<void*>(m_released), 0, sizeof(m_released));
    m_released[m_local_player] = m_local;
    if (m_players == 2) {
        m_released[1 - m_local_player] = m_remote[m_step % window];
        m_remote_present[m_step % window] = false;
    }
    ++m_step;
    m_local_taken = false;
    return 1;
}

const Player_Input_Frame& Controller_Buffer::Get_Player_Frame(u32 player) const
{
    return m_released[player < 2 ? player : 0];
}

void Controller_Buffer::Send_Input_Packet()
{
    if (m_local_taken)
        Post_Local();
}

void Controller_Buffer::Post_Local()
{
    if (m_players != 2)
        return;
    const Player_Input_Data_Event data = {m_step, m_local_player, m_local};
    if (Event_Manager* events = Get_System_Event_Manager())
        events->Post(Event_Ids::player_input_data, &data, sizeof(data), Event_Post_Unreliable_Flags);
}

void Controller_Buffer::On_Event(const Player_Input_Data_Event* payload)
{
    // Our own frame echoes back only through a local post; the peer's frames name the other player.
    if (m_players != 2 || payload->m_player != 1 - m_local_player)
        return;
    if (payload->m_step < m_step || payload->m_step >= m_step + window)
        return;
    m_remote[payload->m_step % window] = payload->m_frame;
    m_remote_present[payload->m_step % window] = true;
}
