// Event_Manager: pooled event records, ordered delivery, and the exchange with the co-op peer.
#include "Events/Event_Manager.h"

#include "Core/Log.h"
#include "Events/Event_Ids.h"
#include "Events/Event_Link.h"
#include "Events/Event_Listener.h"
#include "Exceptions/Assert.h"
#include "System/Game_Context.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace JQZ_ORVO;

namespace {

// One bucket per known id keeps each id's lookup to a single comparison.
constexpr u32 listener_map_buckets = Event_Ids::Count;

// Listener lists give storage back once a removal leaves them at most a third full.
void Shrink_After_Removal(Vector<Event_Listener*>& list)
{
    const u32 capacity = list.Capacity();
    if (capacity > 1 && list.Size() * 3 <= capacity)
        list.Reserve(capacity / 2, true);
}

// Removes the first occurrence; returns its position, or -1 when absent.
s32 Remove_First(Vector<Event_Listener*>& list, Event_Listener* listener)
{
    for (u32 i = 0; i < list.Size(); ++i) {
        if (list[i] == listener) {
            list.Remove_At(i);
            Shrink_After_Removal(list);
            return static_cast<s32>(i);
        }
    }
    return -1;
}

} // namespace

Event_Manager::Event_Manager(bool allow_network, Event_Link* link)
    : m_listener_map(listener_map_buckets),
      m_allow_network(allow_network),
      m_nlid(allow_network ? system_nlid : game_nlid),
      m_link(link)
{
    if (m_link)
        m_link->Set_Receiver(this);
}

Event_Manager::~Event_Manager()
{
    JQZ_ASSERT_MSG(!m_dispatching, "an event manager may not be destroyed by its own listeners");
    if (m_link)
        m_link->Set_Receiver(nullptr);
    for (Event_Record* r : m_dispatch)
        delete r;
    for (Event_Record* r : m_posted)
        delete r;
    for (Event_Record* r : m_free)
        delete r;
}

bool Event_Manager::Is_Multiplayer() const
{
    return m_link && m_link->Is_Multiplayer();
}

Event_Manager::Event_Record* Event_Manager::Take_Record(u32 id, const void* payload, u32 size)
{
    Event_Record* record;
    if (m_free.Is_Empty()) {
        record = new Event_Record{id, {}, false};
    } else {
        record = m_free.Back();
        m_free.Pop_Back();
    }
    record->m_pending = true;
    record->m_id = id;
    // Resizing keeps the storage unless the payload outgrows it: reused records allocate nothing.
    record->m_payload.Resize(size);
    if (size)
        std::memcpy(record->m_payload.Begin(), payload, size);
    return record;
}

void Event_Manager::Post(u32 id, const void* payload, u32 size, u32 flags)
{
    JQZ_ASSERT(payload || size == 0);
    const bool host = m_link ? m_link->Is_Host() : true;
    const bool client = m_link ? m_link->Is_Client() : false;
    const bool multi = Is_Multiplayer();

    bool send;
    bool local;
    if (flags & Event_Post_Host_Only) {
        if (multi && !host)
            return;
        send = multi;
        local = true;
    } else {
        send = ((flags & Event_Post_Send_If_Host) && host) ||
               ((flags & Event_Post_Send_If_Client) && client) || (flags & Event_Post_Send);
        local = (flags & Event_Post_Local) != 0;
    }

    if (send && multi && m_allow_network && m_link && m_link->Can_Send()) {
        if (size > max_post_buffer_length - packet_extra) {
            // The message would not fit the post buffer: it is not sent at all.
            JQZ_LOG_ERROR("Event_Manager: event %u (%s) not sent: payload of %u bytes exceeds %u.", id,
                          Event_Ids::Get_Name(id), size, max_post_buffer_length - packet_extra);
        } else {
            // The id goes out little-endian, as every integer on the wire.
            m_post_buffer[0] = static_cast<u8>(id);
            m_post_buffer[1] = static_cast<u8>(id >> 8);
            m_post_buffer[2] = static_cast<u8>(id >> 16);
            m_post_buffer[3] = static_cast<u8>(id >> 24);
            if (size)
                std::memcpy(m_post_buffer + packet_extra, payload, size);
            m_link->Send(Get_NLID(), m_post_buffer, size + packet_extra,
                          flags != Event_Post_Unreliable_Flags);
        }
    }

    if (local)
        m_posted.Append(Take_Record(id, payload, size));
}

void Event_Manager::Drop_Message(u32 size, const char* reason_format, ...)
{
    ++m_dropped_messages;
    if (!JQZ_Core_Dec_2005::g_log_error_enabled)
        return;
    char reason[128];
    va_list args;
    va_start(args, reason_format);
    std::vsnprintf(reason, sizeof reason, reason_format, args);
    va_end(args);
    // One line a second for each kind of reason (its format: the filled-in ids and sizes are the
    // peer's to vary), with how many more were dropped in between.
    u32 held = 0;
    if (!m_drop_lines.Allow(reason_format, held))
        return;
    if (held > 0)
        JQZ_LOG_ERROR("Event_Manager: dropped a message of %u bytes from the peer (NLID %u): %s (and %u more since the last "
                      "such line).",
                      size, Get_NLID(), reason, held);
    else
        JQZ_LOG_ERROR("Event_Manager: dropped a message of %u bytes from the peer (NLID %u): %s.", size, Get_NLID(), reason);
}

void Event_Manager::On_Network_Message(u32 nlid, const void* data, u32 size)
{
    // Every listener sees every message; those of other listener ids are not ours to judge.
    if (nlid != Get_NLID())
        return;
    if (!m_allow_network) {
        Drop_Message(size, "this manager takes no events from the peer");
        return;
    }
    if (!Is_Multiplayer()) {
        Drop_Message(size, "no online game of two players is running");
        return;
    }
    if (size < packet_extra || !data) {
        Drop_Message(size, "too short for an event id");
        return;
    }
    const u8* bytes = static_cast<const u8*>(data);
    const u32 id = bytes[0] | (u32(bytes[1]) << 8) | (u32(bytes[2]) << 16) | (u32(bytes[3]) << 24);
    if (id >= Event_Ids::Count) {
        Drop_Message(size, "unknown event id %u", id);
        return;
    }
    // Only the events the machines exchange come from the peer, and each only from its role: what
    // this machine reports to its own screens, or decides in its own game, is never the peer's.
    const Event_Ids::Peer_Sender sender = Event_Ids::Get_Peer_Sender(id);
    if (sender == Event_Ids::peer_never) {
        Drop_Message(size, "event %u (%s) is raised only locally", id, Event_Ids::Get_Name(id));
        return;
    }
    if (sender == Event_Ids::peer_host && (m_link == nullptr || m_link->Is_Host())) {
        Drop_Message(size, "event %u (%s) is the host's to send", id, Event_Ids::Get_Name(id));
        return;
    }
    const s32 expected = Event_Ids::Get_Payload_Size(id);
    const u32 payload_size = size - packet_extra;
    if (expected < 0) {
        Drop_Message(size, "event %u (%s) is never sent", id, Event_Ids::Get_Name(id));
        return;
    }
    if (payload_size != static_cast<u32>(expected)) {
        Drop_Message(size, "event %u (%s) carries %d bytes, not %u", id, Event_Ids::Get_Name(id), expected,
                     payload_size);
        return;
    }
    if (const char* refused = Event_Ids::Check_Peer_Payload(id, bytes + packet_extra, payload_size)) {
        Drop_Message(size, "event %u (%s) %s", id, Event_Ids::Get_Name(id), refused);
        return;
    }
    if (m_peer_events_queued >= max_peer_events_per_dispatch) {
        Drop_Message(size, "more than %u events from the peer wait for one dispatch", max_peer_events_per_dispatch);
        return;
    }
    ++m_peer_events_queued;
    m_posted.Append(Take_Record(id, bytes + packet_extra, payload_size));
}

void Event_Manager::Dispatch(float)
{
    JQZ_ASSERT_MSG(!m_dispatching, "Dispatch called from inside a listener");
    m_dispatching = true;

    for (Event_Listener* listener : m_added)
        m_listener_map.Insert(listener->Get_Event_Id(), Listener_List{}).Append(listener);
    m_added.Clear();

    for (Event_Record* record : m_posted)
        m_dispatch.Append(record);
    m_posted.Clear();
    m_peer_events_queued = 0;

    // Listeners may post (queued for the next Dispatch), add (next Dispatch), remove (at once; list
    // lengths are read again before every call) or clear the queues (delivery stops).
    m_dispatch_cleared = false;
    const u32 n = m_dispatch.Size();
    for (u32 i = 0; i < n && !m_dispatch_cleared; ++i) {
        Event_Record* record = m_dispatch[i];
        if (Listener_List* list = m_listener_map.Find(record->m_id)) {
            const Event_Payload_View view{record->m_payload.Begin(), record->m_payload.End()};
            m_delivering_list = list;
            for (m_delivering_index = 0;
                 m_delivering_index < static_cast<s32>(list->Size()) && !m_dispatch_cleared; ++m_delivering_index)
                (*list)[m_delivering_index]->Handle_Event(record->m_id, view);
            m_delivering_list = nullptr;
        }
        record->m_pending = false;
    }

    for (u32 i = 0; i < m_dispatch.Size();) {
        if (m_dispatch[i]->m_pending) {
            ++i;
            continue;
        }
        m_free.Append(m_dispatch[i]);
        m_dispatch[i] = m_dispatch.Back();
        m_dispatch.Pop_Back();
    }

    m_dispatch_cleared = false;
    m_dispatching = false;
}

void Event_Manager::Clear()
{
    m_locked = false;
    for (Event_Record* r : m_posted)
        delete r;
    m_posted.Clear();
    m_peer_events_queued = 0;
    if (m_dispatching) {
        // A listener may still read the payload it was handed: the records go back to the pool
        // when Dispatch ends, and nothing more is delivered.
        for (Event_Record* r : m_dispatch)
            r->m_pending = false;
        m_dispatch_cleared = true;
        return;
    }
    for (Event_Record* r : m_dispatch)
        delete r;
    m_dispatch.Clear();
}

void Event_Manager::Lock()
{
    m_locked = true;
}

void Event_Manager::Unlock()
{
    m_locked = false;
}

u32 Event_Manager::Get_Queue_Size() const
{
    return m_dispatch.Size();
}

void Event_Manager::Add_Listener(Event_Listener* listener)
{
    JQZ_ASSERT(listener);
    m_added.Append(listener);
}

void Event_Manager::Remove_Listener(Event_Listener* listener)
{
    if (Remove_First(m_added, listener) >= 0)
        return;
    Listener_List* list = m_listener_map.Find(listener->Get_Event_Id());
    if (!list)
        return;
    const s32 at = Remove_First(*list, listener);
    // The listeners after the removed one moved up: the delivery in progress steps back with
    // them, so the next one still receives the event.
    if (at >= 0 && list == m_delivering_list && at <= m_delivering_index)
        --m_delivering_index;
}

void Create_Event_Manager(Owner_Ptr<Event_Manager>& holder, bool allow_network, Event_Link* link)
{
    holder.Reset(new Event_Manager(allow_network, link));
    JQZ_LOG("Event_Manager NLID: %u", holder->Get_NLID());
}

Event_Manager* Get_Event_Manager() { return Current_Game_Context().m_event_manager; }

void Post_Local_Game_Event(JQZ_ORVO::u32 id, const void* payload, JQZ_ORVO::u32 size)
{
    if (Event_Manager* events = Get_Event_Manager())
        events->Post(id, payload, size, Event_Post_Local);
}

Event_Manager* Get_System_Event_Manager() { return Current_Game_Context().m_system_event_manager; }

void Set_Event_Managers(Event_Manager* game, Event_Manager* system)
{
    Game_Context& context = Current_Game_Context();
    context.m_event_manager = game;
    context.m_system_event_manager = system;
}
