// Event_Listener: the report of an event whose payload is too short for its handler.
#include "Events/Event_Listener.h"

#include "Core/Log.h"
#include "Events/Event_Ids.h"


void Report_Short_Event_Payload(JQZ_ORVO::u32 event_id, JQZ_ORVO::u32 size, JQZ_ORVO::u32 needed)
{
    JQZ_LOG_ERROR("Event_Listener: event %u (%s) not handled: payload of %u bytes, handler needs %u.", event_id,
                  Event_Ids::Get_Name(event_id), size, needed);
}
