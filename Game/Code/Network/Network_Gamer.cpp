// Network_Gamer: the talking flag travels only from the machine where the gamer is local.
#include "Network/Network_Gamer.h"

#include "Events/Event_Ids.h"
#include "Events/Event_Manager.h"

#include <cstring>

using namespace JQZ_ORVO;

void Network_Gamer::Reset()
{
    m_user_index = -1;
    m_name.Clear();
    m_disconnected = false;
    m_steam_id = 0;
    m_talking = false;
}

void Network_Gamer::Set_Name(const char* name)
{
    if (name == nullptr) {
        m_name.Clear();
        return;
    }
    size_t length = std::strlen(name);
    if (length > Max_Name_Length) {
        // Cut before a whole character: never half of a UTF-8 sequence.
        length = Max_Name_Length;
        while (length > 0 && (static_cast<u8>(name[length]) & 0xC0) == 0x80)
            --length;
    }
    m_name.Assign(name, name + length);
}

void Network_Gamer::Set_Talking(bool talking)
{
    if (talking == m_talking)
        return;
    m_talking = talking;
    // The peer's copy of a remote gamer is set from its event: answering would echo it back.
    if (Is_Local())
        Send_Talk_Status();
}

void Network_Gamer::Send_Talk_Status() const
{
    Event_Manager* events = Get_System_Event_Manager();
    if (events == nullptr)
        return;
    const u8 payload = m_talking ? 1 : 0;
    events->Post(Event_Ids::talk_status, &payload, sizeof(payload), Event_Post_Send);
}
