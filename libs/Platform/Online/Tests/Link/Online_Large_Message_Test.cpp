// Messages past 31 fragments: the 32nd fragment sets the top bit of the transport's window word,
// which ENet once shifted as a signed int (undefined, and fatal in the sanitized build). Honest
// messages of that size over the online layer, and each of ENet's bit windows over raw hosts.
#include "Online_Test_Support.h"
#include "enet/Online_Backend.h"
#include "enet/Peer_Seal.h"

#include "Core/Poll_Until.h"

#include <enet/enet.h>
#include <enet/protocol.h>

#include <string>
#include <vector>

namespace {

/// What one fragment carries at ENet's default MTU (the online layer keeps it: its datagrams are
/// smaller than the layer's own limit).
constexpr size_t k_fragment = ENET_HOST_DEFAULT_MTU - sizeof(ENetProtocolHeader) - sizeof(ENetProtocolSendFragment);
/// The first message the online layer sends in 32 fragments: its seal makes it 17 bytes longer.
constexpr size_t k_first_with_32_fragments = 31 * k_fragment + 1 - k_seal_size;
static_assert(k_first_with_32_fragments == 42268);

/// A message whose every byte depends on its place and its size, so that a fragment put in the
/// wrong place or lost shows.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + size) % 251);
    return bytes;
}

using Online_Large_Message = Online_Pair_Test;

TEST_F(Online_Large_Message, Reliable_Messages_Of_32_Fragments_And_More_Arrive_Whole_And_In_Order)
{
    Link_Both_Ways();
    ASSERT_FALSE(HasFatalFailure());
    // 31 fragments; the 32nd fragment (the top bit of the first window word); many window words.
    const std::vector<size_t> sizes = {k_first_with_32_fragments - 1, k_first_with_32_fragments, 1000000};
    for (size_t size : sizes)
        ASSERT_TRUE(Send(*m_a, *m_b, Pattern(size))) << size << " bytes";
    std::vector<std::string> received;
    ASSERT_TRUE(Pump_Until(Both(), [&] {
        for (std::string& packet : Drain(*m_b))
            received.push_back(std::move(packet));
        return received.size() >= sizes.size();
    })) << received.size() << " of " << sizes.size() << " arrived";
    ASSERT_EQ(sizes.size(), received.size());
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_TRUE(received[i] == Pattern(sizes[i])) << "message " << i << " of " << sizes[i] << " bytes came as "
                                                       << received[i].size() << " bytes";
}

/// Two raw ENet hosts on loopback, the patched library's send hook set to the plain socket send.
class Raw_ENet_Pair : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, enet_initialize());
        ENetAddress local;
        ASSERT_EQ(0, enet_address_set_host_ip(&local, "127.0.0.1"));
        local.port = 0;
        m_from = enet_host_create(&local, 1, 1, 0, 0);
        m_to = enet_host_create(&local, 1, 1, 0, 0);
        ASSERT_NE(nullptr, m_from);
        ASSERT_NE(nullptr, m_to);
        m_from->send = Plain_Send;
        m_to->send = Plain_Send;
        ENetAddress to;
        ASSERT_EQ(0, enet_socket_get_address(m_to->socket, &to));
        to.host = local.host;
        m_peer = enet_host_connect(m_from, &to, 1, 0);
        ASSERT_NE(nullptr, m_peer);
        ASSERT_TRUE(Testing::Poll_Until([&] {
            Service();
            return m_peer->state == ENET_PEER_STATE_CONNECTED;
        })) << "the raw hosts never connected";
    }
    void TearDown() override
    {
        if (m_from != nullptr)
            enet_host_destroy(m_from);
        if (m_to != nullptr)
            enet_host_destroy(m_to);
        enet_deinitialize();
    }

    static int Plain_Send(ENetHost* host, const ENetAddress* address, const ENetBuffer* buffers, size_t count)
    {
        return enet_socket_send(host->socket, address, buffers, count);
    }

    /// Services both hosts once; what the receiving host got is added to m_received.
    void Service()
    {
        ENetEvent event;
        while (enet_host_service(m_from, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        while (enet_host_service(m_to, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                m_received.emplace_back(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
    }

    ENetHost* m_from = nullptr;
    ENetHost* m_to = nullptr;
    ENetPeer* m_peer = nullptr;
    std::vector<std::string> m_received;
};

// Each of ENet's windows of one bit per fragment or packet, up to and past its word's top bit. An
// unreliable send may be dropped on the way (ENet throttles them when its round trips grow): it is
// sent again until one arrives whole.
TEST_F(Raw_ENet_Pair, Each_Bit_Window_Is_Filled_Past_Its_Top_Bit_And_The_Messages_Arrive_Whole)
{
    struct Case {
        const char* what;
        enet_uint32 flags;
        size_t size;  // bytes a message holds
        size_t count; // messages sent at once
    };
    // The peer's MTU, agreed at the connection, sets the fragments.
    const size_t fragment = m_peer->mtu - sizeof(ENetProtocolHeader) - sizeof(ENetProtocolSendFragment);
    const Case cases[] = {
        {"reliable fragments", ENET_PACKET_FLAG_RELIABLE, 31 * fragment + 1, 1},
        {"unreliable fragments", ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT, 31 * fragment + 1, 1},
        // Unsequenced packets are counted from 1: the 31st sets the top bit of the first word.
        {"unsequenced packets", ENET_PACKET_FLAG_UNSEQUENCED, 100, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_received.clear();
        const std::string message = Pattern(c.size);
        const bool reliable = (c.flags & ENET_PACKET_FLAG_RELIABLE) != 0;
        bool whole = false;
        for (int round = 0; round < 100 && !whole; ++round) {
            for (size_t i = 0; i < c.count; ++i)
                ASSERT_EQ(0, enet_peer_send(m_peer, 0, enet_packet_create(message.data(), message.size(), c.flags)));
            enet_host_flush(m_from);
            // The wait ends once all arrived, or (unreliable) once the sends have gone quiet.
            size_t seen = m_received.size();
            int quiet = 0;
            Testing::Poll_Until([&] {
                Service();
                quiet = m_received.size() == seen ? quiet + 1 : 0;
                seen = m_received.size();
                return m_received.size() >= c.count || (!reliable && quiet > 500);
            });
            whole = m_received.size() >= c.count;
            if (reliable)
                break;
        }
        ASSERT_TRUE(whole) << m_received.size() << " of " << c.count << " arrived";
        for (const std::string& received : m_received)
            EXPECT_TRUE(received == message) << "a " << received.size() << "-byte message for " << message.size();
    }
}

} // namespace
