// Every message between two programs proves its sender: a message on the sender's own link, in a
// datagram the sender's program sends (so with its transport fields and its datagram proof right),
// is still dropped (and counted) without the seal that only the two programs can make.
#include "Online_Test_Support.h"
#include "enet/Online_Backend.h"

#include <chrono>
#include <cstring>
#include <enet/enet.h>

namespace {

using JQZ_ORVO::u64;
using JQZ_ORVO::u8;
using JQZ_ORVO::u32;

TEST(Sip_Hash, Matches_The_Published_Vectors)
{
    // The key 00 01 .. 0f and the messages 00 01 .. of each length, as in the construction's paper.
    u8 key_bytes[16];
    u8 message[63];
    for (u8 i = 0; i < 16; ++i)
        key_bytes[i] = i;
    for (u8 i = 0; i < 63; ++i)
        message[i] = i;
    const Sip_Key key = Sip_Key_From_Bytes(key_bytes);
    struct Vector {
        size_t m_length;
        u64 m_tag;
    };
    const Vector vectors[] = {{0, 0x726fdb47dd0e0e31ull}, {8, 0x93f5f5799a932462ull}, {15, 0xa129ca6149be45e5ull},
                              {63, 0x958a324ceb064572ull}};
    for (const Vector& v : vectors)
        EXPECT_EQ(v.m_tag, Sip_Hash_24(key, message, v.m_length)) << v.m_length << " bytes";
    EXPECT_TRUE(Tags_Equal(0x1234, 0x1234));
    EXPECT_FALSE(Tags_Equal(0x1234, 0x1235));
    EXPECT_FALSE(Tags_Equal(0x8000000000000000ull, 0));
}

Run_Secret Secret_Of(u8 fill)
{
    Run_Secret secret;
    for (u8& byte : secret.m_bytes)
        byte = fill++;
    return secret;
}

TEST(Peer_Seal, Both_Sides_Draw_One_Key_That_Needs_Both_Secrets)
{
    const Run_Secret a = Secret_Of(1), b = Secret_Of(100), other = Secret_Of(200);
    const Sip_Key key = Pair_Key(7, a, 9, b);
    const Sip_Key mirrored = Pair_Key(9, b, 7, a);
    EXPECT_EQ(key.m_k0, mirrored.m_k0);
    EXPECT_EQ(key.m_k1, mirrored.m_k1);
    for (const Sip_Key& differs : {Pair_Key(7, other, 9, b), Pair_Key(7, a, 9, other), Pair_Key(7, a, 8, b)})
        EXPECT_FALSE(differs.m_k0 == key.m_k0 && differs.m_k1 == key.m_k1);
    Run_Secret parsed;
    ASSERT_TRUE(parsed.From_Hex(a.To_Hex()));
    EXPECT_TRUE(parsed == a);
    EXPECT_FALSE(parsed.From_Hex("0011"));
    EXPECT_FALSE(parsed.From_Hex(std::string(31, '0') + "g"));
}

TEST(Peer_Seal, A_Seal_Opens_Only_For_Its_Key_Users_And_Bytes)
{
    const Sip_Key key = Pair_Key(7, Secret_Of(1), 9, Secret_Of(100));
    const std::string text = "a partner's frame";
    const std::string sealed = Seal_Message(key, 7, 9, Seal_Unreliable, 42, text.data(), text.size());
    ASSERT_EQ(text.size() + k_seal_size, sealed.size());
    const auto bytes = [](const std::string& s) { return reinterpret_cast<const u8*>(s.data()); };
    Seal_Stream stream = Seal_Reliable;
    u64 counter = 0;
    size_t length = 0;
    ASSERT_TRUE(Open_Seal(key, 7, 9, bytes(sealed), sealed.size(), stream, counter, length));
    EXPECT_EQ(Seal_Unreliable, stream);
    EXPECT_EQ(42u, counter);
    EXPECT_EQ(text, sealed.substr(0, length));

    const Sip_Key other = Pair_Key(7, Secret_Of(2), 9, Secret_Of(100));
    EXPECT_FALSE(Open_Seal(other, 7, 9, bytes(sealed), sealed.size(), stream, counter, length)) << "another key";
    EXPECT_FALSE(Open_Seal(key, 9, 7, bytes(sealed), sealed.size(), stream, counter, length)) << "turned back";
    EXPECT_FALSE(Open_Seal(key, 7, 9, bytes(sealed), k_seal_size - 1, stream, counter, length)) << "too short";
    // Any byte changed: of the message, of the kind, of the counter, of the tag.
    for (size_t at : {size_t(0), text.size() - 1, text.size(), text.size() + 1, text.size() + 9, sealed.size() - 1}) {
        std::string changed = sealed;
        changed[at] = char(changed[at] ^ 0x01);
        EXPECT_FALSE(Open_Seal(key, 7, 9, bytes(changed), changed.size(), stream, counter, length)) << "byte " << at;
    }
}

// What a forger puts on the wire from the sender's address and port.
struct Forgery {
    const char* m_name;
    enum Kind {
        No_Seal,
        Wrong_Tag,
        Another_Programs_Key,
        Sealed_The_Other_Way,
        Sealed_For_The_Other_Channel,
        Played_Again,
    } m_kind;
    u8 m_channel;
    bool m_reliable;
};

const Forgery g_forgeries[] = {
    {"No_Seal", Forgery::No_Seal, 0, true},
    {"No_Seal_Unreliable", Forgery::No_Seal, 0, false},
    {"A_Wrong_Tag", Forgery::Wrong_Tag, 0, false},
    {"Another_Programs_Key", Forgery::Another_Programs_Key, 0, true},
    {"Sealed_The_Other_Way", Forgery::Sealed_The_Other_Way, 0, true},
    {"A_Control_Message_On_The_Peer_To_Peer_Channel", Forgery::Sealed_For_The_Other_Channel, 0, true},
    {"A_Peer_To_Peer_Message_On_The_Control_Channel", Forgery::Sealed_For_The_Other_Channel, 1, true},
    {"A_Control_Message_Without_A_Seal", Forgery::No_Seal, 1, true},
    {"A_Genuine_Message_Played_Again", Forgery::Played_Again, 0, true},
};

class Online_Proof : public Online_Pair_Test, public ::testing::WithParamInterface<Forgery> {
protected:
    // Puts bytes on a's own link to b, in a datagram a's program sends (and proves).
    void Put_On_The_Wire(const std::string& bytes, u8 channel, bool reliable)
    {
        Online_Backend& a = m_a->Backend();
        Online_Link* link = a.Outgoing_Link(m_b->Get_User_Id().ConvertToUint64(), false);
        ASSERT_NE(nullptr, link);
        ASSERT_TRUE(link->m_connected);
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        ASSERT_EQ(0, enet_peer_send(link->m_peer, channel, packet));
        enet_host_flush(a.m_host);
    }
};

TEST_P(Online_Proof, A_Datagram_From_The_Senders_Address_Without_Its_Proof_Is_Dropped_And_Counted)
{
    const Forgery& c = GetParam();
    Link_Both_Ways();
    ASSERT_FALSE(HasFatalFailure());

    Online_Backend& a = m_a->Backend();
    Online_Backend& b = m_b->Backend();
    const u64 a_id = m_a->Get_User_Id().ConvertToUint64(), b_id = m_b->Get_User_Id().ConvertToUint64();
    const std::string text = "goodbye from a forger";
    const Seal_Stream stream = c.m_channel == 1 ? Seal_Control : c.m_reliable ? Seal_Reliable : Seal_Unreliable;
    const Sip_Key key = a.m_trust.at(b_id).m_key;
    std::string forged;
    switch (c.m_kind) {
    case Forgery::No_Seal:
        forged = text;
        break;
    case Forgery::Wrong_Tag:
        ASSERT_TRUE(a.Seal_For(b_id, stream, text.data(), text.size(), forged));
        forged.back() = char(forged.back() ^ 1);
        break;
    case Forgery::Another_Programs_Key: {
        Run_Secret guess;
        ASSERT_TRUE(Make_Run_Secret(guess));
        forged = Seal_Message(Pair_Key(a_id, guess, b_id, b.m_secret), a_id, b_id, stream, 1000, text.data(), text.size());
        break;
    }
    case Forgery::Sealed_The_Other_Way:
        forged = Seal_Message(key, b_id, a_id, stream, 1000, text.data(), text.size());
        break;
    case Forgery::Sealed_For_The_Other_Channel:
        forged = Seal_Message(key, a_id, b_id, c.m_channel == 1 ? Seal_Reliable : Seal_Control, 1000, text.data(), text.size());
        break;
    case Forgery::Played_Again:
        // Sealed as a's program seals; it arrives once, and the same datagram again is not taken.
        ASSERT_TRUE(a.Seal_For(b_id, stream, text.data(), text.size(), forged));
        Put_On_The_Wire(forged, c.m_channel, c.m_reliable);
        ASSERT_TRUE(Pump_Until(Both(), [&] { return Drain(*m_b) == std::vector<std::string>{text}; }));
        break;
    }
    const u64 unproven = b.m_dropped[Drop_Unproven_Message], repeated = b.m_dropped[Drop_Repeated_Message];
    Put_On_The_Wire(forged, c.m_channel, c.m_reliable);
    // Then a genuine message: the link still serves, and nothing came before it.
    ASSERT_TRUE(Send(*m_a, *m_b, "after"));
    std::vector<std::string> received;
    ASSERT_TRUE(Pump_Until(Both(), [&] {
        for (std::string& packet : Drain(*m_b))
            received.push_back(packet);
        return !received.empty();
    }));
    EXPECT_EQ(std::vector<std::string>{"after"}, received);
    if (c.m_kind == Forgery::Played_Again) {
        EXPECT_EQ(repeated + 1, b.m_dropped[Drop_Repeated_Message]);
        EXPECT_EQ(unproven, b.m_dropped[Drop_Unproven_Message]);
    } else {
        EXPECT_EQ(unproven + 1, b.m_dropped[Drop_Unproven_Message]);
    }
}

INSTANTIATE_TEST_SUITE_P(Forgeries, Online_Proof, ::testing::ValuesIn(g_forgeries),
                         [](const ::testing::TestParamInfo<Forgery>& info) { return std::string(info.param.m_name); });

// The frames' sender runs its program's pump between sends, as a game does every frame. A program
// that does not pump for a fifth of the link's time-out takes itself for stopped and opens its links
// again, and an unreliable message on the old link is rightly lost: the time-out is long here, so a
// test process starved of the processors for seconds on a busy machine is not taken for stopped.
class Online_Proof_Frames : public Online_Proof {
protected:
    Online_Proof_Frames() { m_link_timeout_ms = 60000; }
};

TEST_F(Online_Proof_Frames, An_Unreliable_Message_The_Transport_Sends_Reliably_Is_Taken)
{
    Link_Both_Ways();
    ASSERT_FALSE(HasFatalFailure());
    // After 65,535 unreliable packets on a channel with no reliable one between, ENet sends the
    // next one reliably; a game sends its frames unreliably for many minutes in a row.
    Online_Context_Scope scope(*m_a);
    auto pumped = std::chrono::steady_clock::now();
    for (u32 i = 0; i < 0xFFFF; ++i) {
        const std::string frame = "frame " + std::to_string(i);
        ASSERT_TRUE(SteamNetworking()->SendP2PPacket(m_b->Get_User_Id(), frame.data(), (u32)frame.size(),
                                                     P2P_Send_Unreliable_No_Delay, 0));
        if (i % 1024 == 0 || std::chrono::steady_clock::now() - pumped > std::chrono::milliseconds(50)) {
            Pump_For(Both(), 0);
            Drain(*m_b);
            pumped = std::chrono::steady_clock::now();
        }
    }
    const std::string last = "the frame sent reliably";
    ASSERT_TRUE(SteamNetworking()->SendP2PPacket(m_b->Get_User_Id(), last.data(), (u32)last.size(),
                                                 P2P_Send_Unreliable_No_Delay, 0));
    bool taken = false;
    EXPECT_TRUE(Pump_Until(Both(), [&] {
        for (const std::string& packet : Drain(*m_b))
            taken = taken || packet == last;
        return taken;
    }));
    EXPECT_EQ(0u, m_b->Backend().m_dropped[Drop_Unproven_Message]);
}

TEST_F(Online_Proof, A_Forged_Leave_Keeps_The_Member_In_The_Lobby)
{
    CSteamID lobby;
    Open_Lobby_Of_Two(lobby);
    ASSERT_FALSE(HasFatalFailure());
    const auto members = [&] {
        Online_Context_Scope scope(*m_a);
        return SteamMatchmaking()->GetNumLobbyMembers(lobby);
    };
    ASSERT_EQ(2, members());

    // b's leave, as its control message reads, put on b's own link without b's seal.
    std::string leave(k_control_header, '\0');
    leave[0] = char(Control_Leave);
    for (int i = 0; i < 8; ++i)
        leave[4 + i] = char((lobby.ConvertToUint64() >> (8 * i)) & 0xFF);
    Online_Backend& b = m_b->Backend();
    Online_Link* link = b.Outgoing_Link(m_a->Get_User_Id().ConvertToUint64(), false);
    ASSERT_NE(nullptr, link);
    const u64 unproven = m_a->Backend().m_dropped[Drop_Unproven_Message];
    enet_peer_send(link->m_peer, 1, enet_packet_create(leave.data(), leave.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(b.m_host);
    ASSERT_TRUE(Pump_Until(Both(), [&] { return m_a->Backend().m_dropped[Drop_Unproven_Message] > unproven; }));
    EXPECT_EQ(2, members());
    EXPECT_EQ(unproven + 1, m_a->Backend().m_dropped[Drop_Unproven_Message]);
}

} // namespace
