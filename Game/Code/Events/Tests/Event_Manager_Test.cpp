// Tests of local posting and dispatching: order, listeners changing during a dispatch, Clear.
#include "Core/Log_Capture.h"
#include "Events/Event_Handler.h"
#include "Events/Event_Manager.h"
#include "Events/Tests/Event_Test_Support.h"

#include <gtest/gtest.h>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Scoped_Log_Capture;

namespace {

// Exercises an Event_Manager in isolation: tests add listeners that write each delivery to a
// shared journal, post events, call Dispatch and compare the journal with the expected sequence.
// Nothing reaches the journal before Dispatch, so each check follows one. With networking off and
// no link, Event_Post_Local events travel only through the local queue. The handler tests further
// down use no fixture; they publish their own pair of managers first, because handler bases look
// their manager up while being constructed.
class Event_Manager_Test : public ::testing::Test {
protected:
    // Passing the address of the by-value parameter works because Post copies the four bytes
    // before it returns.
    void Post_U32(u32 id, u32 value, u32 flags = Event_Post_Local) { m_manager.Post(id, &value, 4, flags); }

    // No network and no online session: a lone machine.
    Event_Manager m_manager{false};
    std::vector<Delivery> m_journal;
};

// Alternating ids 7 and 9 shows that all ids share one queue: grouping by id would deliver 1, 3, 2
// instead of 1, 2, 3. The last post covers the empty payload, for which a null pointer is allowed.
TEST_F(Event_Manager_Test, DeliversInPostingOrderOnlyAtDispatch)
{
    Recording_Listener a(7, m_journal), b(9, m_journal);
    m_manager.Add_Listener(&a);
    m_manager.Add_Listener(&b);

    u32 value = 1;
    m_manager.Post(7, &value, 4, Event_Post_Local);
    value = 2; // the payload was copied: the caller's buffer is free at once
    m_manager.Post(9, &value, 4, Event_Post_Local);
    value = 3;
    m_manager.Post(7, &value, 4, Event_Post_Local);
    m_manager.Post(9, nullptr, 0, Event_Post_Local);
    EXPECT_TRUE(m_journal.empty());

    m_manager.Dispatch(0.0f);
    const std::vector<Delivery> expected = {
        {&a, 7, Bytes_Of(1)}, {&b, 9, Bytes_Of(2)}, {&a, 7, Bytes_Of(3)}, {&b, 9, {}}};
    EXPECT_EQ(m_journal, expected);

    // Dispatch moved the delivered records to the free pool, so a second call finds nothing to
    // deliver.
    m_journal.clear();
    m_manager.Dispatch(0.0f);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_EQ(m_manager.Get_Queue_Size(), 0u);
}

// Dispatch appends newly added listeners to the list of their id in the order they were added. The
// listener for id 5, registered in between, lands in another list and leaves that order alone.
TEST_F(Event_Manager_Test, ListenersOfOneIdAreCalledInRegistrationOrder)
{
    Recording_Listener first(4, m_journal), second(4, m_journal), other(5, m_journal);
    m_manager.Add_Listener(&first);
    m_manager.Add_Listener(&other);
    m_manager.Add_Listener(&second);
    Post_U32(4, 40);
    m_manager.Dispatch(0.0f);
    const std::vector<Delivery> expected = {{&first, 4, Bytes_Of(40)}, {&second, 4, Bytes_Of(40)}};
    EXPECT_EQ(m_journal, expected);
}

// Dispatch empties the posted queue into its own list before the first delivery, so 99, posted by
// a listener, lands in the emptied queue. It therefore comes after 20, although it is posted
// before 20 is delivered.
TEST_F(Event_Manager_Test, EventPostedDuringDispatchWaitsForTheNextAfterQueuedOnes)
{
    Recording_Listener a(1, m_journal), b(2, m_journal);
    a.m_action = [&] { Post_U32(2, 99); };
    m_manager.Add_Listener(&a);
    m_manager.Add_Listener(&b);
    Post_U32(1, 10);
    Post_U32(2, 20);

    m_manager.Dispatch(0.0f);
    const std::vector<Delivery> first = {{&a, 1, Bytes_Of(10)}, {&b, 2, Bytes_Of(20)}};
    EXPECT_EQ(m_journal, first);

    m_journal.clear();
    a.m_action = nullptr;
    m_manager.Dispatch(0.0f);
    const std::vector<Delivery> second = {{&b, 2, Bytes_Of(99)}};
    EXPECT_EQ(m_journal, second);
}

TEST_F(Event_Manager_Test, ListenerAddedDuringDispatchTakesEffectAtTheNext)
{
    Recording_Listener a(3, m_journal), late(3, m_journal);
    a.m_action = [&] {
        // The size condition holds for just one of the two deliveries, so late is added once.
        // Add_Listener does not look for duplicates: a second add would make late receive every
        // event twice.
        if (!m_journal.empty() && m_journal.size() == 1)
            m_manager.Add_Listener(&late);
    };
    m_manager.Add_Listener(&a);
    Post_U32(3, 1);
    Post_U32(3, 2);
    m_manager.Dispatch(0.0f);
    // Both events of this dispatch reach only the listener that was there before it.
    ASSERT_EQ(m_journal.size(), 2u);
    EXPECT_EQ(m_journal[0].m_listener, &a);
    EXPECT_EQ(m_journal[1].m_listener, &a);

    m_journal.clear();
    // The journal starts from empty again, so its size would pass through 1 once more and the
    // action would add late a second time.
    a.m_action = nullptr;
    Post_U32(3, 5);
    m_manager.Dispatch(0.0f);
    const std::vector<Delivery> expected = {{&a, 3, Bytes_Of(5)}, {&late, 3, Bytes_Of(5)}};
    EXPECT_EQ(m_journal, expected);
}

// The listener is still waiting in the added list here, as no Dispatch has moved it to the map.
// Remove_Listener searches that waiting list first.
TEST_F(Event_Manager_Test, ListenerAddedAndRemovedBeforeDispatchNeverReceives)
{
    Recording_Listener a(6, m_journal);
    m_manager.Add_Listener(&a);
    m_manager.Remove_Listener(&a);
    Post_U32(6, 1);
    m_manager.Dispatch(0.0f);
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(Event_Manager_Test, RemovalDuringDeliveryNeitherSkipsNorRepeats)
{
    // Listener 0 removes, while the event is being delivered to it, itself or one of the others.
    struct Case {
        int remover_removes; // index of the listener removed by listener 0
        std::vector<int> receivers;
    };
    // Removing listener 0 at index 0 steps the index back to -1, and the loop's increment brings
    // it to 0, where listener 1 now stands. Removing listener 1 or 2 leaves the index at 0, since
    // the removed position lies after it; the loop goes on at 1 with the shortened list.
    const Case cases[] = {
        {0, {0, 1, 2}}, // removing itself: the next one still receives the event
        {1, {0, 2}},    // a later listener removed before its turn is not called
        {2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remover_removes);
        // Each case gets its own manager, since the removal changes the registrations that the
        // next case would start from.
        Event_Manager manager(false);
        std::vector<Delivery> journal;
        Recording_Listener l0(8, journal), l1(8, journal), l2(8, journal);
        Recording_Listener* all[] = {&l0, &l1, &l2};
        for (Recording_Listener* l : all)
            manager.Add_Listener(l);
        l0.m_action = [&] { manager.Remove_Listener(all[c.remover_removes]); };
        u32 v = 0;
        manager.Post(8, &v, 4, Event_Post_Local);
        manager.Dispatch(0.0f);
        std::vector<int> got;
        for (const Delivery& d : journal)
            for (int i = 0; i < 3; ++i)
                if (d.m_listener == all[i])
                    got.push_back(i);
        EXPECT_EQ(got, c.receivers);

        // The removal lasts: the next dispatch skips the removed listener.
        journal.clear();
        l0.m_action = nullptr;
        manager.Post(8, &v, 4, Event_Post_Local);
        manager.Dispatch(0.0f);
        for (const Delivery& d : journal)
            EXPECT_NE(d.m_listener, all[c.remover_removes]);
    }
}

TEST_F(Event_Manager_Test, ClearDropsQueuedEventsAndKeepsListeners)
{
    Recording_Listener a(2, m_journal);
    m_manager.Add_Listener(&a);
    // This empty dispatch moves the listener from the waiting list to the map, so the test shows
    // that Clear keeps listeners already registered there.
    m_manager.Dispatch(0.0f);
    Post_U32(2, 1);
    m_manager.Lock();
    m_manager.Clear();
    // Clear also ends a locked time, without a call to Unlock.
    EXPECT_FALSE(m_manager.Is_Locked());
    m_manager.Dispatch(0.0f);
    EXPECT_TRUE(m_journal.empty());

    Post_U32(2, 2);
    m_manager.Dispatch(0.0f);
    EXPECT_EQ(m_journal.size(), 1u);
}

// Two events for two listeners would make four deliveries. Clear inside the first one ends both
// loops of Dispatch, so neither b nor the second event gets a turn.
TEST_F(Event_Manager_Test, ClearInsideDispatchStopsDelivery)
{
    Recording_Listener a(1, m_journal), b(1, m_journal);
    a.m_action = [&] { m_manager.Clear(); };
    m_manager.Add_Listener(&a);
    m_manager.Add_Listener(&b);
    Post_U32(1, 1);
    Post_U32(1, 2);
    m_manager.Dispatch(0.0f);
    ASSERT_EQ(m_journal.size(), 1u);
    EXPECT_EQ(m_journal[0].m_listener, &a);

    // The manager is whole afterwards: records return to the pool and are reused.
    a.m_action = nullptr;
    Post_U32(1, 3);
    m_manager.Dispatch(0.0f);
    // One delivery from the cleared dispatch plus one each to a and b makes three.
    EXPECT_EQ(m_journal.size(), 3u);
}

// The count covers the batch being dispatched, not the posted queue, hence 0 after three posts.
// Records leave the batch only after the delivery loop, so both calls of the listener see 3,
// including the event with id 5 that nobody receives.
TEST_F(Event_Manager_Test, QueueSizeCountsEventsOnlyWhileDispatching)
{
    u32 seen = 0;
    Recording_Listener a(1, m_journal);
    a.m_action = [&] { seen = m_manager.Get_Queue_Size(); };
    m_manager.Add_Listener(&a);
    Post_U32(1, 1);
    Post_U32(1, 2);
    Post_U32(5, 3);
    EXPECT_EQ(m_manager.Get_Queue_Size(), 0u);
    m_manager.Dispatch(0.0f);
    EXPECT_EQ(seen, 3u);
    EXPECT_EQ(m_manager.Get_Queue_Size(), 0u);
}

// Post never consults the lock; it is a flag that callers can query.
TEST_F(Event_Manager_Test, LockingRefusesNothing)
{
    Recording_Listener a(1, m_journal);
    m_manager.Add_Listener(&a);
    m_manager.Lock();
    EXPECT_TRUE(m_manager.Is_Locked());
    Post_U32(1, 1);
    m_manager.Dispatch(0.0f);
    EXPECT_EQ(m_journal.size(), 1u);
    m_manager.Unlock();
    EXPECT_FALSE(m_manager.Is_Locked());
}

TEST_F(Event_Manager_Test, ReusedRecordsCarryTheirOwnPayloadSizes)
{
    Recording_Listener a(1, m_journal);
    m_manager.Add_Listener(&a);
    const u8 big[200] = {1, 2, 3};
    m_manager.Post(1, big, sizeof big, Event_Post_Local);
    m_manager.Dispatch(0.0f);
    const u8 small[2] = {7, 8};
    // The record that held 200 bytes is taken from the pool and resized to 2, so the listener must
    // see 7, 8 and no remainder of the larger payload.
    m_manager.Post(1, small, sizeof small, Event_Post_Local);
    m_manager.Dispatch(0.0f);
    ASSERT_EQ(m_journal.size(), 2u);
    EXPECT_EQ(m_journal[0].m_payload.size(), 200u);
    EXPECT_EQ(m_journal[1].m_payload, (std::vector<u8>{7, 8}));
}

// Handler bases: one class handling two events, registered with the published managers.
struct Ping {
    // The handler templates read the id from this member. Local posts are not checked against the
    // payload size table, so the test may give this id a record of its own.
    static constexpr u32 Event_Id = 20;
    u32 m_value;
};
struct Pong {
    static constexpr u32 Event_Id = 21;
    u32 m_a;
    u32 m_b;
};

// The two bases are separate instantiations, each with its own embedded listener and its own pure
// On_Event overload. Both overloads must be implemented, and each base removes its own listener on
// destruction.
class Two_Event_Handler : public Game_Event_Handler<Ping>, public Game_Event_Handler<Pong> {
public:
    void On_Event(const Ping* ping) override { m_pings.push_back(ping->m_value); }
    void On_Event(const Pong* pong) override { m_pongs.push_back(pong->m_a + pong->m_b); }
    std::vector<u32> m_pings;
    std::vector<u32> m_pongs;
};

class System_Ping_Handler : public System_Event_Handler<Ping> {
public:
    void On_Event(const Ping* ping) override { m_pings.push_back(ping->m_value); }
    std::vector<u32> m_pings;
};

TEST(Event_Handler_Test, HandlersRegisterWithTheirManagerWhileTheyLive)
{
    Event_Manager game(false), system(true);
    // The managers must be published before a handler is built, as its base constructor asserts
    // that it got one.
    Set_Event_Managers(&game, &system);
    {
        Two_Event_Handler handler;
        System_Ping_Handler system_handler;
        const Ping ping{5};
        const Pong pong{2, 3};
        game.Post(Ping::Event_Id, &ping, sizeof ping, Event_Post_Local);
        game.Post(Pong::Event_Id, &pong, sizeof pong, Event_Post_Local);
        system.Post(Ping::Event_Id, &ping, sizeof ping, Event_Post_Local);
        game.Dispatch(0.0f);
        system.Dispatch(0.0f);
        // One entry in each list also shows that the managers are separate: both carry a Ping with
        // the same id, yet neither handler sees the other manager's copy.
        EXPECT_EQ(handler.m_pings, std::vector<u32>{5});
        EXPECT_EQ(handler.m_pongs, std::vector<u32>{5});
        EXPECT_EQ(system_handler.m_pings, std::vector<u32>{5});
    }
    // Destroyed handlers are gone from the lists: delivering to them would touch freed memory.
    const Ping ping{6};
    game.Post(Ping::Event_Id, &ping, sizeof ping, Event_Post_Local);
    game.Dispatch(0.0f);
    // The managers are locals of this test, so the game context must not keep pointers to them
    // after it returns.
    Set_Event_Managers(nullptr, nullptr);
}

TEST(Event_Handler_Test, PayloadShorterThanTheRecordIsNotHandedOn)
{
    Event_Manager game(false), system(true);
    Set_Event_Managers(&game, &system);
    // Declared after the managers, the handler is destroyed before them, which it needs because
    // its destructor calls Remove_Listener through a stored pointer.
    Two_Event_Handler handler;
    Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    // A Pong takes 8 bytes and this payload has 4, so the size check reports it and returns before
    // On_Event could read m_b past the end.
    const u32 half = 1;
    game.Post(Pong::Event_Id, &half, sizeof half, Event_Post_Local);
    game.Dispatch(0.0f);
    EXPECT_TRUE(handler.m_pongs.empty());
    EXPECT_EQ(log->Find("not handled: payload of 4 bytes, handler needs 8").size(), 1u);
    Set_Event_Managers(nullptr, nullptr);
}

} // namespace
