// The journey's last chapter, the last gate: continued from the heights' save in the last boss's
// arena, the player breaks the nodes of its wheel until it falls, the longest fight of the story;
// the story ends with the ending cinematic, the credits and the title.
#include "Journey_Fixture.h"

#include <gtest/gtest.h>

#include <string>

class Play_Journey_Last_Test : public Testing::Journey_Fixture {};

TEST_F(Play_Journey_Last_Test, The_Last_Boss_Falls_And_The_Story_Ends_With_The_Credits_And_The_Title)
{
    ASSERT_TRUE(Take_Save("heights"));
    const std::string log = Play(Testing::To_Main_Menu + ",Log=levels.chaos_arena: entered,Log=the story ends,Log=Start loading flash cinematic."
                                                             ",Screen=Screen_Credits,Screen=Screen_Title",
                                 Frames({"journey_chaos_arena.frames"}, 600));
    EXPECT_EQ(std::string::npos, log.find(Testing::Error_Colour)) << log;
    EXPECT_EQ(std::string::npos, log.find("Death conditions met")) << log;
    Testing::Expect_View_Above_Floor(log);
    // The last boss has its death: it breaks apart before the story ends.
    Expect_In_Order(log, {"entities.chaos: the last blow", "entities.chaos: dying",
                          "levels.chaos_arena: the boss is beaten, the story ends"});
    // The story's longest fight is its last.
    Expect_Boss_Fight_Length(Fight_Seconds(log, "levels.chaos_arena: the boss is met", "entities.chaos: the last blow"),
                             "last boss");
    Expect_Longest_Fight("entities.chaos: the last blow",
                         {"entities.golem", "entities.spider", "entities.shaman", "entities.dragon"});
    Expect_In_Order(log, {"starting a story game (continued, slot 0)", "levels.chaos_arena: entered",
                          "levels.chaos_arena: the boss is met",
                          "Player 0 tractor beam finished.", "entities.chaos: the last blow",
                          "levels.chaos_arena: the boss is beaten, the story ends", "Start loading flash cinematic.",
                          "Finished loading flash cinematic."});
}
