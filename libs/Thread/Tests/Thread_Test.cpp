// Tests of threads, mutexes with time-outs, semaphores and the service pointers.
#include "Exceptions/Assertion.h"
#include "Exceptions/Assertion_Report.h"
#include "Exceptions/Exception.h"
#include "Thread/Lockable_Exception.h"
#include "Thread/Mutex.h"
#include "Thread/Thread_Starter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <latch>
#include <string>
#include <vector>
#include <pthread.h>
#include <thread>
#include <xmmintrin.h>

using namespace JQZ_Thread_Nov_2004;
using Clock = std::chrono::steady_clock;

namespace {

// A thread that runs a function, noting what it saw.
class Test_Thread : public Thread {
public:
    // The callable is copied into m_body, but the name is kept as a bare pointer, so its text must
    // outlive the thread object; the string literals used here do.
    template <class Fn>
    explicit Test_Thread(Fn fn, const char* name = nullptr) : m_body(fn), m_name(name) {}
    const char* Name() const override { return m_name; }
    void Run() override
    {
        // The register belongs to the running thread, so it has to be read here and not in the
        // test. Start_Routine sets bit 0x8000 before it calls Run.
        m_mxcsr = _mm_getcsr();
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        m_seen_name = name;
        m_body(*this);
        // An exception from the body skips this line, so the flag tells a normal return from an
        // ended thread.
        m_finished = true;
    }
    // Runs on whichever thread drops the last handle reference, hence the atomic flag. It sets the
    // flag and returns, since Request_Stop must not block.
    void Request_Stop() override { m_stop_requested = true; }

    std::function<void(Test_Thread&)> m_body;
    const char* m_name;
    std::atomic<bool> m_stop_requested{false};
    std::atomic<bool> m_finished{false};
    // This and m_seen_name are plain members written by the thread; a test may read them only
    // after the handle's release has joined it.
    unsigned m_mxcsr = 0;
    std::string m_seen_name;
};

double Seconds_Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A guard against hanging, never a measure of speed.
constexpr auto Guard_Time = std::chrono::seconds(60);

// Fulfils a promise when its thread has ended: thread-local objects go after the thread's start
// routine has returned, so whatever that routine does after the body is done by then.
struct Thread_Exit_Signal {
    std::promise<void>* m_promise = nullptr;
    // Does nothing unless the thread has stored a promise, which must still exist when the
    // thread's local objects are destroyed.
    ~Thread_Exit_Signal()
    {
        if (m_promise)
            m_promise->set_value();
    }
};
thread_local Thread_Exit_Signal t_exit_signal;

} // namespace

TEST(Thread_Starter, Runs_The_Body_With_Flush_To_Zero_And_A_Cut_Name)
{
    // The name is longer than Linux allows. Start cuts it to 15 characters and a terminator before
    // opening the gate, so Run already sees the cut form.
    Test_Thread thread([](Test_Thread&) {}, "Task_Bagger_Impl::Worker thread");
    auto handle = Get_Thread_Starter()->Start(&thread, Priority_Below_Normal);
    ASSERT_TRUE(handle);
    handle.Reset(); // joins
    EXPECT_TRUE(thread.m_finished);
    EXPECT_TRUE(thread.m_mxcsr & 0x8000);
    EXPECT_EQ(thread.m_seen_name, "Task_Bagger_Imp"); // 15 characters
}

TEST(Thread_Starter, Releasing_The_Handle_Requests_Stop_And_Joins)
{
    // The body ends only after a stop request, so a destructor that joined before asking would
    // hang this test.
    Test_Thread thread([](Test_Thread& self) {
        while (!self.m_stop_requested)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    auto handle = Get_Thread_Starter()->Start(&thread, Priority_Time_Critical);
    ASSERT_TRUE(handle);
    // Create returns after the thread has published its id, so a priority can be set at any time
    // from then on. The system may refuse it, so no result is checked.
    handle->Set_Priority(Priority_Lowest);
    handle.Reset();
    EXPECT_TRUE(thread.m_stop_requested);
    // Set after the loop has ended, which shows that Reset waited for the thread and did not
    // merely ask it to stop.
    EXPECT_TRUE(thread.m_finished);
}

TEST(Thread_Starter, An_Exception_Ends_Only_Its_Thread)
{
    // Start_Routine catches this exception type and reports it, so the process goes on and the
    // join below still succeeds.
    Test_Thread thread([](Test_Thread&) { throw JQZ_ORVO::Exception("disk on fire"); });
    auto handle = Get_Thread_Starter()->Start(&thread, Priority_Normal);
    ASSERT_TRUE(handle);
    handle.Reset();
    EXPECT_FALSE(thread.m_finished);
}

TEST(Thread_Starter, A_Body_May_Release_The_Last_Reference_To_Its_Own_Handle)
{
    std::promise<void> exited;
    std::future<void> thread_gone = exited.get_future();
    JQZ_ORVO::Ref_Ptr<Thread_Handle> handed_over;
    std::latch handed{1};
    Test_Thread thread([&](Test_Thread&) {
        // Touching the thread-local object creates it on this thread, which makes its destructor
        // run when the thread ends.
        t_exit_signal.m_promise = &exited;
        // Without this wait the body could move from handed_over before the test has filled it.
        handed.wait();
        // The handle goes here, on its own thread, while the thread still runs.
        JQZ_ORVO::Ref_Ptr<Thread_Handle> own = std::move(handed_over);
        // The last reference goes here: the handle's destructor requests a stop, finds itself on
        // its own thread and detaches it instead of joining.
        own.Reset();
    });
    auto handle = Get_Thread_Starter()->Start(&thread, Priority_Normal);
    ASSERT_TRUE(handle);
    handed_over = handle;
    // Must come before the latch opens. Otherwise the test could hold the last reference, and the
    // join would happen here instead of the self-release being tested.
    handle.Reset();
    handed.count_down();
    // A detached thread cannot be joined, so the promise is the sign that it has finished with the
    // test's local objects.
    ASSERT_EQ(thread_gone.wait_for(Guard_Time), std::future_status::ready);
    EXPECT_TRUE(thread.m_finished);
    EXPECT_TRUE(thread.m_stop_requested);
}

TEST(Thread_Starter, Sleep_Waits_At_Least_The_Whole_Milliseconds)
{
    const auto start = Clock::now();
    Get_Thread_Starter()->Sleep(0.02f);
    // 0.02f is slightly below 0.02, so times 1000 it gives 19.9999…, which is cut to 19 ms; the
    // bound is therefore 0.019 and not 0.02.
    EXPECT_GE(Seconds_Since(start), 0.019);
    Get_Thread_Starter()->Sleep(0.0f); // a yield
    Get_Thread_Starter()->Yield();
}

TEST(Thread_Services, Installed_Objects_Replace_The_Built_In_Ones)
{
    Thread_Starter* built_in = Get_Thread_Starter();
    ASSERT_NE(built_in, nullptr);
    Thread_Starter_Impl mine;
    Set_Thread_Starter(&mine);
    EXPECT_EQ(Get_Thread_Starter(), &mine);
    // The setter does not take ownership, so the pointer must be cleared before the local object
    // is destroyed. Null brings back the same built-in object as before.
    Set_Thread_Starter(nullptr);
    EXPECT_EQ(Get_Thread_Starter(), built_in);

    Native_Mutex_Factory_Impl factory;
    Set_Native_Mutex_Factory(&factory);
    EXPECT_EQ(Get_Native_Mutex_Factory(), &factory);
    Set_Native_Mutex_Factory(nullptr);

    Semaphore_Factory token;
    Set_Semaphore_Factory(&token);
    EXPECT_EQ(Get_Semaphore_Factory(), &token);
    Set_Semaphore_Factory(nullptr);
}

// Holds a mutex on another thread until released.
class Held_Mutex : public ::testing::Test {
protected:
    // The mutex is recursive, so the test's own thread could never time out on a lock it held
    // itself; a second thread has to be the owner.
    void Hold()
    {
        m_holder = std::thread([this] {
            m_mutex.Lock();
            m_held = true;
            while (!m_release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_mutex.Unlock();
        });
        // Returning earlier would let a test take the mutex before the holder does.
        while (!m_held)
            std::this_thread::yield();
    }
    void TearDown() override
    {
        m_release = true;
        // A test may have joined the holder already or never started it. Destroying a std::thread
        // that is still joinable would terminate the program.
        if (m_holder.joinable())
            m_holder.join();
    }

    Mutex m_mutex;
    std::thread m_holder;
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
};

TEST_F(Held_Mutex, A_Time_Out_Below_One_Millisecond_Throws_At_Once)
{
    Hold();
    const auto start = Clock::now();
    // Half a millisecond holds no whole millisecond, so the time-out counts as 0.
    EXPECT_THROW(m_mutex.Lock(0.0005f), Lock_Timeout);
    EXPECT_LT(Seconds_Since(start), 0.5);
}

TEST_F(Held_Mutex, A_Time_Out_Waits_Then_Throws_A_Lockable_Exception)
{
    Hold();
    const auto start = Clock::now();
    try {
        m_mutex.Lock(0.03f);
        FAIL() << "locked a held mutex";
    } catch (const Lockable_Exception& e) {
        EXPECT_NE(dynamic_cast<const Lock_Timeout*>(&e), nullptr);
        EXPECT_STREQ(e.Get_Message(), ""); // no text
    }
    // 0.03f lies just below 0.03, so cut to whole milliseconds it can come to 29.
    EXPECT_GE(Seconds_Since(start), 0.029);
}

TEST_F(Held_Mutex, A_Mutex_Freed_Within_The_Time_Out_Is_Taken)
{
    Hold();
    // The release is meant to come while Lock waits; the time-out only guards against a hang.
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_release = true;
    });
    EXPECT_NO_THROW(m_mutex.Lock(60.0f));
    m_mutex.Unlock();
    releaser.join();
}

// Answers every assertion as the test says and keeps the reports.
struct Assertion_Answers {
    // With the Fail answer the assertion throws, and with Ignore_Now Unlock returns normally; the
    // test below goes through both.
    int m_answer = JQZ_ORVO::Assertion_Answer_Fail;
    std::vector<std::string> m_reports;

    static int Answer(const char* report, void* self)
    {
        auto* answers = static_cast<Assertion_Answers*>(self);
        // Copies the text, so the report can be examined after the assertion has returned.
        answers->m_reports.push_back(report);
        return answers->m_answer;
    }
};

TEST_F(Held_Mutex, Unlocking_A_Mutex_Held_By_Another_Thread_Is_Asserted_And_Changes_Nothing)
{
    Hold();
    Assertion_Answers answers;
    // The override keeps a pointer to a local object, so nothing may leave the test before it is
    // cleared below; the checks in between are EXPECT and not ASSERT.
    JQZ_ORVO::Set_Assertion_Answer_Override(&Assertion_Answers::Answer, &answers);
    std::string failed;
    try {
        m_mutex.Unlock();
    } catch (const JQZ_ORVO::Assertion& e) {
        failed = e.Get_Message();
    }
    answers.m_answer = JQZ_ORVO::Assertion_Answer_Ignore_Now;
    EXPECT_NO_THROW(m_mutex.Unlock()); // going on past the report
    JQZ_ORVO::Set_Assertion_Answer_Override(nullptr, nullptr);

    EXPECT_NE(failed.find("Win32 failed to Unlock() Mutex!"), std::string::npos) << failed;
    ASSERT_EQ(answers.m_reports.size(), 2u);
    for (const std::string& report : answers.m_reports)
        EXPECT_NE(report.find("Message: 'Win32 failed to Unlock() Mutex!'"), std::string::npos) << report;
    // Neither wrong unlock released the holder's lock.
    EXPECT_THROW(m_mutex.Lock(0.0f), Lock_Timeout);
    m_release = true;
    m_holder.join();
    // The holder has been joined, so its unlock is complete. Had the wrong unlocks upset the
    // recursion depth, this lock without waiting could fail.
    EXPECT_NO_THROW(m_mutex.Lock(0.0f));
    m_mutex.Unlock();
}

TEST(Mutex, Is_Recursive_And_Excludes_Other_Threads)
{
    Mutex mutex;
    mutex.Lock();
    // Depth is now 2, so the single Unlock below leaves the mutex held at depth 1.
    mutex.Lock(0.0f); // the owner gets it again without waiting
    mutex.Unlock();
    std::atomic<bool> got{true};
    std::thread other([&] {
        try {
            // The zero time-out matters: the test thread owns the mutex while it joins this one,
            // so an endless wait would deadlock.
            mutex.Lock(0.0f);
            mutex.Unlock();
        } catch (const Lock_Timeout&) {
            got = false;
        }
    });
    other.join();
    EXPECT_FALSE(got); // still held once
    // Brings the depth to 0; otherwise the four threads below would wait for ever.
    mutex.Unlock();

    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                Scoped_Lock lock(mutex);
                // A plain int on purpose: 4 threads times 5000 steps give exactly 20000 only if
                // the lock keeps the increments apart.
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 20000);
}

TEST(Semaphore, Keeps_Its_Count_At_The_Maximum)
{
    Semaphore semaphore;
    for (unsigned i = 0; i < Semaphore_Max_Count; ++i)
        ASSERT_EQ(semaphore.Signal(), 0);
    // The refused signal must leave the count at 65535, so that the one Wait below makes room for
    // exactly one more.
    EXPECT_EQ(semaphore.Signal(), EOVERFLOW);
    EXPECT_TRUE(semaphore.Wait());
    EXPECT_EQ(semaphore.Signal(), 0); // room for one again
}

TEST(Semaphore, Every_Signal_Releases_One_Wait)
{
    Semaphore semaphore;
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int t = 0; t < 3; ++t)
        waiters.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                semaphore.Wait();
                ++passed;
            }
        });
    // Three waiters take 1000 counts each, matching these 3000 signals, and 3000 is far below the
    // maximum, so none is refused. A lost signal would leave a waiter blocked and the join
    // hanging.
    for (int i = 0; i < 3000; ++i)
        semaphore.Signal();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(passed, 3000);
}
