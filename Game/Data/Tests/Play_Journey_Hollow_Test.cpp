// The journey's second chapter, the hollow, from its boss on: continued from the fields' save in
// the golem's arena, the player beats the golem and takes the key its fall leaves through the boss
// door into the spider's arena. Continue then goes on there, and from there, before the spider drops
// in, back west out of its gate through the boss door into the golem's arena, up to the golem beaten
// before; the save is left for the under-ways' chapter.
#include "Journey_Fixture.h"

#include <gtest/gtest.h>

#include <string>

class Play_Journey_Hollow_Test : public Testing::Journey_Fixture {};

TEST_F(Play_Journey_Hollow_Test, The_Golem_Falls_And_Its_Key_Opens_The_Boss_Door_On)
{
    ASSERT_TRUE(Take_Save("fields"));
    const std::string arena = Continue_Into({"golem.frames"}, "levels.spider_arena");
    Expect_Clean(arena);
    Expect_Boss_Fight_Length(Fight_Seconds(arena, "levels.golem_arena: the battle begins", "entities.golem: beaten"),
                             "golem");
    Expect_In_Order(arena, {"starting a story game (continued, slot 0)", "levels.golem_arena: entered",
                            "entities.golem: beaten", "entities.golem: dead", "the spider's key lies on the floor",
                            "Transition triggered.", "levels.golem_arena: left", "levels.spider_arena: entered",
                            "Starting save point save (Single)", "Saving finished: Success."});

    Expect_Continue_In("levels.spider_arena");
    // The golem's boss door the other way: back west out of the spider's arena into the golem's, and
    // on until the golem is in sight. Beaten before, it tells the level so before its wake-up could
    // be heard as a battle beginning: the gates stay open, it neither wakes nor fights again, and
    // its key lies on the floor once more, since the boss door kept the one the player brought.
    const std::string back =
        Walk_Back({"journey_spider_arena_back.frames"}, {"levels.spider_arena", "levels.golem_arena"});
    Expect_Boss_Stays_Beaten(back, "golem", "levels.golem_arena: the golem is dead, the gates open");
    Expect_In_Order(back, {"levels.golem_arena: entered", "levels.golem_arena: the golem is dead, the gates open",
                           "levels.golem_arena: the golem is beaten, the spider's key lies on the floor"});
    EXPECT_EQ(std::string::npos, back.find("entities.golem: awake", back.rfind("levels.golem_arena: entered"))) << back;
    Leave_Save("hollow");
}
