// The real program's benchmark run over the built data, headless from a folder of its own, in the
// stress room that fills the entity, bullet and collision tables: it reports its boot, step and frame
// figures and what the level held on one log line, then ends by itself. The figures are printed,
// never held to a time: only their sense and the tables' fill are checked.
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

// Steps measured: enough for full tables and a spread of frames, few enough that the run stays short
// where each drawn frame of the full room takes seconds (a software rasteriser under an emulator).
constexpr int Measured_Steps = 120;
// The tables' capacities.
constexpr unsigned Entity_Capacity = 1024;
constexpr unsigned Bullet_Capacity = 4096;
constexpr unsigned Collision_Object_Capacity = 512;

struct Figures {
    double boot_ms = -1.0;
    double step_mean_ms = -1.0;
    double step_max_ms = -1.0;
    int steps = 0;
    double frame_mean_ms = -1.0;
    double frame_max_ms = -1.0;
    int frames = 0;
    unsigned entities = 0;
    unsigned bullets = 0;
    unsigned collision_objects = 0;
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

    // Runs the program in the stress room with the benchmark asked for; its exit code. The window is
    // small and the graphics plain: the steps are what is measured, and every drawn pixel costs much
    // under a software rasteriser and an emulator.
    int Run()
    {
        Program_Run::Options options;
        options.arguments = {"-w:160", "-h:90", "-startup_level:levels.bench_stress"};
        options.environment = {{"TESSERY_BENCHMARK", "1"},
                               {"TESSERY_BENCHMARK_STEPS", std::to_string(Measured_Steps)},
                               {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"}};
        return m_run.Run(options);
    }

    Program_Run m_run;
    std::string m_log;
};

} // namespace

TEST_F(World_Bench_Test, Reports_Step_And_Frame_Figures_Of_The_Stress_Room_At_Full_Tables_Then_Ends_By_Itself)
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
    ASSERT_EQ(10, std::sscanf(log.c_str() + line,
                              "Benchmark: boot %lf ms, step mean %lf ms, max %lf ms over %d steps, frame mean %lf ms, "
                              "max %lf ms over %d frames; alive: %u entities, %u bullets, %u collision objects",
                              &f.boot_ms, &f.step_mean_ms, &f.step_max_ms, &f.steps, &f.frame_mean_ms, &f.frame_max_ms,
                              &f.frames, &f.entities, &f.bullets, &f.collision_objects))
        << log.substr(line, 240);
    const bool emulated = getenv("TESSERY_UNDER_EMULATOR") != nullptr;
    std::printf("Benchmark%s, stress room: boot %.1f ms, step mean %.3f ms, max %.3f ms over %d steps, frame mean "
                "%.3f ms, max %.3f ms over %d frames\n",
                emulated ? " (under qemu)" : "", f.boot_ms, f.step_mean_ms, f.step_max_ms, f.steps, f.frame_mean_ms,
                f.frame_max_ms, f.frames);
    RecordProperty("boot_ms", std::to_string(f.boot_ms));
    RecordProperty("step_mean_ms", std::to_string(f.step_mean_ms));
    RecordProperty("step_max_ms", std::to_string(f.step_max_ms));
    RecordProperty("frame_mean_ms", std::to_string(f.frame_mean_ms));
    RecordProperty("frame_max_ms", std::to_string(f.frame_max_ms));

    // Every table was full at the end, and filled to the brim, never past it: nothing was refused.
    EXPECT_EQ(Entity_Capacity, f.entities);
    EXPECT_EQ(Bullet_Capacity, f.bullets);
    EXPECT_EQ(Collision_Object_Capacity, f.collision_objects);
    for (const char* refusal : {"could not be created", "slots are taken", "collision objects is full", "out of bullet space"})
        EXPECT_EQ(std::string::npos, log.find(refusal)) << refusal << "\n" << log;

    EXPECT_EQ(Measured_Steps, f.steps);
    // Boot ends in the room, once its script has entered it (not while it still loads), and the
    // figures come before the game is left.
    const size_t entered = log.find("levels.bench_stress: entered");
    const size_t on_screen = log.find("Benchmark: the level is on screen at ");
    const size_t left = log.find("levels.bench_stress: left");
    ASSERT_NE(std::string::npos, entered);
    ASSERT_NE(std::string::npos, on_screen);
    ASSERT_NE(std::string::npos, left);
    EXPECT_LT(entered, on_screen);
    EXPECT_LT(on_screen, line);
    EXPECT_LT(line, left);
    // The figures are milliseconds of this run: each part fits inside the run as the test saw it,
    // a step or a frame takes some time, the longest no less than the mean, and every frame measured
    // ran at least one of the steps measured.
    for (double figure : {f.boot_ms, f.step_mean_ms, f.step_max_ms, f.frame_mean_ms, f.frame_max_ms})
        EXPECT_TRUE(std::isfinite(figure)) << figure;
    EXPECT_GT(f.boot_ms, 0.0);
    EXPECT_LT(f.boot_ms, run_ms);
    EXPECT_GT(f.step_mean_ms, 0.0);
    EXPECT_LE(f.step_mean_ms, f.step_max_ms);
    EXPECT_LT(f.boot_ms + f.step_mean_ms * f.steps, run_ms);
    EXPECT_GE(f.frames, 1);
    EXPECT_LE(f.frames, f.steps);
    EXPECT_GT(f.frame_mean_ms, 0.0);
    EXPECT_LE(f.frame_mean_ms, f.frame_max_ms);
    EXPECT_LT(f.boot_ms + f.frame_mean_ms * f.frames, run_ms);
}
