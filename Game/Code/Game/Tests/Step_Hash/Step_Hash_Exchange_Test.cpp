// Step_Hash_Exchange: two machines' hashes carried, checked and compared over a loopback pair.
#include "Network/Lockstep/Step_Hash_Exchange.h"

#include "Network/Tests/Loopback_Network.h"

#include <gtest/gtest.h>

#include <memory>

using namespace JQZ_ORVO;

namespace {

/// A loopback side that keeps the session error as the game's network does.
class Erring_Network : public Loopback_Network {
public:
    using Loopback_Network::Loopback_Network;
    // Errors are merged into the stored one, so an error stays until a test assigns a new
    // Network_Error.
    void Record_Error(const Network_Error& error) override { m_error.Merge(error); }
    Network_Error Get_Error() const override { return m_error; }
    Network_Error m_error;
};

// With an interval of 4 the steps 4, 8, 12 and so on are exchanged, and the ones between are not.
constexpr u32 Interval = 4;

class Step_Hash_Exchange_Test : public ::testing::Test {
protected:
    // The two sides are joined before a test makes its exchanges over them.
    void SetUp() override { Loopback_Network::Connect(m_host, m_client); }

    /// Each side runs steps with hash = step * 31 (+ offset from the given step on, on the client).
    void Run(Step_Hash_Exchange& host, Step_Hash_Exchange& client, u32 steps, u32 client_lead,
             u32 differ_from = 0)
    {
        // A differ_from of 0 means that the client never differs. With 10, step 9 still gives 279
        // on both sides, while step 12 gives 373 against the host's 372.
        auto client_hash = [differ_from](u32 step) { return step * 31u + (differ_from && step >= differ_from ? 1u : 0u); };
        // The networks are not updated during the lead, so the client's first hashes are waiting
        // before the host has reached their steps.
        for (u32 i = 0; i < client_lead; ++i)
            client.On_Local_Step(client_hash(client.Get_Step() + 1));
        for (u32 i = 0; i < steps; ++i) {
            // Get_Step is the last step recorded, so the hash handed over belongs to the step
            // after it.
            host.On_Local_Step((host.Get_Step() + 1) * 31u);
            client.On_Local_Step(client_hash(client.Get_Step() + 1));
            m_host.Update(0.0f);
            m_client.Update(0.0f);
        }
    }

    Erring_Network m_host{false};
    Erring_Network m_client{true};
};

struct Bad_Message {
    const char* what;
    std::vector<u8> bytes;
};

std::vector<u8> Message_Bytes(u32 tag, u32 step, u32 hash, u32 interval, u32 size = Step_Hash_Message::Size)
{
    // The buffer has room for all four fields even when a shorter message is wanted, and is cut
    // afterwards: a size of 12 loses the interval, a size of 20 keeps four zero bytes at the end.
    std::vector<u8> bytes(size > 16 ? size : 16, 0);
    Network_Wire::Put_U32(bytes.data(), tag);
    Network_Wire::Put_U32(bytes.data() + 4, step);
    Network_Wire::Put_U32(bytes.data() + 8, hash);
    Network_Wire::Put_U32(bytes.data() + 12, interval);
    bytes.resize(size);
    return bytes;
}

class Step_Hash_Refusal_Test : public ::testing::TestWithParam<Bad_Message> {};

} // namespace

TEST_F(Step_Hash_Exchange_Test, Equal_Hashes_Pass_Every_Check_Whichever_Side_Is_Ahead)
{
    // The leads are none, less than one interval, and more than two intervals; with 9 the client
    // has hashed steps 4 and 8 before the host starts.
    for (u32 lead : {0u, 3u, 9u}) {
        Step_Hash_Exchange host(Interval, true, &m_host), client(Interval, true, &m_client);
        Run(host, client, 40, lead);
        EXPECT_FALSE(host.Has_Failed()) << lead;
        EXPECT_FALSE(client.Has_Failed()) << lead;
        // Forty steps hold ten multiples of 4; asking for nine leaves room for a last hash still
        // on its way.
        EXPECT_GE(host.Get_Checks_Passed(), 9u) << lead;
        EXPECT_GE(client.Get_Checks_Passed(), 9u) << lead;
        EXPECT_TRUE(m_host.Get_Error().Is_None());
        EXPECT_TRUE(m_client.Get_Error().Is_None());
    }
    // The hashes travel reliably, one message every interval steps, with the sender's step.
    Step_Hash_Message message;
    ASSERT_FALSE(m_host.m_sent.empty());
    EXPECT_TRUE(m_host.m_sent.back().m_reliable);
    ASSERT_TRUE(message.Decode(m_host.m_sent.back().m_bytes.data(), u32(m_host.m_sent.back().m_bytes.size())));
    EXPECT_EQ(0u, message.m_step % Interval);
    EXPECT_EQ(message.m_step * 31u, message.m_hash);
}

TEST_F(Step_Hash_Exchange_Test, A_Mismatch_Ends_The_Session_With_Its_Step_On_Both_Sides)
{
    for (u32 lead : {0u, 6u}) {
        // The networks outlive each round while the exchanges do not, so the error of the round
        // before has to be cleared here.
        m_host.m_error = m_client.m_error = Network_Error();
        Step_Hash_Exchange host(Interval, true, &m_host), client(Interval, true, &m_client);
        // The client differs from step 10 on: the first compared step that differs is 12.
        Run(host, client, 30, lead, 10);
        EXPECT_EQ(12u, host.Get_Mismatch_Step()) << lead;
        EXPECT_EQ(12u, client.Get_Mismatch_Step()) << lead;
        EXPECT_TRUE(m_host.Get_Error().Is(Network_Error::synchronize)) << lead;
        EXPECT_TRUE(m_client.Get_Error().Is(Network_Error::synchronize)) << lead;
    }
}

TEST_F(Step_Hash_Exchange_Test, Offline_The_Hashes_Are_Kept_But_Never_Sent)
{
    // The second argument is what differs from the other tests: false keeps the exchange from
    // sending, though the twelve steps pass three multiples of the interval.
    Step_Hash_Exchange alone(Interval, false, &m_host);
    for (u32 i = 0; i < 3 * Interval; ++i)
        alone.On_Local_Step(i);
    EXPECT_TRUE(m_host.m_sent.empty());
    EXPECT_EQ(3 * Interval, alone.Get_Step());
}

TEST(Step_Hash_Interval_Test, Intervals_Outside_The_Range_Fall_Back_To_The_Default)
{
    // Both ends of the range, 1 and 3600, are taken as given; 0, negative values and 3601 become
    // 60.
    const std::pair<s32, u32> cases[] = {{1, 1}, {60, 60}, {3600, 3600}, {0, 60}, {-5, 60}, {3601, 60}};
    for (const auto& [given, taken] : cases)
        EXPECT_EQ(taken, Step_Hash_Interval_Or_Default(given)) << given;
}

TEST_P(Step_Hash_Refusal_Test, A_Message_That_Cannot_Be_True_Is_A_Network_Error)
{
    Erring_Network network(false);
    Step_Hash_Exchange exchange(Interval, true, &network);
    // The hash of each step is simply its number here, so a message for step 8 agrees when its
    // hash is 8.
    for (u32 i = 1; i <= 8; ++i)
        exchange.On_Local_Step(i);
    // One good message first: step 8 is known and agrees.
    const std::vector<u8> good = Message_Bytes(Step_Hash_Message::Tag, 8, 8, Interval);
    // Deliver hands the bytes to the exchange directly, so no second machine is needed. The check
    // after it makes sure that the error below comes from the bad message alone.
    network.Deliver(Step_Hash_Exchange::nlid, good.data(), u32(good.size()));
    ASSERT_TRUE(network.Get_Error().Is_None());

    const Bad_Message& bad = GetParam();
    network.Deliver(Step_Hash_Exchange::nlid, bad.bytes.data(), u32(bad.bytes.size()));
    EXPECT_TRUE(network.Get_Error().Is(Network_Error::synchronize)) << bad.what;
    EXPECT_TRUE(exchange.Has_Failed()) << bad.what;
}

// The repeated step 8 and the older step 4 carry the right hashes, so they are refused for their
// place in the order and not for a mismatch. The last row is step 265, 257 past the last local
// step. Cases are named by index because a test name may not hold the spaces in what.
INSTANTIATE_TEST_SUITE_P(
    Refusals, Step_Hash_Refusal_Test,
    ::testing::Values(Bad_Message{"short", Message_Bytes(Step_Hash_Message::Tag, 12, 12, Interval, 12)},
                      Bad_Message{"long", Message_Bytes(Step_Hash_Message::Tag, 12, 12, Interval, 20)},
                      Bad_Message{"empty", {}},
                      Bad_Message{"wrong tag", Message_Bytes(0x12345678u, 12, 12, Interval)},
                      Bad_Message{"step 0", Message_Bytes(Step_Hash_Message::Tag, 0, 0, Interval)},
                      Bad_Message{"interval 0", Message_Bytes(Step_Hash_Message::Tag, 12, 12, 0)},
                      Bad_Message{"interval too long", Message_Bytes(Step_Hash_Message::Tag, 12, 12, 3601)},
                      Bad_Message{"a step again", Message_Bytes(Step_Hash_Message::Tag, 8, 8, Interval)},
                      Bad_Message{"an older step", Message_Bytes(Step_Hash_Message::Tag, 4, 4, Interval)},
                      Bad_Message{"far ahead", Message_Bytes(Step_Hash_Message::Tag, 8 + 257, 1, Interval)}),
    [](const ::testing::TestParamInfo<Bad_Message>& info) { return "case_" + std::to_string(info.index); });

TEST(Step_Hash_Exchange_Limits_Test, Hashes_Older_Than_The_History_And_Too_Many_Early_Ones_Are_Refused)
{
    {
        Erring_Network network(false);
        Step_Hash_Exchange exchange(1, true, &network);
        // Ten steps more than the history holds push step 5 out of it. Its hash in the message is
        // the right one, so the refusal is for its age.
        for (u32 i = 1; i <= Step_Hash_Exchange::history_size + 10; ++i)
            exchange.On_Local_Step(i);
        const std::vector<u8> old = Message_Bytes(Step_Hash_Message::Tag, 5, 5, 1);
        network.Deliver(Step_Hash_Exchange::nlid, old.data(), u32(old.size()));
        EXPECT_TRUE(network.Get_Error().Is(Network_Error::synchronize));
    }
    {
        Erring_Network network(false);
        Step_Hash_Exchange exchange(1, true, &network);
        // No local step has run, so each message has to wait for its step. Exactly pending_size of
        // them fit without an error, and the next one is refused.
        for (u32 step = 1; step <= Step_Hash_Exchange::pending_size; ++step) {
            const std::vector<u8> early = Message_Bytes(Step_Hash_Message::Tag, step, step, 1);
            network.Deliver(Step_Hash_Exchange::nlid, early.data(), u32(early.size()));
        }
        ASSERT_TRUE(network.Get_Error().Is_None());
        const std::vector<u8> one_more =
            Message_Bytes(Step_Hash_Message::Tag, Step_Hash_Exchange::pending_size + 1, 1, 1);
        network.Deliver(Step_Hash_Exchange::nlid, one_more.data(), u32(one_more.size()));
        EXPECT_TRUE(network.Get_Error().Is(Network_Error::synchronize));
    }
}

TEST_F(Step_Hash_Exchange_Test, Only_The_Steps_Each_Side_Hashed_Are_Compared)
{
    // Each side hashes only the steps it logs and sends; the host every 4, the client every 6
    // steps. The steps both hashed are compared (every 12th), the others left alone, never taken
    // for a mismatch with the hash of an unhashed step.
    Step_Hash_Exchange host(4, true, &m_host), client(6, true, &m_client);
    for (u32 i = 0; i < 48; ++i) {
        for (Step_Hash_Exchange* side : {&host, &client}) {
            // The question is about the step after Get_Step. An unhashed step has to be reported
            // too, or the side's step count would fall behind and later hashes would go to the
            // wrong steps.
            if (side->Wants_Next_Hash())
                side->On_Local_Step((side->Get_Step() + 1) * 31u);
            else
                side->On_Local_Step_Unhashed();
        }
        m_host.Update(0.0f);
        m_client.Update(0.0f);
    }
    EXPECT_FALSE(host.Has_Failed());
    EXPECT_FALSE(client.Has_Failed());
    // The host hashes 4, 8, 12 and so on, the client 6, 12, 18 and so on; up to 48 they share four
    // steps, and the count shows that the others add no checks.
    EXPECT_EQ(host.Get_Checks_Passed(), 4u) << "steps 12, 24, 36 and 48";
    EXPECT_EQ(client.Get_Checks_Passed(), 4u);
    EXPECT_TRUE(m_host.Get_Error().Is_None());
}
