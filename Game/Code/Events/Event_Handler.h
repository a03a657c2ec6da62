// Game_Event_Handler and System_Event_Handler: bases of classes that handle one event id each.
#pragma once

#include "Containers/Non_Copyable.h"
#include "Events/Event_Listener.h"
#include "Events/Event_Manager.h"
#include "Exceptions/Assert.h"

/// Registers for Event_Type::Event_Id with the manager that Get_Manager returns (or a given one)
/// while it lives. A class handling several events inherits one such base per event and
/// implements one On_Event for each payload record.
template <class Event_Type, Event_Manager* (*Get_Manager)()>
class Event_Handler : private JQZ_ORVO::Non_Copyable {
public:
    /// Receives each delivered event's payload (at least sizeof(Event_Type) bytes).
    virtual void On_Event(const Event_Type* payload) = 0;

    virtual ~Event_Handler()
    {
        if (m_manager)
            m_manager->Remove_Listener(&m_listener);
    }

protected:
    /// Registers with the manager that Get_Manager returns.
    Event_Handler() : Event_Handler(Get_Manager()) {}

    /// Registers with the given manager (a second machine's manager in loopback tests).
    explicit Event_Handler(Event_Manager* manager) : m_listener(this), m_manager(manager)
    {
        JQZ_ASSERT_MSG(m_manager, "event handler built before its event manager exists");
        if (m_manager)
            m_manager->Add_Listener(&m_listener);
    }

private:
    Event_Listener_Impl<Event_Handler, Event_Type> m_listener;
    Event_Manager* m_manager;
};

/// Handles one event of the gameplay event manager.
template <class Event_Type>
using Game_Event_Handler = Event_Handler<Event_Type, &Get_Event_Manager>;

/// Handles one event of the system event manager.
template <class Event_Type>
using System_Event_Handler = Event_Handler<Event_Type, &Get_System_Event_Manager>;
