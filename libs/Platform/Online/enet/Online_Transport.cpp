// ENet links between users: identity of each link, the seal on every message, links opened again
// for a partner that comes back, held and readable peer-to-peer packets, sessions.
#include "Online_Backend.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>

#include "Online_Files.h"

#include <enet/time.h>

using namespace JQZ_ORVO;

namespace {

int g_enet_users = 0;
constexpr size_t k_max_readable_bytes = 256 * 1024 * 1024;
// An outgoing link that got nothing through for this long (its connect, or its oldest reliable
// packet) is taken as lost when the other side shows it is there.
constexpr u64 k_stall_ms = 1000;
// A connected link hears from the other side at least every half second (ENet's pings).
constexpr u32 k_silent_link_ms = 1500;
// Events one pump hands over at most.
constexpr int k_max_events_per_pump = 1024;

Seal_Stream Stream_Of(u8 channel, u32 flags)
{
    if (channel == 1)
        return Seal_Control;
    return (flags & ENET_PACKET_FLAG_RELIABLE) != 0 ? Seal_Reliable : Seal_Unreliable;
}

void On_Packet_Freed(ENetPacket* packet)
{
    Delivery* delivery = static_cast<Delivery*>(packet->userData);
    if (delivery == nullptr)
        return;
    packet->userData = nullptr;
    // ENet marks a reliable packet sent only once the other side acknowledged it.
    delivery->m_acknowledged = (packet->flags & ENET_PACKET_FLAG_SENT) != 0;
    delivery->m_packet_freed = true;
    if (delivery->m_record_gone)
        delete delivery;
}

void Forget(Delivery* delivery)
{
    if (delivery->m_packet_freed)
        delete delivery;
    else
        delivery->m_record_gone = true;
}

// The reliable packets a link had not delivered, oldest first: the unacknowledged ones it sent,
// then the ones still waiting for it to connect.
std::deque<Online_Link::Waiting> Undelivered(const Online_Link& link)
{
    std::deque<Online_Link::Waiting> packets;
    for (const Online_Link::Unacknowledged& sent : link.m_unacknowledged)
        if (!sent.m_delivery->m_acknowledged)
            packets.push_back(sent.m_packet);
    for (const Online_Link::Waiting& waiting : link.m_waiting)
        if ((waiting.m_flags & ENET_PACKET_FLAG_RELIABLE) != 0)
            packets.push_back(waiting);
    return packets;
}

// Reliable packets the link put on the wire that the other side has not acknowledged yet.
bool Has_Unacknowledged(const Online_Link& link)
{
    for (const Online_Link::Unacknowledged& sent : link.m_unacknowledged)
        if (!sent.m_delivery->m_acknowledged)
            return true;
    return false;
}

// Reliable packets the link has not delivered yet: sent and not acknowledged, or waiting for it to
// connect.
bool Has_Undelivered(const Online_Link& link)
{
    if (Has_Unacknowledged(link))
        return true;
    for (const Online_Link::Waiting& waiting : link.m_waiting)
        if ((waiting.m_flags & ENET_PACKET_FLAG_RELIABLE) != 0)
            return true;
    return false;
}

} // namespace

u32 Online_Random_Seed()
{
    u32 seed = 0;
    if (getrandom(&seed, sizeof(seed), GRND_NONBLOCK) == (ssize_t)sizeof(seed))
        return seed;
    // Without the kernel's generator: the process and the clock's nanoseconds still differ.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return ((u32)getpid() * 2654435761u) ^ (u32)now.tv_nsec ^ ((u32)now.tv_sec << 20);
}

bool Online_Backend::Open_Transport()
{
    if (g_enet_users == 0 && enet_initialize() != 0) {
        Log(1, "Online: the transport could not start.");
        return false;
    }
    ++g_enet_users;
    ENetAddress address;
    if (enet_address_set_host_ip(&address, m_config.m_bind_address.c_str()) != 0) {
        Log(1, "Online: bad bind address '%s'.", m_config.m_bind_address.c_str());
        return false;
    }
    address.port = 0;
    m_host = enet_host_create(&address, 128, 2, 0, 0);
    if (m_host == nullptr) {
        Log(1, "Online: cannot bind the transport to '%s'.", m_config.m_bind_address.c_str());
        return false;
    }
    m_host->maximumPacketSize = k_max_reliable_packet + 64;
    // ENet seeds its connection ids from the host's address and the current second, which two copies
    // of the program started together share; each side then drops the other's link as a copy of its
    // own.
    m_host->randomSeed = Online_Random_Seed();
    Register_Host();
    ENetAddress bound;
    if (enet_socket_get_address(m_host->socket, &bound) != 0 || bound.port == 0) {
        Log(1, "Online: the transport has no port.");
        return false;
    }
    m_port = bound.port;
    Link_Faults::Settings faults;
    faults.m_loss_percent = m_config.m_fault_loss_percent;
    faults.m_delay_ms = m_config.m_fault_delay_ms;
    faults.m_reorder_percent = m_config.m_fault_reorder_percent;
    faults.m_seed = m_config.m_fault_seed;
    m_faults = Link_Faults(faults);
    // Others on this machine reach a host bound to every address through loopback.
    if (address.host == ENET_HOST_ANY)
        m_config.m_bind_address = "127.0.0.1";
    return true;
}

void Online_Backend::Linger_Before_Close()
{
    if (m_host == nullptr)
        return;
    const u64 start = Online_Files::Now_Ms();
    // Users whose program has gone answer nothing: their links are not waited for.
    std::set<u64> gone;
    for (const Online_Link* link : m_links)
        if (!Is_User_Live(link->m_user))
            gone.insert(link->m_user);
    const auto waits_for = [&](const Online_Link& link) {
        return link.m_peer != nullptr && gone.count(link.m_user) == 0;
    };
    // A link the game released (its session closed, its lobby left) closes by itself once its last
    // packets are acknowledged: that closing too says the program ends, or the partner, whose own
    // link may be closing by then, would hear only that a link went.
    for (Online_Link* link : m_links)
        if (waits_for(*link) && link->m_peer->state == ENET_PEER_STATE_DISCONNECT_LATER)
            enet_peer_disconnect_later(link->m_peer, k_program_ends);
    bool closing = false;
    for (;;) {
        if (!closing) {
            bool undelivered = false;
            for (const Online_Link* link : m_links)
                undelivered = undelivered || (waits_for(*link) && Has_Undelivered(*link));
            if (!undelivered) {
                // All delivered: each link closes with the goodbye, answered by the other side. A
                // link that never connected has nothing to close.
                closing = true;
                for (Online_Link* link : m_links) {
                    if (!waits_for(*link))
                        continue;
                    if (link->m_connected) {
                        enet_peer_disconnect(link->m_peer, k_program_ends);
                    } else {
                        link->m_peer->data = nullptr;
                        enet_peer_reset(link->m_peer);
                        link->m_peer = nullptr;
                    }
                }
            }
        }
        if (closing) {
            bool open = false;
            for (const Online_Link* link : m_links)
                open = open || waits_for(*link);
            if (!open)
                return;
        }
        const u64 spent = Online_Files::Now_Ms() - start;
        if (spent >= m_close_linger_ms)
            return;
        if (m_while_closing)
            m_while_closing();
        ENetEvent event;
        const int serviced = enet_host_service(m_host, &event, (enet_uint32)std::min<u64>(m_close_linger_ms - spent, 5));
        if (serviced <= 0)
            continue;
        Online_Link* link = static_cast<Online_Link*>(event.peer->data);
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (link == nullptr) {
                // Nobody is taken in by a program that ends.
                enet_peer_disconnect_now(event.peer, k_program_ends);
            } else if (!closing) {
                link->m_connected = true;
                while (!link->m_waiting.empty()) {
                    Online_Link::Waiting waiting = std::move(link->m_waiting.front());
                    link->m_waiting.pop_front();
                    Put_On_Peer(*link, std::move(waiting));
                }
                enet_host_flush(m_host);
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            // The transport has reset the peer: the link is deleted with the rest below.
            if (link != nullptr) {
                event.peer->data = nullptr;
                link->m_peer = nullptr;
            }
            break;
        default:
            break;
        }
    }
}

void Online_Backend::Close_Transport()
{
    Linger_Before_Close();
    while (!m_links.empty()) {
        Online_Link* link = m_links.back();
        if (link->m_peer != nullptr) {
            link->m_peer->data = nullptr;
            // Left undelivered (the other side did not read in time: it was busy, or stopped): no
            // closing goes after it. The other side's transport, reading a closing in one go with
            // packets it has not handed over yet, drops those packets, and a goodbye among them
            // would be lost; without it, they are read whenever the other side reads, and it learns
            // that this program ended from its free seat, or from the link's time-out.
            if (Has_Undelivered(*link))
                enet_peer_reset(link->m_peer);
            else
                enet_peer_disconnect_now(link->m_peer, k_program_ends);
        }
        Delete_Link(link);
    }
    if (m_host != nullptr) {
        enet_host_flush(m_host);
        enet_host_destroy(m_host);
        Unregister_Host();
        m_host = nullptr;
    }
    if (g_enet_users > 0 && --g_enet_users == 0)
        enet_deinitialize();
}

Online_Link* Online_Backend::Outgoing_Link(u64 user, bool create)
{
    for (Online_Link* link : m_links)
        if (link->m_user == user && link->m_outgoing)
            return link;
    if (!create || m_host == nullptr || user == m_user || !Is_User_Live(user))
        return nullptr;
    User_Info info;
    if (!Read_User(user, info))
        return nullptr;
    Learn_Peer(user, info);
    ENetAddress address;
    if (enet_address_set_host_ip(&address, info.m_address.c_str()) != 0)
        return nullptr;
    address.port = info.m_port;
    // The connect data names our seat; the other side checks it against the published port.
    ENetPeer* peer = enet_host_connect(m_host, &address, 2, (enet_uint32)m_seat);
    if (peer == nullptr)
        return nullptr;
    Online_Link* link = Add_Link(peer, user);
    link->m_outgoing = true;
    link->m_peer_secret = info.m_secret;
    return link;
}

Online_Link* Online_Backend::Add_Link(ENetPeer* peer, u64 user)
{
    enet_peer_timeout(peer, 0, m_config.m_link_timeout_ms / 2, m_config.m_link_timeout_ms);
    Online_Link* link = new Online_Link;
    link->m_peer = peer;
    link->m_user = user;
    link->m_opened_ms = Online_Files::Now_Ms();
    peer->data = link;
    m_links.push_back(link);
    return link;
}

void Online_Backend::Delete_Link(Online_Link* link)
{
    for (Online_Link::Unacknowledged& sent : link->m_unacknowledged)
        Forget(sent.m_delivery);
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
    delete link;
}

void Online_Backend::Learn_Peer(u64 user, const User_Info& info)
{
    Note_Sender(user, info);
    if (!info.m_has_secret) {
        m_trust.erase(user);
        return;
    }
    auto known = m_trust.find(user);
    if (known != m_trust.end() && known->second.m_secret == info.m_secret)
        return;
    // Another program on that seat, or the first word of this one: a key of its own, counters anew
    // (and what an earlier program there said as its links closed is not this one's).
    m_closing_words.erase(user);
    Peer_Trust trust;
    trust.m_secret = info.m_secret;
    trust.m_key = Pair_Key(m_user, m_secret, user, info.m_secret);
    m_trust[user] = trust;
}

bool Online_Backend::Seal_For(u64 user, Seal_Stream stream, const void* data, size_t size, std::string& sealed)
{
    auto trust = m_trust.find(user);
    if (trust == m_trust.end())
        return false;
    const u64 counter = ++trust->second.m_sent[stream];
    sealed = Seal_Message(trust->second.m_key, m_user, user, stream, counter, data, size);
    return true;
}

bool Online_Backend::Open_From(const Online_Link& link, u8 channel, const u8* data, size_t size, size_t& length)
{
    auto trust = m_trust.find(link.m_user);
    Seal_Stream stream = Seal_Reliable;
    u64 counter = 0;
    // The kind comes from the seal, not from how the packet came: ENet sends an unreliable packet
    // reliably after 65,535 unreliable ones in a row.
    if (trust == m_trust.end() || !Open_Seal(trust->second.m_key, link.m_user, m_user, data, size, stream, counter, length) ||
        (channel == 1) != (stream == Seal_Control)) {
        // Only that user's program can seal (and only the two programs can prove a datagram).
        Note_Drop(Drop_Unproven_Message, "user " + std::to_string(link.m_user));
        return false;
    }
    // Each kind arrives in order: anything not newer was taken already (sent again on a new link)
    // or is played back.
    u64& last = trust->second.m_received[stream];
    if (counter <= last) {
        Note_Drop(Drop_Repeated_Message, "user " + std::to_string(link.m_user));
        return false;
    }
    last = counter;
    return true;
}

bool Online_Backend::Put_On_Peer(Online_Link& link, Online_Link::Waiting packet)
{
    ENetPacket* enet_packet = enet_packet_create(packet.m_bytes.data(), packet.m_bytes.size(), packet.m_flags);
    if (enet_packet == nullptr)
        return false;
    Delivery* delivery = nullptr;
    if ((packet.m_flags & ENET_PACKET_FLAG_RELIABLE) != 0) {
        delivery = new Delivery;
        enet_packet->userData = delivery;
        enet_packet->freeCallback = On_Packet_Freed;
    }
    if (enet_peer_send(link.m_peer, packet.m_channel, enet_packet) != 0) {
        enet_packet_destroy(enet_packet);
        if (delivery != nullptr)
            Forget(delivery);
        return false;
    }
    if (delivery != nullptr)
        link.m_unacknowledged.push_back({std::move(packet), delivery, Online_Files::Now_Ms()});
    return true;
}

void Online_Backend::Forget_Delivered(Online_Link& link)
{
    while (!link.m_unacknowledged.empty() && link.m_unacknowledged.front().m_delivery->m_acknowledged) {
        Forget(link.m_unacknowledged.front().m_delivery);
        link.m_unacknowledged.pop_front();
    }
}

bool Online_Backend::Is_Stalled(const Online_Link& link, u64 now) const
{
    if (!link.m_outgoing)
        return false;
    if (!link.m_connected)
        return now - link.m_opened_ms >= k_stall_ms;
    for (const Online_Link::Unacknowledged& sent : link.m_unacknowledged)
        if (!sent.m_delivery->m_acknowledged)
            return now - sent.m_sent_ms >= k_stall_ms;
    return ENET_TIME_DIFFERENCE(enet_time_get(), link.m_peer->lastReceiveTime) >= k_silent_link_ms;
}

void Online_Backend::Reopen_Outgoing(Online_Link* link, const char* why)
{
    const u64 user = link->m_user;
    const bool releasing = link->m_releasing;
    const Run_Secret secret = link->m_peer_secret;
    if (link->m_peer != nullptr) {
        link->m_peer->data = nullptr;
        enet_peer_reset(link->m_peer);
    }
    std::deque<Online_Link::Waiting> carried = Undelivered(*link);
    Delete_Link(link);
    if (why != nullptr)
        Log(0, "Online: the link to user %llu is opened again: %s.", (unsigned long long)user, why);
    Carry_Over(user, secret, releasing, std::move(carried));
}

void Online_Backend::Carry_Over(u64 user, const Run_Secret& secret, bool releasing, std::deque<Online_Link::Waiting> packets)
{
    Online_Link* fresh = Outgoing_Link(user, true);
    if (fresh == nullptr)
        return;
    fresh->m_releasing = fresh->m_releasing || releasing;
    // Sealed for a program that is no longer on that seat: the new one could not open them.
    if (!(fresh->m_peer_secret == secret))
        return;
    for (Online_Link::Waiting& packet : packets)
        fresh->m_waiting.push_back(std::move(packet));
}

bool Online_Backend::Has_Live_Link(u64 user) const
{
    for (const Online_Link* link : m_links)
        if (link->m_user == user)
            return true;
    return false;
}

bool Online_Backend::Send_On_Link(u64 user, u8 channel, const void* data, size_t size, u32 flags)
{
    Online_Link* link = Outgoing_Link(user, true);
    if (link == nullptr)
        return false;
    if (link->m_releasing) {
        // The user is wanted again before the closing link went: a connected one is already
        // closing and takes no more packets, so a new link carries what it had left.
        link->m_releasing = false;
        if (link->m_connected) {
            Reopen_Outgoing(link, nullptr);
            link = Outgoing_Link(user, false);
            if (link == nullptr)
                return false;
        }
    }
    std::string sealed;
    if (!Seal_For(user, Stream_Of(channel, flags), data, size, sealed))
        return false;
    if (!link->m_connected) {
        if (link->m_waiting.size() >= k_max_held_packets)
            return false;
        link->m_waiting.push_back({channel, flags, std::move(sealed)});
        return true;
    }
    if (!Put_On_Peer(*link, {channel, flags, std::move(sealed)}))
        return false;
    enet_host_flush(m_host);
    return true;
}

void Online_Backend::Pump_Transport()
{
    if (m_host == nullptr)
        return;
    const u64 now = Online_Files::Now_Ms();
    const u64 freeze_ms = std::max<u64>(1000, m_config.m_link_timeout_ms / 5);
    if (m_last_pump_ms != 0 && now - m_last_pump_ms >= freeze_ms) {
        // Stopped (a debugger, a suspended machine) or starved: the other side may have dropped
        // our links meanwhile and would ignore what we send on them, and what it sends back to
        // us waits behind its resends, which grew while we were away. New links get through at
        // once.
        Log(0, "Online: this program did not run for %llu ms: its links are opened again.",
            (unsigned long long)(now - m_last_pump_ms));
        std::vector<Online_Link*> outgoing;
        for (Online_Link* link : m_links)
            if (link->m_outgoing)
                outgoing.push_back(link);
        for (Online_Link* link : outgoing)
            Reopen_Outgoing(link, nullptr);
    }
    m_last_pump_ms = now;
    // The service hands over what it read before its send and time-out phase, so a program that was
    // stopped reads what came meanwhile (answers, a goodbye) before it judges anything lost; but a
    // partner that keeps the socket busy would keep it handing over. A pump hands over a bounded
    // number of events (the rest wait for the next); stopped at that bound, one call without an
    // event to fill reads on and then runs that phase, so every link's resends and time-outs go on
    // each pump.
    ENetEvent event;
    int serviced = 0;
    int handled = 0;
    while (handled < k_max_events_per_pump && (serviced = enet_host_service(m_host, &event, 0)) > 0) {
        ++handled;
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            On_Connect(event);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            On_Receive(event);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            On_Disconnect(event);
            break;
        default:
            break;
        }
    }
    if (handled == k_max_events_per_pump)
        serviced = enet_host_service(m_host, nullptr, 0);
    if (serviced < 0 && (m_service_failed_ms == 0 || now - m_service_failed_ms >= 1000)) {
        m_service_failed_ms = now;
        if (m_host->send == nullptr)
            Log(1, "Online: the transport has no send hook: it sends nothing.");
        else
            Log(1, "Online: the transport's socket failed: %s.", strerror(errno));
    }
    for (Online_Link* link : m_links)
        Forget_Delivered(*link);
    Note_Transport_Drops();
    Log_Drops();
    m_faults.Release(enet_time_get(), [this](u64 from, const std::string& bytes) {
        Receive_P2P(from, reinterpret_cast<const u8*>(bytes.data()), bytes.size());
    });
}

void Online_Backend::On_Connect(ENetEvent& event)
{
    ENetPeer* peer = event.peer;
    if (Online_Link* link = static_cast<Online_Link*>(peer->data)) {
        link->m_connected = true;
        while (!link->m_waiting.empty()) {
            Online_Link::Waiting waiting = std::move(link->m_waiting.front());
            link->m_waiting.pop_front();
            Put_On_Peer(*link, std::move(waiting));
        }
        // A link kept only to deliver what was left (a goodbye) closes once that is acknowledged.
        if (link->m_releasing)
            enet_peer_disconnect_later(peer, k_link_released);
        enet_host_flush(m_host);
        return;
    }
    // An incoming link: the claimed seat must have published exactly this address and port.
    u64 user = k_user_id_base + (u64)event.data;
    User_Info info;
    ENetAddress published;
    bool valid = event.data < (enet_uint32)k_max_seats && user != m_user && Is_User_Live(user) &&
                 Read_User(user, info) && enet_address_set_host_ip(&published, info.m_address.c_str()) == 0 &&
                 published.host == peer->address.host && info.m_port == peer->address.port;
    if (!valid) {
        Log(1, "Online: refused a link that claims seat %u.", (unsigned)event.data);
        enet_peer_disconnect_now(peer, 0);
        return;
    }
    Learn_Peer(user, info);
    Add_Link(peer, user)->m_connected = true;
    // It wants this program again: a goodbye it said on a link still closing is taken back.
    auto said = m_closing_words.find(user);
    if (said != m_closing_words.end() && said->second == k_link_released)
        m_closing_words.erase(said);
    // The user opens a link to us only when it had none: its program came back (or its network),
    // so ours to it, if it got nothing through lately, leads to a link it dropped, or waits on
    // resends that grew while it was away. A new one gets through at once.
    Online_Link* outgoing = Outgoing_Link(user, false);
    if (outgoing != nullptr && Is_Stalled(*outgoing, Online_Files::Now_Ms()))
        Reopen_Outgoing(outgoing, "its program opened a new link to this one");
}

void Online_Backend::On_Receive(ENetEvent& event)
{
    Online_Link* link = static_cast<Online_Link*>(event.peer->data);
    if (link == nullptr || event.packet == nullptr || event.channelID > 1)
        return;
    const u8* data = event.packet->data;
    size_t size = 0;
    if (!Open_From(*link, event.channelID, data, event.packet->dataLength, size))
        return;
    if (event.channelID == 0 && m_faults.Is_Active() && !m_faults_announced) {
        // Said with the first packet: the transport opens before the game's log does.
        m_faults_announced = true;
        Log(0, "Online: injecting faults into received packets: loss %u%%, delay %u ms, reorder %u%%, seed %u.",
            m_config.m_fault_loss_percent, m_config.m_fault_delay_ms, m_config.m_fault_reorder_percent,
            m_config.m_fault_seed);
    }
    if (event.channelID == 0 && m_faults.Is_Active())
        m_faults.Offer(link->m_user, data, size, (event.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0,
                       enet_time_get(), [this](u64 from, const std::string& bytes) {
                           Receive_P2P(from, reinterpret_cast<const u8*>(bytes.data()), bytes.size());
                       });
    else if (event.channelID == 0)
        Receive_P2P(link->m_user, data, size);
    else if (event.channelID == 1)
        On_Control(link->m_user, data, size);
}

void Online_Backend::On_Disconnect(ENetEvent& event)
{
    // What arrived before the link went comes first.
    m_faults.Release_All([this](u64 from, const std::string& bytes) {
        Receive_P2P(from, reinterpret_cast<const u8*>(bytes.data()), bytes.size());
    });
    Online_Link* link = static_cast<Online_Link*>(event.peer->data);
    if (link == nullptr)
        return;
    event.peer->data = nullptr;
    const u64 user = link->m_user;
    const bool was_connected = link->m_connected;
    const bool releasing = link->m_releasing;
    const Run_Secret secret = link->m_peer_secret;
    if (was_connected && link->m_outgoing)
        ++m_links_dropped;
    if (link->m_outgoing && !link->m_connected && !releasing) {
        P2PSessionConnectFail_t record{};
        record.m_remote = CSteamID(user);
        record.m_error = 4;
        auto session = m_sessions.find(user);
        if (session != m_sessions.end())
            session->second.m_error = 4;
        Post_Callback(record);
    }
    std::deque<Online_Link::Waiting> carried;
    if (link->m_outgoing)
        carried = Undelivered(*link);
    Delete_Link(link);
    bool connected_left = false;
    for (const Online_Link* other : m_links)
        connected_left = connected_left || (other->m_user == user && other->m_connected);
    // A program that ends says so as it closes its links (its seat is freed only as it exits), and
    // one whose game let go of this program (closed the session, left the lobby) says goodbye on the
    // link it released. Either may come on one link while another goes later without a word (one
    // this program closed itself, as its own game let go on the goodbye): the word holds until the
    // user's last link is gone.
    if (event.data == k_program_ends || event.data == k_link_released) {
        u32& word = m_closing_words[user];
        if (word != k_program_ends)
            word = event.data;
    }
    const auto said = m_closing_words.find(user);
    const bool ended = said != m_closing_words.end() && said->second == k_program_ends;
    const bool released = said != m_closing_words.end() && said->second == k_link_released;
    if (ended || !Is_User_Live(user)) {
        if (!Has_Live_Link(user)) {
            if (ended)
                Log(0, "Online: user %llu ended its program.", (unsigned long long)user);
            else
                Log(1, "Online: user %llu left: its seat is free.", (unsigned long long)user);
            On_User_Gone(user);
        }
        return;
    }
    if (!Has_Live_Link(user))
        m_closing_words.erase(user);
    if (was_connected && !connected_left) {
        // From now on its seat is checked, in a lobby or not: once it is free the program is gone
        // (it ends later, with no link left to say so on).
        m_held_users.insert(user);
        // A program that said goodbye is not waited for. One that did not, which still holds its
        // seat (stopped for a while, or behind a network that dropped), may come back: it stays in
        // its lobbies and its session stays open, and the next packet either side sends opens a
        // new link; how long a game waits for it is the game's to say.
        if (released)
            Log(0, "Online: user %llu said goodbye; its links are closed.", (unsigned long long)user);
        else
            Log(1, "Online: the link to user %llu dropped; its seat is held, so it may come back.",
                (unsigned long long)user);
    }
    if (carried.empty() || Outgoing_Link(user, false) != nullptr)
        return;
    // What it had not got (a goodbye among it) waits on a new link, which keeps trying until that
    // program comes back or its seat is free.
    Carry_Over(user, secret, releasing, std::move(carried));
}

void Online_Backend::Release_Link_If_Unused(u64 user)
{
    auto session = m_sessions.find(user);
    if (Shares_Lobby(user) || (session != m_sessions.end() && session->second.m_accepted))
        return;
    Online_Link* link = Outgoing_Link(user, false);
    if (link == nullptr || link->m_releasing)
        return;
    link->m_releasing = true;
    if (link->m_connected) {
        // Queued packets (a goodbye, a leave) still go out before the link closes, with a goodbye
        // of the transport's; a partner stopped meanwhile gets them on a new link when it comes
        // back.
        enet_peer_disconnect_later(link->m_peer, k_link_released);
        enet_host_flush(m_host);
        return;
    }
    if (!Undelivered(*link).empty())
        return; // it delivers them once it connects, then closes
    link->m_peer->data = nullptr;
    enet_peer_reset(link->m_peer);
    Delete_Link(link);
}

void Online_Backend::Receive_P2P(u64 from, const u8* data, size_t size)
{
    if (size == 0 || size > k_max_reliable_packet)
        return;
    Online_Session& session = m_sessions[from];
    if (session.m_accepted) {
        if (m_readable_bytes + size > k_max_readable_bytes) {
            Log(1, "Online: dropped a packet from %llu: too much unread data.", (unsigned long long)from);
            return;
        }
        m_readable.push_back({from, std::string(reinterpret_cast<const char*>(data), size)});
        m_readable_bytes += size;
        return;
    }
    if (session.m_held.size() >= k_max_held_packets || session.m_held_bytes + size > k_max_held_bytes) {
        Log(1, "Online: dropped a packet from %llu: session not accepted.", (unsigned long long)from);
        return;
    }
    session.m_held.emplace_back(reinterpret_cast<const char*>(data), size);
    session.m_held_bytes += size;
    if (!session.m_request_posted) {
        session.m_request_posted = true;
        P2PSessionRequest_t record{};
        record.m_remote = CSteamID(from);
        Post_Callback(record);
    }
}

void Online_Backend::On_User_Gone(u64 user)
{
    m_closing_words.erase(user);
    m_held_users.erase(user);
    m_sessions.erase(user);
    m_trust.erase(user);
    for (size_t i = m_joins.size(); i-- > 0;)
        if (m_joins[i].m_owner == user)
            Finish_Join(i, Lobby_Enter_Error, "its owner is gone");
    for (auto& entry : m_lobbies) {
        Joined_Lobby& lobby = entry.second;
        if (!lobby.m_record.Has_Member(user))
            continue;
        if (lobby.m_record.m_owner == m_user) {
            Remove_Member(lobby, user);
        } else {
            bool was_owner = lobby.m_record.m_owner == user;
            lobby.m_record.Remove_Member(user);
            if (was_owner && !lobby.m_record.m_members.empty()) {
                lobby.m_record.m_owner = lobby.m_record.m_members[0];
                if (lobby.m_record.m_owner == m_user) {
                    Become_Owner(lobby);
                    Send_Lobby_Update(lobby, 0);
                }
            }
        }
    }
}

// ---- Peer-to-peer interface ----

bool Online_Networking_Impl::SendP2PPacket(CSteamID user, const void* data, u32 size, P2P_Send send, int channel)
{
    u64 id = user.ConvertToUint64();
    if (!b->m_ready || channel != 0 || data == nullptr || size == 0 || id == b->m_user || id == 0)
        return false;
    bool reliable = send == P2P_Send_Reliable;
    if (size > (reliable ? k_max_reliable_packet : k_max_unreliable_packet))
        return false;
    if (!b->Send_On_Link(id, 0, data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0))
        return false;
    // Sending to a user accepts the user's session.
    AcceptP2PSessionWithUser(user);
    return true;
}

bool Online_Networking_Impl::IsP2PPacketAvailable(u32* size, int channel)
{
    if (channel != 0 || b->m_readable.empty())
        return false;
    if (size != nullptr)
        *size = (u32)b->m_readable.front().m_bytes.size();
    return true;
}

bool Online_Networking_Impl::ReadP2PPacket(void* buffer, u32 capacity, u32* size, CSteamID* from, int channel)
{
    if (channel != 0 || b->m_readable.empty() || buffer == nullptr)
        return false;
    const Online_Backend::Readable& packet = b->m_readable.front();
    if (capacity < packet.m_bytes.size())
        return false;
    memcpy(buffer, packet.m_bytes.data(), packet.m_bytes.size());
    if (size != nullptr)
        *size = (u32)packet.m_bytes.size();
    if (from != nullptr)
        *from = CSteamID(packet.m_from);
    b->m_readable_bytes -= packet.m_bytes.size();
    b->m_readable.pop_front();
    return true;
}

bool Online_Networking_Impl::AcceptP2PSessionWithUser(CSteamID user)
{
    u64 id = user.ConvertToUint64();
    if (id == 0 || id == b->m_user)
        return false;
    Online_Session& session = b->m_sessions[id];
    session.m_accepted = true;
    session.m_request_posted = false;
    while (!session.m_held.empty()) {
        b->m_readable_bytes += session.m_held.front().size();
        b->m_readable.push_back({id, std::move(session.m_held.front())});
        session.m_held.pop_front();
    }
    session.m_held_bytes = 0;
    return true;
}

bool Online_Networking_Impl::CloseP2PSessionWithUser(CSteamID user)
{
    u64 id = user.ConvertToUint64();
    bool had = b->m_sessions.erase(id) > 0 || b->Has_Live_Link(id);
    b->Release_Link_If_Unused(id);
    return had;
}

bool Online_Networking_Impl::GetP2PSessionState(CSteamID user, P2PSessionState_t* state)
{
    u64 id = user.ConvertToUint64();
    auto session = b->m_sessions.find(id);
    if (session == b->m_sessions.end() && !b->Has_Live_Link(id))
        return false;
    if (state == nullptr)
        return true;
    *state = P2PSessionState_t{};
    for (const Online_Link* link : b->m_links) {
        if (link->m_user != id)
            continue;
        if (link->m_connected)
            state->m_connection_active = 1;
        else
            state->m_connecting = 1;
        for (const auto& waiting : link->m_waiting) {
            state->m_bytes_queued_for_send += (s32)waiting.m_bytes.size();
            state->m_packets_queued_for_send += 1;
        }
    }
    if (session != b->m_sessions.end())
        state->m_session_error = session->second.m_error;
    return true;
}
