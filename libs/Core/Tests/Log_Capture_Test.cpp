// Log_Capture: trimming lines, the queries tests rely on, and the scoped slot.
#include "Core/Log_Capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace JQZ_Core_Dec_2005;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Checks Log_Capture first on its own, by calling After_Time_Prefix and Write directly, and then
// as a listener fed by the real log through Scoped_Log_Capture. The fixture replaces the log's
// clock with Fake_Clock, which returns g_fake_now, so a test moves time by assigning that
// variable. The last test logs from several threads while querying, to exercise the capture's
// lock.
double g_fake_now = 0.0;

double Fake_Clock()
{
    return g_fake_now;
}

// A fixed clock, so the time prefix is known; the log starts a new time base for each test.
class Log_Capture_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake_now = 0.0;
        Set_Log_Clock(&Fake_Clock);
    }
    // The clock and the selected channel belong to the log, not to the fixture, so they would
    // otherwise carry over into the next test.
    void TearDown() override
    {
        Set_Log_Clock(nullptr);
        Select_Log_Channel(Log_Channel_Normal);
    }
};

TEST(Log_Capture_Trim, Strips_Only_A_Leading_Time_Prefix)
{
    struct Case {
        const char* line;
        const char* expected;
    };
    // A prefix is optional spaces, an optional minus, at least one digit, then a colon and a
    // space. "   17: key: value" loses only its first seven characters, because the scan stops
    // after one prefix; a line that breaks the pattern comes back whole.
    const Case cases[] = {
        {"    0: text", "text"},
        {"123456: wide time", "wide time"},
        {"  -12: clock went back", "clock went back"},
        {"   17: key: value", "key: value"},
        {Log_Error_Line, Log_Error_Line},
        {"Usage: not a time", "Usage: not a time"},
        {"   : no digits", "   : no digits"},
        {"   42:no space", "   42:no space"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Log_Capture::After_Time_Prefix(c.line), c.expected) << '"' << c.line << '"';
}

TEST(Log_Capture_Trim, Flags_Choose_What_Is_Removed)
{
    Log_Capture keep(Log_Capture_Keep_Lines);
    Log_Capture time(Log_Capture_Strip_Time);
    Log_Capture both(Log_Capture_Strip_Time | Log_Capture_Strip_Newlines);
    // Write is called directly, so no slot or clock is involved. From "   12: line\n\n" the time
    // flag leaves "line\n\n", and the newline flag then drops both newlines, not just one.
    for (Log_Capture* c : {&keep, &time, &both})
        c->Write(Log_Channel_Normal, "   12: line\n\n");
    EXPECT_EQ(keep.Texts(), std::vector<std::string>{"   12: line\n\n"});
    EXPECT_EQ(time.Texts(), std::vector<std::string>{"line\n\n"});
    EXPECT_EQ(both.Texts(), std::vector<std::string>{"line"});
}

TEST_F(Log_Capture_Test, Queries_See_Channels_And_Whole_Lines)
{
    // Stripping the time lets the expected texts below be compared whole.
    Scoped_Log_Capture log(4, Log_Capture_Strip_Time);
    JQZ_LOG("loaded level %d", 3);
    JQZ_LOG_WARNING("level %d is slow", 3);
    JQZ_LOG_ERROR("level %d failed", 3);
    JQZ_LOG_ERROR("level %d failed", 4);

    EXPECT_EQ(log->Lines(), (std::vector<Captured_Log_Line>{{Log_Channel_Normal, "loaded level 3"},
                                                           {Log_Channel_Warning, "level 3 is slow"},
                                                           {Log_Channel_Error, "level 3 failed"},
                                                           {Log_Channel_Error, "level 4 failed"}}));
    // Counts across channels: the normal line, the warning and the first error each contain it.
    EXPECT_EQ(log->Count("level 3"), 3);
    EXPECT_EQ(log->Count(Log_Channel_Error, "failed"), 2);
    EXPECT_EQ(log->Count(Log_Channel_Normal, "failed"), 0);
    // An empty part is found in every text, so this counts all lines on the channel.
    EXPECT_EQ(log->Count(Log_Channel_Warning, ""), 1);
    EXPECT_TRUE(log->Contains("slow"));
    EXPECT_TRUE(log->Contains(Log_Channel_Warning, "slow"));
    EXPECT_FALSE(log->Contains(Log_Channel_Error, "slow"));
    EXPECT_EQ(log->Texts_Of(Log_Channel_Error), (std::vector<std::string>{"level 3 failed", "level 4 failed"}));
    EXPECT_EQ(log->Find("failed"), (std::vector<Captured_Log_Line>{{Log_Channel_Error, "level 3 failed"},
                                                                   {Log_Channel_Error, "level 4 failed"}}));
    EXPECT_TRUE(log->Has_Line("level 3 is slow"));
    // Several lines contain this text, but Has_Line needs the whole line to be equal.
    EXPECT_FALSE(log->Has_Line("level 3"));

    log->Clear();
    EXPECT_TRUE(log->Lines().empty());
    JQZ_LOG("again");
    EXPECT_EQ(log->Texts(), std::vector<std::string>{"again"});
}

TEST_F(Log_Capture_Test, Keeps_The_Time_Prefix_Unless_Asked)
{
    Scoped_Log_Capture log(4);
    Log_Printf("first");
    // 1.5 seconds is 1500 milliseconds, which "%5d: " pads to " 1500: ".
    g_fake_now = 1.5;
    Log_Printf("second");
    EXPECT_EQ(log->Texts(), (std::vector<std::string>{"    0: first", " 1500: second"}));
}

TEST_F(Log_Capture_Test, The_Slot_Is_Emptied_When_The_Scope_Ends)
{
    // Declared outside the inner scope so that the capture outlives its installer and can still be
    // queried.
    Ref_Ptr<Log_Capture> held;
    {
        Scoped_Log_Capture log(6, Log_Capture_Strip_Time);
        held = &*log;
        Log_Printf("inside");
    }
    Log_Printf("outside");
    EXPECT_EQ(held->Texts(), std::vector<std::string>{"inside"});
    // One reference is left, the one in held, so both the installer and the slot have let go of
    // the capture.
    EXPECT_EQ(held->Ref_Count(), 1u);
}

TEST_F(Log_Capture_Test, Lines_From_Several_Threads_Are_All_Kept)
{
    Scoped_Log_Capture log(4, Log_Capture_Strip_Time);
    constexpr int Threads = 4;
    constexpr int Per_Thread = 250;
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while earlier threads are still running.
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < Per_Thread; ++i)
                Log_Printf("thread %d line %d", t, i);
        });
    // Queries run while the threads log (bounded, so lost lines fail instead of hanging).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Every line contains "thread ", so the loop ends once all 1000 have arrived or the time is
    // up.
    while (log->Count("thread ") < Threads * Per_Thread && std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    // Joined before the exact checks, so no thread is still logging when the totals are compared.
    for (std::thread& t : threads)
        t.join();
    // The space after the 2 ties the match to the thread number; each thread must have all 250 of
    // its lines.
    EXPECT_EQ(log->Count("thread 2 "), Per_Thread);
    EXPECT_EQ(static_cast<int>(log->Lines().size()), Threads * Per_Thread);
}

} // namespace
