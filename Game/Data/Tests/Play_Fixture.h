// What every play test starts from: a folder of its own holding the built data file and the sounds
// for a run of the real program, fed the recorded plays' input frames (TESSERY_PLAY_DIR); its runs'
// consoles kept in TESSERY_PLAY_LOG_DIR when that is set.
#pragma once

#include "Program_Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Testing {

/// The steps of frames files (their paths), one after the other, as one frames file's text, `idle`
/// idle steps before its end; empty when one of them cannot be read.
inline std::string Joined_Frames(const std::vector<std::string>& paths, int idle = 0)
{
    std::string joined = "tessery-input-frames 1\n";
    for (const std::string& path : paths) {
        const std::string text = Read_Whole_File(path);
        if (text.empty())
            return std::string();
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = std::min(text.find('\n', at), text.size());
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            if (line.rfind("tessery-input-frames", 0) != 0 && line != "end")
                joined += line + "\n";
        }
    }
    if (idle > 0)
        joined += std::to_string(idle) + " idle\n";
    return joined + "end\n";
}

/// How far below its floor a level's camera may look: the ground's strip in front of the gameplay
/// layer, which the camera riding its strip shows; the shaman's, the flying boss's and the last
/// boss's fights (and the remembered one) draw the camera back and show a little more of their
/// painted ground.
constexpr double Floor_Strip_Depth = 4.0, Fight_Strip_Depth = 6.0;

/// The height of each level's floor where its players walk, by the level's name; NaN for a level
/// not listed.
inline double Floor_Of(const std::string& level)
{
    static const std::pair<const char*, double> floors[] = {
        {"levels.chaos_arena", 123.0}, {"levels.memory_arena", 127.0}, {"levels.dragon_arena", 0.0}, {"levels.shaman_arena", -6.0},
        {"levels.meadow_gate", -6.0}, {"levels.quarry_steps", -6.0}, {"levels.quarry_trial", -6.0},
        {"levels.objects_hall", -6.0}, {"levels.objects_cellar", -6.0}, {"levels.hollow_camp", -6.0},
        {"levels.golem_arena", -6.0}, {"levels.spider_arena", -6.0}, {"levels.ch0_hub2", -6.0},
    };
    for (const auto& [name, floor] : floors)
        if (level == name)
            return floor;
    return std::nan("");
}

/// Every level entered in the console: the lowest point its camera showed ("Input frames: view
/// bottom" lines between its "entered" and its "left") lies within its floor's strip. The shaman's
/// pit, below its floor, is left out: its arena is checked until the shaman breaks the floor.
inline void Expect_View_Above_Floor(const std::string& log)
{
    const std::string entered = ": entered";
    for (size_t at = log.find(entered); at != std::string::npos; at = log.find(entered, at + 1)) {
        const size_t start = log.rfind(' ', at) + 1;
        const std::string level = log.substr(start, at - start);
        const double floor = Floor_Of(level);
        if (floor != floor)
            continue;
        size_t left = log.find(level + ": left", at);
        if (level == "levels.shaman_arena")
            left = std::min(left, log.find("entities.shaman: breaks the floor", at));
        const std::string bottom = "Input frames: view bottom ";
        for (size_t line = log.find(bottom, at); line < left; line = log.find(bottom, line + 1)) {
            const double y = std::strtod(log.c_str() + line + bottom.size(), nullptr);
            const bool fight = level == "levels.chaos_arena" || level == "levels.memory_arena" ||
                               level == "levels.dragon_arena" || level == "levels.shaman_arena";
            EXPECT_GE(y, floor - (fight ? Fight_Strip_Depth : Floor_Strip_Depth))
                << level << ": the camera showed below the floor's strip: "
                << log.substr(line, log.find('\n', line) - line);
        }
    }
}

/// The longest a player with its input on may be out of its camera's picture: a moment while a view
/// turns to it, never a stretch of play.
constexpr double Control_Out_Of_Picture_Seconds = 1.0;

/// Between the log's offsets begin and end no player with its input on stays out of its camera's
/// picture longer than allowed_seconds (0: is out at all). A stretch runs from an "Input frames:
/// player I out of the picture at step" line to the player's next "in the picture again" or "out of
/// the picture without control" line (the time without its input does not count), or to the end of
/// its program's run; one begun before `begin` counts from there. `what` names the span in the
/// messages.
inline void Expect_Kept_In_Picture_Between(const std::string& log, size_t begin, size_t end, const std::string& what,
                                           double allowed_seconds)
{
    const std::string out = "Input frames: player ", gone = " out of the picture at step ",
                      back = " in the picture again at step ", away = " out of the picture without control at step ",
                      closing = "Closing gameplay and menus.";
    // The step of the line at `at` that follows its marker.
    const auto step_after = [&log](size_t at, const std::string& marker) {
        return std::strtod(log.c_str() + at + marker.size(), nullptr);
    };
    // The step count nearest before a place in the log, for a span's edge.
    const auto step_at = [&log](size_t at) {
        const std::string step = "Input frames: step ";
        const size_t line = log.rfind(step, at);
        return line == std::string::npos ? 0.0 : std::strtod(log.c_str() + line + step.size(), nullptr);
    };
    for (char player : {'0', '1'}) {
        const std::string left = out + player + gone, again = out + player + back, lost = out + player + away;
        // Every stretch out of the picture with control that overlaps the span.
        const size_t before = log.rfind(left, begin);
        for (size_t at = before != std::string::npos ? before : log.find(left, begin); at != std::string::npos && at < end;
             at = log.find(left, at + 1)) {
            const size_t returned = log.find(again, at), uncontrolled = log.find(lost, at), over = log.find(closing, at);
            const size_t closed = std::min({returned, uncontrolled, over});
            if (at < begin && closed != std::string::npos && closed < begin)
                continue;
            const double start = at < begin ? step_at(begin) : step_after(at, left);
            const double stop = closed == std::string::npos || closed > end ? step_at(end)
                                : closed == over                         ? step_at(over)
                                                                         : step_after(closed, closed == returned ? again : lost);
            const double seconds = (stop - start) / 60.0;
            const std::string line = log.substr(at, log.find('\n', at) - at);
            if (allowed_seconds <= 0.0)
                ADD_FAILURE() << what << ": the player left the picture for " << seconds << " s: " << line;
            else
                EXPECT_LE(seconds, allowed_seconds) << what << ": the player stayed out of the picture: " << line;
        }
    }
}

/// Through a fight (from the first `from` line to the first `to` line after it) no player with its
/// input on stays out of its camera's picture longer than allowed_seconds (0: is out at all).
inline void Expect_Kept_In_Picture(const std::string& log, const std::string& from, const std::string& to,
                                   double allowed_seconds = Control_Out_Of_Picture_Seconds)
{
    const size_t begin = log.find(from);
    ASSERT_NE(std::string::npos, begin) << "\"" << from << "\" is logged";
    const size_t end = log.find(to, begin);
    ASSERT_NE(std::string::npos, end) << "\"" << to << "\" is logged after \"" << from << "\"";
    Expect_Kept_In_Picture_Between(log, begin, end, "between \"" + from + "\" and \"" + to + "\"", allowed_seconds);
}

/// How long a player may be out of the shaman's still view down its pit with its input on: the fight
/// lets a player drop (or be carried down on a rescue platform the shaman takes back) below the view,
/// and catches it a moment later under the view on a rescue platform.
constexpr double Pit_Fall_Seconds = 1.5;

/// A whole play, every level and every fight of it: no player with its input on stays out of its
/// camera's picture longer than Control_Out_Of_Picture_Seconds, save down the shaman's pit (from its
/// floor breaking to its end), where a fall is caught within Pit_Fall_Seconds.
inline void Expect_Play_In_Picture(const std::string& log)
{
    size_t from = 0;
    const std::string pit_begins = "entities.shaman: breaks the floor", pit_ends = "entities.shaman: beaten";
    for (size_t pit = log.find(pit_begins); pit != std::string::npos; pit = log.find(pit_begins, from)) {
        Expect_Kept_In_Picture_Between(log, from, pit, "the play", Control_Out_Of_Picture_Seconds);
        const size_t end = std::min(log.find(pit_ends, pit), log.size());
        Expect_Kept_In_Picture_Between(log, pit, end, "down the shaman's pit", Pit_Fall_Seconds);
        from = end;
    }
    Expect_Kept_In_Picture_Between(log, from, log.size(), "the play", Control_Out_Of_Picture_Seconds);
}

class Play_Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Program_Cannot_Run_Here())
            GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
        const char* play_dir = std::getenv("TESSERY_PLAY_DIR");
        ASSERT_NE(nullptr, play_dir) << "TESSERY_PLAY_DIR names the recorded plays' folder";
        m_play_dir = play_dir;
        // The folder is named after the suite, so that a failed run's leftovers say whose they are.
        std::string prefix = ::testing::UnitTest::GetInstance()->current_test_suite()->name();
        for (char& c : prefix)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string error;
        ASSERT_TRUE(m_run.Prepare(prefix + "_", error)) << error;
        m_run.Write_Stream();
        m_run.Link_Sounds();
        // Every run's console is kept there, where the journey's coverage check reads what was met.
        if (const char* logs = std::getenv("TESSERY_PLAY_LOG_DIR")) {
            std::error_code ignored;
            std::filesystem::create_directories(logs, ignored);
            const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
            m_run.Keep_Logs_In(std::string(logs) + "/" + test->test_suite_name() + "." + test->name() + ".log");
        }
    }

    /// A recorded play's file, by name.
    std::string Play_File(const std::string& name) const { return m_play_dir + "/" + name; }

    Program_Run m_run;

private:
    std::string m_play_dir;
};

} // namespace Testing
