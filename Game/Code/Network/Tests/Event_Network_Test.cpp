// Tests of the post flags, sending to the peer, the loopback pair and hostile peer messages.
#include "Core/Log_Capture.h"
#include "Core/Poll_Until.h"
#include "Events/Event_Ids.h"
#include "Events/Event_Manager.h"
#include "Events/Tests/Event_Test_Support.h"
#include "Network/Network_Event_Link.h"
#include "Network/Tests/Loopback_Network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;

namespace {

// The machine's place in the game. A single machine is set up like a host but with one player in
// the matching.
enum class Role { single, host, client };

const char* Role_Name(Role r)
{
    return r == Role::single ? "single" : r == Role::host ? "host" : "client";
}

// One row of the table: a set of flags posted on one kind of machine, and what must come of it.
// m_reliable is compared only when m_sent is true; in the other rows it has no effect.
struct Flag_Case {
    u32 m_flags;
    Role m_role;
    bool m_local;    // delivered to this machine's listeners
    bool m_sent;     // sent to the peer
    bool m_reliable; // when sent
};

// Every post flag on a lone machine, the host and the client of a two-player online game.
const Flag_Case g_flag_cases[] = {
    {0x1, Role::single, true, false, true},
    {0x1, Role::host, true, false, true},
    {0x1, Role::client, true, false, true},
    {0x2, Role::single, false, false, true},
    {0x2, Role::host, false, true, true},
    {0x2, Role::client, false, true, true},
    {0x4, Role::single, false, false, true},
    {0x4, Role::host, false, true, true},
    {0x4, Role::client, false, false, true},
    {0x8, Role::single, false, false, true},
    {0x8, Role::host, false, false, true},
    {0x8, Role::client, false, true, true},
    {0x10, Role::single, true, false, true},
    {0x10, Role::host, true, true, true},
    {0x10, Role::client, false, false, true},
    {0x3, Role::host, true, true, true},
    {0x3, Role::client, true, true, true},
    {0x9, Role::host, true, false, true},
    {0x9, Role::client, true, true, true},
    // Exactly 34 (send, plus the bit that marks the input frames) goes unreliably...
    {34, Role::host, false, true, false},
    {34, Role::client, false, true, false},
    // ...any other value reliably, even with the same bits and more.
    {35, Role::host, true, true, true},
};

// Posts one notify event per row on a system manager built anew, so no queue, sent message or
// listener carries over from one row to the next. Local delivery is read from the journal, sending
// from the network's record.
TEST(Event_Post_Flags_Test, EachFlagOnEachMachine)
{
    for (const Flag_Case& c : g_flag_cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.m_flags << " on " << Role_Name(c.m_role));
        Loopback_Network network(c.m_role == Role::client);
        // The player count is all that tells single from host here: both get a network that is not
        // the client's.
        Fixed_Online_Matching matching(c.m_role == Role::single ? 1 : 2);
        Network_Event_Link link(&network, &matching);
        Event_Manager manager(true, &link);
        std::vector<Delivery> journal;
        Recording_Listener listener(Event_Ids::notify, journal);
        manager.Add_Listener(&listener);

        const u32 payload = 0xA1B2C3D4;
        manager.Post(Event_Ids::notify, &payload, 4, c.m_flags);
        // Local listeners hear of an event only at the dispatch, so the journal is read after it.
        manager.Dispatch(0.0f);

        EXPECT_EQ(journal.size(), c.m_local ? 1u : 0u);
        // Must stop the test on failure, since the first sent message is read below.
        ASSERT_EQ(network.m_sent.size(), c.m_sent ? 1u : 0u);
        if (c.m_sent) {
            const Loopback_Network::Message& m = network.m_sent[0];
            EXPECT_EQ(m.m_type, Event_Manager::system_nlid);
            EXPECT_EQ(m.m_reliable, c.m_reliable);
            // [u32 event id, little-endian][payload]
            const std::vector<u8> wire = {0, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1};
            // The first four bytes are the id of notify, which is 0. The payload 0xA1B2C3D4
            // follows with its lowest byte first: D4, C3, B2, A1.
            EXPECT_EQ(m.m_bytes, wire);
        }
    }
}

// Each of these flag values does send when a system manager posts it on the host of a two-player
// game, as the table above shows. Here only the manager's kind differs, so an empty record must
// come from that.
TEST(Event_Post_Flags_Test, GameplayManagerNeverSends)
{
    for (u32 flags : {0x2u, 0x3u, 0x4u, 0x10u, 34u}) {
        SCOPED_TRACE(flags);
        Loopback_Network network(false);
        Fixed_Online_Matching matching(2);
        Network_Event_Link link(&network, &matching);
        Event_Manager manager(false, &link);
        EXPECT_EQ(manager.Get_NLID(), Event_Manager::game_nlid);
        const u32 payload = 1;
        manager.Post(Event_Ids::notify, &payload, 4, flags);
        EXPECT_TRUE(network.m_sent.empty());
    }
}

// A link built without a network or matching must act as the single rows of the table do: 0x10 is
// delivered locally, and 0x2 goes nowhere.
TEST(Event_Post_Flags_Test, NoNetworkMeansALoneHost)
{
    // Before the game's network exists every manager is a lone machine's.
    Network_Event_Link link;
    Event_Manager manager(true, &link);
    std::vector<Delivery> journal;
    Recording_Listener listener(Event_Ids::notify, journal);
    manager.Add_Listener(&listener);
    const u32 payload = 1;
    manager.Post(Event_Ids::notify, &payload, 4, 0x10);
    manager.Post(Event_Ids::notify, &payload, 4, 0x2);
    manager.Dispatch(0.0f);
    // The one delivery is the post with 0x10. The post with 0x2 is for a peer only, so it reaches
    // no local listener.
    EXPECT_EQ(journal.size(), 1u);
}

// The id takes 4 bytes of the buffer, which leaves 252 for the payload. The flags 0x3 ask for both
// local delivery and sending, so the test can see that the size limit holds back only the sending.
TEST(Event_Post_Flags_Test, PayloadLargerThanThePostBufferIsNotSent)
{
    Loopback_Network network(false);
    Fixed_Online_Matching matching(2);
    Network_Event_Link link(&network, &matching);
    Event_Manager manager(true, &link);
    std::vector<Delivery> journal;
    Recording_Listener listener(Event_Ids::challenge_end, journal);
    manager.Add_Listener(&listener);

    std::vector<u8> payload(300, 0x5A);
    // The largest payload that fits: 4 + 252 = 256 bytes.
    manager.Post(Event_Ids::challenge_end, payload.data(), 252, 0x3);
    ASSERT_EQ(network.m_sent.size(), 1u);
    EXPECT_EQ(network.m_sent[0].m_bytes.size(), 256u);

    // One byte more would overrun the 256-byte buffer: refused for the peer, still local.
    Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    manager.Post(Event_Ids::challenge_end, payload.data(), 253, 0x3);
    manager.Post(Event_Ids::challenge_end, payload.data(), 300, 0x3);
    EXPECT_EQ(network.m_sent.size(), 1u);
    // Each refused post writes its own line, the one of 253 bytes and the one of 300.
    EXPECT_EQ(log->Find("Event_Manager: event 61 (challenge_end) not sent").size(), 2u);
    manager.Dispatch(0.0f);
    // All three posts are delivered locally, and the last arrives with its full 300 bytes, not cut
    // to the buffer's size.
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[2].m_payload, payload);
}

// Two machines, each with its gameplay and system manager, joined by a loopback network.
class Loopback_Pair_Test : public ::testing::Test {
protected:
    Loopback_Pair_Test() { Loopback_Network::Connect(m_host_net, m_client_net); }

    // Brings in what each side has received, then dispatches, so a message posted before the call
    // is heard within it. The networks must go first: a message that arrived after the dispatch
    // would wait for the next one. The host's managers dispatch before the client's, and the tests
    // rely on that order in the shared journal.
    void Pump()
    {
        m_host_net.Update(0.0f);
        m_client_net.Update(0.0f);
        for (Event_Manager* m : {&m_host_game, &m_host_system, &m_client_game, &m_client_system})
            m->Dispatch(0.0f);
    }

    // The order of these members matters. Links point to the networks and the matching, and
    // managers point to the links, so each is declared after what it uses and is destroyed before
    // it.
    Loopback_Network m_host_net{false};
    Loopback_Network m_client_net{true};
    // All four links share this one object, so a change of its player count is seen by both
    // machines at once.
    Fixed_Online_Matching m_matching{2};
    Network_Event_Link m_host_game_link{&m_host_net, &m_matching};
    Network_Event_Link m_host_system_link{&m_host_net, &m_matching};
    Network_Event_Link m_client_game_link{&m_client_net, &m_matching};
    Network_Event_Link m_client_system_link{&m_client_net, &m_matching};
    Event_Manager m_host_game{false, &m_host_game_link};
    Event_Manager m_host_system{true, &m_host_system_link};
    Event_Manager m_client_game{false, &m_client_game_link};
    Event_Manager m_client_system{true, &m_client_system_link};
    // All listeners of a test write here, so the order of deliveries can be compared across
    // machines.
    std::vector<Delivery> m_journal;
};

// Listens on all four managers, so an event that strayed to a gameplay manager or came back to its
// sender would appear in the journal and break the exact comparison.
TEST_F(Loopback_Pair_Test, EventsCrossToThePeersSystemManager)
{
    Recording_Listener host_sys(Event_Ids::notify, m_journal), client_sys(Event_Ids::notify, m_journal);
    Recording_Listener host_game(Event_Ids::notify, m_journal), client_game(Event_Ids::notify, m_journal);
    m_host_system.Add_Listener(&host_sys);
    m_client_system.Add_Listener(&client_sys);
    m_host_game.Add_Listener(&host_game);
    m_client_game.Add_Listener(&client_game);

    u32 kind = 20;
    m_host_system.Post(Event_Ids::notify, &kind, 4, 0x2); // the host tells the client only
    Pump();
    std::vector<Delivery> expected = {{&client_sys, Event_Ids::notify, Bytes_Of(20)}};
    EXPECT_EQ(m_journal, expected);

    m_journal.clear();
    kind = 22;
    m_client_system.Post(Event_Ids::notify, &kind, 4, 0x3); // the client: both machines
    Pump();                                                  // (the host dispatches first)
    // The host's entry came over the network and the client's from its own queue. The host's
    // stands first only because Pump dispatches the host first.
    expected = {{&host_sys, Event_Ids::notify, Bytes_Of(22)}, {&client_sys, Event_Ids::notify, Bytes_Of(22)}};
    EXPECT_EQ(m_journal, expected);

    for (Event_Manager* m : {&m_host_game, &m_host_system, &m_client_game, &m_client_system})
        EXPECT_EQ(m->Get_Dropped_Message_Count(), 0u);
}

// With flag 0x10 the client's post must vanish altogether, neither heard locally nor sent. The
// host's post is heard on both machines, which gives exactly two deliveries.
TEST_F(Loopback_Pair_Test, HostOnlyEventsRunOnBothMachinesFromTheHostOnly)
{
    Recording_Listener host_sys(Event_Ids::transition_forced, m_journal);
    Recording_Listener client_sys(Event_Ids::transition_forced, m_journal);
    m_host_system.Add_Listener(&host_sys);
    m_client_system.Add_Listener(&client_sys);
    const u8 payload[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    m_client_system.Post(Event_Ids::transition_forced, payload, 12, 0x10); // dropped on the client
    m_host_system.Post(Event_Ids::transition_forced, payload, 12, 0x10);
    Pump();
    ASSERT_EQ(m_journal.size(), 2u);
    EXPECT_EQ(m_journal[0].m_listener, &host_sys);
    EXPECT_EQ(m_journal[1].m_listener, &client_sys);
    EXPECT_EQ(m_journal[1].m_payload, std::vector<u8>(payload, payload + 12));
}

// An input frame is posted with exactly 34, the value that sends unreliably. On arrival it joins
// the same queue as the client's own events and keeps its place there.
TEST_F(Loopback_Pair_Test, InputFramesGoUnreliablyAndArriveInOrderAmongLocalEvents)
{
    Recording_Listener client_input(Event_Ids::player_input_data, m_journal);
    Recording_Listener client_notify(Event_Ids::notify, m_journal);
    m_client_system.Add_Listener(&client_input);
    m_client_system.Add_Listener(&client_notify);

    u8 frame[80] = {};
    frame[0] = 42;
    m_host_system.Post(Event_Ids::player_input_data, frame, 80, 34);
    // The message is in the network's record straight after the post, with no dispatch in between.
    ASSERT_EQ(m_host_net.m_sent.size(), 1u);
    EXPECT_FALSE(m_host_net.m_sent[0].m_reliable);
    // The 4-byte event id and the 80-byte frame.
    EXPECT_EQ(m_host_net.m_sent[0].m_bytes.size(), 84u);

    const u32 before = 1, after = 2;
    m_client_system.Post(Event_Ids::notify, &before, 4, 0x1);
    m_client_net.Update(0.0f); // the frame arrives between the two local posts
    m_client_system.Post(Event_Ids::notify, &after, 4, 0x1);
    m_client_system.Dispatch(0.0f);
    ASSERT_EQ(m_journal.size(), 3u);
    // Delivery follows the order of queueing: the first local post, the peer's frame, the second
    // local post.
    EXPECT_EQ(m_journal[0].m_payload, Bytes_Of(1));
    EXPECT_EQ(m_journal[1].m_id, u32(Event_Ids::player_input_data));
    EXPECT_EQ(m_journal[1].m_payload[0], 42);
    EXPECT_EQ(m_journal[2].m_payload, Bytes_Of(2));
}

// The player count is checked twice, once when an event is posted and once when a message arrives.
// The first half of the test covers the sender, the second half the receiver.
TEST_F(Loopback_Pair_Test, NothingCrossesOutsideATwoPlayerGame)
{
    m_matching.m_players = 1; // the partner left
    Recording_Listener client_sys(Event_Ids::notify, m_journal);
    m_client_system.Add_Listener(&client_sys);
    const u32 kind = 18;
    m_host_system.Post(Event_Ids::notify, &kind, 4, 0x2);
    EXPECT_TRUE(m_host_net.m_sent.empty());

    // A message still in flight when the partner leaves is not queued.
    m_matching.m_players = 2;
    // Posted while two players are still counted, so it is sent. The count falls before Pump
    // delivers it, so the receiving manager drops it and counts the drop.
    m_host_system.Post(Event_Ids::notify, &kind, 4, 0x2);
    m_matching.m_players = 1;
    Pump();
    EXPECT_TRUE(m_journal.empty());
    EXPECT_EQ(m_client_system.Get_Dropped_Message_Count(), 1u);
}

// A hostile or broken peer: every message below reaches the client's system manager raw.
struct Hostile_Case {
    const char* m_what;
    // The message type picks the manager: 2 is for the system manager, 1 for the gameplay manager.
    u32 m_type;
    std::vector<u8> m_bytes;
    // True when the message must pass every check and reach one listener; false when it must be
    // dropped and counted.
    bool m_queued;
    // A row above was dropped for the same kind of reason (its ids and sizes aside) and wrote the
    // line of the second for it.
    bool m_kind_logged = false;
};

// Builds a raw message: the id with its lowest byte first, then payload_size bytes of 0xEE. The
// size is free, so a test can make a payload too short or too long for its event.
std::vector<u8> Message(u32 id, u32 payload_size)
{
    std::vector<u8> m = {u8(id), u8(id >> 8), u8(id >> 16), u8(id >> 24)};
    m.resize(4 + payload_size, 0xEE);
    return m;
}

// A network_error message carrying the code.
std::vector<u8> Error_Message(u32 code)
{
    // The payload made here is filler and is then overwritten with the code, lowest byte first: 33
    // becomes 21 00 00 00 in hexadecimal.
    std::vector<u8> m = Message(Event_Ids::network_error, 4);
    for (u32 i = 0; i < 4; ++i)
        m[4 + i] = u8(code >> (8 * i));
    return m;
}

// Delivers the rows one by one to the same client managers. Their drop counts and their limit on
// log lines last from row to row, so the order of the rows matters: a row with m_kind_logged set
// must stand after one dropped for the same kind of reason. A new row of a kind not yet seen must
// leave it unset.
TEST_F(Loopback_Pair_Test, HostilePeerMessagesAreCheckedBeforeTheyAreQueued)
{
    const Hostile_Case cases[] = {
        {"valid notify", 2, Message(Event_Ids::notify, 4), true},
        {"valid talk_status", 2, Message(Event_Ids::talk_status, 1), true},
        {"valid score_page_event", 2, Message(Event_Ids::score_page_event, 4), true},
        {"challenge_end is raised only locally", 2, Message(Event_Ids::challenge_end, 200), false},
        {"the partner's network error", 2, Error_Message(33), true},
        {"the partner's network error with the largest named code", 2, Error_Message(50), true},
        {"a network error naming no error", 2, Message(Event_Ids::network_error, 4), false},
        {"a network error of code 0", 2, Error_Message(0), false, true},
        {"a network error of an unnamed code", 2, Error_Message(43), false, true},
        {"a network error past the named codes", 2, Error_Message(51), false, true},
        {"a level change from the host", 2, Message(Event_Ids::transition_forced, 12), true},
        {"a level start is this machine's own", 2, Message(Event_Ids::transition_execute, 16), false, true},
        {"a challenge goal is this machine's own", 2, Message(Event_Ids::challenge_goal, 8), false, true},
        {"a gameplay event with its size", 2, Message(Event_Ids::entity_spawn, 24), false, true},
        {"unknown id 67", 2, Message(67, 4), false},
        {"unknown id 0xFFFFFFFF", 2, Message(0xFFFFFFFF, 4), false, true},
        {"notify with 3 bytes", 2, Message(Event_Ids::notify, 3), false},
        {"notify with 5 bytes", 2, Message(Event_Ids::notify, 5), false, true},
        {"input frame cut short", 2, Message(Event_Ids::player_input_data, 40), false, true},
        {"id that nothing posts", 2, Message(Event_Ids::player_hit, 0), false, true},
        {"truncated id", 2, {1, 0}, false},
        {"empty message", 2, {}, false, true},
        {"for the gameplay manager", 1, Message(Event_Ids::notify, 4), false},
    };
    // Grows over the whole table, because the managers' counters are not reset between rows.
    u32 expected_drops = 0;
    for (const Hostile_Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        // Captures anew for each row, so the lines found below belong to this row's message only.
        Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
        std::vector<Delivery> journal;
        std::vector<Recording_Listener> listeners;
        listeners.reserve(Event_Ids::Count + 1);
        // Runs up to and including Count, which is one past the last event id, so an event queued
        // under that id would be heard too.
        for (u32 id = 0; id <= Event_Ids::Count; ++id)
            listeners.emplace_back(id, journal);
        // Hears the row that sends the id 0xFFFFFFFF, which the loop above does not reach.
        Recording_Listener wild(0xFFFFFFFF, journal);
        for (Recording_Listener& l : listeners) {
            m_client_system.Add_Listener(&l);
            m_client_game.Add_Listener(&l);
        }
        m_client_system.Add_Listener(&wild);

        m_client_net.Deliver(c.m_type, c.m_bytes.data(), u32(c.m_bytes.size()));
        m_client_system.Dispatch(0.0f);
        // Both managers are dispatched, so a message queued in the wrong one would also show in
        // the journal.
        m_client_game.Dispatch(0.0f);

        const auto drop_lines = log->Find("Event_Manager: dropped a message of " + std::to_string(c.m_bytes.size()) +
                                         " bytes from the peer");
        if (c.m_queued) {
            ASSERT_EQ(journal.size(), 1u);
            // The payload is what follows the 4-byte id.
            EXPECT_EQ(journal[0].m_payload.size(), c.m_bytes.size() - 4);
            EXPECT_TRUE(drop_lines.empty());
        } else {
            EXPECT_TRUE(journal.empty());
            ++expected_drops;
            // One line a second for each kind of reason.
            if (c.m_kind_logged) {
                // Held back, unless the second had passed since that line.
                EXPECT_LE(drop_lines.size(), 1u);
            } else {
                ASSERT_EQ(drop_lines.size(), 1u);
                EXPECT_EQ(drop_lines[0].m_channel, JQZ_Core_Dec_2005::Log_Channel_Error);
            }
        }
        // The sum covers both managers, since the row of type 1 is not meant for the system
        // manager.
        EXPECT_EQ(m_client_system.Get_Dropped_Message_Count() + m_client_game.Get_Dropped_Message_Count(),
                  expected_drops);
        // The managers outlive this row, but its listeners and journal do not, so every listener
        // must be taken off before they are destroyed.
        for (Recording_Listener& l : listeners) {
            m_client_system.Remove_Listener(&l);
            m_client_game.Remove_Listener(&l);
        }
        m_client_system.Remove_Listener(&wild);
    }
}

// Calls the manager directly, without a dispatch, to fill its queue. The number of events it takes
// from the peer between two dispatches is limited, and so is the number of records it makes for
// them.
TEST_F(Loopback_Pair_Test, AFloodingPeerNeitherGrowsThePoolNorTheLogWithoutBound)
{
    Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    Recording_Listener listener(Event_Ids::notify, m_journal);
    m_client_system.Add_Listener(&listener);
    const std::vector<u8> notify = Message(Event_Ids::notify, 4);
    const std::vector<u8> garbage = Message(67, 4);
    constexpr u32 flood = 50000;
    // Between two dispatches: well-formed events past the limit, and messages no check passes.
    for (u32 i = 0; i < flood; ++i) {
        m_client_system.On_Network_Message(Event_Manager::system_nlid, notify.data(), u32(notify.size()));
        m_client_system.On_Network_Message(Event_Manager::system_nlid, garbage.data(), u32(garbage.size()));
    }
    const u32 limit = Event_Manager::max_peer_events_per_dispatch;
    EXPECT_LE(m_client_system.Get_Record_Count(), limit);
    // All 50000 messages with the unknown id are dropped, and so are the well-formed ones past the
    // limit: 50000 + (50000 - limit).
    EXPECT_EQ(m_client_system.Get_Dropped_Message_Count(), 2 * flood - limit);
    // A line for each reason, not one for each message.
    EXPECT_LE(log->Find("Event_Manager: dropped a message").size(), 4u);
    m_client_system.Dispatch(0.0f);
    EXPECT_EQ(m_journal.size(), limit) << "what was queued is delivered";
    // After a dispatch the peer's events are taken again, into the records already made.
    m_journal.clear();
    m_client_system.On_Network_Message(Event_Manager::system_nlid, notify.data(), u32(notify.size()));
    m_client_system.Dispatch(0.0f);
    EXPECT_EQ(m_journal.size(), 1u);
    // The record count stays within the limit, because the new event reuses a record from the
    // flood.
    EXPECT_LE(m_client_system.Get_Record_Count(), limit);
    m_client_system.Remove_Listener(&listener);
}

// A peer that varies what the reason names (the event id, the size) still gets one line a second
// for the kind of reason, and the lines count every message dropped.
TEST_F(Loopback_Pair_Test, DistinctUnknownIdsShareTheLineOfTheirKind)
{
    Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    // Taken before the first message, so the measured time covers every line that may have been
    // written.
    const auto started = std::chrono::steady_clock::now();
    u32 sent = 0;
    const auto send_next = [&] {
        // Each message has a new id past the known ones, and its payload size runs from 0 to 12,
        // so neither the id nor the size repeats from one message to the next.
        const std::vector<u8> garbage = Message(Event_Ids::Count + 1000 + sent, sent % 13);
        m_client_system.On_Network_Message(Event_Manager::system_nlid, garbage.data(), u32(garbage.size()));
        ++sent;
    };
    for (u32 i = 0; i < 2000; ++i)
        send_next();
    EXPECT_EQ(m_client_system.Get_Dropped_Message_Count(), 2000u);
    // One line when the first came, then at most one for each second that began since.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    // The cast rounds down to whole seconds. After 1.5 seconds it gives 1, so up to 3 lines pass.
    EXPECT_LE(log->Find("Event_Manager: dropped a message").size(), 2u + u32(seconds.count()));

    // Once a second has passed, the next line says how many were held back since the last one.
    const std::string more = "more since the last such line";
    // Every poll sends one more message. The wait ends at the first line that reports held-back
    // messages, and that line was written by the message just sent.
    ASSERT_TRUE(Testing::Poll_Until([&] {
        send_next();
        return !log->Find(more).empty();
    }));
    // Adds up what the lines account for. Each stands for its own message and for those held back
    // before it, so a line with "(and 1999 more" counts as 2000, and a line without that part
    // counts as 1.
    u32 counted = 0;
    for (const auto& line : log->Find("Event_Manager: dropped a message")) {
        EXPECT_NE(line.m_text.find("unknown event id"), std::string::npos) << line.m_text;
        u32 held = 0;
        const size_t at = line.m_text.find("(and ");
        if (at != std::string::npos) {
            EXPECT_EQ(1, std::sscanf(line.m_text.c_str() + at, "(and %u more", &held)) << line.m_text;
        }
        counted += 1 + held;
    }
    // The last message sent wrote the last line: every one before it is in a line's count.
    EXPECT_EQ(counted, sent);
    EXPECT_EQ(m_client_system.Get_Dropped_Message_Count(), sent);
}

// The same message that the client accepts from its host in the table above. Who may send it
// depends on the direction, so the host drops it, counts it and names the reason in the log,
// though its id and size are right.
TEST_F(Loopback_Pair_Test, TheHostRefusesALevelChangeFromTheClient)
{
    Recording_Listener host_sys(Event_Ids::transition_forced, m_journal);
    m_host_system.Add_Listener(&host_sys);
    Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    const std::vector<u8> forged = Message(Event_Ids::transition_forced, 12);
    m_host_net.Deliver(2, forged.data(), u32(forged.size()));
    m_host_system.Dispatch(0.0f);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_EQ(m_host_system.Get_Dropped_Message_Count(), 1u);
    EXPECT_EQ(log->Find("is the host's to send").size(), 1u);
    m_host_system.Remove_Listener(&host_sys);
}

// A message of a type that is not the manager's own is ignored, which is not the same as dropped:
// it must leave the drop counters at zero.
TEST_F(Loopback_Pair_Test, MessagesOfOtherListenersAreLeftAlone)
{
    // The controller buffer's and the world state's messages pass every listener; not ours.
    const std::vector<u8> input(80, 1);
    m_client_net.Deliver(3, input.data(), 80);
    m_client_net.Deliver(5, input.data(), 7);
    // The same check when the message is handed to the manager directly.
    Recording_Listener listener(Event_Ids::notify, m_journal);
    m_client_system.Add_Listener(&listener);
    const std::vector<u8> notify = Message(Event_Ids::notify, 4);
    // The same bytes are handed over twice and only the type differs. The system manager passes
    // over the gameplay type and queues its own, so one event arrives.
    m_client_system.On_Network_Message(Event_Manager::game_nlid, notify.data(), u32(notify.size()));
    m_client_system.On_Network_Message(Event_Manager::system_nlid, notify.data(), u32(notify.size()));
    m_client_system.Dispatch(0.0f);
    ASSERT_EQ(m_journal.size(), 1u);
    EXPECT_EQ(m_journal[0].m_payload, std::vector<u8>(4, 0xEE));
    EXPECT_EQ(m_client_system.Get_Dropped_Message_Count(), 0u);
    EXPECT_EQ(m_client_game.Get_Dropped_Message_Count(), 0u);
}

// These sizes are part of what both machines must agree on: a message whose payload has another
// size is dropped on arrival.
TEST(Event_Ids_Test, SizesOfTheEventsThatTravel)
{
    EXPECT_EQ(Event_Ids::Get_Payload_Size(Event_Ids::synchronizer), 20);
    EXPECT_EQ(Event_Ids::Get_Payload_Size(Event_Ids::synchronizer_init), 12);
    EXPECT_EQ(Event_Ids::Get_Payload_Size(Event_Ids::player_input_data), 80);
    EXPECT_EQ(Event_Ids::Get_Payload_Size(Event_Ids::score_page_event), 4);
    // Count is not an event, and -1 tells it from an event whose payload is empty.
    EXPECT_EQ(Event_Ids::Get_Payload_Size(Event_Ids::Count), -1);
    EXPECT_STREQ(Event_Ids::Get_Name(Event_Ids::score_page_event), "score_page_event");
    EXPECT_STREQ(Event_Ids::Get_Name(Event_Ids::entity_damage), "entity_damage");
}

} // namespace
