// The proof on every datagram: the transport acts on its own commands (reliable sends and their
// acknowledgements, disconnects, pings) as it reads them, before any message's seal is looked at,
// so each datagram between two programs carries a counter and a tag keyed by the two, checked
// before the transport reads it. Our build of the transport (cmake/ENet.cmake) sends every
// datagram through its host's send hook and hands every one it receives to the intercept hook.
#include "Online_Backend.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Online_Files.h"

using namespace JQZ_ORVO;

namespace {

// The hosts of the contexts of this process, and their backends: the hooks are called with the
// host alone.
struct Registered_Host {
    ENetHost* m_host;
    Online_Backend* m_backend;
};
std::mutex g_hosts_mutex;
std::vector<Registered_Host> g_hosts;

Online_Backend* Backend_Of(const ENetHost* host)
{
    std::lock_guard<std::mutex> lock(g_hosts_mutex);
    for (const Registered_Host& registered : g_hosts)
        if (registered.m_host == host)
            return registered.m_backend;
    return nullptr;
}

int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*)
{
    Online_Backend* backend = Backend_Of(host);
    // 1: dropped, the transport reads the next datagram.
    return backend == nullptr || backend->Admit_Datagram() ? 0 : 1;
}

int ENET_CALLBACK Send(ENetHost* host, const ENetAddress* address, const ENetBuffer* buffers, size_t buffer_count)
{
    Online_Backend* backend = Backend_Of(host);
    return backend == nullptr || address == nullptr ? -1 : backend->Send_Datagram(*address, buffers, buffer_count);
}

std::string Address_Text(const ENetAddress& address)
{
    char host[64] = "?";
    enet_address_get_host_ip(&address, host, sizeof host);
    return std::string(host) + ":" + std::to_string(address.port);
}

} // namespace

void Online_Backend::Register_Host()
{
    // The transport's largest datagram, with its proof, fits what the other side reads at once.
    m_host->mtu = std::min<enet_uint32>(m_host->mtu, k_max_datagram);
    m_host->intercept = Intercept;
    m_host->send = Send;
    std::lock_guard<std::mutex> lock(g_hosts_mutex);
    g_hosts.push_back({m_host, this});
}

void Online_Backend::Unregister_Host()
{
    std::lock_guard<std::mutex> lock(g_hosts_mutex);
    g_hosts.erase(std::remove_if(g_hosts.begin(), g_hosts.end(),
                                 [this](const Registered_Host& registered) { return registered.m_backend == this; }),
                  g_hosts.end());
}

int Online_Backend::Send_Datagram(const ENetAddress& to, const ENetBuffer* buffers, size_t buffer_count)
{
    u8 datagram[k_max_datagram + k_datagram_proof_size];
    size_t size = 0;
    for (size_t i = 0; i < buffer_count; ++i) {
        if (buffers[i].dataLength > k_max_datagram - size)
            return -1;
        memcpy(datagram + size, buffers[i].data, buffers[i].dataLength);
        size += buffers[i].dataLength;
    }
    if (!Prove_For(to, datagram, size))
        return (int)size; // as if lost on the way
    ENetBuffer proven;
    proven.data = datagram;
    proven.dataLength = size + k_datagram_proof_size;
    return enet_socket_send(m_host->socket, &to, &proven, 1);
}

void Online_Backend::Note_Sender(u64 user, const User_Info& info)
{
    ENetAddress address;
    if (enet_address_set_host_ip(&address, info.m_address.c_str()) != 0)
        return;
    address.port = info.m_port;
    m_senders[Address_Key(address)] = user;
}

u64 Online_Backend::Sender_At(const ENetAddress& address, bool look_again)
{
    const u64 key = Address_Key(address);
    auto known = m_senders.find(key);
    if (known != m_senders.end() && !look_again)
        return known->second;
    const u64 now = Online_Files::Now_Ms();
    if (m_senders_scanned_ms != 0 && now - m_senders_scanned_ms < k_sender_scan_ms)
        return known != m_senders.end() ? known->second : 0;
    // A program not heard from yet (one that opens a link to this one), or another program on a
    // known address: the seats' records say who is where, and with which secret. A look-up learns
    // every live seat, whichever datagram set it off, so a stranger who sends often spends no one
    // else's turn: a program linking meanwhile is known by the next look-up at the latest.
    m_senders_scanned_ms = now;
    m_senders.erase(key);
    for (int seat = 0; seat < k_max_seats; ++seat) {
        const u64 user = k_user_id_base + (u64)seat;
        User_Info info;
        if (user != m_user && Is_User_Live(user) && Read_User(user, info))
            Learn_Peer(user, info);
    }
    known = m_senders.find(key);
    return known != m_senders.end() ? known->second : 0;
}

bool Online_Backend::Prove_For(const ENetAddress& to, u8* data, size_t size)
{
    auto sender = m_senders.find(Address_Key(to));
    if (sender == m_senders.end())
        return false;
    auto trust = m_trust.find(sender->second);
    if (trust == m_trust.end())
        return false;
    return Prove_Datagram(trust->second.m_key, m_user, sender->second, ++trust->second.m_datagrams_sent, data, size);
}

bool Online_Backend::Admit_Datagram()
{
    const ENetAddress from = m_host->receivedAddress;
    const u8* data = m_host->receivedData;
    const size_t size = m_host->receivedDataLength;
    u64 counter = 0;
    size_t length = 0;
    u64 checked_user = 0;
    Run_Secret checked_secret;
    for (bool look_again : {false, true}) {
        const u64 user = Sender_At(from, look_again);
        auto trust = user == 0 ? m_trust.end() : m_trust.find(user);
        if (trust == m_trust.end())
            continue;
        // Checked again only under another key: a look-up that found a new program at that address.
        // The same key on the same bytes would fail the same way.
        if (user == checked_user && trust->second.m_secret == checked_secret)
            continue;
        checked_user = user;
        checked_secret = trust->second.m_secret;
        if (!Check_Datagram(trust->second.m_key, user, m_user, data, size, counter, length))
            continue;
        if (!trust->second.m_datagrams.Take(counter)) {
            Note_Drop(Drop_Repeated_Datagram, "user " + std::to_string(user));
            return false;
        }
        m_host->receivedDataLength = length;
        return true;
    }
    Note_Drop(Drop_Unproven_Datagram, Address_Text(from));
    return false;
}

void Online_Backend::Note_Drop(Drop_Kind kind, const std::string& from, u64 count)
{
    m_dropped[kind] += count;
    m_dropped_unlogged[kind] += count;
    m_dropped_from = from;
    Log_Drops();
}

void Online_Backend::Note_Transport_Drops()
{
    // The transport drops an empty or over-long datagram itself, before anyone sees who sent it.
    if (m_host->totalDroppedPackets == 0)
        return;
    const u64 count = m_host->totalDroppedPackets;
    m_host->totalDroppedPackets = 0;
    Note_Drop(Drop_Empty_Or_Long_Datagram, "", count);
}

void Online_Backend::Log_Drops()
{
    static const char* const names[Drop_Kind_Count] = {
        "datagram(s) without their sender's proof", "datagram(s) that came already or too late",
        "message(s) without their sender's proof", "message(s) taken already",
        "malformed or unexpected control message(s)", "empty or over-long datagram(s)"};
    const u64 now = Online_Files::Now_Ms();
    if (m_dropped_logged_ms != 0 && now - m_dropped_logged_ms < 1000)
        return;
    std::string counts;
    for (int kind = 0; kind < Drop_Kind_Count; ++kind) {
        if (m_dropped_unlogged[kind] == 0)
            continue;
        counts += (counts.empty() ? "" : ", ") + std::to_string(m_dropped_unlogged[kind]) + " " + names[kind] + " (" +
                  std::to_string(m_dropped[kind]) + " in all)";
        m_dropped_unlogged[kind] = 0;
    }
    if (counts.empty())
        return;
    if (m_dropped_from.empty())
        Log(1, "Online: dropped %s.", counts.c_str());
    else
        Log(1, "Online: dropped %s; the last from %s.", counts.c_str(), m_dropped_from.c_str());
    m_dropped_logged_ms = now;
}
