// Two lock-step buffers over the online layer's real links, joined in a lobby, each sending the hash
// of the frames it consumed every 60 steps: a forger that sends the transport's own commands (a
// reliable send with the next sequence number, a disconnect) from the host's address and port,
// alone or in a flood, changes nothing: both consume the same frames, frame by frame, every hash
// arrives and is equal, and no step waits anywhere near as long as the waiting screen's 5 s.
#include "Core/Poll_Until.h"
#include "Core/Scratch_Folder.h"
#include "Events/Event_Manager.h"
#include "Network/Lockstep/Controller_Buffer.h"
#include "Network/Lockstep/Input_Frame_Controller.h"
#include "Network/Network_Impl.h"
#include "Network/Lockstep/Tests/Lobby_Pair.h"
#include "Network/Network_Listener.h"
#include "Online/Online_Context.h"
#include "Online/Tests/Link/Link_Forger.h"
#include "Online/enet/Online_Backend.h"
#include "System/Input/Tessery_Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace JQZ_ORVO;
using Testing::Lobby_Matching;

namespace {

constexpr float Step = 1.0f / 60.0f;
constexpr u32 Hash_Type = 9;
constexpr u32 Hash_Interval = 60;
// What the game waits for its partner's input before it shows the waiting screen.
constexpr float Waiting_Screen_Seconds = 5.0f;

// A buffer whose pad is the test's and whose packets go over the machine's network. It hears the
// partner's packets on that network itself: the network a buffer takes by default is the one made
// last in the process, which here is the client's, and the host's buffer would take its own
// packets, as the client receives them, for its partner's.
class Networked_Buffer : public Controller_Buffer {
public:
    Networked_Buffer(u32 this_player, Event_Manager* events, Network* network)
        : Controller_Buffer(2, this_player, events, network), m_network(network)
    {
    }
    Controller_State m_pad = {};

protected:
    Controller_State Read_Pad(Game_Controller*) override { return m_pad; }
    void Post_Packet(const u8 (&bytes)[Player_Input_Packet::Size]) override
    {
        m_network->Send(nlid, bytes, Player_Input_Packet::Size, false);
    }

private:
    Network* m_network;
};

// Keeps the partner's step hashes.
class Hash_Listener : public Network_Listener {
public:
    explicit Hash_Listener(Network* network) : Network_Listener(Hash_Type, network) {}
    void Receive(u32 type, const void* data, u32 size) override
    {
        if (type == Hash_Type && size == sizeof(u64))
            m_hashes.push_back(*static_cast<const u64*>(data));
    }
    std::vector<u64> m_hashes;
};

// What one step consumed: its frame number and both players' pad values as the step reads them.
struct Consumed_Step {
    u32 m_frame;
    Controller_State m_players[2];

    bool operator==(const Consumed_Step& other) const
    {
        return m_frame == other.m_frame && std::memcmp(m_players, other.m_players, sizeof m_players) == 0;
    }
};

std::ostream& operator<<(std::ostream& out, const Consumed_Step& step)
{
    out << "frame " << step.m_frame << ":";
    for (const Controller_State& player : step.m_players) {
        out << " [";
        for (float value : player.values)
            out << ' ' << value;
        out << " ]";
    }
    return out;
}

// One machine: its online context, network, buffer, and what it consumed.
struct Machine {
    std::unique_ptr<Online_Context> m_context;
    Lobby_Matching m_matching;
    std::unique_ptr<Network_Impl> m_network;
    Owner_Ptr<Event_Manager> m_events;
    std::unique_ptr<Networked_Buffer> m_buffer;
    std::unique_ptr<Hash_Listener> m_hashes;
    std::vector<Consumed_Step> m_steps;
    u32 m_consumed = 0;
    u64 m_hash = 1469598103934665603ull;
    std::vector<u64> m_sent_hashes;
    float m_longest_stall = 0.0f;

    void Update()
    {
        Online_Context_Scope scope(*m_context);
        m_network->Update(Step);
    }
    // One frame of play: the pad as the step's script says, a step when both inputs are there.
    void Play(u32 player, u32 step)
    {
        Online_Context_Scope scope(*m_context);
        const u32 period = player == 0 ? 7 : 11;
        m_buffer->m_pad.values[Pad_A] = step % period == 3 ? 1.0f : 0.0f;
        m_buffer->m_pad.values[Pad_Left_X] = float(int(step % 50) - 25) / 25.0f;
        if (m_buffer->Push_Local_Frame(nullptr, 0, 0, Step) == 1) {
            ++m_consumed;
            Consumed_Step consumed = {m_buffer->Get_Local_Consumed_Frame(), {}};
            for (u32 p = 0; p < 2; ++p) {
                const Player_Input_Frame& frame = m_buffer->Get_Player_Frame(p);
                Controller_State& state = consumed.m_players[p];
                if (auto* mapped = dynamic_cast<Mapped_Controller*>(frame.m_controller))
                    mapped->Get_Device()->Get_State(&state);
                for (size_t i = 0; i < sizeof state; ++i)
                    m_hash = (m_hash ^ reinterpret_cast<const u8*>(&state)[i]) * 1099511628211ull;
            }
            m_steps.push_back(consumed);
            if (m_consumed % Hash_Interval == 0) {
                m_sent_hashes.push_back(m_hash);
                m_network->Send(Hash_Type, &m_hash, sizeof m_hash, true);
            }
        }
        m_longest_stall = std::max(m_longest_stall, m_buffer->Get_Stalled_Seconds());
    }
};

struct Link_Forgery {
    const char* m_name;
    Link_Forger::Command m_command;
    bool m_on_the_link_to_the_client; // else the client's link to the host (the host only acknowledges there)
    bool m_sent_at_time_zero;
    u32 m_datagrams;
};

const Link_Forgery g_forgeries[] = {
    {"Reliable_Send", Link_Forger::Command::Reliable_Send, true, false, 1},
    {"Disconnect", Link_Forger::Command::Disconnect, true, false, 1},
    {"Disconnect_Sent_At_Time_Zero", Link_Forger::Command::Disconnect, true, true, 1},
    {"Disconnect_Of_The_Clients_Link", Link_Forger::Command::Disconnect, false, true, 1},
    {"Reliable_Sends_In_A_Flood", Link_Forger::Command::Reliable_Send, true, false, 3000},
    {"Disconnects_In_A_Flood", Link_Forger::Command::Disconnect, true, true, 3000},
};

class Coop_Link_Proof_Test : public ::testing::TestWithParam<Link_Forgery> {
protected:
    void SetUp() override
    {
        m_root = Testing::Make_Scratch_Folder("tessery-link-proof-");
        ASSERT_FALSE(m_root.empty());
        Testing::Join_Lobby_Pair(m_root, {&m_host, &m_client}, m_host, m_client,
                                 [this](const auto& done) { return Pump_Until(done); });
        if (HasFatalFailure())
            return;
        u32 player = 0;
        for (Machine* m : {&m_host, &m_client}) {
            Online_Context_Scope scope(*m->m_context);
            Create_Event_Manager(m->m_events, true);
            m->m_buffer = std::make_unique<Networked_Buffer>(player++, m->m_events.Get(), m->m_network.get());
            m->m_hashes = std::make_unique<Hash_Listener>(m->m_network.get());
            m->m_buffer->Enable();
        }
    }
    void TearDown() override
    {
        for (Machine* m : {&m_host, &m_client}) {
            if (!m->m_context)
                continue;
            Online_Context_Scope scope(*m->m_context);
            m->m_hashes.reset();
            m->m_buffer.reset();
            m->m_network.reset();
            m->m_context.reset();
        }
        Online_Context::Clear_Current();
        Testing::Remove_Tree(m_root);
    }
    bool Pump_Until(const std::function<bool()>& done)
    {
        return Testing::Pump_Machines_Until({&m_host, &m_client}, done);
    }

    // The host's end of the link the forgery names.
    ENetPeer* Host_Peer(bool on_the_link_to_the_client)
    {
        const u64 client = m_client.m_context->Get_User_Id().ConvertToUint64();
        for (Online_Link* link : m_host.m_context->Backend().m_links)
            if (link->m_user == client && link->m_outgoing == on_the_link_to_the_client && link->m_connected)
                return link->m_peer;
        return nullptr;
    }

    std::string m_root;
    Machine m_host, m_client;
};

} // namespace

TEST_P(Coop_Link_Proof_Test, Forged_Transport_Commands_From_The_Hosts_Address_Change_Nothing)
{
    const Link_Forgery& c = GetParam();
    constexpr u32 steps = 900, forge_at = 300, round = 100;
    Online_Backend& client = m_client.m_context->Backend();
    const u64 dropped = client.m_dropped[Drop_Unproven_Datagram];
    u32 forged = 0;
    u32 step = 0;
    const bool done = Pump_Until([&] {
        if (m_host.m_consumed >= forge_at && forged < c.m_datagrams) {
            // The sequence numbers read off the wire as the forgery goes out.
            ENetPeer* peer = Host_Peer(c.m_on_the_link_to_the_client);
            EXPECT_NE(nullptr, peer);
            for (u32 n = 0; peer != nullptr && n < round && forged < c.m_datagrams; ++n, ++forged)
                EXPECT_TRUE(Link_Forger::Send_From(m_host.m_context->Backend().m_host->socket, m_client.m_context->Get_Port(),
                                                   Link_Forger::Frame(c.m_command, *peer, c.m_sent_at_time_zero, n)));
        }
        if (m_host.m_consumed < steps || m_client.m_consumed < steps) {
            m_host.Play(0, step);
            m_client.Play(1, step);
            ++step;
        }
        return m_host.m_consumed >= steps && m_client.m_consumed >= steps &&
               m_host.m_hashes->m_hashes.size() == steps / Hash_Interval &&
               m_client.m_hashes->m_hashes.size() == steps / Hash_Interval &&
               client.m_dropped[Drop_Unproven_Datagram] >= dropped + c.m_datagrams;
    });
    EXPECT_TRUE(done) << "host " << m_host.m_consumed << " steps, " << m_host.m_hashes->m_hashes.size()
                      << " hashes; client " << m_client.m_consumed << " steps, " << m_client.m_hashes->m_hashes.size()
                      << " hashes; " << client.m_dropped[Drop_Unproven_Datagram] - dropped << " forged dropped";
    EXPECT_EQ(c.m_datagrams, forged);
    EXPECT_EQ(dropped + c.m_datagrams, client.m_dropped[Drop_Unproven_Datagram]) << "each forged datagram dropped";
    // Both consumed the same frames, step by step (the first difference names the frame).
    const size_t common = std::min(m_host.m_steps.size(), m_client.m_steps.size());
    EXPECT_GE(common, size_t(steps));
    const auto differ = std::mismatch(m_host.m_steps.begin(), m_host.m_steps.begin() + common, m_client.m_steps.begin());
    if (differ.first != m_host.m_steps.begin() + common)
        ADD_FAILURE() << "step " << differ.first - m_host.m_steps.begin() << " differs; host " << *differ.first
                      << "; client " << *differ.second;
    // The hashes equal, each as the other side sent it.
    EXPECT_EQ(m_host.m_sent_hashes, m_client.m_sent_hashes);
    EXPECT_EQ(m_host.m_sent_hashes, m_client.m_hashes->m_hashes);
    EXPECT_EQ(m_client.m_sent_hashes, m_host.m_hashes->m_hashes);
    EXPECT_LT(m_host.m_longest_stall, Waiting_Screen_Seconds);
    EXPECT_LT(m_client.m_longest_stall, Waiting_Screen_Seconds);
    EXPECT_EQ(0u, m_host.m_context->Backend().m_links_dropped);
    EXPECT_EQ(0u, client.m_links_dropped);
    EXPECT_EQ(0u, m_host.m_buffer->Get_Refused_Packet_Count() + m_client.m_buffer->Get_Refused_Packet_Count());
}

INSTANTIATE_TEST_SUITE_P(Forgeries, Coop_Link_Proof_Test, ::testing::ValuesIn(g_forgeries),
                         [](const ::testing::TestParamInfo<Link_Forgery>& info) { return std::string(info.param.m_name); });
