// Coop_Menu_State: the page exchange and the answers to the partner's notifications. A page value
// from the peer outside 0 to 12 names no page and is refused, as every value a peer sends is checked
// where it arrives.
#include "Network/Session/Coop_Menu_State.h"

#include "Core/Log.h"
#include "System/Game_Context.h"

using namespace JQZ_ORVO;

Coop_Menu_State::Coop_Menu_State(Event_Manager* system_events)
    : System_Event_Handler<Player_Menu_State_Event>(system_events ? system_events : Get_System_Event_Manager()),
      System_Event_Handler<Notify_Event>(system_events ? system_events : Get_System_Event_Manager()),
      m_events(system_events ? system_events : Get_System_Event_Manager()),
      m_context(&Current_Game_Context())
{
    m_context->m_coop_menu_state = this;
}

Coop_Menu_State::~Coop_Menu_State()
{
    if (m_context->m_coop_menu_state == this)
        m_context->m_coop_menu_state = nullptr;
}

void Coop_Menu_State::Clear()
{
    m_sent_state = 0;
    m_peer_state = 0;
}

void Coop_Menu_State::Send_State(s32 state)
{
    if (state == m_sent_state)
        return;
    ++m_sequence;
    m_sent_state = state;
    const Player_Menu_State_Event event = {state, m_sequence};
    if (m_events != nullptr)
        m_events->Post(Event_Ids::player_menu_state, &event, sizeof event, Event_Post_Send);
}

void Coop_Menu_State::On_Event(const Player_Menu_State_Event* payload)
{
    if (payload->m_state < 0 || payload->m_state > max_state) {
        JQZ_LOG_ERROR("Coop_Menu_State: refused the peer's menu state %d.", payload->m_state);
        return;
    }
    m_peer_state = payload->m_state;
}

void Coop_Menu_State::On_Event(const Notify_Event* payload)
{
    u32 answer;
    switch (payload->m_kind) {
    case 5: answer = 6; break;
    case 7: answer = 8; break;
    case 9: answer = 10; break;
    default: return; // other kinds are other listeners'
    }
    if (m_busy)
        return;
    m_peer_state = 0;
    const Notify_Event event = {answer};
    if (m_events != nullptr)
        m_events->Post(Event_Ids::notify, &event, sizeof event, Event_Post_Send);
}

void Create_Coop_Menu_State(Owner_Ptr<Coop_Menu_State>& out)
{
    out.Reset(new Coop_Menu_State);
}

Coop_Menu_State* Get_Coop_Menu_State()
{
    return Current_Game_Context().m_coop_menu_state;
}
