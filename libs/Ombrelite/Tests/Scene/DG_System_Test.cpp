// Tests of the component graph: dependency order, marking, depths, index reuse and limits.
#include "DG_System_Impl_2.h"

#include "Engine/Component_Id_Registry.h"
#include "Exceptions/Assertion.h"
#include "Exceptions/Assertion_Report.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::u32;

namespace {

// Records the order of updates; may run an action from inside its update.
struct Probe : DG_Node {
    // The log is kept as a pointer and shared by all probes of a test, so it must outlive them.
    // The graph is not passed in: DG_Node gets only its id.
    Probe(u32 system, std::string name, std::vector<std::string>& log) : DG_Node(system), m_name(std::move(name)), m_log(&log) {}
    void Update(float) override
    {
        m_log->push_back(m_name);
        // The name is logged before the action runs, so the log shows this update ahead of
        // anything the action sets off.
        if (m_on_update)
            m_on_update();
    }
    std::string m_name;
    std::vector<std::string>* m_log;
    std::function<void()> m_on_update;
};

class DG_System_Test : public ::testing::Test {
protected:
    // A new id per test keeps the graphs apart. The system is created from m_id, so m_id has to
    // stay declared before m_system.
    DG_System_Test() : m_id(Get_Component_Id_Registry().New_Id()), m_system(Create_DG_System(m_id)) {}
    DG_System_Impl_2& Impl() { return static_cast<DG_System_Impl_2&>(*m_system); }
    std::unique_ptr<Probe> Make(const char* name) { return std::make_unique<Probe>(m_id, name, m_log); }
    // A name that never ran gives ~0u, which is greater than any real index. Comparisons of two
    // positions therefore need the log size checked first.
    u32 Position(const char* name) const
    {
        for (u32 i = 0; i < m_log.size(); ++i)
            if (m_log[i] == name)
                return i;
        return ~0u;
    }

    u32 m_id;
    JQZ_ORVO::Owner_Ptr<DG_System> m_system;
    std::vector<std::string> m_log;
};

} // namespace

TEST_F(DG_System_Test, Marking_Queues_The_Downstream_Closure_In_Dependency_Order)
{
    // a -> b -> d, a -> c -> d, and e unrelated: marking a updates a, b, c, d once each in order.
    auto a = Make("a"), b = Make("b"), c = Make("c"), d = Make("d"), e = Make("e");
    // Links are added from the bottom up, so depths must spread downstream. After the first two
    // calls d is at depth 1; linking b to a raises b to 1 and d to 2.
    d->Add_Dependency(*b);
    d->Add_Dependency(*c);
    b->Add_Dependency(*a);
    c->Add_Dependency(*a);
    m_system->Update(0.0f);
    EXPECT_TRUE(m_log.empty());
    a->Mark_Dirty();
    a->Mark_Dirty();
    m_system->Update(0.0f);
    ASSERT_EQ(m_log.size(), 4u);
    EXPECT_EQ(m_log[0], "a");
    // Nodes b and c are both at depth 1, so their order relative to each other is left open.
    EXPECT_LT(Position("b"), Position("d"));
    EXPECT_LT(Position("c"), Position("d"));
    EXPECT_EQ(Position("e"), ~0u);
    EXPECT_EQ(Impl().Get_Depth(d->Get_Node_Index()), 2u);
    m_log.clear();
    m_system->Update(0.0f);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(DG_System_Test, A_Node_Marked_During_An_Update_Runs_In_The_Next_One)
{
    auto a = Make("a"), b = Make("b");
    int runs = 0;
    a->m_on_update = [&] {
        // The node marks itself, so without the counter it would queue itself again in every
        // update and still be dirty at the end.
        if (++runs == 1) {
            a->Mark_Dirty();
            b->Mark_Dirty();
        }
    };
    a->Mark_Dirty();
    m_system->Update(0.0f);
    EXPECT_EQ(m_log, (std::vector<std::string>{"a"}));
    m_log.clear();
    m_system->Update(0.0f);
    EXPECT_EQ(m_log.size(), 2u);
    EXPECT_TRUE(!a->Is_Dirty() && !b->Is_Dirty());
}

TEST_F(DG_System_Test, A_Dependency_On_A_Queued_Source_Queues_The_Dependent)
{
    auto a = Make("a"), b = Make("b");
    a->Mark_Dirty();
    // Node b is never marked. It has to be queued by gaining a source that is already waiting, or
    // it would miss this update.
    b->Add_Dependency(*a);
    m_system->Update(0.0f);
    EXPECT_EQ(m_log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(DG_System_Test, A_Node_Whose_Depth_Rose_After_Queueing_Runs_At_Its_New_Depth)
{
    auto a = Make("a"), b = Make("b"), c = Make("c");
    b->Mark_Dirty(); // queued at depth 0
    c->Add_Dependency(*a);
    b->Add_Dependency(*c); // b now at depth 2
    a->Mark_Dirty();
    m_system->Update(0.0f);
    // The depths are now a 0, c 1 and b 2. Running b at the depth it was queued with would put it
    // ahead of its source c.
    EXPECT_EQ(m_log, (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(DG_System_Test, Removing_The_Last_Source_Resets_Depth_And_Dependents_Keep_Theirs)
{
    auto a = Make("a"), b = Make("b"), c = Make("c");
    b->Add_Dependency(*a);
    c->Add_Dependency(*b);
    EXPECT_EQ(Impl().Get_Depth(c->Get_Node_Index()), 2u);
    b->Remove_Dependency(*a);
    EXPECT_EQ(Impl().Get_Depth(b->Get_Node_Index()), 0u);
    // After the removal c is only one step below b but keeps depth 2. A depth that is too large
    // still sorts c after b, as the update below shows.
    EXPECT_EQ(Impl().Get_Depth(c->Get_Node_Index()), 2u);
    b->Mark_Dirty();
    m_system->Update(0.0f);
    EXPECT_EQ(m_log, (std::vector<std::string>{"b", "c"}));
}

TEST_F(DG_System_Test, A_Released_Index_Is_Reused_And_Its_Stale_Entry_Does_Not_Run_The_New_Node)
{
    auto a = Make("a");
    auto b = Make("b");
    b->Add_Dependency(*a);
    const auto old_index = b->Get_Node_Index();
    // Marking and then destroying b leaves a queue entry that names a free index. The next node
    // made takes that index while the entry is still there.
    b->Mark_Dirty();
    b.reset();
    auto c = Make("c");
    EXPECT_EQ(c->Get_Node_Index(), old_index);
    m_system->Update(0.0f);
    EXPECT_TRUE(m_log.empty());
    // Two and not three, because c took over the slot b gave back.
    EXPECT_EQ(m_system->Get_Node_Count(), 2u);
    // The released node's link to a is gone: marking a no longer reaches the new node.
    a->Mark_Dirty();
    m_system->Update(0.0f);
    EXPECT_EQ(m_log, (std::vector<std::string>{"a"}));
}

TEST_F(DG_System_Test, A_Cycle_Neither_Hangs_Dependency_Changes_Nor_The_Update)
{
    auto a = Make("a"), b = Make("b");
    b->Add_Dependency(*a);
    a->Add_Dependency(*b);
    a->Mark_Dirty();
    m_system->Update(0.0f);
    // Each node is downstream of the other, yet each runs just once.
    EXPECT_EQ(m_log.size(), 2u);
    a->Remove_Dependency(*b);
    b->Detach();
}

TEST_F(DG_System_Test, Detaching_Recomputes_The_Dependents_Depths)
{
    auto a = Make("a"), b = Make("b"), c = Make("c");
    b->Add_Dependency(*a);
    c->Add_Dependency(*b);
    a.reset(); // removing a detaches it
    // Node b has lost its only source, so it is back at depth 0. Unlike after Remove_Dependency, c
    // must follow in the same way once b is gone.
    EXPECT_EQ(Impl().Get_Depth(b->Get_Node_Index()), 0u);
    b.reset();
    EXPECT_EQ(Impl().Get_Depth(c->Get_Node_Index()), 0u);
}

TEST_F(DG_System_Test, A_Node_Outliving_Its_Graph_Skips_Removal)
{
    auto a = Make("a");
    // The graph goes first, so the node must drop its link to it. Its own destruction at the end
    // of the test then has no graph to leave.
    m_system.Reset();
    EXPECT_EQ(a->Get_System(), nullptr);
    EXPECT_EQ(a->Get_System_Id(), 0u);
    a->Mark_Dirty(); // harmless once the graph is gone
}

TEST_F(DG_System_Test, A_Node_Needs_Its_Graph)
{
    std::vector<std::string> log;
    // The id is fresh and no system was created for it, so the constructor fails.
    EXPECT_THROW(Probe(Get_Component_Id_Registry().New_Id(), "x", log), JQZ_ORVO::Assertion);
}

namespace {

// Counts the reports through the pointer given with the override and answers that the program
// should go on, so the failed check does not throw.
int Answer_Ignore(const char*, void* count)
{
    ++*static_cast<int*>(count);
    return JQZ_ORVO::Assertion_Answer_Ignore_Now;
}

} // namespace

TEST_F(DG_System_Test, The_20000th_Context_Is_Reported_And_Added_When_The_Program_Goes_On)
{
    std::vector<std::unique_ptr<Probe>> nodes;
    // These nodes take indices 0 to 19998, which leaves the next one as the 20000th context.
    for (int i = 0; i < 19999; ++i)
        nodes.push_back(Make("n"));
    EXPECT_THROW(Make("over"), JQZ_ORVO::Assertion);
    // The count includes free contexts: 19999 live nodes plus the one given back.
    EXPECT_EQ(m_system->Get_Node_Count(), 20000u); // the failed one's context went back to the free list
    int reports = 0;
    JQZ_ORVO::Set_Assertion_Answer_Override(&Answer_Ignore, &reports);
    auto over = Make("over");
    // The override holds a pointer to the local counter, so it is removed before that goes out of
    // scope and before other tests run.
    JQZ_ORVO::Set_Assertion_Answer_Override(nullptr, nullptr);
    EXPECT_EQ(reports, 1);
    // Indices start at 0, so the 20000th context has index 19999, the slot the failed attempt had
    // freed.
    EXPECT_EQ(over->Get_Node_Index(), 19999);
    over->Mark_Dirty();
    m_system->Update(0.0f);
    EXPECT_EQ(m_log, (std::vector<std::string>{"over"}));
}
