// Two copies of the real program play one co-op game in lock-step over loopback, each driven by an
// input-frame file, with packets lost, held back and reordered by the online layer and the two
// windows at different sizes and aspects: their step hashes agree at every check. Then the client
// is stopped for a while (the host shows that it waits, then plays on) and then killed: the host
// leaves the game on the network error screen and its save files stay whole.
// Both copies recorded what every step applied for both players, the same on each; a second pair
// on this machine, each copy fed the recording of its own player over a clean link, plays the game
// again with the same step hashes. Another pair, at the link's own time-out, plays on after its
// client was stopped for longer than that time-out, and its client shows that the host left when
// the host's program quits; a last pair plays on after its client was stopped while the first
// level loaded.
#include "Coop_Resume_Pair.h"

#include "Game/Entities/Player/Input_Frame_File.h"
#include "Main/Input_Frame_Recorder.h"
#include "Network/Network_Error.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <sys/wait.h>

using namespace Testing;

namespace {

// A minute of play; tools/coop_soak.sh asks for more through TESSERY_COOP_STEPS.
unsigned Steps()
{
    const char* text = getenv("TESSERY_COOP_STEPS");
    const unsigned long steps = text != nullptr ? std::strtoul(text, nullptr, 10) : 0;
    return steps >= 60 && steps <= 10000000 ? unsigned(steps / 60 * 60) : 3600;
}

// Keys after the menus: the players' repeated walk leads them, a few thousand steps in, into the
// quarry's trial teleporter, whose opening page waits for each player's Accept before the trial
// starts. Each pass is answered when its page is shown; a pass never met leaves its keys unused.
std::string With_Trial_Accepts(const std::string& keys, unsigned steps)
{
    std::string out = keys;
    for (unsigned pass = 0; pass <= steps / 1000; ++pass)
        out += ",Screen=Screen_Challenge_Begin,Return";
    return out;
}

// The files of the folder (not the log, the settings or the online layer's), with their bytes.
std::map<std::string, std::string> Save_Files(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code none;
    for (const auto& entry : std::filesystem::directory_iterator(folder, none)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "log.txt" && name != "settings.cfg" && name != "KeyboardMap.ini")
            files[name] = Read_Whole_File(entry.path().string());
    }
    return files;
}

// The frames of a recorded file (none when it cannot be read).
std::vector<Player_Input_State> Recorded(const std::string& path)
{
    std::vector<Player_Input_State> frames;
    Read_Input_Frame_File(path.c_str(), frames, nullptr);
    return frames;
}

// The first count frames of both are the same.
bool Same_Start(const std::vector<Player_Input_State>& a, const std::vector<Player_Input_State>& b, size_t count)
{
    return a.size() >= count && b.size() >= count && std::memcmp(a.data(), b.data(), count * sizeof a[0]) == 0;
}

// The game's random seed as the console logged it (empty when it did not).
std::string Seed(const std::string& console)
{
    std::smatch match;
    static const std::regex line("Entity_Manager: Rand seed: ([0-9]+)");
    return std::regex_search(console, match, line) ? match[1].str() : std::string();
}

// The recorded game played again by a second pair, each copy fed the recording of its own player
// (and the game's seed) over a clean link, for the first steps: the hash lines equal the first
// pair's, and what the steps applied, recorded again, equals what was fed.
void Replay(const std::string& player_0_file, const std::string& player_1_file, const std::string& seed,
            const std::map<unsigned, std::string>& hashes, unsigned steps)
{
    Program_Run host, client;
    std::string error;
    ASSERT_TRUE(host.Prepare("coop_replay_host_", error)) << error;
    ASSERT_TRUE(client.Prepare("coop_replay_client_", error)) << error;
    host.Write_Stream();
    client.Write_Stream();
    const std::string online = host.Dir() + "/online";
    auto side = [&](Program_Run& run, const std::string& keys, const std::string& frames) {
        Program_Run::Options options = Coop_Options(
            run, keys, online,
            {{"TESSERY_INPUT_FRAMES", frames}, {"TESSERY_RANDOM_SEED", seed}, {"TESSERY_DRAW_EVERY", "4"},
             {"TESSERY_RECORD_FRAMES", run.Dir() + "/again0.frames," + run.Dir() + "/again1.frames"}});
        options.arguments = {"-w:128", "-h:96"};
        return options;
    };
    const pid_t host_pid = host.Start(side(host, Coop_Host_Keys, player_0_file));
    ASSERT_GT(host_pid, 0);
    const pid_t client_pid = Coop_Start_Client_When_Open(client, side(client, Coop_Client_Keys, player_1_file), online);
    const std::string last = "Step_Hash: step " + std::to_string(steps) + " hash";
    const auto played = [&](Program_Run& run) { return run.Console().find(last) != std::string::npos; };
    const auto broke = [](Program_Run& run) { return run.Console().find("Step_Hash: mismatch") != std::string::npos; };
    const bool both_played = client_pid > 0 && Poll_Until([&] {
                                 return (played(host) && played(client)) || broke(host) || broke(client);
                             }, Coop_Phase_Time_Out) && played(host) && played(client);
    if (client_pid > 0) {
        EXPECT_EQ(0, client.Interrupt_And_Wait(client_pid));
    }
    EXPECT_EQ(0, host.Interrupt_And_Wait(host_pid));
    const std::string host_log = host.Console(), client_log = client.Console();
    ASSERT_TRUE(both_played) << "waited for \"" << last << "\" from both; host:\n" << host_log << "\nclient:\n" << client_log;

    for (const std::string* log : {&host_log, &client_log}) {
        EXPECT_EQ(seed, Seed(*log)) << "the recorded game's seed";
        const std::map<unsigned, std::string> again = Coop_Step_Hashes(*log);
        for (unsigned step = 60; step <= steps; step += 60) {
            ASSERT_TRUE(again.count(step) && hashes.count(step)) << step;
            EXPECT_EQ(hashes.at(step), again.at(step)) << "step " << step;
        }
    }
    // Frame for frame what the first pair applied: the files drove the players, and nothing else.
    const std::vector<Player_Input_State> fed[2] = {Recorded(player_0_file), Recorded(player_1_file)};
    for (Program_Run* run : {&host, &client})
        for (unsigned p = 0; p < 2; ++p) {
            const std::string again = run->Dir() + "/again" + std::to_string(p) + ".frames";
            EXPECT_TRUE(Same_Start(Recorded(again), fed[p], steps)) << again;
        }
}

} // namespace

TEST(Coop_Lockstep_Run_Test, Two_Programs_Keep_Equal_Hashes_Through_Lossy_Links_Their_Recordings_Replay_And_The_Host_Survives_A_Killed_Partner)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run host, client;
    std::string error;
    ASSERT_TRUE(host.Prepare("coop_lockstep_host_", error)) << error;
    ASSERT_TRUE(client.Prepare("coop_lockstep_client_", error)) << error;
    host.Write_Stream();
    client.Write_Stream();
    const unsigned steps = Steps();
    std::ofstream(host.Dir() + "/host.frames") << Coop_Repeated_Frames(Coop_Host_Frames, steps);
    std::ofstream(client.Dir() + "/client.frames") << Coop_Repeated_Frames(Coop_Client_Frames, steps);
    // A guard only: a long soak gets time in proportion (about a minute of play per 3,600 steps).
    const auto guard = std::max<std::chrono::minutes>(Coop_Phase_Time_Out, std::chrono::minutes(steps / 600));
    const std::string online = host.Dir() + "/online";

    // Each side loses, holds back and reorders what it receives, from a seed of its own. Drawing
    // one frame in four keeps the cost of a minute of play low; more would hold each menu key down
    // long enough for the menus to repeat it.
    auto side = [&](Program_Run& run, const std::string& keys, const std::string& frames, const char* seed,
                    std::vector<std::string> window) {
        Program_Run::Options options =
            Coop_Options(run, keys, online,
                         {{"TESSERY_INPUT_FRAMES", run.Dir() + "/" + frames}, {"TESSERY_DRAW_EVERY", "4"},
                          {"TESSERY_RECORD_FRAMES", run.Dir() + "/player0.frames," + run.Dir() + "/player1.frames"},
                          {"TESSERY_ONLINE_LOSS", "10"}, {"TESSERY_ONLINE_DELAY_MS", "15"},
                          {"TESSERY_ONLINE_REORDER", "20"}, {"TESSERY_ONLINE_FAULT_SEED", seed}});
        options.arguments = std::move(window);
        return options;
    };
    // The host shows its waiting screen after a second without the partner's input (5 s by default).
    const pid_t host_pid =
        host.Start(side(host, With_Trial_Accepts(Coop_Host_Keys, steps), "host.frames", "11",
                        {"-w:160", "-h:90", "-partner_wait:1"}));
    ASSERT_GT(host_pid, 0);
    const pid_t client_pid =
        Coop_Start_Client_When_Open(client,
                                    side(client, With_Trial_Accepts(Coop_Client_Keys, steps), "client.frames", "29",
                                         {"-w:96", "-h:120"}),
                                    online);

    const std::string last = "Step_Hash: step " + std::to_string(steps) + " hash";
    const auto played = [&](Program_Run& run) { return run.Console().find(last) != std::string::npos; };
    const auto broke = [](Program_Run& run) { return run.Console().find("Step_Hash: mismatch") != std::string::npos; };
    const bool both_played = client_pid > 0 && Poll_Until([&] {
                                 return (played(host) && played(client)) || broke(host) || broke(client);
                             }, guard) && played(host) && played(client);

    // The partner hangs (stopped, link up): the host shows it waits, and plays on once it answers.
    const std::string waits = "no input from the partner";
    const std::string answers = "the partner's input comes again";
    bool waited = false, resumed = false;
    if (both_played) {
        kill(client_pid, SIGSTOP);
        waited = Poll_Until([&] { return host.Console().find(waits) != std::string::npos; }, std::chrono::seconds(8));
        kill(client_pid, SIGCONT);
        resumed = waited &&
                  Poll_Until([&] { return host.Console().find(answers) != std::string::npos; }, Coop_Phase_Time_Out);
    }

    // The partner dies mid-game: the host must end the game on the network error screen.
    const std::map<std::string, std::string> saves_before = Save_Files(host.Pref_Dir());
    if (client_pid > 0) {
        kill(client_pid, SIGKILL);
        client.Wait_For_Exit(client_pid);
    }
    const bool error_screen = both_played && Poll_Until([&] {
                                  return host.Console().find("Screen_Network_Error") != std::string::npos;
                              }, Coop_Phase_Time_Out);
    EXPECT_EQ(0, host.Interrupt_And_Wait(host_pid));
    const std::string host_log = host.Console();
    const std::string client_log = client.Console();
    ASSERT_TRUE(both_played) << "waited for \"" << last << "\" from both; host:\n" << host_log << "\nclient:\n" << client_log;

    // Every check the two made agrees, and neither saw a mismatch or refused a hash.
    const std::map<unsigned, std::string> host_hashes = Coop_Step_Hashes(host_log), client_hashes = Coop_Step_Hashes(client_log);
    unsigned agreed = 0;
    for (unsigned step = 60; step <= steps; step += 60) {
        ASSERT_TRUE(host_hashes.count(step) && client_hashes.count(step)) << step;
        EXPECT_EQ(host_hashes.at(step), client_hashes.at(step)) << "step " << step;
        agreed += host_hashes.at(step) == client_hashes.at(step);
    }
    std::cout << "Co-op steps run: " << steps << ", hash checks passed: " << agreed << std::endl;
    for (const std::string* log : {&host_log, &client_log}) {
        EXPECT_EQ(std::string::npos, log->find("Step_Hash: mismatch"));
        EXPECT_EQ(std::string::npos, log->find("Step_Hash: refused"));
        EXPECT_EQ(std::string::npos, log->find("refused an input packet"));
        EXPECT_NE(std::string::npos, log->find("Online: injecting faults into received packets: loss 10%"));
    }
    // The players moved: the files drove them.
    EXPECT_NE(std::string::npos, host_log.find("Input frames:"));

    EXPECT_TRUE(waited) << "a hung partner is shown\n" << host_log;
    EXPECT_TRUE(resumed) << "play goes on once the partner answers\n" << host_log;
    EXPECT_TRUE(error_screen) << host_log;
    // What was saved before the partner died is still there, whole.
    const std::map<std::string, std::string> saves_after = Save_Files(host.Pref_Dir());
    for (const auto& [name, bytes] : saves_before) {
        ASSERT_TRUE(saves_after.count(name)) << name;
        EXPECT_FALSE(saves_after.at(name).empty()) << name;
    }

    // The recordings: the host's written as it ended, the killed client's every 600 steps. Both
    // machines recorded the same frames for each player over every step both files hold.
    const std::string files[2][2] = {{host.Dir() + "/player0.frames", host.Dir() + "/player1.frames"},
                                     {client.Dir() + "/player0.frames", client.Dir() + "/player1.frames"}};
    EXPECT_NE(std::string::npos, host_log.find("Input frames: recorded ")) << host_log;
    for (unsigned p = 0; p < 2; ++p) {
        const std::vector<Player_Input_State> on_host = Recorded(files[0][p]), on_client = Recorded(files[1][p]);
        ASSERT_GE(on_host.size(), steps) << files[0][p];
        // The killed copy holds what its last periodic write held: every step up to the last whole
        // period of the run, whatever the run's length.
        ASSERT_GE(on_client.size(), steps / Input_Frame_Recorder::write_every_steps * Input_Frame_Recorder::write_every_steps)
            << files[1][p];
        const size_t both = std::min(on_host.size(), on_client.size());
        EXPECT_TRUE(Same_Start(on_host, on_client, both)) << "player " << p;
    }
    const std::string seed = Seed(host_log);
    ASSERT_FALSE(seed.empty()) << host_log;
    EXPECT_EQ(seed, Seed(client_log));

    // Fewer steps than the game: under an emulator every step of two programs costs.
    Replay(files[0][0], files[1][1], seed, host_hashes, std::min(steps, 1200u));
}

namespace {

// How long the partner is stopped: TESSERY_COOP_STOP_SECONDS (tools/coop_stops.sh runs other
// lengths), else 12 s: past the 5 s after which the host shows it waits, and past the moment the
// link's own time-out drops the link.
unsigned Stop_Seconds()
{
    const char* text = getenv("TESSERY_COOP_STOP_SECONDS");
    const unsigned long seconds = text != nullptr ? std::strtoul(text, nullptr, 10) : 0;
    return seconds >= 1 && seconds <= 50 ? unsigned(seconds) : 12;
}

} // namespace

TEST(Coop_Lockstep_Run_Test, A_Partner_Stopped_For_Seconds_At_The_Default_Link_Time_Out_Is_Taken_Back)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Coop_Resume_Pair pair;
    const bool started = pair.Start("resume", {}, {});
    Program_Run& host = pair.host;
    Program_Run& client = pair.client;
    constexpr unsigned steps = 600;
    const bool playing = started && pair.Both_Past(steps);

    // The client stops long enough for the link to notice, then goes on: both games must play on
    // together, without a mismatch or an error screen.
    bool resumed = false;
    unsigned stopped_at = 0;
    if (playing) {
        stopped_at = Coop_Last_Hashed_Step(host.Console());
        EXPECT_TRUE(pair.Stop_Client(Stop_Seconds())) << "the host never logged the link's drop; host:\n" << host.Console();
        resumed = pair.Both_Past(stopped_at + steps);
    }
    // What the two logged while they played (ending one shows the other its error screen).
    const std::string host_log = host.Console();
    const std::string client_log = client.Console();
    // The host's program quits (its goodbye leaves as it closes): the client shows that the host
    // left, not a lost link.
    const std::string host_left = "the online game stopped (error " + std::to_string(Network_Error::host_left) + ")";
    const std::string stopped = "the online game stopped (error ";
    if (pair.host_pid > 0) {
        EXPECT_EQ(0, host.Interrupt_And_Wait(pair.host_pid));
    }
    const bool client_told = resumed && Poll_Until([&] { return client.Console().find(stopped) != std::string::npos; },
                                                   Coop_Phase_Time_Out);
    const std::string client_end = client.Console();
    if (pair.client_pid > 0) {
        EXPECT_EQ(0, client.Interrupt_And_Wait(pair.client_pid));
    }
    ASSERT_TRUE(playing) << "host:\n" << host_log << "\nclient:\n" << client_log;
    EXPECT_TRUE(resumed) << "stopped " << Stop_Seconds() << " s at step " << stopped_at << "; host:\n"
                         << host_log << "\nclient:\n"
                         << client_log;
    for (const std::string* log : {&host_log, &client_log}) {
        EXPECT_EQ(std::string::npos, log->find("Step_Hash: mismatch"));
        EXPECT_EQ(std::string::npos, log->find("Screen_Network_Error"));
    }
    EXPECT_TRUE(client_told) << "the client never ended its game after the host quit:\n" << client_end;
    EXPECT_NE(std::string::npos, client_end.find(host_left)) << Lines_With(client_end, "Online") << Lines_With(client_end, stopped.c_str());
}

TEST(Coop_Lockstep_Run_Test, A_Partner_Stopped_While_A_Level_Loads_Is_Taken_Back)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // The whole start-up, the stop included, must end within its 30 s of steps; once in play a lost
    // partner is given up after 20 s here rather than the usual minute, so that it fails the test soon.
    Coop_Resume_Pair pair;
    const bool started = pair.Start("load_stop", {"-partner_give_up:20"}, {"-partner_give_up:20"});
    Program_Run& host = pair.host;
    Program_Run& client = pair.client;

    // The client stops as it begins loading the first level.
    const std::string loading = "Job_Load_And_Create_Level: Start";
    const bool load_began =
        started && Poll_Until([&] { return client.Console().find(loading) != std::string::npos; }, Coop_Phase_Time_Out);
    const bool stop_seen = load_began && pair.Stop_Client(Stop_Seconds());
    // Then both play on together. Were the partner lost, both games would end on the network
    // error screen within the start-up wait's limit (the guard is far past it): never the game's
    // own error, never a stall.
    constexpr unsigned steps = 300;
    const bool played_on = load_began && pair.Both_Past(steps);
    const std::string host_log = host.Console();
    const std::string client_log = client.Console();
    if (pair.client_pid > 0) {
        EXPECT_EQ(0, client.Interrupt_And_Wait(pair.client_pid));
    }
    if (pair.host_pid > 0) {
        EXPECT_EQ(0, host.Interrupt_And_Wait(pair.host_pid));
    }
    ASSERT_TRUE(load_began) << "host:\n" << host_log << "\nclient:\n" << client_log;
    EXPECT_TRUE(stop_seen) << "the host never logged the link's drop; host:\n" << host_log;
    EXPECT_TRUE(played_on) << "stopped " << Stop_Seconds() << " s while loading, the game did not go on; host:\n"
                           << host_log << "\nclient:\n"
                           << client_log;
    for (const std::string* log : {&host_log, &client_log}) {
        EXPECT_EQ(std::string::npos, log->find("Step_Hash: mismatch"));
        EXPECT_EQ(std::string::npos, log->find("the game stopped (text"));
    }
}
