// Assertion reports: report text, answers, the ignore registry, stack traces and threads.
#include "Core/Scoped_Env.h"
#include "Exceptions/Assert.h"
#include "Exceptions/Assertion.h"
#include "Exceptions/Assertion_Report.h"
#include "Exceptions/Debugger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace JQZ_ORVO;
using Testing::Scoped_Env;

namespace {

// Stands in for the dialog: records each report and gives the scripted answers, then "Fail".
struct Scripted_Answers {
    // Answer runs on the thread that failed, so this lock guards both containers. Tests read
    // reports without it, which is sound only once the reporting threads have been joined.
    std::mutex lock;
    // Taken from the front, one per report. When none is left the answer is Fail, so a test that
    // scripts nothing sees its assertions fail.
    std::deque<int> answers;
    std::vector<std::string> reports;

    // Static so that it converts to a plain function pointer; the script it works on comes back
    // through context, the address SetUp passed in.
    static int Answer(const char* report, void* context)
    {
        auto* self = static_cast<Scripted_Answers*>(context);
        // Held over both the recording and the pop, so that reports[n] is the report that received
        // the n-th scripted answer even when threads fail together.
        std::lock_guard<std::mutex> guard(self->lock);
        self->reports.emplace_back(report);
        if (self->answers.empty())
            return Assertion_Answer_Fail;
        const int answer = self->answers.front();
        self->answers.pop_front();
        return answer;
    }
};

class Assertion_Report : public ::testing::Test {
protected:
    void SetUp() override { Set_Assertion_Answer_Override(&Scripted_Answers::Answer, &m_script); }
    // Must happen before m_script is destroyed, because the override holds its address. It also
    // lets the tests outside this fixture reach the environment and dialog answers.
    void TearDown() override { Set_Assertion_Answer_Override(nullptr, nullptr); }

    Scripted_Answers m_script;
};

bool Starts_With(const std::string& s, const std::string& prefix)
{
    // Needs no length check: compare clamps the count to the size of s, so an s shorter than
    // prefix simply compares unequal.
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool Ends_With(const std::string& s, const std::string& suffix)
{
    // The size test must come first. With a suffix longer than s the subtraction would wrap around
    // and compare would throw std::out_of_range.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

TEST_F(Assertion_Report, Names_File_Line_Expression_And_Message_Around_The_Stack_Trace)
{
    // The script is empty, so the answer is Fail. Handle_Assertion_Failure hands that back as
    // false, where Report_Assertion throws.
    EXPECT_FALSE(Handle_Assertion_Failure("Impl/Test/Report", 42, "p != 0. ", "no target"));
    EXPECT_FALSE(Handle_Assertion_Failure("Impl/Test/Report", 43, "q. ", nullptr));
    ASSERT_EQ(m_script.reports.size(), 2u);

    const std::string& with_message = m_script.reports[0];
    // The expected start breaks off inside the first stack frame, since addresses differ from run
    // to run. The text after the trace is checked from the end instead.
    EXPECT_TRUE(Starts_With(with_message, "File: Impl/Test/Report\nLine: 42\nExpr: 'p != 0. '\n"
                                          "Message: 'no target'\nStack trace:\n  [0x"))
        << with_message;
    EXPECT_TRUE(Ends_With(with_message, "\nBrief: Impl/Test/Report(42) Expr: 'p != 0. '\nMessage: 'no target'\n"))
        << with_message;

    const std::string& without = m_script.reports[1];
    // A null message still gives a Message line, with nothing between the quotes.
    EXPECT_TRUE(Starts_With(without, "File: Impl/Test/Report\nLine: 43\nExpr: 'q. '\nMessage: ''\nStack trace:\n"));
    EXPECT_TRUE(Ends_With(without, "Brief: Impl/Test/Report(43) Expr: 'q. '\nMessage: ''\n"));
}

TEST_F(Assertion_Report, Fail_Throws_An_Assertion_With_The_Composed_Text)
{
    try {
        Report_Assertion("Impl/String/String", 246, "impl. ", nullptr);
        FAIL() << "Report_Assertion returned after Fail";
    } catch (const Assertion& a) {
        EXPECT_STREQ(a.Text(), "Impl/String/String(246) : Assertion (impl. ) failed!");
    }
    // The macro's expression text is the source text plus ". ", so 1 + 1 == 3 is reported as '1 +
    // 1 == 3. '.
    EXPECT_THROW(JQZ_ASSERT_MSG(1 + 1 == 3, "arithmetic"), Assertion);
    ASSERT_EQ(m_script.reports.size(), 2u);
    EXPECT_NE(m_script.reports[1].find("Expr: '1 + 1 == 3. '\nMessage: 'arithmetic'\n"), std::string::npos);
}

TEST_F(Assertion_Report, Ignore_Always_Silences_That_Line_Only)
{
    static const char file[] = "Impl/Test/Ignore_Always";
    m_script.answers = {Assertion_Answer_Ignore_Always};
    EXPECT_TRUE(Report_Assertion(file, 10, "a. ", nullptr));
    // The one scripted answer is used up, so a second report would be answered with Fail and
    // throw. Returning true shows that nothing was asked.
    EXPECT_TRUE(Report_Assertion(file, 10, "a. ", nullptr));
    EXPECT_EQ(m_script.reports.size(), 1u) << "line 10 reported again";

    // Line 60 shares line 10's bucket; line 11 does not.
    EXPECT_THROW(Report_Assertion(file, 60, "b. ", nullptr), Assertion);
    EXPECT_THROW(Report_Assertion(file, 11, "c. ", nullptr), Assertion);
    EXPECT_EQ(m_script.reports.size(), 3u);
}

TEST_F(Assertion_Report, Ignore_Now_Goes_On_But_Reports_Again_Next_Time)
{
    static const char file[] = "Impl/Test/Ignore_Now";
    m_script.answers = {Assertion_Answer_Ignore_Now};
    EXPECT_TRUE(Report_Assertion(file, 5, "a. ", nullptr));
    // Same file and line as before, but the script is now empty: the throw shows that the line was
    // reported again and not remembered as ignored.
    EXPECT_THROW(Report_Assertion(file, 5, "a. ", nullptr), Assertion);
    EXPECT_EQ(m_script.reports.size(), 2u);
}

TEST_F(Assertion_Report, Break_Without_A_Debugger_Goes_On_Without_A_Trap)
{
    if (Is_Debugger_Attached())
        GTEST_SKIP() << "a debugger would stop here";
    m_script.answers = {Assertion_Answer_Break};
    EXPECT_TRUE(Report_Assertion("Impl/Test/Break", 1, "a. ", nullptr));
}

TEST_F(Assertion_Report, A_Report_Longer_Than_The_Buffer_Is_Cut_To_32767_Characters)
{
    const std::string message(40000, 'm');
    EXPECT_FALSE(Handle_Assertion_Failure("Impl/Test/Long", 1, "a. ", message.c_str()));
    ASSERT_EQ(m_script.reports.size(), 1u);
    // One byte of the buffer is kept for the terminator, hence the size less one.
    EXPECT_EQ(m_script.reports[0].size(), Report_Buffer::Full_Size - 1);
}

TEST_F(Assertion_Report, Reports_Of_Threads_Failing_Together_Stay_Apart)
{
    constexpr int Threads = 4;
    constexpr int Per_Thread = 10;
    // Each thread uses its own name as both file and message, and its own line number, so text
    // from another thread would show up in a report.
    static const char* const files[Threads] = {"Impl/T/Zero", "Impl/T/One", "Impl/T/Two", "Impl/T/Three"};
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run.
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < Per_Thread; ++i)
                Handle_Assertion_Failure(files[t], 100 + t, "x. ", files[t]);
        });
    for (std::thread& t : threads)
        t.join();

    ASSERT_EQ(m_script.reports.size(), static_cast<std::size_t>(Threads * Per_Thread));
    for (const std::string& report : m_script.reports) {
        int t = 0;
        // Finds the thread from the first line of the report. The newline in the prefix makes the
        // whole name match, and t reaches Threads when no name fits, so the check below must
        // precede files[t].
        while (t < Threads && !Starts_With(report, std::string("File: ") + files[t] + "\n"))
            ++t;
        ASSERT_LT(t, Threads) << report;
        // The end must name the same thread as the start: for t = 2 it is "Brief: Impl/T/Two(102)
        // Expr: 'x. '", then "Message: 'Impl/T/Two'".
        const std::string brief = std::string("Brief: ") + files[t] + "(" + std::to_string(100 + t) +
                                  ") Expr: 'x. '\nMessage: '" + files[t] + "'\n";
        EXPECT_TRUE(Ends_With(report, brief)) << report;
    }
}

TEST(Assertion_Answer, Environment_Answers_Parse_By_Name)
{
    EXPECT_EQ(Parse_Assertion_Answer("fail"), Assertion_Answer_Fail);
    EXPECT_EQ(Parse_Assertion_Answer("break"), Assertion_Answer_Break);
    EXPECT_EQ(Parse_Assertion_Answer("ignore"), Assertion_Answer_Ignore_Now);
    EXPECT_EQ(Parse_Assertion_Answer("ignore_always"), Assertion_Answer_Ignore_Always);
    // Names are case-sensitive, and -1 stands for no answer, whether the text is unknown, empty or
    // null.
    EXPECT_EQ(Parse_Assertion_Answer("FAIL"), -1);
    EXPECT_EQ(Parse_Assertion_Answer(""), -1);
    EXPECT_EQ(Parse_Assertion_Answer(nullptr), -1);
}

TEST(Assertion_Answer, Environment_Variable_Answers_Without_A_Dialog)
{
    {
        // The inner scope ends this setting before the next one is made. The second report uses
        // the same file and line, so it also shows that "ignore" is not remembered.
        Scoped_Env env("TESSERY_ASSERT_ANSWER", "ignore");
        EXPECT_TRUE(Report_Assertion("Impl/Test/Env", 1, "a. ", nullptr));
    }
    Scoped_Env env("TESSERY_ASSERT_ANSWER", "fail");
    EXPECT_THROW(Report_Assertion("Impl/Test/Env", 1, "a. ", nullptr), Assertion);
}

TEST(Assertion_Answer, Without_A_Display_The_Answer_Is_Fail)
{
    Scoped_Env answer("TESSERY_ASSERT_ANSWER", nullptr);
    Scoped_Env x11("DISPLAY", nullptr);
    Scoped_Env wayland("WAYLAND_DISPLAY", nullptr);
    // -1 means that no dialog could answer; Handle_Assertion_Failure treats that as Fail and
    // returns false.
    EXPECT_EQ(Show_Assertion_Dialog("report"), -1);
    EXPECT_FALSE(Handle_Assertion_Failure("Impl/Test/Headless", 1, "a. ", nullptr));
}

namespace {

// Global because the dialog hook receives just the report and no context pointer. A test using it
// must clear it first.
std::vector<std::string> g_dialog_reports;

// Stands in for a platform's dialog: keeps the report and answers "Ignore now".
int Recording_Dialog(const char* report)
{
    g_dialog_reports.emplace_back(report);
    return Assertion_Answer_Ignore_Now;
}

// Removes the dialog hook at the end of a test, whatever happened.
struct Scoped_Dialog_Hook {
    explicit Scoped_Dialog_Hook(Assertion_Dialog_Hook hook) { Set_Assertion_Dialog_Hook(hook); }
    // Sets null instead of restoring an earlier hook, so these objects must not be nested.
    ~Scoped_Dialog_Hook() { Set_Assertion_Dialog_Hook(nullptr); }
};

} // namespace

TEST(Assertion_Dialog, An_Installed_Hook_Answers_When_No_Preset_Answer_Does)
{
    Scoped_Env answer("TESSERY_ASSERT_ANSWER", nullptr);
    g_dialog_reports.clear();
    {
        Scoped_Dialog_Hook hook(&Recording_Dialog);
        EXPECT_EQ(Get_Assertion_Dialog_Hook(), &Recording_Dialog);
        EXPECT_TRUE(Handle_Assertion_Failure("Impl/Test/Hook", 1, "a. ", nullptr));
        ASSERT_EQ(g_dialog_reports.size(), 1u);
        EXPECT_TRUE(Starts_With(g_dialog_reports[0], "File: Impl/Test/Hook\nLine: 1\n")) << g_dialog_reports[0];

        // A preset answer never shows the dialog.
        Scoped_Env preset("TESSERY_ASSERT_ANSWER", "fail");
        EXPECT_FALSE(Handle_Assertion_Failure("Impl/Test/Hook", 2, "a. ", nullptr));
        // The count is still 1, so the hook was not called for the preset answer.
        EXPECT_EQ(g_dialog_reports.size(), 1u);
    }
    // Without the hook there is no dialog: the answer is "Fail".
    EXPECT_EQ(Get_Assertion_Dialog_Hook(), nullptr);
    EXPECT_EQ(Show_Assertion_Dialog("report"), -1);
    EXPECT_FALSE(Handle_Assertion_Failure("Impl/Test/Hook", 3, "a. ", nullptr));
    EXPECT_EQ(g_dialog_reports.size(), 1u);
}

TEST(Assertion_Dialog, Offers_Break_Only_With_A_Debugger_Attached)
{
    // Five entries fit the longest list, the one that includes Break.
    Assertion_Dialog_Button buttons[5];
    // Reads buttons by reference. The call that fills the array is the argument, so it has
    // finished before the body runs.
    const auto labels = [&](u32 count) {
        std::vector<std::string> out;
        for (u32 i = 0; i < count; ++i)
            out.emplace_back(buttons[i].m_label);
        return out;
    };
    EXPECT_EQ(labels(Assertion_Dialog_Buttons(false, buttons)),
              (std::vector<std::string>{"Copy to clipboard ", "Ignore always ", "Ignore now", "Fail"}));
    EXPECT_EQ(labels(Assertion_Dialog_Buttons(true, buttons)),
              (std::vector<std::string>{"Copy to clipboard ", "Ignore always ", "Ignore now", "Break ", "Fail"}));
    // These indices refer to the second call, which overwrote the array: Break takes slot 3 and
    // moves Fail to slot 4.
    EXPECT_EQ(buttons[3].m_answer, Assertion_Answer_Break);
    EXPECT_EQ(buttons[4].m_answer, Assertion_Answer_Fail);
    EXPECT_EQ(buttons[0].m_answer, Assertion_Answer_Copy_To_Clipboard);
}

namespace {

// Deep enough that the trace must stop at its 32-frame limit.
void __attribute__((noinline)) Capture_At_Depth(int depth, Report_Buffer& report)
{
    // A starting depth of 60 puts 61 calls of this function on the stack, from 60 down to 0.
    if (depth == 0)
        Capture_Stack_Trace(report);
    else
        Capture_At_Depth(depth - 1, report);
    asm volatile("" ::: "memory"); // keeps the recursion from becoming a loop
}

// A final newline adds no empty entry, and a last line without one is kept: "a\nb\n" and "a\nb"
// both give two lines, and empty text gives none.
std::vector<std::string> Lines(const char* text)
{
    std::vector<std::string> lines;
    for (const char* p = text; *p;) {
        const char* end = std::strchr(p, '\n');
        if (!end) {
            lines.emplace_back(p);
            break;
        }
        lines.emplace_back(p, end);
        p = end + 1;
    }
    return lines;
}

} // namespace

TEST(Stack_Trace, Lists_Frames_With_Demangled_Names)
{
    char storage[8192];
    Report_Buffer report(storage, sizeof storage);
    Capture_Stack_Trace(report);
    const std::string text = report.Text();
    ASSERT_TRUE(Ends_With(text, "\n"));
    const std::vector<std::string> lines = Lines(report.Text());
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_TRUE(Starts_With(line, "  [0x")) << line;
    // The trace includes the capturing function itself, which gives a name known in advance. What
    // follows the plus sign is left open.
    EXPECT_NE(text.find("] JQZ_ORVO::Capture_Stack_Trace(JQZ_ORVO::Report_Buffer&) +"), std::string::npos) << text;
}

TEST(Stack_Trace, Stops_At_32_Frames)
{
    // Full size, so that the frame limit and not the end of the buffer decides how many lines
    // there are.
    char storage[Report_Buffer::Full_Size];
    Report_Buffer report(storage, sizeof storage);
    Capture_At_Depth(60, report);
    EXPECT_EQ(Lines(report.Text()).size(), 32u);
}

TEST(Report_Buffer, Cuts_And_Terminates_An_Append_That_Does_Not_Fit)
{
    char storage[8];
    Report_Buffer report(storage, sizeof storage);
    report.Append("abc");
    // Eight bytes hold seven characters and the terminator. After "abc" four are free, so "12wxyz"
    // is cut to "12wx".
    report.Append_Format("%d%s", 12, "wxyz");
    EXPECT_STREQ(report.Text(), "abc12wx");
    EXPECT_EQ(report.Length(), 7u);
    // With the buffer full, neither further text nor a null pointer changes what is stored.
    report.Append("more");
    report.Append(nullptr);
    EXPECT_STREQ(report.Text(), "abc12wx");
}
