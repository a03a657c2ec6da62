// The real program's benchmark run over the built data, headless from a folder of its own: it
// reports its boot and step figures on one log line, then ends by itself. The figures are printed,
// never held to a time: only their sense is checked.
#include "Program_Run.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

struct Figures {
    double boot_ms = -1.0;
    double mean_ms = -1.0;
    double max_ms = -1.0;
    int steps = 0;
};

class World_Bench_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_run.Prepare("world_bench_", error)) << error;
        m_run.Write_Stream();
        m_log = m_run.Pref_Dir() + "log.txt";
    }

    // Runs the program with the benchmark asked for, its output in a file; its exit code.
    int Run()
    {
        Program_Run::Options options;
        options.environment = {{"TESSERY_BENCHMARK", "1"}};
        // A whole benchmark run under a software rasteriser and an emulator: a longer guard.
        return m_run.Run(options, std::chrono::minutes(30));
    }

    Program_Run m_run;
    std::string m_log;
};

} // namespace

TEST_F(World_Bench_Test, Reports_Boot_And_Step_Figures_Of_The_Start_Level_Then_Ends_By_Itself)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(0, Run()) << m_run.Console();
    const double run_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

    const std::string log = Testing::Read_Whole_File(m_log);
    const size_t line = log.find("Benchmark: boot ");
    ASSERT_NE(std::string::npos, line) << log;
    Figures f;
    ASSERT_EQ(4, std::sscanf(log.c_str() + line, "Benchmark: boot %lf ms, step mean %lf ms, max %lf ms over %d steps",
                             &f.boot_ms, &f.mean_ms, &f.max_ms, &f.steps))
        << log.substr(line, 120);
    const bool emulated = getenv("TESSERY_UNDER_EMULATOR") != nullptr;
    std::printf("Benchmark%s: boot %.1f ms, step mean %.3f ms, max %.3f ms over %d steps\n", emulated ? " (under qemu)" : "",
                f.boot_ms, f.mean_ms, f.max_ms, f.steps);
    RecordProperty("boot_ms", std::to_string(f.boot_ms));
    RecordProperty("step_mean_ms", std::to_string(f.mean_ms));
    RecordProperty("step_max_ms", std::to_string(f.max_ms));

    EXPECT_EQ(600, f.steps);
    // Boot ends in the level: after the level script's entry, before the game is left.
    const size_t entered = log.find("levels.meadow_gate: entered");
    const size_t left = log.find("levels.meadow_gate: left");
    ASSERT_NE(std::string::npos, entered);
    ASSERT_NE(std::string::npos, left);
    EXPECT_LT(entered, line);
    EXPECT_LT(line, left);
    // The figures are milliseconds of this run: each part fits inside the run as the test saw it,
    // and a step takes some time, the longest no less than the mean.
    for (double figure : {f.boot_ms, f.mean_ms, f.max_ms})
        EXPECT_TRUE(std::isfinite(figure)) << figure;
    EXPECT_GT(f.boot_ms, 0.0);
    EXPECT_LT(f.boot_ms, run_ms);
    EXPECT_GT(f.mean_ms, 0.0);
    EXPECT_LE(f.mean_ms, f.max_ms);
    EXPECT_LT(f.boot_ms + f.mean_ms * f.steps, run_ms);
}
