// The journey's first chapter, the fields: a new story game from the title through the meadow gate
// and the quarry steps into the hollow camp, whose arrival is saved; Continue then goes on in the
// camp. The save is left for the hollow's chapter.
#include "Journey_Fixture.h"

#include <gtest/gtest.h>

#include <string>

class Play_Journey_Fields_Test : public Testing::Journey_Fixture {};

TEST_F(Play_Journey_Fields_Test, A_New_Game_Crosses_The_Fields_Into_The_Camp_And_Continues_There)
{
    const std::string log = Play(Testing::New_Story_Game +
                                     ",Log=levels.hollow_camp: first update,Log=Saving finished: Success.",
                                 Frames({"meadow_gate.frames", "quarry_steps.frames"}, 900));
    Expect_Clean(log);
    // The sword and its combo come with the meadow, the dash and the light flow with the quarry;
    // entering the fields opens their region (and arcade chapter) once.
    Expect_In_Order(log, {"levels.meadow_gate: entered", "ability 0x1 gained",
                          "ability 0x2 gained", "ability 0x80 gained", "Feature_Unlocker: region of group 1 discovered",
                          "Checkpoint activated.", "levels.meadow_gate: left", "levels.quarry_steps: entered",
                          "ability 0x100 gained", "ability 0x8 gained", "levels.quarry_steps: left",
                          "levels.hollow_camp: entered", "Starting save point save (Single)",
                          "Saving finished: Success."});
    EXPECT_EQ(log.find("region of group 1 discovered"), log.rfind("region of group 1 discovered")) << "once";

    Expect_Continue_In("levels.hollow_camp");
    Leave_Save("fields");
}
