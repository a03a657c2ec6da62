// Controller_Buffer: frames of the peer are kept in a small window of steps ahead; anything outside
// it, or for the wrong player, is dropped.
#include "Network/Controller_Buffer.h"

#include "Core/Log.h"
#include "System/Input/Controller.h"

#include <cstring>

using namespace JQZ_ORVO;

Controller_Buffer::Controller_Buffer(u32 players, bool client)
    : m_players(players == 2 ? 2 : 1), m_local_player(client && players == 2 ? 1 : 0)
{
}

Input_Frame_State Controller_Buffer::Read_Pad(Game_Controller*, s32)
{
    Input_Frame_State state;
    std::memset(&state, 0, sizeof(state));
    return state;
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
