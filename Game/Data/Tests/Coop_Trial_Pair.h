// Coop_Trial_Pair: two programs play a co-op trial the players' way, from the co-op trials menu of
// a player who unlocked the trials in the meadow (or from the meadow's first entrance), each fed
// the room's input frames for its own player; and the checks of what both players met there: the
// opening page, the room's clock, the goal both stood in, the result page named after the room and
// the score on the room's own leaderboard.
#pragma once

#include "Coop_Pair.h"
#include "Frame_Pixels.h"
#include "Play_Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace Testing {


struct Trial {
    const char* level;
    const char* name;   // its English name, which titles its result page
    const char* frames;         // player 0 (the host's) plays from it
    const char* partner_frames; // player 1 (the client's), who starts a step east of player 0
    int slot;           // its line in the menu and its leaderboard
    std::vector<const char*> on_the_way; // log lines met in this order before the goal
};

inline const Trial g_trials[] = {
    {"levels.flow_gates", "Gates of Flow", "flow_gates.frames", "flow_gates.frames", 0,
     {"levels.flow_gates: the light button opened its gate", "levels.flow_gates: the dark button opened its gate"}},
    {"levels.stepping_stones", "Stepping Stones", "stepping_stones.frames", "stepping_stones_partner.frames", 1, {}},
    {"levels.tower", "The Tower", "tower.frames", "tower_partner.frames", 3, {}},
    {"levels.crowded_hall", "The Crowded Hall", "crowded_hall.frames", "crowded_hall_partner.frames", 4,
     {"entities.pacer: beaten", "entities.stalker: beaten", "levels.crowded_hall: every enemy beaten, the gate opens"}},
};

inline std::string Trial_Play_Path(const char* name)
{
    const char* dir = std::getenv("TESSERY_PLAY_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

// The window both programs draw in: the 16:9 picture letterboxed in 320 x 240, menu x from -16/9
// to 16/9 across it and y from 1 (top) to -1.
constexpr int Trial_Width = 320, Trial_Height = 240, Trial_Picture_Top = 30, Trial_Picture_Height = 180;
inline int Trial_Pixel_X(double x) { return int(std::lround((x * 9.0 / 16.0 + 1) / 2 * Trial_Width)); }
inline int Trial_Pixel_Y(double y) { return int(std::lround(Trial_Picture_Top + (1 - y) / 2 * Trial_Picture_Height)); }

// The menus' light grey text (its default colour, 0.86 grey), not the sky's blue or the panel.
inline bool Is_Menu_Ink(const Rgb& c)
{
    return c.r > 0xB0 && c.g > 0xB0 && c.b > 0xB0 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 0x20;
}

/// Pixels of the capture at path in the menu rectangle that pass test; -1 when it cannot be read.
template <class Test> inline int Count_In(const std::string& path, Test test, double x0, double x1, double y_low, double y_high)
{
    SDL_Surface* pixels = Load_Capture(path);
    if (pixels == nullptr)
        return -1;
    int n = 0;
    if (pixels->w == Trial_Width && pixels->h == Trial_Height)
        for (int py = Trial_Pixel_Y(y_high); py <= Trial_Pixel_Y(y_low); ++py)
            for (int px = Trial_Pixel_X(x0); px <= Trial_Pixel_X(x1); ++px)
                n += test(Pixel_At(*pixels, px, py));
    SDL_FreeSurface(pixels);
    return n;
}

/// How sharply the picture's lightness steps across the vertical line at menu x between the rows
/// y_low and y_high: the mean difference of the three channels' sum two pixels to either side (a
/// box drawn there has an edge; the panel over the level has none); -1 when it cannot be read.
inline double Edge_Step(const std::string& path, double x, double y_low, double y_high)
{
    SDL_Surface* pixels = Load_Capture(path);
    if (pixels == nullptr)
        return -1.0;
    double total = 0.0;
    int rows = 0;
    const int px = Trial_Pixel_X(x);
    if (pixels->w == Trial_Width && pixels->h == Trial_Height && px >= 2 && px + 2 < Trial_Width)
        for (int py = Trial_Pixel_Y(y_high); py <= Trial_Pixel_Y(y_low); ++py, ++rows) {
            const Rgb a = Pixel_At(*pixels, px - 2, py), b = Pixel_At(*pixels, px + 2, py);
            total += std::abs((a.r + a.g + a.b) - (b.r + b.g + b.b));
        }
    SDL_FreeSurface(pixels);
    return rows > 0 ? total / rows : -1.0;
}

/// Copies the saves the online layer keeps of a run's user (its remote storage) into another run's
/// folder: the second program starts with what the first player saved.
inline void Copy_Saves(const Program_Run& from, const Program_Run& to)
{
    namespace fs = std::filesystem;
    const fs::path source = from.Pref_Dir() + "online";
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(source, error)) {
        if (!entry.is_regular_file() || entry.path().parent_path().filename() != "remote")
            continue;
        const fs::path target = fs::path(to.Pref_Dir() + "online") / fs::relative(entry.path(), source);
        fs::create_directories(target.parent_path(), error);
        fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << target << ": " << error.message();
    }
}

/// The lines of the log after `from` that hold text, in order, each after the one before; the
/// offset of the last, or npos (with a failure naming the missing line).
inline size_t Expect_In_Order(const std::string& log, size_t from, const std::vector<std::string>& lines, const char* who)
{
    size_t at = from;
    for (const std::string& line : lines) {
        const size_t found = log.find(line, at);
        if (found == std::string::npos) {
            ADD_FAILURE() << who << ": \"" << line << "\" missing\n" << log;
            return std::string::npos;
        }
        at = found;
    }
    return at;
}

/// The scores on each board that holds any in an online folder: {board name, its "entry" lines}.
inline std::vector<std::pair<std::string, std::vector<std::string>>> Trial_Boards_With_Scores(const std::string& folder)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> boards;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = file.path().filename().string();
        if (name.find('.') != std::string::npos)
            continue;
        const std::string text = Read_Whole_File(file.path().string());
        std::vector<std::string> entries;
        for (size_t at = text.find("entry "); at != std::string::npos; at = text.find("entry ", at + 1))
            entries.push_back(text.substr(at, text.find('\n', at) - at));
        std::string title;
        for (size_t i = 0; i + 1 < name.size(); i += 2)
            title += char(std::strtol(name.substr(i, 2).c_str(), nullptr, 16));
        if (!entries.empty())
            boards.emplace_back(title, entries);
    }
    return boards;
}

class Coop_Trial_Pair : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Program_Cannot_Run_Here())
            GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
        std::string error;
        ASSERT_TRUE(m_host.Prepare("coop_trials_host_", error)) << error;
        ASSERT_TRUE(m_client.Prepare("coop_trials_client_", error)) << error;
        m_host.Write_Stream();
        m_client.Write_Stream();
        // The play tests' consoles are read by the journey's coverage.
        if (const char* logs = std::getenv("TESSERY_PLAY_LOG_DIR")) {
            const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string name = std::string(logs) + "/" + test->test_suite_name() + "." + test->name();
            m_host.Keep_Logs_In(name + ".host.log");
            m_client.Keep_Logs_In(name + ".client.log");
        }
    }

    /// A story player alone walks from the meadow's start west past the four entrances, each of
    /// which unlocks its trial, in its picture all the way; the host starts with that player's saves.
    void Unlock_Every_Trial_For_The_Host()
    {
        Program_Run walker;
        std::string error;
        ASSERT_TRUE(walker.Prepare("coop_trials_walker_", error)) << error;
        walker.Write_Stream();
        const Program_Run::Options options =
            Program_Run::Level_Play_Options("levels.meadow_gate", Trial_Play_Path("meadow_trial_arches.frames"),
                                            "Log=Unlocking coop challenge: 36,F13:60", walker.Dir() + "/walked.bmp");
        ASSERT_EQ(0, walker.Run(options)) << walker.Console();
        walker.Close_Terminal();
        const std::string log = walker.Console();
        for (const char* unlock : {"Unlocking coop challenge: 33", "Unlocking coop challenge: 32",
                                   "Unlocking coop challenge: 35", "Unlocking coop challenge: 36"})
            ASSERT_NE(std::string::npos, log.find(unlock)) << unlock << "\n" << log;
        // Alone in the entrances, the player never entered a trial.
        EXPECT_EQ(std::string::npos, log.find("Screen_Game: a challenge begins")) << log;
        Expect_Play_In_Picture(log);
        Copy_Saves(walker, m_host);
    }

    /// The options of one of the pair: its keys, its player's frames, the standard window.
    Program_Run::Options Side(Program_Run& run, const std::string& keys, const std::string& frames)
    {
        Program_Run::Options options = Coop_Options(run, keys, m_host.Dir() + "/online",
                                                    {{"TESSERY_INPUT_FRAMES", frames}, {"TESSERY_DRAW_EVERY", "2"}});
        options.arguments = {"-w:320", "-h:240"};
        return options;
    }

    /// Both programs play until both show the result page (and a moment on it); then both stop.
    void Play_Until_Both_Finish(const std::string& host_keys, const std::string& client_keys,
                                const std::string& host_frames, const std::string& client_frames)
    {
        m_host_pid = m_host.Start(Side(m_host, host_keys, host_frames));
        ASSERT_GT(m_host_pid, 0);
        m_client_pid =
            Coop_Start_Client_When_Open(m_client, Side(m_client, client_keys, client_frames), m_host.Dir() + "/online");
        const auto finished = [this](Program_Run& run) {
            return std::filesystem::exists(run.Dir() + "/end.bmp") ||
                   run.Console().find("the online game stopped") != std::string::npos;
        };
        const bool both = m_client_pid > 0 &&
                          Poll_Until([&] { return finished(m_host) && finished(m_client); }, 2 * Coop_Phase_Time_Out);
        if (m_client_pid > 0) {
            EXPECT_EQ(0, m_client.Interrupt_And_Wait(m_client_pid));
        }
        EXPECT_EQ(0, m_host.Interrupt_And_Wait(m_host_pid));
        m_host_log = m_host.Console();
        m_client_log = m_client.Console();
        ASSERT_TRUE(both) << "host:\n" << m_host_log << "\nclient:\n" << m_client_log;
    }

    /// What both players met in the trial: its opening page, the room's clock in play, the goal
    /// reached by both in time, the result page named after the room; the score on its board.
    void Expect_Played_The_Players_Way(const Trial& trial)
    {
        const std::string entered = std::string(trial.level) + ": entered";
        for (Program_Run* run : {&m_host, &m_client}) {
            const bool host = run == &m_host;
            const char* who = host ? "host" : "client";
            const std::string log = run->Console();
            EXPECT_EQ(std::string::npos, log.find("the online game stopped")) << who << "\n" << log;
            EXPECT_EQ(std::string::npos, log.find("Step_Hash: mismatch")) << who;
            Expect_Play_In_Picture(log);
            const size_t begun = Expect_In_Order(log, 0, {entered, "Screen_Game: a challenge begins"}, who);
            if (begun == std::string::npos)
                continue;
            std::vector<std::string> way(trial.on_the_way.begin(), trial.on_the_way.end());
            const size_t done = Expect_In_Order(log, begun, way, who);
            if (done == std::string::npos)
                continue;
            // The goal waits for both players, and both stood in it.
            const size_t goal = log.find("challenge_goal 0x", done);
            ASSERT_NE(std::string::npos, goal) << who << ": nobody stood in the goal\n" << log;
            EXPECT_NE(std::string::npos, log.find(": met by player 0 (stands in it)", goal)) << who;
            EXPECT_NE(std::string::npos, log.find(": met by player 1 (stands in it)", goal)) << who;
            const size_t ended = Expect_In_Order(log, goal,
                                                 {"Game_Manager: goal reached, timer disabled.",
                                                  "Screen_Game: the challenge ended, its goal reached ("},
                                                 who);
            if (ended == std::string::npos)
                continue;
            double played = 0.0, limit = 0.0;
            ASSERT_EQ(2, std::sscanf(log.c_str() + log.find('(', ended), "(%lf s of %lf s)", &played, &limit));
            EXPECT_LT(played, limit) << who << ": the goal was reached in time";
            EXPECT_EQ(std::string::npos, log.find("Death conditions met")) << who;
            // The result page is named after the room the players chose, not after a chapter.
            EXPECT_NE(std::string::npos, log.find(std::string("Screen_Challenge_End: \"") + trial.name + ": finished\"", ended))
                << who << "\n" << Lines_With(log, "Screen_Challenge_End");

            // The opening page: the room's title and its lines on the dark panel, and under them
            // the panel alone, no box of another shade.
            const std::string begin = run->Dir() + "/begin.bmp";
            EXPECT_GT(Count_In(begin, Is_Menu_Ink, -1.0, 1.0, 0.54, 0.66), 20) << who << ": no title on the opening page";
            EXPECT_GT(Count_In(begin, Is_Menu_Ink, -1.0, 1.0, -0.3, 0.1), 20) << who << ": no description of the room";
            // (The level's loading picture, -1 to 1 wide, showed there, held under the page.)
            for (const double edge : {-1.0, 1.0}) {
                const double step = Edge_Step(begin, edge, -0.55, -0.32);
                EXPECT_GE(step, 0.0) << who << ": " << begin;
                EXPECT_LT(step, 20.0) << who << ": a box under the description, its edge at x " << edge;
            }
            // In play the room's clock counts down at the top of the picture.
            EXPECT_GT(Count_In(run->Dir() + "/play.bmp", Is_Menu_Ink, -0.4, 0.4, 0.84, 0.96), 10) << who << ": no clock";
        }
        // Each machine sent the score to the room's own board, and it is there, on no other board.
        const std::string upload = "Challenge: uploading ";
        const size_t sent = m_host_log.find(upload);
        ASSERT_NE(std::string::npos, sent) << m_host_log;
        int score = 0, board = -1;
        ASSERT_EQ(2, std::sscanf(m_host_log.c_str() + sent + upload.size(), "%d to leaderboard %d", &score, &board));
        EXPECT_EQ(trial.slot, board);
        EXPECT_GT(score, 0);
        for (Program_Run* run : {&m_host, &m_client}) {
            const auto boards = Trial_Boards_With_Scores(run->Pref_Dir() + "online/boards");
            ASSERT_EQ(1u, boards.size()) << "boards with scores: " << boards.size();
            EXPECT_EQ(std::string("Trials: ") + trial.name, boards[0].first);
            for (const std::string& entry : boards[0].second)
                EXPECT_NE(std::string::npos, entry.find(" " + std::to_string(score) + " ")) << entry;
        }
    }

    /// The keys a side presses in the room: the opening page (captured, then accepted), a moment
    /// of play once the game is back on top (captured), the result page (captured a moment after
    /// it shows); the captures in the side's folder.
    static std::string Room_Keys(const Program_Run& run)
    {
        const std::string dir = run.Dir() + "/";
        return ",Screen=Screen_Challenge_Begin,F13:20,Capture=" + dir + "begin.bmp,Return,Screen=Screen_Game,F13:120,Capture=" +
               dir + "play.bmp,Screen=Screen_Challenge_End,F13:60,Capture=" + dir + "end.bmp";
    }

    Program_Run m_host, m_client;
    pid_t m_host_pid = -1, m_client_pid = -1;
    std::string m_host_log, m_client_log;
};


} // namespace Testing
