// The story journey played chapter by chapter, one test program a chapter: each starts from the save
// the chapter before it left (TESSERY_JOURNEY_SAVES/<chapter>, ordered by CTest's fixtures), plays
// its levels from recorded input frames, each level continued from the save its arrival made, and
// leaves its own save for the next.
#pragma once

#include "Play_Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace Testing {

/// The splash skipped, the title, the main menu's first line: a new game without a save, Continue
/// with one.
inline const std::string To_Main_Menu =
    "Screen=Screen_Splash,Return,Return,Screen=Screen_Title,Return,Screen=Screen_Main,Return";
/// A new game in the first (empty) story slot.
inline const std::string New_Story_Game = To_Main_Menu + ",Screen=Screen_Game_Parameter_Select,Return";

class Journey_Fixture : public Play_Fixture {
protected:
    /// Where the chapters leave their saves.
    static std::filesystem::path Saves(const std::string& chapter)
    {
        const char* saves = std::getenv("TESSERY_JOURNEY_SAVES");
        return std::filesystem::path(saves != nullptr ? saves : "journey_saves") / chapter;
    }

    /// The save the chapter before left, as this run's own.
    ::testing::AssertionResult Take_Save(const std::string& chapter)
    {
        const std::filesystem::path from = Saves(chapter);
        if (!std::filesystem::is_directory(from))
            return ::testing::AssertionFailure() << "no save left by the chapter " << chapter << " in " << from;
        std::error_code failed;
        std::filesystem::copy(from, m_run.Dir() + "/home",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                              failed);
        if (failed)
            return ::testing::AssertionFailure() << "cannot take the save: " << failed.message();
        return ::testing::AssertionSuccess();
    }

    /// This run's save, for the chapter after.
    void Leave_Save(const std::string& chapter)
    {
        const std::filesystem::path to = Saves(chapter);
        std::error_code ignored;
        std::filesystem::remove_all(to, ignored);
        std::filesystem::create_directories(to);
        std::filesystem::copy(m_run.Dir() + "/home", to, std::filesystem::copy_options::recursive);
    }

    /// A frames file of the recorded plays' names, one after the other, then `idle` idle steps (the
    /// time a level change and its save take after the walk).
    std::string Frames(const std::vector<std::string>& names, int idle, const std::string& file = "walk.frames")
    {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(Play_File(name));
        const std::string joined = Joined_Frames(paths, idle);
        EXPECT_FALSE(joined.empty()) << "the recorded plays are readable";
        const std::string path = m_run.Dir() + "/" + file;
        std::ofstream(path, std::ios::binary) << joined;
        return path;
    }

    /// A run through the menus with keys (the last may wait on a log line), fed frames, ending two
    /// drawn frames after the keys are through; its console.
    std::string Play(const std::string& keys, const std::string& frames, const std::string& capture = "end.bmp")
    {
        const Program_Run::Options options =
            Program_Run::Menu_Play_Options(keys, frames, m_run.Dir() + "/" + capture, "8");
        const int code = m_run.Run(options);
        m_run.Close_Terminal();
        EXPECT_EQ(0, code) << m_run.Console();
        return m_run.Console();
    }

    /// Continue the story from the folder's save with the recorded plays' frames, until `until`
    /// has been entered and its arrival is saved.
    std::string Continue_Into(const std::vector<std::string>& names, const std::string& until, int idle = 900)
    {
        return Play(To_Main_Menu + ",Log=" + until + ": entered,Log=Saving finished: Success.",
                    Frames(names, idle));
    }

    /// From the save the last run left, a walk of its own (the recorded plays' frames) back out
    /// through gates the journey came in by, played to its end; the save is put back afterwards, so
    /// that the journey goes on from where it was. The levels are entered in the order given, with
    /// no error line and no death, and no level's camera looked below its floor's strip, the
    /// arrivals through the gates included. The console.
    std::string Walk_Back(const std::vector<std::string>& names, const std::vector<std::string>& entered)
    {
        const std::filesystem::path home = m_run.Dir() + "/home", kept = m_run.Dir() + "/home_kept";
        std::error_code failed;
        std::filesystem::remove_all(kept, failed);
        std::filesystem::copy(home, kept, std::filesystem::copy_options::recursive, failed);
        EXPECT_FALSE(failed) << "the save is kept aside: " << failed.message();
        const std::string log = Play(To_Main_Menu + ",Log=ended at step", Frames(names, 0, "back.frames"), "back.bmp");
        std::filesystem::remove_all(home, failed);
        std::filesystem::rename(kept, home, failed);
        EXPECT_FALSE(failed) << "the save is put back: " << failed.message();
        std::vector<std::string> lines = {"starting a story game (continued, slot 0)"};
        for (const std::string& level : entered)
            lines.push_back(level + ": entered");
        Expect_In_Order(log, lines);
        Expect_View_Above_Floor(log);
        EXPECT_EQ(std::string::npos, log.find(Error_Colour)) << log;
        EXPECT_EQ(std::string::npos, log.find("Death conditions met")) << log;
        return log;
    }

    /// In a walk back into the arena of a boss beaten before (the last line of the walk's log that
    /// names the arena's entry on), the boss does not fight again and what its death opened is open:
    /// `opened` is logged there, no battle begins (neither the boss's nor the level's line) and the
    /// boss is not beaten a second time.
    static void Expect_Boss_Stays_Beaten(const std::string& log, const std::string& boss, const std::string& opened)
    {
        const std::string level = opened.substr(0, opened.find(':'));
        const size_t entered = log.rfind(level + ": entered");
        ASSERT_NE(std::string::npos, entered) << level << " entered\n" << log;
        const std::string after = log.substr(entered);
        EXPECT_NE(std::string::npos, after.find(opened)) << "the " << boss << "'s death keeps its gates open\n" << log;
        EXPECT_EQ(std::string::npos, after.find(": the battle begins")) << "the beaten " << boss << " fights again\n" << log;
        EXPECT_EQ(std::string::npos, after.find("entities." + boss + ": beaten")) << log;
    }

    /// The log lines in order, each after the one before; the first missing one fails.
    static void Expect_In_Order(const std::string& log, const std::vector<std::string>& lines)
    {
        size_t at = 0;
        for (const std::string& line : lines) {
            const size_t found = log.find(line, at);
            ASSERT_NE(std::string::npos, found) << "\"" << line << "\" after the lines before it\n" << log;
            at = found + line.size();
        }
    }

    /// The seconds of play between the first `from` line and the first `to` line after it, by the
    /// input steps the log counts (the step line nearest before each); -1 when a line is missing. The
    /// test prints it: a boss fight is meant to last one to three minutes for the recorded player.
    static double Fight_Seconds(const std::string& log, const std::string& from, const std::string& to)
    {
        const size_t begin = log.find(from);
        const size_t end = begin == std::string::npos ? begin : log.find(to, begin);
        if (end == std::string::npos)
            return -1.0;
        const auto step_before = [&log](size_t at) {
            const std::string step = "Input frames: step ";
            const size_t line = log.rfind(step, at);
            return line == std::string::npos ? 0.0 : std::strtod(log.c_str() + line + step.size(), nullptr);
        };
        const double seconds = (step_before(end) - step_before(begin)) / 60.0;
        std::printf("Fight: %s -> %s: %.0f s\n", from.c_str(), to.c_str(), seconds);
        // Kept beside the saves under the fighter's name (the `to` line's before its colon), for the
        // chapters after to compare with.
        const std::string fighter = to.substr(0, to.find(':'));
        std::error_code ignored;
        std::filesystem::create_directories(Saves("fights"), ignored);
        std::ofstream(Saves("fights") / fighter) << seconds << "\n";
        return seconds;
    }

    /// The fight that `to` ended (its Fight_Seconds) is longer than each of the `others`' fights, as
    /// the chapters before recorded them.
    static void Expect_Longest_Fight(const std::string& to, const std::vector<std::string>& others)
    {
        const auto recorded = [](const std::string& fighter) {
            double seconds = -1.0;
            std::ifstream(Saves("fights") / fighter) >> seconds;
            return seconds;
        };
        const double longest = recorded(to.substr(0, to.find(':')));
        for (const std::string& other : others) {
            const double seconds = recorded(other);
            EXPECT_GT(seconds, 0.0) << "no fight of " << other << " recorded";
            EXPECT_GT(longest, seconds) << to << " ends a shorter fight than " << other << "'s";
        }
    }

    /// A boss fight (its Fight_Seconds) lasts one to three minutes for the recorded player.
    static void Expect_Boss_Fight_Length(double seconds, const char* boss)
    {
        EXPECT_GE(seconds, 60.0) << "the " << boss << "'s fight is over too soon";
        EXPECT_LE(seconds, 180.0) << "the " << boss << "'s fight drags on";
    }

    /// No error line, no death, the frames did not run out, no level's camera looked below its
    /// floor's strip, and no player with its input on stayed out of the picture past a moment.
    static void Expect_Clean(const std::string& log)
    {
        Expect_View_Above_Floor(log);
        Expect_Play_In_Picture(log);
        EXPECT_EQ(std::string::npos, log.find(Error_Colour)) << log;
        EXPECT_EQ(std::string::npos, log.find("Death conditions met")) << log;
        EXPECT_EQ(std::string::npos, log.find("ended at step")) << "the frames ran out\n" << log;
    }

    /// Continue with nothing played: the story goes on in `level`, where the last save was made. A
    /// player standing still there for fifteen seconds, a boss fighting beside, stays in the level:
    /// it starts clear of the gate, which stays shut while nobody walks up to it.
    void Expect_Continue_In(const std::string& level)
    {
        const std::string idle = m_run.Dir() + "/idle.frames";
        std::ofstream(idle) << "tessery-input-frames 1\n900 idle\nend\n";
        const std::string log = Play(To_Main_Menu + ",Log=ended at step", idle, "continued.bmp");
        EXPECT_EQ(std::string::npos, log.find(Error_Colour)) << log;
        const size_t continued = log.find("starting a story game (continued, slot 0)");
        ASSERT_NE(std::string::npos, continued) << log;
        const size_t entered = log.find(": entered", continued);
        ASSERT_NE(std::string::npos, entered) << log;
        const size_t start = log.rfind('\n', entered) + 1;
        EXPECT_NE(std::string::npos, log.substr(start, entered - start).find(level))
            << "continued in " << log.substr(start, entered - start) << ", not " << level;
        EXPECT_EQ(std::string::npos, log.find("Transition triggered.", entered)) << "nobody left through a gate\n" << log;
        Expect_View_Above_Floor(log);
    }
};

} // namespace Testing
