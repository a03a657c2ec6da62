// Two copies of the real program at the link's own time-out, whose client is stopped for a while
// and then runs again: both take frames again at once (the client never shows that it waits, which
// it does after two seconds of its own frames; the time taken is printed); and when the host gave
// up on it meanwhile, its goodbye reaches the client once it runs again, which then shows that the
// host left.
#include "Coop_Resume_Pair.h"

#include "Network/Network_Error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace Testing;

namespace {

// What a game logs when it opens its waiting screen, and when that closes as the input comes.
constexpr const char* Waits = "no input from the partner for";
constexpr const char* Input_Again = "the partner's input comes again";

// The lines of a console that the game's log stamped with its clock (milliseconds), in order.
std::vector<std::pair<long, std::string>> Stamped_Lines(const std::string& console)
{
    std::vector<std::pair<long, std::string>> lines;
    static const std::regex stamped("^ *([0-9]+): (.*)$");
    std::smatch match;
    size_t at = 0;
    while (at < console.size()) {
        size_t end = console.find('\n', at);
        if (end == std::string::npos)
            end = console.size();
        const std::string line = console.substr(at, end - at);
        if (std::regex_match(line, match, stamped))
            lines.emplace_back(std::stol(match[1].str()), match[2].str());
        at = end + 1;
    }
    return lines;
}

// The stamped lines a program logged after it ran again: those after the longest silence of its
// log, which the stop made (a running game logs many lines a second).
std::vector<std::pair<long, std::string>> Lines_After_The_Stop(const std::string& console)
{
    const std::vector<std::pair<long, std::string>> lines = Stamped_Lines(console);
    size_t after = lines.size();
    long longest = 0;
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].first - lines[i - 1].first > longest) {
            longest = lines[i].first - lines[i - 1].first;
            after = i;
        }
    return std::vector<std::pair<long, std::string>>(lines.begin() + long(after), lines.end());
}

// Both programs' consoles as they stand (the host's first), then both interrupted as a player
// closes them: each must end cleanly.
std::pair<std::string, std::string> End_Pair(Coop_Resume_Pair& pair)
{
    std::pair<std::string, std::string> logs{pair.host.Console(), pair.client.Console()};
    if (pair.client_pid > 0) {
        EXPECT_EQ(0, pair.client.Interrupt_And_Wait(pair.client_pid));
    }
    if (pair.host_pid > 0) {
        EXPECT_EQ(0, pair.host.Interrupt_And_Wait(pair.host_pid));
    }
    return logs;
}

class Coop_Resume_Run_Test : public ::testing::TestWithParam<unsigned> {};

} // namespace

TEST_P(Coop_Resume_Run_Test, A_Stopped_Partner_Takes_Frames_At_Once_When_It_Runs_Again)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const unsigned seconds = GetParam();
    // Each shows its waiting screen after two seconds of its own frames without the partner's input:
    // the client, once it runs again, shows it unless the two take frames again within that (a
    // guard twice the second asked, against a busy machine; the figure measured is printed).
    constexpr unsigned wait_seconds = 2;
    const std::vector<std::string> arguments = {"-partner_wait:" + std::to_string(wait_seconds)};
    Coop_Resume_Pair pair;
    const bool started = pair.Start("resume_" + std::to_string(seconds), arguments, arguments);
    constexpr unsigned steps = 600;
    const bool playing = started && pair.Both_Past(steps);
    unsigned stopped_at = 0;
    bool stop_seen = false, resumed = false;
    long measured_ms = -1;
    if (playing) {
        stopped_at = Coop_Last_Hashed_Step(pair.host.Console());
        stop_seen = pair.Stop_Client(seconds);
        // The figure (reported, not asserted: it is the test's own clock, with the log's delay in
        // it): from the client's going on to the host's closing its waiting screen.
        const auto went_on = std::chrono::steady_clock::now();
        if (Poll_Until([&] { return pair.host.Console().find(Input_Again) != std::string::npos; }, Coop_Phase_Time_Out))
            measured_ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - went_on).count());
        resumed = pair.Both_Past(stopped_at + steps);
    }
    const auto [host_log, client_log] = End_Pair(pair);
    ASSERT_TRUE(playing) << "host:\n" << host_log << "\nclient:\n" << client_log;
    EXPECT_TRUE(stop_seen) << "the host never logged the link's drop; host:\n" << host_log;
    ASSERT_TRUE(resumed) << "stopped " << seconds << " s at step " << stopped_at << "; host:\n"
                         << host_log << "\nclient:\n"
                         << client_log;
    for (const std::string* log : {&host_log, &client_log}) {
        EXPECT_EQ(std::string::npos, log->find("Step_Hash: mismatch"));
        EXPECT_EQ(std::string::npos, log->find("Screen_Network_Error"));
    }
    EXPECT_NE(std::string::npos, client_log.find("Online: this program did not run for")) << Lines_With(client_log, "Online");
    const std::vector<std::pair<long, std::string>> after_stop = Lines_After_The_Stop(client_log);
    ASSERT_FALSE(after_stop.empty());
    for (const auto& line : after_stop)
        EXPECT_EQ(std::string::npos, line.second.find(Waits))
            << "the client waited for the host after it ran again: " << line.second << "\n"
            << Lines_With(client_log, "Online") << Lines_With(client_log, "partner") << Lines_With(host_log, "Online");
    EXPECT_GE(measured_ms, 0) << Lines_With(host_log, "partner");
    std::cout << "Stopped " << seconds << " s: the host took the client's input again " << measured_ms
              << " ms after the client went on (the test's clock)" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Stops, Coop_Resume_Run_Test, ::testing::Values(8u, 12u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "Stopped_" + std::to_string(info.param) + "_s";
                         });

TEST(Coop_Resume_Run_Test, The_Goodbye_Of_A_Host_That_Gave_Up_Reaches_The_Partner_When_It_Runs_Again)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // The host gives up on a silent partner after 15 s; the client would wait a minute.
    Coop_Resume_Pair pair;
    const bool started = pair.Start("goodbye", {"-partner_give_up:15"}, {});
    const bool playing = started && pair.Both_Past(300);
    // The client stays stopped until the host gave up and said goodbye (on a link dropped long
    // before), and for a link's time-out more, in which the goodbye's own first link fails too.
    const std::string said = "Online_Matching: Sent goodbye message.";
    bool stop_seen = false;
    if (playing)
        stop_seen = pair.Stop_Client_Until(15, said, Coop_Link_Time_Out_Ms / 1000 + 1);
    // The client runs again: the host's goodbye tells it the host left (else it would wait for the
    // host a minute more and end on the time-out).
    const std::string error_screen = "Screen_Network_Error: ";
    const bool ended = stop_seen && Poll_Until([&] { return pair.client.Console().find(error_screen) != std::string::npos; },
                                               Coop_Phase_Time_Out);
    const auto [host_log, client_log] = End_Pair(pair);
    ASSERT_TRUE(playing) << "host:\n" << host_log << "\nclient:\n" << client_log;
    ASSERT_TRUE(stop_seen) << "the host never gave up; host:\n" << host_log;
    // The goodbye went out while the client was stopped (the stop lasted until it did), on a link
    // that had dropped.
    EXPECT_NE(std::string::npos, host_log.find(Coop_Link_Dropped)) << Lines_With(host_log, "Online");
    ASSERT_TRUE(ended) << "the client never ended its game:\n" << Lines_With(client_log, "Online");
    const std::string host_left = error_screen + Network_Error(Network_Error::host_left).Get_Name();
    bool told = false;
    for (const auto& line : Stamped_Lines(client_log))
        told = told || line.second == host_left;
    EXPECT_TRUE(told) << Lines_With(client_log, "Online") << Lines_With(client_log, error_screen.c_str());
    EXPECT_NE(std::string::npos, client_log.find("Online_Matching: Received goodbye message from"))
        << Lines_With(client_log, "Online");
}
