// Tests of the network synchronizer: two machines in one process, each with its loopback network,
// system event manager, synchronizer manager and a clock of its own that the test moves.
#include "Core/Log_Capture.h"
#include "Events/Event_Listener.h"
#include "Events/Event_Manager.h"
#include "Network/Network_Event_Link.h"
#include "Network/Tests/Loopback_Network.h"
#include "Network/Lockstep/Network_Clock.h"
#include "Network/Network_Error.h"
#include "Network/Lockstep/Network_Synchronizer.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

constexpr float Sync_Step = 1.0f / 60.0f;

class Recording_Owner : public Network_Synchronizer_Owner {
public:
    Recording_Owner(u32 id_base, Network_Synchronizer_Manager& manager) : Network_Synchronizer_Owner(id_base, &manager) {}
    void On_Synchronized(u32 n) override { m_done.push_back(n); }
    void On_Synchronize_Failed(u32 n) override { m_failed.push_back(n); }
    std::vector<u32> m_done;
    std::vector<u32> m_failed;
};

// Network errors raised on one machine.
class Error_Recorder : public System_Event_Handler<Network_Error_Event> {
public:
    explicit Error_Recorder(Event_Manager* events) : System_Event_Handler<Network_Error_Event>(events) {}
    void On_Event(const Network_Error_Event* payload) override { m_codes.push_back(payload->m_code); }
    std::vector<u32> m_codes;
};

struct Sync_Machine {
    Sync_Machine(bool client, Online_Matching& matching)
        : m_network(client), m_events(true, &m_network, &matching), m_manager(Links(matching), false),
          m_owner(10, m_manager), m_errors(&m_events)
    {
    }
    Synchronizer_Links Links(Online_Matching& matching)
    {
        Synchronizer_Links links;
        links.m_events = &m_events;
        links.m_network = &m_network;
        links.m_matching = &matching;
        links.m_clock = [this] { return m_clock; };
        return links;
    }
    void Run_Step(float dt = Sync_Step)
    {
        m_network.Update(dt);
        m_events.Dispatch(dt);
        m_manager.Update(dt);
        m_clock = Network_Clock::Add(m_clock, dt);
    }
    bool Ended() const { return !m_owner.m_done.empty() || !m_owner.m_failed.empty(); }
    u32 Sent_Of_Event(u32 id) const
    {
        u32 count = 0;
        for (const auto& m : m_network.m_sent)
            count += m.m_bytes.size() >= 4 && m.m_bytes[0] == id && m.m_bytes[1] == 0 ? 1 : 0;
        return count;
    }

    float m_clock = 1000.0f;
    Loopback_Network m_network;
    Linked_Event_Manager m_events;
    Network_Synchronizer_Manager m_manager;
    Recording_Owner m_owner;
    Error_Recorder m_errors;
};

class Synchronizer_Test : public ::testing::Test {
protected:
    Synchronizer_Test() { Loopback_Network::Connect(m_host.m_network, m_client.m_network); }
    bool Run_Both(int guard = 600)
    {
        for (int i = 0; i < guard; ++i) {
            m_host.Run_Step();
            m_client.Run_Step();
            if (m_host.Ended() && m_client.Ended()) {
                // The errors raised at the end arrive at the next dispatch.
                m_host.m_events.Dispatch(Sync_Step);
                m_client.m_events.Dispatch(Sync_Step);
                return true;
            }
        }
        return false;
    }
    // Steps both machines until the host has ended, then a few more for its error to cross to the
    // partner with the host's next messages.
    void Run_Until_The_Host_Ended()
    {
        for (int i = 0; i < 120 && !m_host.Ended(); ++i) {
            m_host.Run_Step();
            m_client.Run_Step();
        }
        ASSERT_TRUE(m_host.Ended());
        for (int i = 0; i < 3; ++i) {
            m_host.Run_Step();
            m_client.Run_Step();
        }
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time};
    Fixed_Online_Matching m_matching{2};
    Sync_Machine m_host{false, m_matching};
    Sync_Machine m_client{true, m_matching};
};

} // namespace

TEST_F(Synchronizer_Test, Both_Machines_Agree_On_A_Moment_And_Report_It_Once)
{
    struct Row {
        const char* what;
        float client_offset; // the client's clock ahead of the host's
        bool client_first;
    };
    const Row rows[] = {
        {"same clock, host asks first", 0.0f, false},
        {"same clock, client asks first", 0.0f, true},
        {"client clock 3 ms ahead", 0.003f, false},
        {"clock near the end of its window", 0.0f, false},
        // The machines' own clocks need not agree: the handshake runs on the host's.
        {"client clock half a second ahead", 0.5f, false},
        {"client clock 5 s behind", -5.0f, false},
        {"client clock 5 s behind, client asks first", -5.0f, true},
        {"client clock 1000 s ahead", 1000.0f, false},
    };
    for (const Row& row : rows) {
        Fixed_Online_Matching matching{2};
        Sync_Machine host{false, matching};
        Sync_Machine client{true, matching};
        Loopback_Network::Connect(host.m_network, client.m_network);
        if (std::string(row.what).find("window") != std::string::npos)
            host.m_clock = Network_Clock::Period - 0.05f;
        client.m_clock = Network_Clock::Add(host.m_clock, row.client_offset);
        if (row.client_first) {
            client.m_owner.Synchronize(3, false, -1);
            client.Run_Step();
            host.m_clock = Network_Clock::Add(host.m_clock, Sync_Step);
            host.m_owner.Synchronize(3, false, -1);
        } else {
            host.m_owner.Synchronize(3, false, -1);
            host.Run_Step();
            client.m_clock = Network_Clock::Add(client.m_clock, Sync_Step);
            client.m_owner.Synchronize(3, false, -1);
        }
        bool ended = false;
        int done_at[2] = {-1, -1};
        for (int i = 0; i < 600 && !ended; ++i) {
            host.Run_Step();
            client.Run_Step();
            if (done_at[0] < 0 && host.Ended())
                done_at[0] = i;
            if (done_at[1] < 0 && client.Ended())
                done_at[1] = i;
            ended = host.Ended() && client.Ended();
        }
        ASSERT_TRUE(ended) << row.what;
        // Both reach the moment together (within the loopback's trip of a step).
        EXPECT_LE(std::abs(done_at[0] - done_at[1]), 2) << row.what;
        EXPECT_EQ(host.m_owner.m_done, std::vector<u32>{3}) << row.what;
        EXPECT_EQ(client.m_owner.m_done, std::vector<u32>{3}) << row.what;
        EXPECT_TRUE(host.m_errors.m_codes.empty() && client.m_errors.m_codes.empty()) << row.what;
        EXPECT_GT(host.m_owner.Get_Synchronized_Time(), 0.0f) << row.what;
        // One proposal (event 1) each way: the proposal and its acceptance.
        EXPECT_EQ(host.Sent_Of_Event(Event_Ids::synchronizer), 1u) << row.what;
        EXPECT_EQ(client.Sent_Of_Event(Event_Ids::synchronizer), 1u) << row.what;
        EXPECT_EQ(host.m_manager.Find(&host.m_owner, 3), nullptr) << "the record is dropped";
    }
}

TEST_F(Synchronizer_Test, Immediate_Synchronization_Ends_At_The_Answer)
{
    m_host.m_owner.Synchronize(0, true, -1);
    m_client.m_owner.Synchronize(0, true, -1);
    ASSERT_TRUE(Run_Both());
    EXPECT_EQ(m_host.m_owner.m_done, std::vector<u32>{0});
    EXPECT_EQ(m_client.m_owner.m_done, std::vector<u32>{0});
    EXPECT_EQ(m_host.Sent_Of_Event(Event_Ids::synchronizer), 0u);
}

TEST_F(Synchronizer_Test, An_Answer_Lost_On_The_Way_Is_Given_Again_Until_The_Client_Synchronizes_Anew)
{
    // The client's answer ends its side at once; the link loses it (a partner that dropped and
    // came back): the host asks again and must get its answer, or both sides would wait forever.
    m_host.m_owner.Synchronize(0, true, -1);
    m_client.m_owner.Synchronize(0, true, -1);
    m_host.Run_Step();
    m_client.Run_Step();
    ASSERT_EQ(m_client.m_owner.m_done, std::vector<u32>{0});
    ASSERT_EQ(m_host.m_network.m_inbox.size(), 1u) << "the answer";
    m_host.m_network.m_inbox.clear();
    for (int i = 0; i < 60 && m_host.m_owner.m_done.empty(); ++i) {
        m_host.Run_Step();
        m_client.Run_Step();
    }
    EXPECT_EQ(m_host.m_owner.m_done, std::vector<u32>{0});
    EXPECT_EQ(m_client.m_owner.m_done, std::vector<u32>{0}) << "the client's owner heard of it once";
    EXPECT_EQ(m_log->Count("answered again"), 1);

    // Once the client begins another synchronization, the old one is over: a host asking for it
    // again gets no answer (a later round of the same id must meet the client there).
    m_client.m_owner.Synchronize(1, true, -1);
    m_host.m_owner.Synchronize(0, true, 3);
    for (int i = 0; i < 120 && !m_host.m_owner.m_failed.size(); ++i) {
        m_host.Run_Step();
        m_client.Run_Step();
    }
    EXPECT_EQ(m_host.m_owner.m_failed, std::vector<u32>{0});
    EXPECT_EQ(m_log->Count("answered again"), 1);
}

TEST_F(Synchronizer_Test, A_Lone_Machine_Completes_After_The_Delay_Without_A_Message)
{
    Fixed_Online_Matching alone{1};
    Sync_Machine machine{false, alone};
    machine.m_owner.Synchronize(1, false, -1);
    machine.Run_Step(0.05f);
    machine.Run_Step(0.05f);
    EXPECT_TRUE(machine.m_owner.m_done.empty()) << "0.1 s have not yet run out";
    machine.Run_Step(0.05f);
    EXPECT_EQ(machine.m_owner.m_done, std::vector<u32>{1});
    EXPECT_TRUE(machine.m_network.m_sent.empty());
}

TEST_F(Synchronizer_Test, A_Second_Request_Restarts_The_Running_Handshake)
{
    m_host.m_owner.Synchronize(2, false, -1);
    Network_Synchronizer* first = m_host.m_manager.Find(&m_host.m_owner, 2);
    ASSERT_NE(first, nullptr);
    m_host.m_owner.Synchronize(2, false, -1);
    EXPECT_EQ(m_host.m_manager.Find(&m_host.m_owner, 2), first);
    m_client.m_owner.Synchronize(2, false, -1);
    ASSERT_TRUE(Run_Both());
    EXPECT_EQ(m_host.m_owner.m_done, std::vector<u32>{2});
    EXPECT_EQ(m_client.m_owner.m_done, std::vector<u32>{2});
}

TEST_F(Synchronizer_Test, Forged_And_Foreign_Messages_Move_Nothing)
{
    m_client.m_owner.Synchronize(0, false, -1);
    Network_Synchronizer* sync = m_client.m_manager.Find(&m_client.m_owner, 0);
    ASSERT_NE(sync, nullptr);
    struct Row {
        const char* what;
        bool init;
        Synchronizer_Event event;
    };
    const float now = m_client.m_clock;
    const Row rows[] = {
        {"a request for another id", true, {11, 0, now, 0, 0}},
        {"an answer to a client", true, {10, 1, now, 0, 0}},
        {"an unknown init kind", true, {10, 9, now, 0, 0}},
        {"a proposal before the request", false, {10, 0, 0.1f, now + 1.0f, 1}},
        {"an acceptance nobody asked for", false, {10, 1, 0.1f, now + 1.0f, 1}},
        {"an unknown kind", false, {10, 7, 0.1f, now + 1.0f, 1}},
    };
    for (const Row& row : rows) {
        if (row.init) {
            const Synchronizer_Init_Event init = {row.event.m_sync_id, row.event.m_kind, row.event.m_window};
            m_client.m_events.Post(Event_Ids::synchronizer_init, &init, sizeof(init), Event_Post_Local);
        } else {
            m_client.m_events.Post(Event_Ids::synchronizer, &row.event, sizeof(row.event), Event_Post_Local);
        }
        m_client.m_events.Dispatch(Sync_Step);
        EXPECT_EQ(sync->Get_State(), Network_Synchronizer::state_waiting_for_host) << row.what;
        EXPECT_TRUE(m_client.m_network.m_sent.empty()) << row.what;
    }

    // Once the host's request is in, proposals with impossible numbers are still ignored.
    const Synchronizer_Init_Event request = {10, 0, now};
    m_client.m_events.Post(Event_Ids::synchronizer_init, &request, sizeof(request), Event_Post_Local);
    m_client.m_events.Dispatch(Sync_Step);
    ASSERT_EQ(sync->Get_State(), Network_Synchronizer::state_handshake);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Synchronizer_Event bad[] = {
        {10, 0, nan, now + 1.0f, 1}, {10, 0, 0.1f, nan, 1}, {10, 0, -1.0f, now + 1.0f, 1},
        {10, 0, 1e9f, now + 1.0f, 1}, {10, 0, 0.1f, 1e9f, 1},
    };
    for (const Synchronizer_Event& event : bad) {
        m_client.m_events.Post(Event_Ids::synchronizer, &event, sizeof(event), Event_Post_Local);
        m_client.m_events.Dispatch(Sync_Step);
        EXPECT_EQ(sync->Get_State(), Network_Synchronizer::state_handshake);
    }
    EXPECT_EQ(m_client.Sent_Of_Event(Event_Ids::synchronizer), 0u);
}

TEST_F(Synchronizer_Test, A_Late_Acceptance_Lets_Both_Machines_Go_On_Without_An_Error)
{
    struct Case {
        float jump; // how far the host's clock runs past the agreed moment before the acceptance
    } cases[] = {{0.25f}, {5.0f}};
    u32 n = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jump);
        m_host.m_owner.m_done.clear();
        m_client.m_owner.m_done.clear();
        m_host.m_owner.Synchronize(n, false, -1);
        m_client.m_owner.Synchronize(n, false, -1);
        const u32 accepted_before = m_client.Sent_Of_Event(Event_Ids::synchronizer);
        // Until the client has accepted the proposal.
        for (int i = 0; i < 60 && m_client.Sent_Of_Event(Event_Ids::synchronizer) == accepted_before; ++i) {
            m_host.Run_Step();
            m_client.Run_Step();
        }
        ASSERT_EQ(m_client.Sent_Of_Event(Event_Ids::synchronizer), accepted_before + 1);
        // The host's clock passes the agreed moment before the acceptance arrives (a slow frame).
        m_host.m_clock = Network_Clock::Add(m_host.m_clock, c.jump);
        ASSERT_TRUE(Run_Both());
        EXPECT_EQ(m_host.m_owner.m_done, std::vector<u32>{n}) << "the host goes on";
        EXPECT_EQ(m_client.m_owner.m_done, std::vector<u32>{n}) << "the client goes on at the moment";
        ++n;
    }
    EXPECT_TRUE(m_host.m_owner.m_failed.empty());
    EXPECT_TRUE(m_client.m_owner.m_failed.empty());
    EXPECT_TRUE(m_host.m_errors.m_codes.empty());
    EXPECT_TRUE(m_client.m_errors.m_codes.empty());
    EXPECT_EQ(m_log->Count("after the agreed moment; going on at once"), 2);
    EXPECT_EQ(m_log->Count("out of sync"), 0);
}

// The side that gives up only says so; the partner fails on it, and its error, sent to both
// machines, ends the game on each.
TEST_F(Synchronizer_Test, The_Last_Counter_Proposal_Ends_Both_Machines_Through_The_Receivers_Error)
{
    m_host.m_owner.Synchronize(6, false, -1);
    m_client.m_owner.Synchronize(6, false, -1);
    m_host.Run_Step();
    m_client.Run_Step();
    // The 32nd proposal, already late when it arrives: the client gives up.
    const Synchronizer_Event last = {16, Synchronizer_Event::kind_proposal, 0.05f,
                                     Network_Clock::Add(m_client.m_clock, -1.0f), Network_Synchronizer::Max_Proposals};
    m_client.m_events.Post(Event_Ids::synchronizer, &last, sizeof(last), Event_Post_Local);
    // The host's error reaches the client with the host's next messages.
    ASSERT_NO_FATAL_FAILURE(Run_Until_The_Host_Ended());
    EXPECT_EQ(m_log->Count("Too many suggestions"), 1);
    EXPECT_EQ(m_log->Count("Synchronizer error!"), 1);
    EXPECT_EQ(m_host.m_owner.m_failed, std::vector<u32>{6});
    EXPECT_TRUE(m_client.m_owner.m_failed.empty()) << "the side that gave up is told of no failure of its own";
    EXPECT_TRUE(m_client.m_owner.m_done.empty());
    // One error, the receiver's, on both machines.
    const std::vector<u32> one = {Network_Error::synchronize};
    EXPECT_EQ(m_host.m_errors.m_codes, one);
    EXPECT_EQ(m_client.m_errors.m_codes, one);
}

TEST_F(Synchronizer_Test, A_Host_Without_Answer_Gives_Up_After_Its_Tries)
{
    m_host.m_owner.Synchronize(7, false, 3);
    for (int i = 0; i < 120 && !m_host.Ended(); ++i)
        m_host.Run_Step();
    m_host.m_events.Dispatch(Sync_Step);
    EXPECT_EQ(m_host.m_owner.m_failed, std::vector<u32>{7});
    EXPECT_EQ(m_host.m_errors.m_codes, std::vector<u32>{Network_Error::timeout});
    EXPECT_EQ(m_host.Sent_Of_Event(Event_Ids::synchronizer_init), 3u);
    EXPECT_EQ(m_log->Count("Too many tries"), 1);
}

// A failed synchronization ends the game on both machines: the side that sees it raises its error
// for itself and sends it to the partner, whose copy arrives with the partner's next messages. The
// host fails when its asks go unanswered (the client never came to this meeting) or when the client
// gives up on the proposals; either way each machine sees the host's error once.
TEST_F(Synchronizer_Test, A_Failed_Synchronization_Raises_Its_Error_On_Both_Machines)
{
    struct Row {
        const char* what;
        bool client_gives_up;
        std::vector<u32> host_codes, client_codes;
    };
    const Row rows[] = {
        {"the host's asks unanswered", false, {Network_Error::timeout}, {Network_Error::timeout}},
        {"the client gives up on the proposals", true, {Network_Error::synchronize}, {Network_Error::synchronize}},
    };
    u32 n = 8;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_host.m_errors.m_codes.clear();
        m_client.m_errors.m_codes.clear();
        m_host.m_owner.m_failed.clear();
        m_client.m_owner.m_failed.clear();
        m_host.m_owner.Synchronize(n, false, 3);
        if (row.client_gives_up) {
            m_client.m_owner.Synchronize(n, false, -1);
            m_host.Run_Step();
            m_client.Run_Step();
            const Synchronizer_Event last = {10 + n, Synchronizer_Event::kind_proposal, 0.05f,
                                             Network_Clock::Add(m_client.m_clock, -1.0f),
                                             Network_Synchronizer::Max_Proposals};
            m_client.m_events.Post(Event_Ids::synchronizer, &last, sizeof(last), Event_Post_Local);
        }
        // The partner's copy: sent with the failure, read at the next steps.
        ASSERT_NO_FATAL_FAILURE(Run_Until_The_Host_Ended());
        EXPECT_EQ(m_host.m_errors.m_codes, row.host_codes);
        EXPECT_EQ(m_client.m_errors.m_codes, row.client_codes);
        EXPECT_EQ(m_host.m_owner.m_failed, std::vector<u32>{n});
        EXPECT_TRUE(m_client.m_owner.m_failed.empty());
        ++n;
    }
}

TEST_F(Synchronizer_Test, An_Owner_That_Goes_Takes_Its_Synchronizations_With_It)
{
    {
        Recording_Owner passing(40, m_host.m_manager);
        passing.Synchronize(0, false, -1);
        EXPECT_NE(m_host.m_manager.Find(&passing, 0), nullptr);
    }
    m_host.Run_Step();
    EXPECT_TRUE(m_host.m_owner.m_done.empty());
}

TEST_F(Synchronizer_Test, Records_Travel_At_Their_Offsets_And_Cut_Ones_Are_Refused)
{
    m_host.m_clock = 1234.5f;
    m_host.m_owner.Synchronize(8, false, -1);
    ASSERT_EQ(m_host.m_network.m_sent.size(), 1u);
    const std::vector<u8>& request = m_host.m_network.m_sent[0].m_bytes;
    ASSERT_EQ(request.size(), 16u);
    EXPECT_EQ(m_host.m_network.m_sent[0].m_type, Event_Manager::system_nlid);
    const std::vector<u8> expected_head = {2, 0, 0, 0, 18, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<u8>(request.begin(), request.begin() + 12), expected_head);
    float time;
    std::memcpy(&time, request.data() + 12, 4);
    EXPECT_EQ(time, 1234.5f);

    m_client.m_owner.Synchronize(8, false, -1);
    Network_Synchronizer* sync = m_client.m_manager.Find(&m_client.m_owner, 8);
    ASSERT_NE(sync, nullptr);
    const u32 dropped = m_client.m_events.Get_Dropped_Message_Count();
    // The same request one byte short, and a proposal one byte short.
    m_client.m_network.Deliver(Event_Manager::system_nlid, request.data(), 15);
    const u8 short_proposal[4 + 19] = {1, 0, 0, 0, 18};
    m_client.m_network.Deliver(Event_Manager::system_nlid, short_proposal, sizeof short_proposal);
    m_client.m_events.Dispatch(Sync_Step);
    EXPECT_EQ(m_client.m_events.Get_Dropped_Message_Count(), dropped + 2);
    EXPECT_EQ(sync->Get_State(), Network_Synchronizer::state_waiting_for_host);
    // The whole request is taken.
    m_client.m_network.Deliver(Event_Manager::system_nlid, request.data(), 16);
    m_client.m_events.Dispatch(Sync_Step);
    EXPECT_EQ(sync->Get_State(), Network_Synchronizer::state_handshake);
}
