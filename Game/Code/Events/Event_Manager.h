// Event_Manager: queues events by id and delivers them to their listeners at Dispatch; the system
// manager also exchanges events with the co-op peer.
#pragma once

#include "Base/Types.h"
#include "Util/Log_Rate_Limit.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Vector.h"
#include "DS/Id_Hash_Map.h"

class Event_Link;
class Event_Listener;

/// Bits of the flags argument of Event_Manager::Post.
enum Event_Post_Flags : JQZ_ORVO::u32 {
    Event_Post_Local = 0x1,       ///< deliver to this manager's own listeners
    Event_Post_Send = 0x2,        ///< send to the peer
    Event_Post_Send_If_Host = 0x4,   ///< send to the peer when this machine hosts
    Event_Post_Send_If_Client = 0x8, ///< send to the peer when this machine is the client
    Event_Post_Host_Only = 0x10,  ///< in a two-player game: deliver and send on the host, drop on the client
};

/// Flags of exactly this value send the event unreliably (the player's input frames).
constexpr JQZ_ORVO::u32 Event_Post_Unreliable_Flags = 0x22;

class Event_Manager {
public:
    /// Largest network message: the u32 event id and at most 252 payload bytes.
    static constexpr JQZ_ORVO::u32 max_post_buffer_length = 256;
    /// Bytes a network message adds to the payload (the event id).
    static constexpr JQZ_ORVO::u32 packet_extra = 4;
    static_assert(max_post_buffer_length - packet_extra == 252, "the peer accepts event payloads of up to 252 bytes");
    /// Listener id of the manager that never forwards (the gameplay manager).
    static constexpr JQZ_ORVO::u32 game_nlid = 1;
    /// Listener id of the manager that may forward (the system manager).
    static constexpr JQZ_ORVO::u32 system_nlid = 2;

    /// A manager with NLID 2 when allow_network, else 1. It talks to the peer through link (which
    /// must outlive it) and receives the peer's messages from it; without a link it is a lone
    /// machine's manager.
    explicit Event_Manager(bool allow_network, Event_Link* link = nullptr);
    virtual ~Event_Manager();
    Event_Manager(const Event_Manager&) = delete;
    Event_Manager& operator=(const Event_Manager&) = delete;

    /// Delivers every event posted before the call, in posting order (dt is ignored).
    virtual void Dispatch(float dt);
    /// Forgets every queued event; listeners stay.
    virtual void Clear();
    /// Marks the time in which no event is to be posted (nothing is refused).
    virtual void Lock();
    /// Ends the locked time.
    virtual void Unlock();
    /// Events being delivered (0 outside Dispatch).
    virtual JQZ_ORVO::u32 Get_Queue_Size() const;
    /// The listener receives its id's events from the next Dispatch on.
    virtual void Add_Listener(Event_Listener* listener);
    /// Removes the listener at once.
    virtual void Remove_Listener(Event_Listener* listener);
    /// Queues (flag 0x1) and/or sends the event; the payload is copied.
    virtual void Post(JQZ_ORVO::u32 id, const void* payload, JQZ_ORVO::u32 size, JQZ_ORVO::u32 flags);

    /// Queues a checked event that the peer sent to this manager's NLID; other NLIDs are ignored.
    void On_Network_Message(JQZ_ORVO::u32 nlid, const void* data, JQZ_ORVO::u32 size);

    /// The listener id of this manager's messages: system_nlid when allow_network, else game_nlid.
    JQZ_ORVO::u32 Get_NLID() const { return m_nlid; }
    /// The link given at construction, or null.
    Event_Link* Get_Link() const { return m_link; }
    /// Whether Lock was called after the last Unlock.
    bool Is_Locked() const { return m_locked; }
    /// Whether this manager may send events to the peer.
    bool Is_Network_Allowed() const { return m_allow_network; }
    /// Messages for this manager's NLID that were refused (checks failed) since construction.
    JQZ_ORVO::u32 Get_Dropped_Message_Count() const { return m_dropped_messages; }
    /// The peer's events queued between two dispatches at most; more are refused (counted among
    /// the dropped messages), so a flooding peer cannot grow the record pool without bound.
    static constexpr JQZ_ORVO::u32 max_peer_events_per_dispatch = 4096;
    /// Event records this manager holds (queued, being dispatched, or free for reuse).
    JQZ_ORVO::u32 Get_Record_Count() const { return m_free.Size() + m_posted.Size() + m_dispatch.Size(); }

private:
    struct Event_Record {
        JQZ_ORVO::u32 m_id;
        JQZ_ORVO::Vector<JQZ_ORVO::u8> m_payload;
        bool m_pending;
    };
    using Listener_List = JQZ_ORVO::Vector<Event_Listener*>;

    Event_Record* Take_Record(JQZ_ORVO::u32 id, const void* payload, JQZ_ORVO::u32 size);
    bool Is_Multiplayer() const;
    void Drop_Message(JQZ_ORVO::u32 size, const char* reason_format, ...)
        __attribute__((format(printf, 3, 4)));

    JQZ_ORVO::Vector<Event_Record*> m_free;
    JQZ_ORVO::Vector<Event_Record*> m_posted;
    JQZ_ORVO::Vector<Event_Record*> m_dispatch;
    JQZ_ORVO::Vector<Event_Listener*> m_added;
    JQZ_ORVO::u8 m_post_buffer[max_post_buffer_length];
    JQZ_ORVO::Id_Hash_Map<Listener_List> m_listener_map;
    bool m_dispatching = false;
    bool m_dispatch_cleared = false; // Clear ran inside the current Dispatch
    Listener_List* m_delivering_list = nullptr; // the list Dispatch is walking
    JQZ_ORVO::s32 m_delivering_index = 0;      // its position in that list
    bool m_allow_network;
    bool m_locked = false;
    JQZ_ORVO::u32 m_nlid;
    Event_Link* m_link;
    JQZ_ORVO::u32 m_dropped_messages = 0;
    JQZ_ORVO::u32 m_peer_events_queued = 0;
    Log_Rate_Limit m_drop_lines;
};

/// Creates a manager into holder (NLID 2 when allow_network, else 1) over link and logs its NLID.
void Create_Event_Manager(JQZ_ORVO::Owner_Ptr<Event_Manager>& holder, bool allow_network,
                          Event_Link* link = nullptr);

/// The gameplay event manager (never forwards to the peer), or null before the game creates it.
Event_Manager* Get_Event_Manager();
/// Posts an event to the gameplay manager's own listeners (nothing while there is no manager).
void Post_Local_Game_Event(JQZ_ORVO::u32 id, const void* payload, JQZ_ORVO::u32 size);
/// The system event manager (may forward to the peer), or null before the game creates it.
Event_Manager* Get_System_Event_Manager();
/// Publishes, in the current game context, the two managers that Get_Event_Manager and
/// Get_System_Event_Manager return (the game logic does this when it creates them, and clears
/// them before destroying them).
void Set_Event_Managers(Event_Manager* game, Event_Manager* system);
