// The transport's own commands prove their sender too: a reliable send or a disconnect put
// together as the transport would, with its sequence number read off the wire and sent from the
// partner's own address and port, alone or in a flood, is dropped and counted before the transport
// acts on it: both links stay, every genuine message arrives in order, and the log names the drops
// at most once a second.
#include "Link_Forger.h"
#include "Online_Test_Support.h"
#include "enet/Online_Backend.h"

#include "Core/Log_Capture.h"

#include <chrono>

namespace {

using JQZ_ORVO::u32;
using JQZ_ORVO::u64;
using JQZ_ORVO::u8;

Run_Secret Secret_Of(u8 fill)
{
    Run_Secret secret;
    for (u8& byte : secret.m_bytes)
        byte = fill++;
    return secret;
}

TEST(Datagram_Proof, A_Proof_Holds_Only_For_Its_Key_Users_Counter_And_Bytes)
{
    const Sip_Key key = Pair_Key(7, Secret_Of(1), 9, Secret_Of(100));
    const std::string text = "a reliable send, as the transport frames it";
    std::vector<u8> datagram(text.begin(), text.end());
    datagram.resize(text.size() + k_datagram_proof_size);
    ASSERT_TRUE(Prove_Datagram(key, 7, 9, 42, datagram.data(), text.size()));
    u64 counter = 0;
    size_t length = 0;
    ASSERT_TRUE(Check_Datagram(key, 7, 9, datagram.data(), datagram.size(), counter, length));
    EXPECT_EQ(42u, counter);
    EXPECT_EQ(text.size(), length);

    const Sip_Key other = Pair_Key(7, Secret_Of(2), 9, Secret_Of(100));
    EXPECT_FALSE(Check_Datagram(other, 7, 9, datagram.data(), datagram.size(), counter, length)) << "another key";
    EXPECT_FALSE(Check_Datagram(key, 9, 7, datagram.data(), datagram.size(), counter, length)) << "turned back";
    EXPECT_FALSE(Check_Datagram(key, 7, 9, datagram.data(), k_datagram_proof_size - 1, counter, length)) << "short";
    // A message's seal over the same bytes is no datagram's proof.
    const std::string sealed = Seal_Message(key, 7, 9, Seal_Reliable, 42, text.data(), text.size() - 1);
    EXPECT_FALSE(Check_Datagram(key, 7, 9, reinterpret_cast<const u8*>(sealed.data()), sealed.size(), counter, length));
    // Any byte changed: of the datagram, of its counter, of its tag.
    for (size_t at : {size_t(0), size_t(1), text.size() - 1, text.size(), text.size() + 7, datagram.size() - 1}) {
        std::vector<u8> changed = datagram;
        changed[at] ^= 0x01;
        EXPECT_FALSE(Check_Datagram(key, 7, 9, changed.data(), changed.size(), counter, length)) << "byte " << at;
    }
}

TEST(Datagram_Proof, The_Window_Takes_Each_Counter_Once_In_Any_Order_Within_Its_Span)
{
    struct Step {
        u64 m_counter;
        bool m_taken;
    };
    const Step steps[] = {
        {1, true},  {1, false},   {3, true},   {2, true},   {2, false}, {3, false},  {100, true}, {37, true},
        {36, false}, // 64 behind the newest: too old to tell, so not taken
        {99, true}, {100, false}, {37, false}, {500, true}, {436, false}, {437, true}, {437, false},
    };
    Datagram_Window window;
    for (const Step& step : steps)
        EXPECT_EQ(step.m_taken, window.Take(step.m_counter)) << "counter " << step.m_counter;
}

// What a forger reads off the wire and sends from a's address and port.
struct Link_Forgery {
    const char* m_name;
    enum Command { Reliable_Send, Disconnect } m_command;
    // The link of a to b (a's sends), or of b to a (a sends only its acknowledgements and pings).
    bool m_on_the_link_to_b;
    bool m_sent_at_time_zero;
    enum Proof {
        None,          // the datagram as the transport frames it
        Wrong_Tag,     // with a proof's length of bytes that are no proof
        Played_Again,  // with the proof of a datagram a sent that b took already
    } m_proof;
};

const Link_Forgery g_link_forgeries[] = {
    {"Reliable_Send", Link_Forgery::Reliable_Send, true, false, Link_Forgery::None},
    {"Reliable_Send_With_A_Wrong_Tag", Link_Forgery::Reliable_Send, true, false, Link_Forgery::Wrong_Tag},
    {"Reliable_Send_Played_Again", Link_Forgery::Reliable_Send, true, false, Link_Forgery::Played_Again},
    {"Disconnect", Link_Forgery::Disconnect, true, false, Link_Forgery::None},
    {"Disconnect_Sent_At_Time_Zero", Link_Forgery::Disconnect, true, true, Link_Forgery::None},
    {"Disconnect_Of_The_Link_To_The_Forged_Sender", Link_Forgery::Disconnect, false, true, Link_Forgery::None},
    {"Disconnect_Played_Again", Link_Forgery::Disconnect, true, true, Link_Forgery::Played_Again},
};

struct Amount {
    const char* m_name;
    u32 m_datagrams;
};

const Amount g_amounts[] = {{"Alone", 1}, {"In_A_Flood", 4000}};

class Online_Link_Proof : public Online_Pair_Test,
                          public ::testing::WithParamInterface<std::tuple<Link_Forgery, Amount>> {
protected:
    u64 A_Id() const { return m_a->Get_User_Id().ConvertToUint64(); }
    u64 B_Id() const { return m_b->Get_User_Id().ConvertToUint64(); }

    // a's end of the link the forgery names: its header carries what b's end expects of it.
    ENetPeer* A_Peer(bool on_the_link_to_b)
    {
        for (Online_Link* link : m_a->Backend().m_links)
            if (link->m_user == B_Id() && link->m_outgoing == on_the_link_to_b && link->m_connected)
                return link->m_peer;
        return nullptr;
    }

    // The datagram as the transport would frame it, then what the forgery puts after it.
    std::vector<u8> Frame(const Link_Forgery& c, ENetPeer* peer, u32 n)
    {
        std::vector<u8> datagram =
            Link_Forger::Frame(c.m_command == Link_Forgery::Reliable_Send ? Link_Forger::Command::Reliable_Send
                                                                          : Link_Forger::Command::Disconnect,
                               *peer, c.m_sent_at_time_zero, n);
        switch (c.m_proof) {
        case Link_Forgery::None:
            break;
        case Link_Forgery::Wrong_Tag:
            datagram.insert(datagram.end(), k_datagram_proof_size, u8(0x5A + n));
            break;
        case Link_Forgery::Played_Again: {
            // The counter b took last, with the tag a's program made for it (as a datagram a sent
            // and b took would carry, played again).
            const u64 taken = m_b->Backend().m_trust.at(A_Id()).m_datagrams.m_newest;
            const size_t size = datagram.size();
            datagram.resize(size + k_datagram_proof_size);
            EXPECT_TRUE(Prove_Datagram(m_a->Backend().m_trust.at(B_Id()).m_key, A_Id(), B_Id(), taken, datagram.data(), size));
            break;
        }
        }
        return datagram;
    }

    // Sent from a's own socket: the address and port b knows as a's, past a's transport.
    void Send_From_A(const std::vector<u8>& datagram)
    {
        ASSERT_TRUE(Link_Forger::Send_From(m_a->Backend().m_host->socket, m_b->Get_Port(), datagram));
    }

    // Every link of both sides, with its transport peer and that peer's connection: what a dropped
    // or opened-again link changes.
    struct Link_State {
        const Online_Link* m_link;
        const ENetPeer* m_peer;
        u32 m_connect_id;
        bool operator==(const Link_State& other) const
        {
            return m_link == other.m_link && m_peer == other.m_peer && m_connect_id == other.m_connect_id;
        }
    };
    std::vector<Link_State> Links(Online_Context& context)
    {
        std::vector<Link_State> links;
        for (const Online_Link* link : context.Backend().m_links) {
            EXPECT_TRUE(link->m_connected);
            EXPECT_EQ(ENET_PEER_STATE_CONNECTED, link->m_peer->state);
            links.push_back({link, link->m_peer, link->m_peer->connectID});
        }
        return links;
    }
};

TEST_P(Online_Link_Proof, A_Forged_Transport_Command_From_The_Partners_Address_Changes_Nothing)
{
    const auto& [c, amount] = GetParam();
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    const auto started = std::chrono::steady_clock::now();
    Link_Both_Ways();
    ASSERT_FALSE(HasFatalFailure());
    // Both links serve, in both directions, before the forger starts.
    ASSERT_TRUE(Send(*m_a, *m_b, "ready"));
    ASSERT_TRUE(Send(*m_b, *m_a, "ready"));
    ASSERT_TRUE(Pump_Until(Both(), [&] { return Drain(*m_b).size() + Drain(*m_a).size() > 0 && A_Peer(true) && A_Peer(false); }));
    Pump_For(Both(), 50);
    Drain(*m_a);
    Drain(*m_b);
    const std::vector<Link_State> links_a = Links(*m_a), links_b = Links(*m_b);
    ASSERT_EQ(2u, links_a.size());
    ASSERT_EQ(2u, links_b.size());
    Online_Backend& b = m_b->Backend();
    const Drop_Kind kind = c.m_proof == Link_Forgery::Played_Again ? Drop_Repeated_Datagram : Drop_Unproven_Datagram;
    const u64 dropped = b.m_dropped[kind];

    // Sent in rounds that the receiving socket's buffer holds, each taken in before the next goes.
    ENetPeer* peer = A_Peer(c.m_on_the_link_to_b);
    ASSERT_NE(nullptr, peer);
    constexpr u32 round = 100;
    for (u32 first = 0; first < amount.m_datagrams; first += round) {
        const u32 last = std::min(amount.m_datagrams, first + round);
        for (u32 n = first; n < last; ++n)
            Send_From_A(Frame(c, peer, n));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Pump_Until(Both(), [&] { return b.m_dropped[kind] >= dropped + last; })) << "taken " << b.m_dropped[kind] - dropped;
    }
    EXPECT_EQ(dropped + amount.m_datagrams, b.m_dropped[kind]);

    // Every genuine message after it arrives, in order, on the links there were.
    std::vector<std::string> sent;
    for (int i = 0; i < 20; ++i) {
        sent.push_back("after " + std::to_string(i));
        ASSERT_TRUE(Send(*m_a, *m_b, sent.back()));
        ASSERT_TRUE(Send(*m_b, *m_a, sent.back()));
    }
    std::vector<std::string> at_a, at_b;
    EXPECT_TRUE(Pump_Until(Both(), [&] {
        for (std::string& packet : Drain(*m_a))
            at_a.push_back(packet);
        for (std::string& packet : Drain(*m_b))
            at_b.push_back(packet);
        return at_a.size() >= sent.size() && at_b.size() >= sent.size();
    }));
    EXPECT_EQ(sent, at_b);
    EXPECT_EQ(sent, at_a);
    EXPECT_TRUE(links_a == Links(*m_a)) << "a's links were dropped or opened again";
    EXPECT_TRUE(links_b == Links(*m_b)) << "b's links were dropped or opened again";
    EXPECT_EQ(0u, m_a->Backend().m_links_dropped);
    EXPECT_EQ(0u, b.m_links_dropped);
    EXPECT_EQ(0u, b.m_dropped[Drop_Unproven_Message]) << "nothing forged reached the messages";

    // Named in the log: one line when the first came, then at most one for each second since.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    const auto lines = log->Find("Online: dropped ");
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 2u + u32(seconds.count()));
}

INSTANTIATE_TEST_SUITE_P(Forgeries, Online_Link_Proof,
                         ::testing::Combine(::testing::ValuesIn(g_link_forgeries), ::testing::ValuesIn(g_amounts)),
                         [](const ::testing::TestParamInfo<std::tuple<Link_Forgery, Amount>>& info) {
                             return std::string(std::get<0>(info.param).m_name) + "_" + std::get<1>(info.param).m_name;
                         });

} // namespace
