// The play tests' check of the replay log's out-of-picture lines: only the time a player with its
// input on spends out of its camera's picture counts, a stretch ends with its program's run, and down
// the shaman's pit a fall is allowed a little longer than anywhere else.
#include "Play_Fixture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// A log's lines, each ended.
std::string Log(std::initializer_list<const char*> lines)
{
    std::string log;
    // The conversion to std::string is needed because two C strings cannot be joined with +. An
    // empty list gives an empty log.
    for (const char* line : lines)
        log += std::string(line) + "\n";
    return log;
}

// Feeds hand-written logs to the check, so no program has to run. The rows come in near pairs on
// either side of a limit: 50 steps pass and 70 fail anywhere, 80 pass and 100 fail down the pit.
TEST(Play_Picture_Check_Test, Only_A_Stretch_Out_Of_The_Picture_With_Control_Past_A_Second_Fails)
{
    struct Row {
        const char* what;
        std::string log;
        // True when the check must report a failure for this log, false when it must stay silent.
        bool fails;
    };
    // A stretch's length is the difference of its step numbers, counted only while the player has
    // control: out at 100, without control at 130 and back at 170 counts 30, not 70. Steps start
    // again at 0 in a new run, so a stretch left open at a run's end must not be measured to the
    // next run's step 5000. The pit's longer limit holds only between the lines "breaks the floor"
    // and "beaten".
    const Row rows[] = {
        {"out for 50 steps", Log({"Input frames: player 0 out of the picture at step 100 (0 0)",
                                  "Input frames: player 0 in the picture again at step 150"}),
         false},
        {"out for 70 steps", Log({"Input frames: player 0 out of the picture at step 100 (0 0)",
                                  "Input frames: player 0 in the picture again at step 170"}),
         true},
        {"the second player out for 70 steps", Log({"Input frames: player 1 out of the picture at step 100 (0 0)",
                                                    "Input frames: player 1 in the picture again at step 170"}),
         true},
        {"out for 70 steps, without control after 30",
         Log({"Input frames: player 0 out of the picture at step 100 (0 0)",
              "Input frames: player 0 out of the picture without control at step 130 (0 0)",
              "Input frames: player 0 in the picture again at step 170"}),
         false},
        {"out without control for 600 steps, then 70 with it",
         Log({"Input frames: player 0 out of the picture without control at step 100 (0 0)",
              "Input frames: player 0 out of the picture at step 700 (0 0)",
              "Input frames: player 0 in the picture again at step 770"}),
         true},
        {"out as a run ends, back in late in the next run",
         Log({"Input frames: step 60 at 0 0 (0 0)", "Input frames: player 0 out of the picture at step 100 (0 0)",
              "Input frames: step 120 at 0 0 (0 0)", "Closing gameplay and menus.",
              "Input frames: step 0 at 0 0 (0 0)", "Input frames: player 0 in the picture again at step 5000"}),
         false},
        {"out for 80 steps down the shaman's pit",
         Log({"entities.shaman: breaks the floor", "Input frames: player 0 out of the picture at step 100 (0 0)",
              "Input frames: player 0 out of the picture without control at step 180 (0 0)",
              "entities.shaman: beaten"}),
         false},
        {"out for 80 steps after the shaman's pit",
         Log({"entities.shaman: breaks the floor", "entities.shaman: beaten",
              "Input frames: player 0 out of the picture at step 100 (0 0)",
              "Input frames: player 0 in the picture again at step 180"}),
         true},
        {"out for 100 steps down the shaman's pit",
         Log({"entities.shaman: breaks the floor", "Input frames: player 0 out of the picture at step 100 (0 0)",
              "Input frames: player 0 in the picture again at step 200", "entities.shaman: beaten"}),
         true},
    };
    for (const Row& row : rows) {
        // Names the row in a failure's message, as all rows share the same two calls below.
        SCOPED_TRACE(row.what);
        // The macro catches the expected failure, so it does not fail this test, and itself fails
        // unless exactly one non-fatal failure with that text comes. In the other branch a failure
        // of the check counts directly against this test.
        if (row.fails)
            EXPECT_NONFATAL_FAILURE(Testing::Expect_Play_In_Picture(row.log), "out of the picture");
        else
            Testing::Expect_Play_In_Picture(row.log);
    }
}

} // namespace
