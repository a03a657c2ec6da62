// The journey's second chapter, the hollow: continued from the fields' save in the hollow camp, the
// player learns the flow shrine's lessons, fights through the camp, buys the upgrade shrine's health
// and walks into the golem's arena; continued there, beats the golem and takes its key through the
// boss door into the spider's arena. Continue then goes on in the spider's arena, whose save is left
// for the under-ways' chapter.
#include "Journey_Fixture.h"

#include <gtest/gtest.h>

#include <string>

class Play_Journey_Hollow_Test : public Testing::Journey_Fixture {};

TEST_F(Play_Journey_Hollow_Test, The_Camp_Teaches_Its_Moves_And_The_Golems_Key_Opens_The_Way_On)
{
    ASSERT_TRUE(Take_Save("fields"));
    const std::string camp = Continue_Into({"hollow_camp.frames"}, "levels.golem_arena");
    Expect_Clean(camp);
    // The region opens as the camp is entered; the shrine's lessons, each with its explanation,
    // grant the dark flow, the three specials, the charged attack, the slide and the stomp.
    Expect_In_Order(camp, {"starting a story game (continued, slot 0)", "levels.hollow_camp: entered",
                           "Feature_Unlocker: region of group 2 discovered", "ability 0x20 gained",
                           "the dark flow learnt", "ability 0x200 gained", "ability 0x800 gained",
                           "ability 0x400 gained", "ability 0x40 gained", "ability 0x4 gained",
                           "ability 0x10 gained", "the ground stomp learnt", "entities.shooter_light: beaten",
                           "Upgrade purchased.", "entities.pacer: beaten", "levels.hollow_camp: left",
                           "levels.golem_arena: entered", "Starting save point save (Single)"});

    const std::string arena = Continue_Into({"golem.frames"}, "levels.spider_arena");
    Expect_Clean(arena);
    Expect_In_Order(arena, {"levels.golem_arena: entered", "entities.golem: beaten", "entities.golem: dead",
                            "the spider's key lies on the floor", "Transition triggered.", "levels.golem_arena: left",
                            "levels.spider_arena: entered", "Starting save point save (Single)"});

    Expect_Continue_In("levels.spider_arena");
    Leave_Save("hollow");
}
