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
/// layer, which the camera riding its strip shows; the flying boss's and the last boss's fights (and
/// the remembered one) draw the camera back and show a little more of their painted ground.
constexpr double Floor_Strip_Depth = 4.0, Fight_Strip_Depth = 6.0;

/// The height of each level's floor where its players walk, by the level's name; NaN for a level
/// not listed.
inline double Floor_Of(const std::string& level)
{
    static const std::pair<const char*, double> floors[] = {
        {"levels.chaos_arena", 123.0}, {"levels.memory_arena", 123.0}, {"levels.dragon_arena", 0.0}, {"levels.shaman_arena", -6.0},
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
/// pit, below its floor, is left out.
inline void Expect_View_Above_Floor(const std::string& log)
{
    const std::string entered = ": entered";
    for (size_t at = log.find(entered); at != std::string::npos; at = log.find(entered, at + 1)) {
        const size_t start = log.rfind(' ', at) + 1;
        const std::string level = log.substr(start, at - start);
        const double floor = Floor_Of(level);
        if (floor != floor || level == "levels.shaman_arena")
            continue;
        const size_t left = log.find(level + ": left", at);
        const std::string bottom = "Input frames: view bottom ";
        for (size_t line = log.find(bottom, at); line < left; line = log.find(bottom, line + 1)) {
            const double y = std::strtod(log.c_str() + line + bottom.size(), nullptr);
            const bool fight = level == "levels.chaos_arena" || level == "levels.memory_arena" ||
                               level == "levels.dragon_arena";
            EXPECT_GE(y, floor - (fight ? Fight_Strip_Depth : Floor_Strip_Depth))
                << level << ": the camera showed below the floor's strip: "
                << log.substr(line, log.find('\n', line) - line);
        }
    }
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
