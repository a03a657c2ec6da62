// Transition_State_Machine: each machine executes the forced transition it receives (the client
// receives the host's).
#include "Level/Transition_State_Machine.h"

void Transition_State_Machine::On_Event(const Transition_Forced_Event* payload)
{
    const Transition_Record record = {payload->m_type, 0, payload->m_level, payload->m_value};
    if (Event_Manager* events = Get_System_Event_Manager())
        events->Post(Event_Ids::transition_execute, &record, sizeof(record),
                     Event_Post_Local);
}
