// The real program drawing on llvmpipe with its rasterizer threads, through the meadow's recorded
// walk and the change to the quarry, while a preloaded probe (Fence_Window_Probe.c) widens the
// window in which the driver frees a scene's fence that a rasterizer thread still holds
// (docs/llvmpipe-fence-race.md). The program holds every scene's fence until a later scene is done,
// so no fence is destroyed while locked and the run ends well; without the holds such a run fails
// within seconds (heap damage or glibc's tpp.c assertion).
#include "Play_Fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using Testing::Error_Colour;
using Testing::Lines_With;
using Testing::Program_Run;

class Fence_Window_Run_Test : public Testing::Play_Fixture {};

TEST_F(Fence_Window_Run_Test, No_Fence_Is_Destroyed_While_A_Rasterizer_Thread_Holds_It)
{
    if (Testing::Program_Is_Emulated())
        GTEST_SKIP() << "under the emulator the program draws with softpipe, which has no rasterizer threads";
    const char* probe = std::getenv("TESSERY_FENCE_PROBE");
    ASSERT_NE(nullptr, probe) << "TESSERY_FENCE_PROBE names the probe library";
    const std::string probe_log = m_run.Dir() + "/fence_probe.txt";
    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    // A small window: the driver still ends as many scenes a frame, each one a chance for the race.
    options.arguments = {"-w:240", "-h:135", "-startup_level:levels.meadow_gate"};
    // The run ends one frame after the quarry is entered.
    options.environment = {{"TESSERY_INPUT_FRAMES", Play_File("meadow_gate.frames")},
                           {"TESSERY_RANDOM_SEED", "66"},
                           {"TESSERY_CAPTURE_KEYS", "Log=levels.meadow_gate: left,Log=levels.quarry_steps: entered"},
                           {"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/quarry.bmp"},
                           // llvmpipe's own threads, as many whatever the machine's cores.
                           {"GALLIUM_DRIVER", "llvmpipe"},
                           {"LP_NUM_THREADS", "4"},
                           {"LD_PRELOAD", probe},
                           {"TESSERY_FENCE_PROBE_LOG", probe_log},
                           {"TESSERY_FENCE_PROBE_DELAY_US", "200"}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console() << Testing::Read_Whole_File(probe_log);
    m_run.Close_Terminal();
    const std::string log = m_run.Console();
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";
    EXPECT_NE("", Lines_With(log, "every scene's fence is held")) << "the program holds llvmpipe's fences";
    EXPECT_NE("", Lines_With(log, "levels.quarry_steps: entered")) << "the walk reaches the quarry";
    EXPECT_NE("", Lines_With(log, "### STREAMER GARBAGE COLLECT ###")) << "the meadow's data collected";

    // The probe's last line counts what fell into the window, and shows that it was widened.
    const std::string report = Testing::Read_Whole_File(probe_log);
    int destroyed_locked = -1, delayed = -1;
    const size_t at = report.rfind("fence probe: ");
    ASSERT_NE(std::string::npos, at) << report;
    ASSERT_EQ(2, std::sscanf(report.c_str() + at, "fence probe: %d destroyed while locked, %d broadcasts delayed",
                             &destroyed_locked, &delayed))
        << report;
    EXPECT_EQ(0, destroyed_locked) << report;
    EXPECT_GT(delayed, 100) << "the rasterizer threads' broadcasts were delayed";
}
