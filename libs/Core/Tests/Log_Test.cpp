// The log: time prefix, channels, listener slots, over-long messages, listeners and threads.
#include "Core/Log.h"
#include "Core/Log_Listeners.h"
#include "Exceptions/Assertion.h"
#include "Exceptions/Assertion_Report.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace JQZ_Core_Dec_2005;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Drives the log with a hand-set clock and recording listeners, then compares the exact text,
// channel and order of what arrives. Slots, clock, channel and assertion override are global and
// outlive a test, so the fixture resets the first three around each test, and tests that set the
// override remove it themselves. Recording listeners append to the fixture's m_lines by reference,
// so slots are emptied before that list is destroyed. Later tests install the file and console
// listeners and read back what they wrote, and the last one logs from several threads.
double g_log_test_now = 0.0;

double Log_Test_Clock()
{
    return g_log_test_now;
}

struct Line {
    int listener;
    s32 channel;
    std::string text;
};

// Records every line it gets, tagged with its own id, into a list shared by several listeners.
class Recording_Listener : public Log_Listener {
public:
    Recording_Listener(int id, std::vector<Line>& lines, bool* destroyed = nullptr)
        : m_id(id), m_lines(lines), m_destroyed(destroyed) {}
    ~Recording_Listener() override
    {
        // The flag belongs to the test and must outlive the listener; null means nobody is
        // watching for the release.
        if (m_destroyed)
            *m_destroyed = true;
    }
    void Write(s32 channel, const char* line) override { m_lines.push_back({m_id, channel, line}); }

private:
    int m_id;
    std::vector<Line>& m_lines;
    bool* m_destroyed;
};

class Log : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clear_Slots();
        // In seconds. Starting away from 0 shows that prefixes are relative: a first message at
        // 1000.0 must read 0, not 1000000.
        g_log_test_now = 1000.0;
        Set_Log_Clock(&Log_Test_Clock);
        Select_Log_Channel(Log_Channel_Normal);
    }
    void TearDown() override
    {
        Clear_Slots();
        Set_Log_Clock(nullptr);
        Select_Log_Channel(Log_Channel_Normal);
    }
    static void Clear_Slots()
    {
        for (u32 i = 0; i < Log_Listener_Slots; ++i)
            Set_Log_Listener(i, nullptr);
    }
    // The slot takes over the new listener, so nothing here deletes it; clearing or refilling the
    // slot lets it go.
    void Record_In(u32 slot, int id = 0) { Set_Log_Listener(slot, new Recording_Listener(id, m_lines)); }

    std::vector<Line> m_lines;
};

// Binary mode keeps line ends untouched for exact comparison. A file that cannot be opened yields
// an empty string, which then fails the caller's comparison.
std::string Read_File(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(Log, Prefix_Counts_Milliseconds_From_The_First_Message)
{
    Record_In(0);
    Log_Printf("first");
    g_log_test_now += 2.5;
    Log_Printf("later %d", 7);
    // The clock now stands 2.5019 s after the first message. That is 2501.9 ms and must print as
    // 2501, so the prefix truncates rather than rounds.
    g_log_test_now += 0.0019;
    Log_Printf("fraction");
    // 122501 has six digits, one more than the five-column field, so the prefix must widen instead
    // of losing digits.
    g_log_test_now += 120.0;
    Log_Printf("wide");
    ASSERT_EQ(m_lines.size(), 4u);
    EXPECT_EQ(m_lines[0].text, "    0: first");
    EXPECT_EQ(m_lines[1].text, " 2500: later 7");
    EXPECT_EQ(m_lines[2].text, " 2501: fraction");
    EXPECT_EQ(m_lines[3].text, "122501: wide");
}

TEST_F(Log, Every_Slot_Receives_The_Line_In_Slot_Order)
{
    // Each listener's id is its slot number, so a line's position in m_lines can be checked
    // against the slot that delivered it.
    for (u32 slot = 0; slot < Log_Listener_Slots; ++slot)
        Record_In(slot, static_cast<int>(slot));
    Log_Printf("to all");
    ASSERT_EQ(m_lines.size(), Log_Listener_Slots);
    for (u32 slot = 0; slot < Log_Listener_Slots; ++slot) {
        EXPECT_EQ(m_lines[slot].listener, static_cast<int>(slot));
        EXPECT_EQ(m_lines[slot].text, "    0: to all");
    }
}

TEST_F(Log, The_Channel_Stays_Selected_Until_Changed)
{
    Record_In(4);
    Select_Log_Channel(Log_Channel_Error);
    Log_Printf("error");
    Log_Printf("no channel selected");
    // The macros choose their own channel: this one replaces the error channel still in force, and
    // JQZ_LOG below goes back to normal and leaves it selected.
    JQZ_LOG_WARNING("warning %s", "macro");
    JQZ_LOG("normal");
    ASSERT_EQ(m_lines.size(), 4u);
    EXPECT_EQ(m_lines[0].channel, Log_Channel_Error);
    EXPECT_EQ(m_lines[1].channel, Log_Channel_Error);
    EXPECT_EQ(m_lines[2].channel, Log_Channel_Warning);
    EXPECT_EQ(m_lines[2].text, "    0: warning macro");
    EXPECT_EQ(m_lines[3].channel, Log_Channel_Normal);
    EXPECT_EQ(Current_Log_Channel(), Log_Channel_Normal);
}

TEST_F(Log, Messages_Around_The_Buffer_Size)
{
    Record_In(0, 0);
    Record_In(7, 7);
    // The lengths bracket the limit. A message of exactly Log_Message_Buffer_Size characters still
    // passes whole, while one more character gets the entire line replaced by Log_Error_Line,
    // without a time prefix.
    const u32 lengths[] = {Log_Message_Buffer_Size - 1, Log_Message_Buffer_Size, Log_Message_Buffer_Size + 1,
                           3 * Log_Message_Buffer_Size};
    for (u32 length : lengths) {
        SCOPED_TRACE(length);
        m_lines.clear();
        const std::string message(length, 'z');
        Log_Printf("%s", message.c_str());
        ASSERT_EQ(m_lines.size(), 2u);
        const std::string expected =
            length <= Log_Message_Buffer_Size ? "    0: " + message : std::string(Log_Error_Line);
        EXPECT_EQ(m_lines[0].text, expected);
        EXPECT_EQ(m_lines[1].text, expected);
    }
    // The %s is literal text: the error line must reach listeners as it stands, not be used as a
    // format.
    EXPECT_STREQ(Log_Error_Line, "LOG.CPP ERROR, ERROR IN PRINTF (probably too long string in %s)");
}

TEST_F(Log, Without_Listeners_A_Message_Does_Nothing_And_Cleared_Listeners_Are_Released)
{
    Log_Printf("nobody listens %d", 1);
    bool destroyed = false;
    Set_Log_Listener(2, new Recording_Listener(2, m_lines, &destroyed));
    Log_Printf("one");
    // Storing null must drop the slot's reference at once, since the flag is checked before
    // anything else is logged.
    Set_Log_Listener(2, nullptr);
    EXPECT_TRUE(destroyed);
    Log_Printf("two");
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0].text, "    0: one");
}

TEST_F(Log, A_Listener_May_Log_And_Clear_Its_Own_Slot_While_Writing)
{
    // Logs once from inside its own write, then removes itself.
    class Nesting_Listener : public Log_Listener {
    public:
        explicit Nesting_Listener(std::vector<Line>& lines) : m_lines(lines) {}
        void Write(s32 channel, const char* line) override
        {
            m_lines.push_back({1, channel, line});
            // Only the first line nests. "outer" makes the size 1 and logs again; the inner Write
            // makes it 2 and skips this branch, so the recursion ends there.
            if (m_lines.size() == 1) {
                Log_Printf("nested");
                // This gives up the slot's reference while Write is still running. The log has to
                // keep the listener alive until the call returns, or the use of m_lines on the
                // next line would touch freed memory.
                Set_Log_Listener(1, nullptr);
                m_lines.push_back({1, channel, "still alive"});
            }
        }

    private:
        std::vector<Line>& m_lines;
    };
    Set_Log_Listener(1, new Nesting_Listener(m_lines));
    Log_Printf("outer");
    Log_Printf("after");
    std::vector<std::string> texts;
    for (const Line& l : m_lines)
        texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"    0: outer", "    0: nested", "still alive"}));
}

TEST_F(Log, File_Listener_Appends_Lines_And_Creates_A_Missing_File)
{
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string path = ::testing::TempDir() + "tessery_log_test_" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
    Set_File_Dump_Log_Listener(path.c_str(), 1);
    Log_Printf("created");
    // The file is read while its listener is still installed, so each line must have reached the
    // file by the time Log_Printf returns.
    EXPECT_EQ(Read_File(path), "    0: created\n");

    { std::ofstream(path, std::ios::binary | std::ios::trunc) << "earlier run\n"; }
    Set_File_Dump_Log_Listener(path.c_str(), 1);
    Log_Printf("a");
    Select_Log_Channel(Log_Channel_Error);
    Log_Printf("b");
    // The old content survives, so the listener appends. Line b went to the error channel yet
    // looks like a, as the file carries no channel mark.
    EXPECT_EQ(Read_File(path), "earlier run\n    0: a\n    0: b\n");
    std::remove(path.c_str());
}

TEST_F(Log, An_Unwritable_Log_File_Still_Leaves_The_Console_Every_Line)
{
    Record_In(0);
    // The directory does not exist, so the file cannot be created. The listener in slot 0 must
    // still get both lines, not just the first.
    Set_File_Dump_Log_Listener("/nonexistent-tessery-dir/sub/log.txt", 1);
    Log_Printf("one");
    Log_Printf("two");
    ASSERT_EQ(m_lines.size(), 2u);
    EXPECT_EQ(m_lines[1].text, "    0: two");
}

TEST_F(Log, An_Assertion_Without_A_Dialog_Reaches_The_Listeners_Line_By_Line_As_Errors)
{
    Record_In(0);
    Log_Printf("first"); // the log is in use from here on
    m_lines.clear();

    // -1 is the answer when no dialog can be shown (no display).
    JQZ_ORVO::Set_Assertion_Answer_Override([](const char*, void*) { return -1; }, nullptr);
    EXPECT_THROW(JQZ_ORVO::Report_Assertion("Impl\\String\\String", 246, "impl. ", "no room"), JQZ_ORVO::Assertion);
    JQZ_ORVO::Set_Assertion_Answer_Override(nullptr, nullptr);

    // Five fixed lines open the report and two close it, which makes 7 even with an empty stack
    // trace. The trace's length varies, so the closing lines are indexed from the end.
    ASSERT_GE(m_lines.size(), 7u);
    EXPECT_EQ(m_lines[0].text, "    0: File: Impl\\String\\String");
    EXPECT_EQ(m_lines[1].text, "    0: Line: 246");
    EXPECT_EQ(m_lines[2].text, "    0: Expr: 'impl. '");
    EXPECT_EQ(m_lines[3].text, "    0: Message: 'no room'");
    EXPECT_EQ(m_lines[4].text, "    0: Stack trace:");
    EXPECT_EQ(m_lines[m_lines.size() - 2].text, "    0: Brief: Impl\\String\\String(246) Expr: 'impl. '");
    EXPECT_EQ(m_lines.back().text, "    0: Message: 'no room'");
    for (const Line& line : m_lines)
        EXPECT_EQ(line.channel, Log_Channel_Error) << line.text;

    // Answered by a dialog (here the override), the report stays out of the log.
    m_lines.clear();
    // With answer 2 the call returns true instead of throwing, and no line may reach the listener.
    JQZ_ORVO::Set_Assertion_Answer_Override([](const char*, void*) { return 2; }, nullptr);
    EXPECT_TRUE(JQZ_ORVO::Report_Assertion("Impl\\String\\String", 246, "impl. ", nullptr));
    JQZ_ORVO::Set_Assertion_Answer_Override(nullptr, nullptr);
    EXPECT_TRUE(m_lines.empty());
}

namespace {

// Points the standard output at fd while alive.
class Stdout_Redirect {
public:
    explicit Stdout_Redirect(int fd)
    {
        // Flushing before the switch sends text already buffered to the old target. The destructor
        // flushes for the same reason before switching back, so captured text does not leak to the
        // real output.
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        dup2(fd, STDOUT_FILENO);
    }
    ~Stdout_Redirect()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

private:
    int m_saved;
};

std::string Read_All(int fd)
{
    std::string text;
    char buffer[256];
    // Stops at end of file and also on a read error, which is how a drained non-blocking
    // descriptor ends the loop.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

} // namespace

TEST_F(Log, Console_Listener_Prints_Plain_Lines_When_Not_A_Terminal)
{
    FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    {
        Stdout_Redirect redirect(fileno(capture));
        // The listener is installed after the redirect, so whenever it checks for a terminal it
        // sees the capture file.
        Set_Printf_Log_Listener(0);
        Select_Log_Channel(Log_Channel_Error);
        Log_Printf("error");
        Select_Log_Channel(Log_Channel_Normal);
        Log_Printf("normal");
        Set_Log_Listener(0, nullptr);
    }
    // dup2 makes both descriptors share one file offset, which the printed lines have moved to the
    // end; without the rewind nothing would be read.
    lseek(fileno(capture), 0, SEEK_SET);
    EXPECT_EQ(Read_All(fileno(capture)), "    0: error\n    0: normal\n");
    std::fclose(capture);
}

TEST_F(Log, Console_Listener_Colours_Errors_And_Warnings_On_A_Terminal)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminal available";
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios mode;
    tcgetattr(terminal, &mode);
    // Raw mode turns off output processing, which could otherwise turn each \n into \r\n and break
    // the exact comparison.
    cfmakeraw(&mode);
    tcsetattr(terminal, TCSANOW, &mode);
    {
        Stdout_Redirect redirect(terminal);
        Set_Printf_Log_Listener(0);
        Select_Log_Channel(Log_Channel_Error);
        Log_Printf("e1");
        Log_Printf("e2");
        Select_Log_Channel(Log_Channel_Warning);
        Log_Printf("w");
        Select_Log_Channel(Log_Channel_Normal);
        Log_Printf("n");
        Set_Log_Listener(0, nullptr);
    }
    close(terminal);
    // Without this, reading the master could block once the output is used up.
    fcntl(master, F_SETFL, O_NONBLOCK);
    // 91 is bright red, 93 bright yellow and 0 resets. Each coloured line is reset before its
    // newline, so colour never runs into the next line, and normal lines carry no codes.
    EXPECT_EQ(Read_All(master), "\x1b[91m    0: e1\x1b[0m\n\x1b[91m    0: e2\x1b[0m\n"
                                "\x1b[93m    0: w\x1b[0m\n    0: n\n");
    close(master);
}

TEST_F(Log, Lines_Of_Concurrent_Threads_Never_Interleave)
{
    // Writes one character at a time, yielding between, so unserialised delivery would mix lines.
    class Slow_Listener : public Log_Listener {
    public:
        void Write(s32, const char* line) override
        {
            // m_text has no lock of its own, so this relies on the log letting one Write finish
            // before the next starts.
            for (const char* p = line; *p; ++p) {
                m_text += *p;
                if ((p - line) % 8 == 0)
                    std::this_thread::yield();
            }
            m_text += '\n';
        }
        std::string m_text;
    };
    Slow_Listener* listener = new Slow_Listener;
    // A second reference keeps the listener alive, so m_text can be read at the end whatever
    // happens to the slot.
    const Ref_Ptr<Log_Listener> hold(listener);
    Set_Log_Listener(5, hold);

    constexpr int Threads = 4;
    constexpr int Per_Thread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < Per_Thread; ++i)
                Log_Printf("thread %d message %03d", t, i);
        });
    // Replacing and clearing another slot while the threads log must be safe as well.
    class Null_Listener : public Log_Listener {
    public:
        void Write(s32, const char*) override {}
    };
    for (int i = 0; i < 200; ++i) {
        Set_Log_Listener(9, new Null_Listener);
        Set_Log_Listener(9, nullptr);
    }
    // All writers must be done before m_text is read, as the reading below takes no lock.
    for (std::thread& t : threads)
        t.join();

    std::istringstream lines(listener->m_text);
    std::vector<int> next(Threads, 0);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        int t = -1, i = -1;
        char tail = 0;
        // Exactly two conversions must succeed. Any character after the number would fill tail and
        // give 3, which exposes a line with another one run into it.
        ASSERT_EQ(std::sscanf(line.c_str(), "    0: thread %d message %d%c", &t, &i, &tail), 2) << line;
        ASSERT_TRUE(t >= 0 && t < Threads) << line;
        // Threads may alternate freely, but each one's own numbers must arrive as 0, 1, 2 and so
        // on, with no gap or repeat.
        EXPECT_EQ(i, next[t]++) << line;
    }
    EXPECT_EQ(count, Threads * Per_Thread);
}
