// The journey's third chapter, the under-ways: continued from the hollow's save in the spider's
// arena, the player beats the spider with its turret's beam and walks out through the gate its death
// opens into the shaman's arena; continued there, walks back west out of its gate into the spider's
// arena once, then, continued there again, beats the shaman down its pit and is sent down to
// the hub. Continue then goes on in the hub, whose save is left for the heights' chapter; and the
// chapter, now open, is run in arcade against its clock.
#include "Journey_Fixture.h"

#include <gtest/gtest.h>

#include <string>

class Play_Journey_Under_Test : public Testing::Journey_Fixture {};

TEST_F(Play_Journey_Under_Test, The_Spider_And_The_Shaman_Fall_And_The_Way_Leads_Down_To_The_Hub)
{
    ASSERT_TRUE(Take_Save("hollow"));
    const std::string spider = Continue_Into({"journey_spider_arena.frames"}, "levels.shaman_arena");
    Expect_Clean(spider);
    Expect_Boss_Fight_Length(Fight_Seconds(spider, "entities.spider: the battle begins", "entities.spider: beaten"),
                             "spider");
    Expect_In_Order(spider, {"levels.spider_arena: entered",
                             "entities.spider: the battle begins", "Hit spider with the", "entities.spider: beaten",
                             "entities.spider: dead", "the east gate opens", "Player(0): Enter teleporter",
                             "levels.spider_arena: left", "levels.shaman_arena: entered",
                             "Starting save point save (Single)"});
    Expect_Continue_In("levels.shaman_arena");

    // The spider's east gate the other way: from the shaman's arena back west out of its west gate.
    const std::string back =
        Walk_Back({"journey_shaman_arena_back.frames"}, {"levels.shaman_arena", "levels.spider_arena"});
    Expect_Boss_Stays_Beaten(back, "spider", "levels.spider_arena: the spider is beaten, the east gate opens");

    const std::string shaman = Continue_Into({"journey_shaman_arena.frames"}, "levels.ch0_hub2");
    Expect_Clean(shaman);
    Expect_Boss_Fight_Length(Fight_Seconds(shaman, "entities.shaman: the battle begins", "entities.shaman: beaten"),
                             "shaman");
    Expect_In_Order(shaman, {"levels.shaman_arena: entered", "entities.shaman: the battle begins",
                             "entities.shaman: breaks the floor", "entities.shaman: takes its revenge",
                             "entities.shaman: beaten", "entities.shaman: dead", "levels.shaman_arena: left",
                             "levels.ch0_hub2: entered", "Starting save point save (Single)",
                             "Feature_Unlocker: region of group 4 discovered"});

    Expect_Continue_In("levels.ch0_hub2");

    // An arcade run of the under-ways, which the spider's arena opened: the new game screen's mode
    // line switched to the arcade chapters, the third chapter's line, the challenge's start screen;
    // in the chapter's first level against its clock, the fight recorded in a game started in the
    // arena beats the spider.
    // (An arcade run goes on until its clock runs out: it is stopped once the spider is dead.)
    Testing::Program_Run::Options options;
    options.menus = true;
    options.paced = true;
    options.console = Testing::Program_Run::Console_To::Terminal;
    options.arguments = {"-w:160", "-h:90"};
    options.environment = {{"TESSERY_CAPTURE_KEYS",
                            "Screen=Screen_Splash,Return,Return,Screen=Screen_Title,Return,Screen=Screen_Main,Down,Return,"
                            "Screen=Screen_Game_Parameter_Select,Right,Down,Down,Return,"
                            "Screen=Screen_Challenge_Begin,Return"},
                           // Keys are played only for a capture; this one comes long after the stop.
                           {"TESSERY_CAPTURE_FRAMES", "100000"},
                           {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/arcade.bmp"},
                           {"TESSERY_INPUT_FRAMES", Frames({"spider_arena.frames"}, 600, "arcade.frames")},
                           {"TESSERY_DRAW_EVERY", "8"},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_RANDOM_SEED", "66"}};
    const pid_t pid = m_run.Start(options);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(m_run.Wait_For_Console("entities.spider: dead"));
    m_run.Interrupt_And_Wait(pid);
    m_run.Close_Terminal();
    const std::string arcade = m_run.Console();
    EXPECT_EQ(std::string::npos, arcade.find("starting a story game")) << arcade;
    EXPECT_EQ(std::string::npos, arcade.find(Testing::Error_Colour)) << arcade;
    Expect_In_Order(arcade, {"levels.spider_arena: entered", "entities.spider: the battle begins",
                             "entities.spider: beaten", "entities.spider: dead"});
    Leave_Save("under");
}
