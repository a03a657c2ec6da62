// Event_Listener and Event_Listener_Impl: receivers of one event id from an Event_Manager.
#pragma once

#include "Base/Types.h"

#include <type_traits>

/// A view of a delivered event's payload bytes.
struct Event_Payload_View {
    const JQZ_ORVO::u8* m_begin;
    const JQZ_ORVO::u8* m_end;

    /// Number of payload bytes.
    JQZ_ORVO::u32 Size() const { return static_cast<JQZ_ORVO::u32>(m_end - m_begin); }
};

/// Receives the events of one id from the manager it is added to.
class Event_Listener {
public:
    virtual ~Event_Listener() = default;

    /// Called by Dispatch for every delivered event of this listener's id.
    virtual void Handle_Event(JQZ_ORVO::u32 event_id, const Event_Payload_View& payload) = 0;
    /// The id of the events this listener receives.
    virtual JQZ_ORVO::u32 Get_Event_Id() const = 0;
};

/// Reports a payload too short for its handler's record (the event is not handed on).
void Report_Short_Event_Payload(JQZ_ORVO::u32 event_id, JQZ_ORVO::u32 size, JQZ_ORVO::u32 needed);

/// The listener that handler classes embed: forwards events of Event_Type::Event_Id to
/// m_instance->On_Event. Event_Type is the payload record; it names its id as Event_Id.
template <class Handler, class Event_Type>
class Event_Listener_Impl : public Event_Listener {
public:
    /// Forwards to instance.
    explicit Event_Listener_Impl(Handler* instance) : m_instance(instance) {}

    /// Hands a payload of at least sizeof(Event_Type) bytes to m_instance->On_Event.
    void Handle_Event(JQZ_ORVO::u32 event_id, const Event_Payload_View& payload) override
    {
        if (event_id != Get_Event_Id())
            return;
        // A record read from fewer bytes than it holds would read past the payload.
        if constexpr (!std::is_empty_v<Event_Type>) {
            if (payload.Size() < sizeof(Event_Type)) {
                Report_Short_Event_Payload(event_id, payload.Size(), sizeof(Event_Type));
                return;
            }
        }
        m_instance->On_Event(reinterpret_cast<const Event_Type*>(payload.m_begin));
    }

    /// Event_Type::Event_Id.
    JQZ_ORVO::u32 Get_Event_Id() const override { return Event_Type::Event_Id; }

    /// The handler that receives the events.
    Handler* m_instance;
};
