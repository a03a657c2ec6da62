// The journey's fourth chapter, the heights: continued from the under-ways' save in the hub, the
// player walks east, beats the turncoat and the warder that hold its floor, passes its shrine and
// teleporter station and dashes from its launch pad into the flying boss's arena; continued
// there, walks back west out of its gate into the hub once; continued there again, walks the
// approach to the run, outruns both chases, rides the lift and beats the boss at
// its nodes, then goes on east into the last boss's arena. Continue then goes on there, whose save
// is left for the last chapter.
#include "Journey_Fixture.h"

#include <gtest/gtest.h>

#include <string>

class Play_Journey_Heights_Test : public Testing::Journey_Fixture {};

TEST_F(Play_Journey_Heights_Test, The_Hub_Leads_To_The_Flying_Boss_Whose_Fall_Opens_The_Last_Gate)
{
    ASSERT_TRUE(Take_Save("under"));
    const std::string hub = Continue_Into({"journey_hub.frames"}, "levels.dragon_arena");
    Expect_Clean(hub);
    Expect_In_Order(hub, {"levels.ch0_hub2: entered", "Checkpoint activated.", "entities.turncoat: beaten",
                          "Player(0): Enter teleporter", "entities.warder: holds its beam", "entities.warder: beaten",
                          "Player 0: special move power dash", "levels.ch0_hub2: left", "levels.dragon_arena: entered",
                          "Starting save point save (Single)"});
    // Each warden falls once.
    for (const std::string line : {"entities.turncoat: beaten", "entities.warder: beaten"})
        EXPECT_EQ(std::string::npos, hub.find(line, hub.find(line) + 1)) << line << " twice\n" << hub;
    Expect_Continue_In("levels.dragon_arena");

    // The flying boss's west gate the other way: back west out of it into the hub.
    Walk_Back({"journey_dragon_arena_back.frames"}, {"levels.dragon_arena", "levels.ch0_hub2"});

    const std::string dragon = Continue_Into({"journey_dragon_arena.frames"}, "levels.chaos_arena");
    Expect_Clean(dragon);
    Expect_Boss_Fight_Length(Fight_Seconds(dragon, "levels.dragon_arena: the boss is met", "entities.dragon: beaten"),
                             "flying boss");
    Expect_In_Order(dragon, {"levels.dragon_arena: entered", "levels.dragon_arena: the boss is met",
                             "levels.dragon_arena: the lift rises", "entities.dragon: beaten",
                             "levels.dragon_arena: left", "levels.chaos_arena: entered",
                             "Starting save point save (Single)", "Feature_Unlocker: region of group 5 discovered"});

    Expect_Continue_In("levels.chaos_arena");
    Leave_Save("heights");
}
