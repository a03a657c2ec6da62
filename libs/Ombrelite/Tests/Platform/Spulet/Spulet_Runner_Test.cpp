// Tests of the spulet runner: pools per kind, reuse across cycles, finish and run-now.
#include "Engine/Task_Bagger.h"
#include "Platform/Spulet/Spulet_Runner.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <thread>

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::u32;

namespace {

std::atomic<int> g_made{0};
std::atomic<int> g_alive{0};
std::atomic<u32> g_sum{0};
std::atomic<int> g_runs{0};
std::thread::id g_ran_on;

class Adding_Spulet : public Spulet {
public:
    Adding_Spulet() { ++g_alive; }
    ~Adding_Spulet() override { --g_alive; }
    void Run(u32 value) override
    {
        g_sum += value;
        ++g_runs;
        g_ran_on = std::this_thread::get_id();
    }
};

void Make_Adding(Owner_Ptr<Spulet>& out)
{
    ++g_made;
    out.Reset(new Adding_Spulet);
}

// A spulet that takes a while; its destructor notes whether it was destroyed mid-run.
std::atomic<int> g_slow_in_run{0};
std::atomic<int> g_slow_runs{0};
std::atomic<int> g_slow_died_running{0};

class Slow_Spulet : public Spulet {
public:
    Slow_Spulet() { ++g_alive; }
    ~Slow_Spulet() override
    {
        g_slow_died_running += g_slow_in_run.load();
        --g_alive;
    }
    void Run(u32) override
    {
        ++g_slow_in_run;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++g_slow_runs;
        --g_slow_in_run;
    }
};

void Make_Slow(Owner_Ptr<Spulet>& out)
{
    out.Reset(new Slow_Spulet);
}

const Spulet_Descriptor g_adding{"adding spulet", &Make_Adding};
const Spulet_Descriptor g_slow{"slow spulet", &Make_Slow};
const Spulet_Descriptor g_other{"other spulet", &Make_Adding};

class Spulet_Runner_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_made = 0;
        g_sum = 0;
        g_runs = 0;
        Create_Spulet_Runner(m_runner);
    }
    void TearDown() override
    {
        m_runner.Reset();
        EXPECT_EQ(g_alive, 0);
    }
    Owner_Ptr<Spulet_Runner> m_runner;
};

class With_Bagger : public Spulet_Runner_Test {
protected:
    void SetUp() override
    {
        Create_Task_Bagger(m_bagger, 2);
        Spulet_Runner_Test::SetUp();
    }
    void TearDown() override
    {
        Spulet_Runner_Test::TearDown();
        m_bagger.Reset();
    }
    Owner_Ptr<Task_Bagger> m_bagger;
};

} // namespace

TEST_F(With_Bagger, Pools_Grow_Per_Kind_And_Are_Reused_Next_Cycle)
{
    for (int cycle = 0; cycle < 3; ++cycle) {
        m_runner->Queue(&g_adding, 1);
        m_runner->Queue(&g_adding, 2);
        m_runner->Queue(&g_other, 10);
        m_runner->Queue_And_Start(&g_adding, 4);
        EXPECT_TRUE(m_runner->Is_Running());
        m_runner->Finish();
        EXPECT_FALSE(m_runner->Is_Running());
        EXPECT_EQ(g_sum, 17u * (cycle + 1));
        EXPECT_EQ(g_made, 4); // three of one kind, one of the other, made in the first cycle only
    }
    EXPECT_EQ(g_runs, 12);
}

TEST_F(With_Bagger, Finish_Without_Start_Keeps_The_Queue)
{
    m_runner->Queue(&g_adding, 1);
    m_runner->Queue(&g_adding, 2);
    m_runner->Finish(); // not running: nothing happens, the two stay queued
    m_runner->Queue(&g_adding, 4);
    EXPECT_EQ(g_made, 3);
    m_runner->Start();
    m_runner->Finish();
    EXPECT_EQ(g_sum, 7u);
}

TEST_F(With_Bagger, Destroying_The_Runner_Waits_For_Spulets_Queued_Without_Start)
{
    g_slow_runs = 0;
    g_slow_died_running = 0;
    m_runner->Queue(&g_slow, 1);
    m_runner->Queue(&g_slow, 2);
    m_runner.Reset();
    EXPECT_EQ(g_slow_runs, 2);
    EXPECT_EQ(g_slow_died_running, 0);
}

TEST_F(With_Bagger, Kinds_Whose_Descriptor_Addresses_Agree_In_Their_Low_32_Bits_Keep_Their_Own_Pools)
{
    if (sizeof(void*) < 8)
        GTEST_SKIP() << "addresses are 32 bits wide: two descriptors never agree in them";
    // Two descriptors exactly 2^32 bytes apart, in one reserved range of which only their pages are
    // usable: any key shorter than a pointer would put both kinds in one pool.
    const std::uint64_t apart = std::uint64_t(1) << 32, page = 4096;
    const std::size_t bytes = static_cast<std::size_t>(apart + page);
    void* range = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(range, MAP_FAILED);
    unsigned char* low = static_cast<unsigned char*>(range);
    unsigned char* high = low + static_cast<std::size_t>(apart);
    ASSERT_EQ(mprotect(low, page, PROT_READ | PROT_WRITE), 0);
    ASSERT_EQ(mprotect(high, page, PROT_READ | PROT_WRITE), 0);
    const Spulet_Descriptor* adding = new (low) Spulet_Descriptor{"adding spulet", &Make_Adding};
    const Spulet_Descriptor* slow = new (high) Spulet_Descriptor{"slow spulet", &Make_Slow};
    g_slow_runs = 0;

    // One cycle each: the second kind must get its own spulet, not the first kind's idle one.
    m_runner->Queue_And_Start(adding, 5);
    m_runner->Finish();
    m_runner->Queue_And_Start(slow, 1);
    m_runner->Finish();
    EXPECT_EQ(g_sum, 5u);
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(g_slow_runs, 1);
    m_runner.Reset(); // its pools die before the descriptors' memory goes
    munmap(range, bytes);
}

TEST_F(With_Bagger, Spulets_Run_On_The_Workers)
{
    m_runner->Queue_And_Start(&g_adding, 5);
    m_runner->Finish();
    EXPECT_NE(g_ran_on, std::this_thread::get_id());
}

TEST_F(With_Bagger, Queueing_While_Running_Is_Asserted)
{
    m_runner->Start();
    EXPECT_ANY_THROW(m_runner->Queue(&g_adding, 1));
    EXPECT_ANY_THROW(m_runner->Start());
    m_runner->Finish();
}

TEST_F(Spulet_Runner_Test, Run_Now_Uses_A_Fresh_Spulet_On_The_Calling_Thread)
{
    m_runner->Run_Now(&g_adding, 9);
    EXPECT_EQ(g_sum, 9u);
    EXPECT_EQ(g_ran_on, std::this_thread::get_id());
    EXPECT_EQ(g_alive, 0);
}

TEST_F(Spulet_Runner_Test, Without_A_Task_Bagger_Spulets_Run_At_Once)
{
    m_runner->Queue_And_Start(&g_adding, 3);
    EXPECT_EQ(g_sum, 3u);
    m_runner->Finish();
}
