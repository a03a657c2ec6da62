// The lock-step buffer: offline it hands input back a step later; online two buffers joined by a
// link that drops, delays and reorders packets consume the same frames, and every press made on
// either machine reaches both; forged packets are refused without harm; Disable never waits.
#include "Events/Event_Manager.h"
#include "Network/Lockstep/Controller_Buffer.h"
#include "Network/Lockstep/Input_Frame_Controller.h"
#include "System/Input/Tessery_Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

using namespace JQZ_ORVO;

namespace {

constexpr float Step = 1.0f / 60.0f;

// Packets in flight between the two buffers; seeded, so every run is the same.
class Lossy_Link {
public:
    struct Packet {
        u32 m_to;
        // The first step at which Take_Due may hand the packet over, compared with the m_now the
        // test sets before each round.
        u32 m_due;
        std::array<u8, Player_Input_Packet::Size> m_bytes;
    };

    // Loss is drawn first, then jitter, so a dropped packet uses one random number and a kept one
    // uses two. Next() % 100 gives 0 to 99, so at 30 percent the values 0 to 29 drop. The first
    // draw from the seed is 7584, which gives 84, so the first packet sent on a default link
    // survives.
    void Send(u32 to, const u8 (&bytes)[Player_Input_Packet::Size])
    {
        if (m_lossy && Next() % 100 < m_loss_percent)
            return; // dropped
        // At step 10 with a delay of 3 and a jitter of 6, the packet falls due somewhere from step
        // 13 to step 19, so a packet sent later can overtake it. Without m_lossy the due step is
        // exactly 13 and sending order holds.
        Packet p{to, m_now + m_delay + (m_lossy ? Next() % (m_jitter + 1) : 0), {}};
        std::memcpy(p.m_bytes.data(), bytes, sizeof bytes);
        m_in_flight.push_back(p);
    }
    // Packets due now, in an order of the link's choosing.
    std::vector<Packet> Take_Due()
    {
        // The packets not yet due stay in flight in their old order. The due ones are returned by
        // value, so a buffer that posts while it is being handed one adds to m_in_flight without
        // disturbing the caller's loop.
        std::vector<Packet> due, later;
        for (const Packet& p : m_in_flight)
            (p.m_due <= m_now ? due : later).push_back(p);
        m_in_flight.swap(later);
        // A Fisher-Yates shuffle from the back: each place i - 1 swaps with one of the places 0 to
        // i - 1. Jitter alone would leave packets due in the same step in sending order.
        if (m_lossy)
            for (size_t i = due.size(); i > 1; --i)
                std::swap(due[i - 1], due[Next() % i]);
        return due;
    }
    u32 Next()
    {
        // A linear congruential generator that relies on u32 wrapping. The low bits of such a
        // generator repeat quickly, so the result is taken from bits 16 to 30, giving 0 to 32767.
        m_state = m_state * 214013u + 2531011u;
        return (m_state >> 16) & 0x7FFF;
    }

    bool m_lossy = true;
    u32 m_now = 0;
    // Steps every packet takes; with m_lossy, up to m_jitter steps more (which reorders them).
    u32 m_delay = 0;
    u32 m_jitter = 5;
    u32 m_loss_percent = 30;

private:
    u32 m_state = 12345;
    std::vector<Packet> m_in_flight;
};

// A buffer whose pad and peer are the test's.
class Linked_Buffer : public Controller_Buffer {
public:
    Linked_Buffer(u32 players, u32 this_player, Event_Manager* events, Lossy_Link* link)
        : Controller_Buffer(players, this_player, events), m_link(link), m_this(this_player)
    {
    }
    Controller_State m_pad = {};
    u32 m_sent = 0;

protected:
    // The controller argument is ignored, which is why these tests can pass nullptr to
    // Push_Local_Frame and set m_pad beforehand instead.
    Controller_State Read_Pad(Game_Controller*) override { return m_pad; }
    void Post_Packet(const u8 (&bytes)[Player_Input_Packet::Size]) override
    {
        // Counted before the link is looked at, so a buffer without a link still shows whether it
        // tried to send. The receiver is 1 - m_this, which holds only for players 0 and 1.
        ++m_sent;
        if (m_link)
            m_link->Send(1 - m_this, bytes);
    }

private:
    Lossy_Link* m_link;
    u32 m_this;
};

// The raw values a consumed frame carried.
Controller_State Values_Of(const Player_Input_Frame& frame)
{
    // Stays all zero when the frame has no controller, since dynamic_cast of a null pointer gives
    // null, or when the controller is of another kind. An absent player therefore reads as a pad
    // at rest.
    Controller_State state = {};
    auto* mapped = dynamic_cast<Mapped_Controller*>(frame.m_controller);
    if (mapped != nullptr)
        mapped->Get_Device()->Get_State(&state);
    return state;
}

class Controller_Buffer_Test : public ::testing::Test {
protected:
    // Each test gets two fresh event managers, one per simulated machine. The buffers take plain
    // pointers to them and live in the test bodies, so they are gone before the fixture destroys
    // the managers.
    Controller_Buffer_Test()
    {
        Create_Event_Manager(m_events[0], true);
        Create_Event_Manager(m_events[1], true);
    }

    Owner_Ptr<Event_Manager> m_events[2];
};

// What one Push_Local_Frame handed to the game, copied out at that step so the histories of both
// machines can be compared after the run.
struct Consumed {
    Controller_State m_players[2];
    u32 m_requests[2];
};

// Compares the floats bit for bit, with no tolerance: lock-step needs both machines to simulate
// from identical input, and even 0.0 against -0.0 counts as different.
bool Same(const Consumed& a, const Consumed& b)
{
    return std::memcmp(a.m_players, b.m_players, sizeof a.m_players) == 0 && a.m_requests[0] == b.m_requests[0] &&
           a.m_requests[1] == b.m_requests[1];
}

// Counts presses, not frames held: the values 0, 1, 1, 0, 1 give 2. Starting from 0 makes a press
// in the very first frame count. Two taps with no released frame between them would count as one,
// so callers must space their taps.
u32 Rising_Edges(const std::vector<Consumed>& frames, u32 player, u32 value)
{
    u32 edges = 0;
    float previous = 0.0f;
    for (const Consumed& c : frames) {
        if (c.m_players[player].values[value] > 0.5f && previous <= 0.5f)
            ++edges;
        previous = c.m_players[player].values[value];
    }
    return edges;
}

} // namespace

TEST_F(Controller_Buffer_Test, Offline_The_Input_Comes_Back_One_Step_Later)
{
    Linked_Buffer buffer(1, 0, m_events[0].Get(), nullptr);
    buffer.m_pad.values[Pad_A] = 1.0f;
    EXPECT_EQ(buffer.Push_Local_Frame(nullptr, 0, 7, Step), 0u) << "the first step only takes the input";
    buffer.m_pad.values[Pad_A] = 0.0f;
    // The request travels with the sample of its own step: 7 went in with the first push and comes
    // out at the second, while the 9 given here comes out at the third.
    EXPECT_EQ(buffer.Push_Local_Frame(nullptr, 1, 9, Step), 1u);
    EXPECT_EQ(Values_Of(buffer.Get_Player_Frame(0)).values[Pad_A], 1.0f) << "the previous step's sample";
    EXPECT_EQ(buffer.Get_Player_Frame(0).m_request, 7u);
    EXPECT_EQ(buffer.Get_Player_Frame(1).m_controller, nullptr) << "no second player";
    EXPECT_EQ(buffer.Get_Player_Frame(1).m_request, 0u);
    EXPECT_EQ(buffer.Push_Local_Frame(nullptr, 0, 0, Step), 1u);
    EXPECT_EQ(buffer.Get_Player_Frame(0).m_request, 9u);
    EXPECT_EQ(buffer.m_sent, 0u) << "a game of one player sends nothing";
}

TEST_F(Controller_Buffer_Test, Every_Game_Action_Reads_From_The_Consumed_Frame)
{
    // The player's controller of the step answers for actions past 31 too (the popups' quit).
    Linked_Buffer buffer(1, 0, m_events[0].Get(), nullptr);
    Control_Mapping_Table table;
    Make_Default_Control_Mapping(&table, 0);
    // The table leads from an action number to the pad value bound to it. The test finds the value
    // this way, so it follows the default mapping if the binding moves. The assertion below must
    // come before the index is used on m_pad.values.
    u32 quit_value = table.index[50];
    ASSERT_LT(quit_value, u32(Controller_Value_Count)) << "the quit action is bound in the default mapping";
    buffer.m_pad.values[quit_value] = 1.0f;
    buffer.Push_Local_Frame(nullptr, 0, 0, Step);
    // Released before the second push, so the pad is already at rest when the frame is consumed. A
    // press seen afterwards can only come from the stored sample.
    buffer.m_pad.values[quit_value] = 0.0f;
    ASSERT_EQ(buffer.Push_Local_Frame(nullptr, 0, 0, Step), 1u);
    Input_Frame_Controller pad(buffer.Get_Player_Frame(0));
    EXPECT_TRUE(pad.Was_Pressed(50));
    EXPECT_TRUE(buffer.Get_Player_Frame(0).Is_Pressed(50));
}

TEST_F(Controller_Buffer_Test, Two_Buffers_Over_A_Lossy_Link_Consume_The_Same_Frames_And_Lose_No_Press)
{
    Lossy_Link link;
    Linked_Buffer host(2, 0, m_events[0].Get(), &link);
    Linked_Buffer client(2, 1, m_events[1].Get(), &link);
    Linked_Buffer* sides[2] = {&host, &client};
    std::vector<Consumed> consumed[2];
    u32 presses[2] = {};

    // 1200 steps of tapping over the bad link, then 600 quiet steps over a good one. Without the
    // tail, presses still waiting to be resent at the end would be missing from the counts.
    const u32 script_steps = 1200, total_steps = 1800;
    for (u32 step = 0; step < total_steps; ++step) {
        link.m_now = step;
        if (step == script_steps)
            link.m_lossy = false; // the tail lets the last presses through
        // Delivery comes before either side pushes, so a packet sent in step n is seen in step n +
        // 1 at the earliest, whichever machine sent it.
        for (const Lossy_Link::Packet& p : link.Take_Due())
            sides[p.m_to]->Receive_Packet(p.m_bytes.data(), u32(p.m_bytes.size()));
        for (u32 s = 0; s < 2; ++s) {
            Linked_Buffer& side = *sides[s];
            // Short taps of one step, at different rhythms on each machine; a stick that moves.
            const u32 period = s == 0 ? 7 : 11;
            // The host taps at steps 3, 10, 17 and so on, the client at 3, 14, 25. That makes 171
            // and 109 presses, each followed by at least six released steps, so Rising_Edges can
            // tell them apart.
            const bool tap = step < script_steps && step % period == 3;
            side.m_pad.values[Pad_A] = tap ? 1.0f : 0.0f;
            // Runs from -1.0 to 0.96 over 50 steps. The cast to int comes before the subtraction
            // because step is unsigned and 0 - 25 would wrap.
            side.m_pad.values[Pad_Left_X] = float(int(step % 50) - 25) / 25.0f;
            // Counted whether or not this step consumes a frame. A tap made while the buffer waits
            // for its partner must therefore be kept and show up in a later frame.
            presses[s] += tap ? 1 : 0;
            const u32 request = step % 13 == 0 ? step % 64 : 0;
            // A result of 0 means the partner's input for the next frame is not here yet: the game
            // stands still and nothing is recorded. The histories are thus indexed by frame, not
            // by step.
            if (side.Push_Local_Frame(nullptr, 0, request, Step) == 1) {
                Consumed c = {};
                for (u32 p = 0; p < 2; ++p) {
                    c.m_players[p] = Values_Of(side.Get_Player_Frame(p));
                    c.m_requests[p] = side.Get_Player_Frame(p).m_request;
                }
                consumed[s].push_back(c);
            }
        }
    }
    ASSERT_GT(consumed[0].size(), 600u) << "the game kept stepping";
    ASSERT_GT(consumed[1].size(), 600u);
    // One machine may have consumed more frames than the other when the run stops, so only the
    // frames both reached are compared.
    const size_t n = std::min(consumed[0].size(), consumed[1].size());
    for (size_t i = 0; i < n; ++i)
        ASSERT_TRUE(Same(consumed[0][i], consumed[1][i])) << "frame " << i + 1 << " differs";
    std::vector<Consumed> common(consumed[0].begin(), consumed[0].begin() + long(n));
    EXPECT_EQ(Rising_Edges(common, 0, Pad_A), presses[0]) << "the host's presses";
    EXPECT_EQ(Rising_Edges(common, 1, Pad_A), presses[1]) << "the client's presses";
    // Lost, late and reordered packets are normal traffic and must not be counted as refused.
    EXPECT_EQ(host.Get_Refused_Packet_Count() + client.Get_Refused_Packet_Count(), 0u);
}

TEST_F(Controller_Buffer_Test, Two_Buffers_Keep_Stepping_Over_Slow_Links)
{
    // A link that holds every packet a fixed number of steps, with or without loss and reordering,
    // idle pads or busy ones: the pair never stops for good, however long the round trip.
    struct Link_Case {
        u32 delay;
        u32 loss_percent;
        u32 jitter;
        bool idle;
    };
    std::vector<Link_Case> cases;
    // The idle sweep takes every delay from 0 to 30, so a stall that appears only at one
    // particular round trip is found. The loop after it adds loss, jitter and busy pads at six
    // chosen delays, for 49 cases in all.
    for (u32 delay = 0; delay <= 30; ++delay)
        cases.push_back({delay, 0, 0, true});
    for (u32 delay : {0u, 3u, 6u, 12u, 20u, 30u}) {
        cases.push_back({delay, 0, 0, false});
        cases.push_back({delay, 10, 6, true});
        cases.push_back({delay, 30, 12, false});
    }
    constexpr u32 target = 1200;
    for (const Link_Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "delay " << c.delay << ", loss " << c.loss_percent << "%, jitter "
                                          << c.jitter << (c.idle ? ", idle" : ", busy"));
        Lossy_Link link;
        link.m_delay = c.delay;
        link.m_jitter = c.jitter;
        link.m_loss_percent = c.loss_percent;
        // Off for the plain cases, so they draw no random numbers and every packet takes exactly
        // the fixed delay.
        link.m_lossy = c.loss_percent > 0 || c.jitter > 0;
        Linked_Buffer host(2, 0, m_events[0].Get(), &link);
        Linked_Buffer client(2, 1, m_events[1].Get(), &link);
        Linked_Buffer* sides[2] = {&host, &client};
        std::vector<Consumed> consumed[2];
        // However slow, each round trip lets at least one frame through: the guard only ends a stall.
        const u32 guard = target * (2 * c.delay + c.jitter + 4);
        u32 step = 0;
        // Runs until both sides reach the target, not just one. For a delay of 30 and a jitter of
        // 12 the guard is 1200 * 76 = 91200 steps, so a stalled pair ends in a failed check
        // instead of an endless loop.
        for (; step < guard && (consumed[0].size() < target || consumed[1].size() < target); ++step) {
            link.m_now = step;
            for (const Lossy_Link::Packet& p : link.Take_Due())
                sides[p.m_to]->Receive_Packet(p.m_bytes.data(), u32(p.m_bytes.size()));
            for (u32 s = 0; s < 2; ++s) {
                Linked_Buffer& side = *sides[s];
                // A busy host holds the button for 2 steps of every 5, a busy client for 2 of
                // every 9.
                side.m_pad.values[Pad_A] = !c.idle && step % (s == 0 ? 5 : 9) < 2 ? 1.0f : 0.0f;
                if (side.Push_Local_Frame(nullptr, 0, 0, Step) == 1) {
                    Consumed taken = {};
                    for (u32 p = 0; p < 2; ++p)
                        taken.m_players[p] = Values_Of(side.Get_Player_Frame(p));
                    consumed[s].push_back(taken);
                }
            }
        }
        // The pace against the delay (a step is 1/60 s): what the README's latency figures rest on.
        if (c.loss_percent == 0 && c.jitter == 0 && c.idle && c.delay % 3 == 0)
            std::cout << "one-way delay " << c.delay * 1000 / 60 << " ms: " << target * 60 / std::max(step, 1u)
                      << " steps per second" << std::endl;
        // The lead covers the round trip: up to 100 ms each way the pair keeps the full pace.
        if (c.loss_percent == 0 && c.jitter == 0 && c.delay <= 6) {
            // 1200 frames at 57 or more per second means at most 1263 steps, which leaves 63 for
            // filling the lead at the start.
            EXPECT_GE(target * 60 / std::max(step, 1u), 57u) << "steps per second";
        }
        EXPECT_GE(consumed[0].size(), size_t(target)) << "the host stalled";
        EXPECT_GE(consumed[1].size(), size_t(target)) << "the client stalled";
        const size_t n = std::min(consumed[0].size(), consumed[1].size());
        for (size_t i = 0; i < n; ++i)
            if (!Same(consumed[0][i], consumed[1][i])) {
                // A soft failure and a break: the first differing frame is reported once, and the
                // remaining link cases still run.
                ADD_FAILURE() << "frame " << i + 1 << " differs";
                break;
            }
        EXPECT_EQ(host.Get_Refused_Packet_Count() + client.Get_Refused_Packet_Count(), 0u);
    }
}

TEST_F(Controller_Buffer_Test, Forged_Input_Packets_Are_Refused_And_Change_Nothing)
{
    Lossy_Link link;
    link.m_lossy = false;
    Linked_Buffer host(2, 0, m_events[0].Get(), &link);
    host.Push_Local_Frame(nullptr, 0, 0, Step); // primed: frames 1 and 2 are ours

    // One sample block covers two frames here: starting at frame 1 with a count of 1 it reaches
    // frame 2. That is why a newest frame of 3 in the table below lies past its samples.
    Player_Input_Packet honest;
    honest.m_controller_data_count = 1;
    honest.m_enabled = 1;
    honest.m_controller_data_frame_start = 1;
    honest.m_frame_n = 2;
    struct Forgery {
        const char* what;
        void (*forge)(Player_Input_Packet&);
    };
    const Forgery forgeries[] = {
        {"a newest frame 2^32 - 1 away", [](Player_Input_Packet& p) { p.m_frame_n = 0xFFFFFFFFu; }},
        {"a newest frame past its samples", [](Player_Input_Packet& p) { p.m_frame_n = 3; }},
        {"no samples for a new frame", [](Player_Input_Packet& p) { p.m_controller_data_count = 0; }},
        {"a first frame of 0", [](Player_Input_Packet& p) { p.m_controller_data_frame_start = 0; }},
        {"an acknowledgement of a frame never sent", [](Player_Input_Packet& p) { p.m_ack = 1000; }},
        {"a consumed frame never sent", [](Player_Input_Packet& p) { p.m_consumed = 0xFFFFFFF0u; }},
    };
    u32 refused = 0;
    for (const Forgery& f : forgeries) {
        // Each row starts from the honest packet and spoils one field, so a refusal can only be
        // due to that field. The packet then goes through Encode, so the buffer meets it as bytes,
        // as it would from the network.
        Player_Input_Packet forged = honest;
        f.forge(forged);
        u8 bytes[Player_Input_Packet::Size];
        forged.Encode(bytes);
        host.Receive_Packet(bytes, sizeof bytes);
        EXPECT_EQ(host.Get_Refused_Packet_Count(), ++refused) << f.what;
        // A refused packet must leave no trace: no frame stored for player 1, and the peer still
        // counted as enabled.
        EXPECT_EQ(host.Get_Ring_Count(1), 0u) << f.what;
        EXPECT_TRUE(host.Is_Peer_Enabled()) << f.what;
    }
    const u8 cut[3] = {};
    host.Receive_Packet(cut, sizeof cut);
    EXPECT_EQ(host.Get_Refused_Packet_Count(), ++refused) << "a cut packet";

    // The second packet of a long send, come before the first: its frames wait for the first.
    Player_Input_Packet later = honest;
    // Frames 3 and 4 arrive while 1 and 2 are still missing. This is ordinary reordering, so the
    // packet is not refused, but nothing is stored either, as the ring takes frames without gaps.
    later.m_controller_data_frame_start = 3;
    later.m_frame_n = 4;
    u8 bytes[Player_Input_Packet::Size];
    later.Encode(bytes);
    host.Receive_Packet(bytes, sizeof bytes);
    EXPECT_EQ(host.Get_Refused_Packet_Count(), refused) << "a packet after a gap";
    EXPECT_EQ(host.Get_Ring_Count(1), 0u) << "a packet after a gap";

    honest.Encode(bytes);
    host.Receive_Packet(bytes, sizeof bytes);
    EXPECT_EQ(host.Get_Refused_Packet_Count(), refused) << "the honest packet";
    // Two, not four: the early packet's frames were not kept aside, so they have to be sent again.
    EXPECT_EQ(host.Get_Ring_Count(1), 2u);
    EXPECT_EQ(host.Push_Local_Frame(nullptr, 0, 0, Step), 1u) << "frame 1 of both players is there";
}

TEST_F(Controller_Buffer_Test, A_Late_Packet_Of_Another_Level_Is_Left_Unused)
{
    Lossy_Link link;
    link.m_lossy = false;
    Linked_Buffer host(2, 0, m_events[0].Get(), &link);
    host.Set_Level_Marker(2);
    host.Push_Local_Frame(nullptr, 0, 0, Step); // primed: frames 1 and 2 are ours

    // A packet the peer sent in the last level (marker 1): frame numbers of that level, which
    // would otherwise look like this level's first frames and even acknowledge ours.
    Player_Input_Packet late;
    late.m_controller_data_count = 1;
    // Taken at face value, this packet would do three kinds of damage: end the partner's play,
    // fill frames 1 and 2 with old input, and acknowledge both primed frames with m_ack = 2. The
    // checks below cover each one.
    late.m_enabled = 0;
    late.m_level = 1;
    late.m_controller_data_frame_start = 1;
    late.m_frame_n = 2;
    late.m_ack = 2;
    u8 bytes[Player_Input_Packet::Size];
    late.Encode(bytes);
    host.Receive_Packet(bytes, sizeof bytes);
    EXPECT_EQ(host.Get_Ring_Count(1), 0u);
    EXPECT_TRUE(host.Is_Peer_Enabled()) << "the last level's goodbye does not end this one";
    EXPECT_EQ(host.Get_Refused_Packet_Count(), 0u) << "late, not forged";
    EXPECT_EQ(host.Get_Other_Level_Packet_Count(), 1u);
    EXPECT_EQ(host.Get_Current_Packet().m_ack, 0u);

    // The marker travels in the packet, and this level's packet is taken.
    Player_Input_Packet decoded;
    // The bytes still hold the late packet, so this reads back marker 1. Only then is the packet
    // turned into one of the current level.
    ASSERT_TRUE(decoded.Decode(bytes, sizeof bytes));
    EXPECT_EQ(decoded.m_level, 1u);
    late.m_level = 2;
    late.m_enabled = 1;
    late.m_ack = 0;
    late.Encode(bytes);
    host.Receive_Packet(bytes, sizeof bytes);
    EXPECT_EQ(host.Get_Ring_Count(1), 2u);
    EXPECT_EQ(host.Push_Local_Frame(nullptr, 0, 0, Step), 1u);
}

TEST_F(Controller_Buffer_Test, Disable_Returns_At_Once_And_Keeps_The_Frames_Until_The_Peer_Disables)
{
    Lossy_Link link;
    link.m_lossy = false;
    Linked_Buffer host(2, 0, m_events[0].Get(), &link);
    Linked_Buffer client(2, 1, m_events[1].Get(), &link);
    Linked_Buffer* sides[2] = {&host, &client};
    // The link has no delay and m_now stays 0 in this test, so whatever was posted before the call
    // is delivered by it.
    auto deliver = [&] {
        for (const Lossy_Link::Packet& p : link.Take_Due())
            sides[p.m_to]->Receive_Packet(p.m_bytes.data(), u32(p.m_bytes.size()));
    };
    for (int i = 0; i < 10; ++i) {
        host.Push_Local_Frame(nullptr, 0, 0, Step);
        client.Push_Local_Frame(nullptr, 0, 0, Step);
        deliver();
    }
    ASSERT_GT(host.Get_Local_Consumed_Frame(), 0u);
    host.Disable(); // the partner is still playing: nothing waits
    EXPECT_FALSE(host.Is_Enabled());
    EXPECT_GT(host.Get_Local_Consumed_Frame(), 0u) << "the frames stay while the peer plays";
    // The loop above ended with a delivery, so what reaches the client now was sent since then:
    // this is how it learns that the host has stopped.
    deliver();
    EXPECT_FALSE(client.Is_Peer_Enabled());
    client.Disable();
    deliver();
    // The host's frame count returns to 0 only once the client's own goodbye arrives. Until then
    // its frames are kept, as the client may still need them.
    EXPECT_EQ(host.Get_Local_Consumed_Frame(), 0u) << "both disabled: the host starts afresh";
    EXPECT_EQ(client.Get_Local_Consumed_Frame(), 0u);
    host.Enable();
    client.Enable();
    deliver();
    EXPECT_TRUE(host.Is_Peer_Enabled());
    EXPECT_TRUE(client.Is_Peer_Enabled());
}

TEST_F(Controller_Buffer_Test, A_Partner_That_Stops_Stepping_Shows_As_Stalled_Time_Until_Its_Input_Comes_Again)
{
    Lossy_Link link;
    link.m_lossy = false;
    link.m_delay = 2;
    Linked_Buffer host(2, 0, m_events[0].Get(), &link);
    Linked_Buffer client(2, 1, m_events[1].Get(), &link);
    Linked_Buffer* sides[2] = {&host, &client};
    u32 host_steps = 0;
    // The client steps for 300 steps, stops for 600 (hung), then steps again.
    for (u32 step = 0; step < 1500; ++step) {
        link.m_now = step;
        for (const Lossy_Link::Packet& p : link.Take_Due())
            sides[p.m_to]->Receive_Packet(p.m_bytes.data(), u32(p.m_bytes.size()));
        // The hung client still receives packets but pushes no step, so the host gets no new input
        // from it.
        const bool client_hung = step >= 300 && step < 900;
        if (!client_hung)
            client.Push_Local_Frame(nullptr, 0, 0, Step);
        host_steps += host.Push_Local_Frame(nullptr, 0, 0, Step);
        if (step == 299) {
            EXPECT_LT(host.Get_Stalled_Seconds(), 0.1f) << "a short wait for the link is no silence";
        }
        if (step == 899) {
            // The host ran ahead on the frames it had, then waited all the rest of the time.
            EXPECT_NEAR(host.Get_Stalled_Seconds(), 600 * Step, 20 * Step);
            EXPECT_FALSE(host.Has_Partner_Frames());
        }
        if (step == 950) {
            EXPECT_LT(host.Get_Stalled_Seconds(), 0.1f) << "stepping again clears it";
        }
    }
    // About 900 of the 1500 steps have a working partner. The bound is 780, which leaves room for
    // the start, the link delay and the recovery.
    EXPECT_GT(host_steps, 1400u - 600u - 20u);

    Linked_Buffer alone(1, 0, m_events[0].Get(), nullptr);
    for (int i = 0; i < 5; ++i)
        alone.Push_Local_Frame(nullptr, 0, 0, Step);
    EXPECT_EQ(alone.Get_Stalled_Seconds(), 0.0f);
    EXPECT_FALSE(alone.Has_Partner_Frames());
}
