// Link_Faults: what is lost, held back and overtaken, on a clock the test moves.
#include "Link_Faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace JQZ_ORVO;

namespace {

struct Sent {
    u32 number;
    bool reliable;
};

/// Offers packets numbered 0..count-1 (reliable every third), one per millisecond, then lets the
/// clock run; the numbers in the order they came out.
std::vector<Sent> Pass(Link_Faults& faults, u32 count)
{
    std::vector<Sent> out;
    auto deliver = [&out](u64, const std::string& bytes) {
        // The letter carries the kind and the digits the number, so "R12" comes back as number 12,
        // reliable.
        out.push_back({u32(std::stoul(bytes.substr(1))), bytes[0] == 'R'});
    };
    for (u32 i = 0; i < count; ++i) {
        const bool reliable = i % 3 == 0;
        const std::string bytes = (reliable ? "R" : "U") + std::to_string(i);
        faults.Offer(7, reinterpret_cast<const u8*>(bytes.data()), bytes.size(), reliable, i, deliver);
        // Releasing at the same millisecond as the offer lets packets that fall due come out
        // between offers, so later ones can pass them.
        faults.Release(i, deliver);
    }
    // Jumps the clock far beyond the delays used here, so that packets still held come out and
    // what is missing was lost.
    faults.Release(count + 100000, deliver);
    return out;
}

} // namespace

TEST(Link_Faults_Test, Loss_Takes_Only_Unreliable_Packets_And_Reliable_Ones_Keep_Their_Order)
{
    Link_Faults faults({30, 20, 30, 5});
    const std::vector<Sent> out = Pass(faults, 900);
    u32 reliable = 0, unreliable = 0, last_reliable = 0;
    bool overtaken = false;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].reliable) {
            // The first reliable packet is number 0, equal to the starting last_reliable, so it is
            // exempt from the strict comparison.
            EXPECT_TRUE(reliable == 0 || out[i].number > last_reliable) << out[i].number;
            last_reliable = out[i].number;
            ++reliable;
        } else {
            ++unreliable;
        }
        // A drop between neighbours is enough to show overtaking: 4, 6, 5 has one at 5.
        overtaken = overtaken || (i > 0 && out[i].number < out[i - 1].number);
    }
    EXPECT_EQ(300u, reliable);         // none lost
    EXPECT_LT(unreliable, 600u);       // some lost
    // Of 900 packets 600 are unreliable; losing 30% leaves about 420, so both bounds have wide
    // room for chance.
    EXPECT_GT(unreliable, 300u);       // most kept at 30%
    EXPECT_TRUE(overtaken);
    EXPECT_EQ(0u, faults.Get_Held_Count());
}

TEST(Link_Faults_Test, Nothing_Comes_Out_Before_Its_Delay)
{
    Link_Faults faults({0, 40, 0, 1});
    const std::string bytes = "U1";
    u32 released = 0;
    auto count = [&released](u64 from, const std::string& got) {
        EXPECT_EQ(7u, from);
        EXPECT_EQ("U1", got);
        ++released;
    };
    ASSERT_TRUE(faults.Offer(7, reinterpret_cast<const u8*>(bytes.data()), bytes.size(), false, 1000, count));
    // Offered at 1000 with a delay of 40, the packet is due at 1040: one millisecond earlier it
    // must stay held, and at 1040 itself it must come out.
    faults.Release(1039, count);
    EXPECT_EQ(0u, released);
    faults.Release(1040, count);
    EXPECT_EQ(1u, released);
}

TEST(Link_Faults_Test, The_Same_Seed_Gives_The_Same_Faults)
{
    // The last setting is the seed; c differs from a and b in nothing else.
    Link_Faults a({25, 5, 25, 9}), b({25, 5, 25, 9}), c({25, 5, 25, 10});
    auto numbers = [](const std::vector<Sent>& sent) {
        std::vector<u32> n;
        for (const Sent& s : sent)
            n.push_back(s.number);
        return n;
    };
    const std::vector<u32> first = numbers(Pass(a, 300));
    EXPECT_EQ(first, numbers(Pass(b, 300)));
    EXPECT_NE(first, numbers(Pass(c, 300)));
}

TEST(Link_Faults_Test, Without_Settings_It_Is_Inactive)
{
    EXPECT_FALSE(Link_Faults().Is_Active());
    EXPECT_TRUE(Link_Faults({1, 0, 0, 1}).Is_Active());
    EXPECT_TRUE(Link_Faults({0, 1, 0, 1}).Is_Active());
    EXPECT_TRUE(Link_Faults({0, 0, 1, 1}).Is_Active());
}

TEST(Link_Faults_Test, A_Full_Hold_Hands_On_Its_First_Packet_Instead_Of_Growing)
{
    // With this delay and every offer at time 5, nothing falls due, and Release is never called:
    // whatever comes out was pushed out by Offer.
    Link_Faults faults({0, 1000000, 0, 1});
    std::vector<std::string> out;
    auto deliver = [&out](u64, const std::string& bytes) { out.push_back(bytes); };
    // Two packets more than the hold takes, so exactly the two oldest, R0 and R1, must be handed
    // on.
    for (u32 i = 0; i < Link_Faults::max_held + 2; ++i) {
        const std::string bytes = "R" + std::to_string(i);
        faults.Offer(7, reinterpret_cast<const u8*>(bytes.data()), bytes.size(), true, 5, deliver);
    }
    EXPECT_EQ(size_t(Link_Faults::max_held), faults.Get_Held_Count());
    EXPECT_EQ((std::vector<std::string>{"R0", "R1"}), out);
}
