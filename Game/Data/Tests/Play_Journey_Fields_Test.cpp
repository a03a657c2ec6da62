// The journey's first chapter, the fields, and the way into the hollow: a new story game from the
// title through the meadow gate and the quarry steps into the hollow camp, whose recorded walk
// continues the quarry's (its flow shrine's lessons start as the player walks in from the gate),
// and on into the golem's arena, whose arrival is saved; Continue then goes on in the arena, and
// from there, before the golem wakes, back west out of its gate into the camp. The save is left for
// the hollow's chapter.
#include "Journey_Fixture.h"

#include <gtest/gtest.h>

#include <string>

class Play_Journey_Fields_Test : public Testing::Journey_Fixture {};

TEST_F(Play_Journey_Fields_Test, A_New_Game_Crosses_The_Fields_And_The_Camp_Into_The_Golems_Arena)
{
    const std::string log =
        Play(Testing::New_Story_Game + ",Log=levels.golem_arena: first update,Log=Saving finished: Success.",
             Frames({"meadow_gate.frames", "quarry_steps.frames", "hollow_camp.frames"}, 900));
    Expect_Clean(log);
    // The sword and its combo come with the meadow, the dash and the light flow with the quarry;
    // entering each chapter opens its region (and arcade chapter) once; the camp's flow shrine
    // teaches the dark flow, the three specials, the charged attack, the slide and the stomp, each
    // with its explanation.
    Expect_In_Order(log, {"levels.meadow_gate: entered", "ability 0x1 gained", "ability 0x2 gained",
                          "ability 0x80 gained", "Feature_Unlocker: region of group 1 discovered",
                          "Checkpoint activated.", "levels.meadow_gate: left", "levels.quarry_steps: entered",
                          "ability 0x100 gained", "ability 0x8 gained", "levels.quarry_steps: left",
                          "levels.hollow_camp: entered", "Starting save point save (Single)",
                          "Feature_Unlocker: region of group 2 discovered", "ability 0x20 gained",
                          "the dark flow learnt", "ability 0x200 gained", "ability 0x800 gained",
                          "ability 0x400 gained", "ability 0x40 gained", "ability 0x4 gained",
                          "ability 0x10 gained", "the ground stomp learnt", "entities.shooter_light: beaten",
                          "Upgrade purchased.", "entities.pacer: beaten", "levels.hollow_camp: left",
                          "levels.golem_arena: entered", "Starting save point save (Single)",
                          "Saving finished: Success."});
    for (const char* region : {"region of group 1 discovered", "region of group 2 discovered"})
        EXPECT_EQ(log.find(region), log.rfind(region)) << region << " once";

    Expect_Continue_In("levels.golem_arena");
    // The arena's west gate the other way: back west out of it into the camp.
    Walk_Back({"journey_golem_arena_back.frames"}, {"levels.golem_arena", "levels.hollow_camp"});
    Leave_Save("fields");
}
