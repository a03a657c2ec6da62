// What goes over the wire between two programs, read off it, and what a stranger who knows only a
// program's port can do to it: every datagram leaves through the transport's send hook with its
// proof (a host without the hook sends nothing and says so), and a stream of empty or junk
// datagrams from the stranger's own address stalls no play and keeps no joiner out.
#include "Online_Test_Support.h"
#include "enet/Online_Backend.h"

#include "Core/Log_Capture.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u64;
using JQZ_ORVO::u8;

u64 Id_Of(Online_Context& context)
{
    return context.Get_User_Id().ConvertToUint64();
}

/// The datagrams waiting on a program's socket, taken off it before its transport reads them.
std::vector<std::vector<u8>> Take_Off_The_Wire(ENetSocket socket)
{
    std::vector<std::vector<u8>> datagrams;
    for (;;) {
        std::vector<u8> datagram(8192);
        const ssize_t size = recv(socket, datagram.data(), datagram.size(), MSG_DONTWAIT);
        if (size < 0)
            return datagrams;
        datagram.resize(size_t(size));
        datagrams.push_back(std::move(datagram));
    }
}

class Online_Wire : public Online_Pair_Test {
};

TEST_F(Online_Wire, Every_Datagram_Between_Two_Programs_Carries_Its_Proof_Over_All_Its_Bytes)
{
    Link_Both_Ways();
    ASSERT_FALSE(HasFatalFailure());
    Online_Backend& a = m_a->Backend();
    Online_Backend& b = m_b->Backend();
    const Sip_Key key = a.m_trust.at(Id_Of(*m_b)).m_key;

    // a sends, pumping alone; b's transport does not read, so what a sent waits on b's socket.
    std::vector<std::vector<u8>> taken;
    for (int i = 0; i < 20 && taken.size() < 20; ++i) {
        ASSERT_TRUE(Send(*m_a, *m_b, std::string(40 + 60 * i, char('a' + i))));
        Pump_For({m_a.get()}, 20);
        for (std::vector<u8>& datagram : Take_Off_The_Wire(b.m_host->socket))
            taken.push_back(std::move(datagram));
    }
    ASSERT_GE(taken.size(), 20u);
    u64 last = 0;
    for (const std::vector<u8>& datagram : taken) {
        u64 counter = 0;
        size_t length = 0;
        ASSERT_TRUE(Check_Datagram(key, Id_Of(*m_a), Id_Of(*m_b), datagram.data(), datagram.size(), counter, length))
            << datagram.size() << "-byte datagram";
        EXPECT_EQ(datagram.size(), length + k_datagram_proof_size) << "the tag covers every byte before it";
        EXPECT_GT(counter, last) << "each datagram counts on from the one before";
        last = counter;
    }
    // A flipped bit anywhere in the datagram, its proof included, fails the check.
    const std::vector<u8>& sample = taken.back();
    for (size_t at = 0; at < sample.size(); ++at) {
        std::vector<u8> flipped = sample;
        flipped[at] ^= 0x10;
        u64 counter = 0;
        size_t length = 0;
        EXPECT_FALSE(Check_Datagram(key, Id_Of(*m_a), Id_Of(*m_b), flipped.data(), flipped.size(), counter, length))
            << "byte " << at;
    }
    // What was taken off is sent again by the transport: the link goes on.
    ASSERT_TRUE(Send(*m_a, *m_b, "after"));
    std::vector<std::string> at_b;
    ASSERT_TRUE(Pump_Until(Both(), [&] {
        for (std::string& packet : Drain(*m_b))
            at_b.push_back(packet);
        return !at_b.empty() && at_b.back() == "after";
    }));
    EXPECT_EQ(0u, a.m_links_dropped);
}

TEST_F(Online_Wire, A_Host_Without_Its_Send_Hook_Sends_Nothing_And_Says_So)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    Online_Backend& a = m_a->Backend();
    Online_Backend& b = m_b->Backend();
    {
        Online_Context_Scope scope(*m_b);
        ASSERT_TRUE(SteamNetworking()->AcceptP2PSessionWithUser(m_a->Get_User_Id()));
    }
    const ENetSendCallback hook = a.m_host->send;
    ASSERT_NE(nullptr, hook);
    a.m_host->send = nullptr;

    ASSERT_TRUE(Send(*m_a, *m_b, "unheard"));
    Pump_For({m_a.get()}, 300);
    EXPECT_TRUE(Take_Off_The_Wire(b.m_host->socket).empty()) << "a datagram left without the hook";
    EXPECT_EQ(0u, a.m_host->totalSentPackets);
    EXPECT_FALSE(log->Find("Online: the transport has no send hook: it sends nothing.").empty());

    // With the hook back, the same link gets through.
    a.m_host->send = hook;
    std::vector<std::string> at_b;
    EXPECT_TRUE(Pump_Until(Both(), [&] {
        for (std::string& packet : Drain(*m_b))
            at_b.push_back(packet);
        return !at_b.empty();
    }));
    EXPECT_EQ(std::vector<std::string>{"unheard"}, at_b);
}

// A stranger on this machine who sends from an address and port of its own.
class Stranger {
public:
    Stranger()
    {
        m_socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(0, bind(m_socket, reinterpret_cast<const sockaddr*>(&any), sizeof any));
    }
    ~Stranger() { close(m_socket); }
    /// Sends to `port` what is due at `per_second` since the stream began (at most a burst at once).
    void Stream_To(u16 port, size_t bytes, u32 per_second)
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_sent == 0)
            m_started = now;
        const double seconds = std::chrono::duration<double>(now - m_started).count();
        const u64 due = u64(seconds * per_second) + 1;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::vector<u8> junk(bytes, 0xA7);
        for (u32 burst = 0; m_sent < due && burst < 200; ++burst, ++m_sent)
            sendto(m_socket, junk.data(), junk.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    u64 Sent() const { return m_sent; }

private:
    int m_socket = -1;
    u64 m_sent = 0;
    std::chrono::steady_clock::time_point m_started;
};

struct Stream {
    const char* m_name;
    size_t m_bytes;
    u32 m_per_second;
    Drop_Kind m_counted_as;
    const char* m_logged_as;
};

const Stream g_streams[] = {
    {"Empty_Datagrams", 0, 2000, Drop_Empty_Or_Long_Datagram, "empty or over-long datagram(s)"},
    {"Junk_Datagrams", 20, 1000, Drop_Unproven_Datagram, "datagram(s) without their sender's proof"},
};

class Online_Wire_Stream : public Online_Wire, public ::testing::WithParamInterface<Stream> {
};

TEST_P(Online_Wire_Stream, From_A_Strangers_Address_Stalls_No_Play_And_Keeps_No_Joiner_Out)
{
    const Stream& stream = GetParam();
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    Link_Both_Ways();
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<Online_Context> joiner = Make_Context();
    const std::vector<Online_Context*> all = {m_a.get(), m_b.get(), joiner.get()};
    Online_Backend& b = m_b->Backend();
    Stranger stranger;

    {
        Online_Context_Scope scope(*m_b);
        ASSERT_TRUE(SteamNetworking()->AcceptP2PSessionWithUser(joiner->Get_User_Id()));
    }

    // The stream runs a while first; then a and b answer each other in turn while the joiner opens
    // its link to b.
    const auto streaming = std::chrono::steady_clock::now();
    Pump_Until(all, [&] {
        stranger.Stream_To(m_b->Get_Port(), stream.m_bytes, stream.m_per_second);
        return std::chrono::steady_clock::now() - streaming > std::chrono::milliseconds(600);
    });
    ASSERT_TRUE(Send(*joiner, *m_b, "joining"));
    constexpr int k_turns = 120;
    int turn = 0;
    bool joined = false;
    ASSERT_TRUE(Send(*m_a, *m_b, "turn 0"));
    const bool played = Pump_Until(all, [&] {
        stranger.Stream_To(m_b->Get_Port(), stream.m_bytes, stream.m_per_second);
        for (auto& [from, text] : Drain_With_Senders(*m_b)) {
            if (from == joiner->Get_User_Id()) {
                EXPECT_EQ("joining", text);
                joined = true;
                continue;
            }
            EXPECT_EQ("turn " + std::to_string(turn), text);
            Send(*m_b, *m_a, "turn " + std::to_string(++turn));
        }
        for (std::string& text : Drain(*m_a)) {
            EXPECT_EQ("turn " + std::to_string(turn), text);
            Send(*m_a, *m_b, "turn " + std::to_string(++turn));
        }
        return turn >= k_turns && joined;
    });
    EXPECT_TRUE(played) << turn << " turns played, the joiner " << (joined ? "linked" : "kept out") << ", "
                        << stranger.Sent() << " datagrams from the stranger";
    EXPECT_EQ(0u, m_a->Backend().m_links_dropped);
    EXPECT_EQ(0u, b.m_links_dropped);
    // The stream was read, counted and logged, at most once a second.
    EXPECT_GE(b.m_dropped[stream.m_counted_as], std::min<u64>(stranger.Sent(), 100));
    const auto lines = log->Find(stream.m_logged_as);
    EXPECT_GE(lines.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Streams, Online_Wire_Stream, ::testing::ValuesIn(g_streams),
                         [](const ::testing::TestParamInfo<Stream>& info) { return std::string(info.param.m_name); });

} // namespace
