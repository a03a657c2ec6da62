// The last boss's arena played by a recorded player: the player climbs the ladder on the west
// ledge, walks on onto the floor under the boss, where the level meets the boss, its introduction
// runs, the first wheel's turntable layers start and the tractor beam carries the player on to a
// platform, where a frame of the fight is captured, showing the boss, its platforms' grids (a gone
// one's squares among them) and its bar; and the same frames played on break every node of its wheel until the boss falls, the
// cameras close up on the player who struck last, its explosions burst round it and the story
// ends.
// Runs of the real program, headless and small.
#include "Checker_Squares.h"
#include "Frame_Pixels.h"
#include "Play_Fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using Testing::Program_Run;
using Testing::Lines_With;
using Testing::Error_Colour;
using Testing::Rgb;

class Play_Chaos_Test : public Testing::Play_Fixture {
protected:
    // How many pixels of the capture's rows [top, bottom) (fractions of its height) pass the check.
    static int Count_Rows(const SDL_Surface& pixels, double top, double bottom, const std::function<bool(const Rgb&)>& check)
    {
        return Testing::Count_Pixels(pixels, check, top, bottom);
    }
};

TEST_F(Play_Chaos_Test, The_Boss_Is_Met_And_Its_Fight_Starts_With_The_Player_Carried_To_A_Platform)
{

    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    options.arguments = {"-w:160", "-h:90", "-startup_level:levels.chaos_arena"};
    // The capture comes a second after the beam has set the player down; the run ends with it.
    const std::string capture = m_run.Dir() + "/chaos_fight.bmp";
    options.environment = {{"TESSERY_INPUT_FRAMES", Play_File("chaos_arena.frames")},
                           {"TESSERY_DRAW_EVERY", "8"},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_CAPTURE_KEYS", "Log=tractor beam finished"},
                           {"TESSERY_CAPTURE_FRAMES", "60"},
                           {"TESSERY_CAPTURE_PATH", capture}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();

    // In order: the boss is met, the first phase turns layers 1 to 3, the beam takes the player and
    // sets it down on a platform.
    const size_t met = log.find("levels.chaos_arena: the boss is met");
    const size_t layers = log.find("Activated layer 1. Move mult: 0.00");
    const size_t third = log.find("Activated layer 3. Move mult: 1.00");
    const size_t taken = log.find("Started tractor beam for player 0.");
    const size_t landed = log.find("Player 0 tractor beam finished.");
    ASSERT_NE(std::string::npos, met) << log;
    ASSERT_NE(std::string::npos, layers) << log;
    ASSERT_NE(std::string::npos, third) << log;
    ASSERT_NE(std::string::npos, taken) << log;
    ASSERT_NE(std::string::npos, landed) << log;
    EXPECT_LT(met, layers);
    EXPECT_LT(layers, third);
    EXPECT_LT(third, landed);
    EXPECT_NE(std::string::npos, log.find("selected platform", taken)) << "the beam lands the player on a platform";
    EXPECT_NE(std::string::npos, log.find("Frame capture:", landed));
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";
    // The boss is met as the player steps onto the floor under it, which the view that holds on the
    // boss shows: its introduction turns the view to the boss, holds it there while the beam holds
    // the player, then eases to the player, and the beam carries the player up, never with the
    // player out of the picture.
    const size_t floor = log.find("trigger 0x");
    ASSERT_NE(std::string::npos, floor) << log;
    EXPECT_NE(std::string::npos, log.substr(floor, log.find('\n', floor) - floor).find("met by player 0 (enters it)"));
    EXPECT_LT(floor, met);
    Testing::Expect_Kept_In_Picture(log, "levels.chaos_arena: the boss is met", "Player 0 tractor beam finished.", 0.0);

    // Before the boss is met the player walks onto the ladder and climbs it above the ledge's top
    // (y 125): where the play is after its first second.
    const size_t ladder = log.find(": met by player 0 (climbs it)");
    ASSERT_NE(std::string::npos, ladder) << log;
    EXPECT_NE(std::string::npos, log.rfind(" ladder 0x", ladder)) << "the ladder's own line";
    EXPECT_LT(ladder, met);
    const size_t second = log.find("Input frames: step 60 at ");
    ASSERT_NE(std::string::npos, second) << log;
    const size_t open = log.find('(', second);
    ASSERT_NE(std::string::npos, open);
    float x = 0.0f, y = 0.0f;
    ASSERT_EQ(2, std::sscanf(log.c_str() + open, "(%f %f)", &x, &y)) << log.substr(second, 80);
    EXPECT_NEAR(-31.0f, x, 0.1f) << "on the ladder";
    EXPECT_GT(y, 125.5f) << "climbed up from the ledge";

    // The boss's dark violet core (3A1E58, its figure's colour unlit) shows in the frame, and the
    // boss bar's red runs along the bottom of the screen (the player's own bar is at the top).
    SDL_Surface* pixels = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, pixels) << SDL_GetError();
    const auto near = [](int a, int b) { return a - b <= 6 && b - a <= 6; };
    const int core = Count_Rows(*pixels, 0.0, 1.0, [&](const Rgb& c) { return near(c.r, 0x3A) && near(c.g, 0x1E) && near(c.b, 0x58); });
    const int bar = Testing::Count_Boss_Bar_Red(*pixels);
    const int area = pixels->w * pixels->h;
    // Its pale eye shows within the core's box: drawn in front of the core, not hidden behind it.
    int left = pixels->w, right = -1, top = pixels->h, bottom = -1;
    for (int y = 0; y < pixels->h; ++y)
        for (int x = 0; x < pixels->w; ++x) {
            const Rgb c = Testing::Pixel_At(*pixels, x, y);
            if (near(c.r, 0x3A) && near(c.g, 0x1E) && near(c.b, 0x58)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    int eye = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const Rgb c = Testing::Pixel_At(*pixels, x, y);
            eye += c.r > 0xD0 && c.g > 0xC0 && c.b > 0xE0 ? 1 : 0;
        }
    // The turntable platforms' square grids, drawn with the levels' checker picture, each square
    // blended at its own alpha (a square here is a few pixels across: runs of 3 are its splits).
    const std::vector<Testing::Checker_Edge> squares = Testing::Checker_Edges(*pixels, 3, false);
    // The fourth layer's platform (5 west and 3 up of the boss) is gone from the start of the fight:
    // no platform stands there, yet its squares still wander, scattered and faint (alpha 0.4), round
    // where it is. Measured from the core's right, top and bottom edges (squares may cover its left),
    // up and to the left of it.
    const int across = bottom - top + 1;
    const int cx = right - across / 2, cy = (top + bottom) / 2;
    int scattered = 0;
    for (const Testing::Checker_Edge& edge : Testing::Checker_Edges_At(squares, 0.4, 0.04))
        scattered += edge.y >= cy - across * 9 / 5 && edge.y <= cy + across / 5 && edge.x >= cx - across * 13 / 5 &&
                     edge.x + edge.width - 1 <= cx - across * 7 / 10;
    SDL_FreeSurface(pixels);
    EXPECT_GE(scattered, 2) << "the gone platform's squares are drawn where it is";
    EXPECT_GE(squares.size(), 5u) << "the platforms' grids are drawn";
    EXPECT_GT(eye, 0) << "the boss's eye is drawn over its core";
    EXPECT_GT(core, area / 200) << "the boss is drawn";
    EXPECT_GT(bar, area / 400) << "the boss bar shows";
}

TEST_F(Play_Chaos_Test, The_Player_Breaks_The_Wheel_And_The_Boss_Falls)
{
    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    options.arguments = {"-w:160", "-h:90", "-startup_level:levels.chaos_arena"};
    // Frames of the wheel once its last node went (its platforms still turning) and of its death,
    // from two seconds in, a few apart (eight: whether a frame catches an explosion's sparks is
    // chance, and four at times caught none); the run ends a frame after the story's end.
    const std::string wheel = m_run.Dir() + "/wheel.bmp";
    std::string keys = "Log=Node activated. Total count: 5,Capture=" + wheel + ":2,Log=entities.chaos: the close-up on player 0";
    std::vector<std::string> dying;
    for (int i = 0; i < 8; ++i) {
        dying.push_back(m_run.Dir() + "/dying_" + std::to_string(i) + ".bmp");
        keys += ",Capture=" + dying.back() + (i == 0 ? ":15" : ":3");
    }
    options.environment = {{"TESSERY_INPUT_FRAMES", Play_File("chaos_arena.frames")},
                           {"TESSERY_DRAW_EVERY", "8"},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_CAPTURE_KEYS", keys + ",Log=the boss is beaten, the story ends"},
                           {"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/chaos_end.bmp"}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();

    // The wheel falls node by node (its five), then the level deals the last blow: in this order,
    // the level's and the boss's steps each once, and no second wheel begins.
    const char* const steps[] = {"levels.chaos_arena: the boss is met",
                                 "Node activated. Total count: 5",
                                 "levels.chaos_arena: the last wheel is down, the boss falls",
                                 "entities.chaos: the last blow",
                                 "levels.chaos_arena: the boss is beaten, the story ends"};
    EXPECT_EQ(std::string::npos, log.find("is down, the next begins")) << log;
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = log.find(step, at);
        ASSERT_NE(std::string::npos, found) << "missing or out of order: " << step << "\n" << log;
        if (std::strncmp(step, "Node", 4) != 0) {
            EXPECT_EQ(std::string::npos, log.find(step, found + 1)) << "twice: " << step;
        }
        at = found;
    }
    // The player never fell: a lost life would have started the level again.
    const size_t entered = log.find("levels.chaos_arena: entered");
    ASSERT_NE(std::string::npos, entered) << log;
    EXPECT_EQ(std::string::npos, log.find("levels.chaos_arena: entered", entered + 1)) << "the player died\n" << log;
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";
    Testing::Expect_Play_In_Picture(log);

    // Struck down, it holds the cameras on the player who struck the wheel's last node, where that
    // player stands (in the slow motion of its death the player hardly moves), until the story ends.
    const char* const death[] = {"entities.chaos: the last blow", "entities.chaos: the close-up on player 0 at ",
                                 "levels.chaos_arena: the boss is beaten, the story ends"};
    at = 0;
    for (const char* step : death) {
        const size_t found = log.find(step, at);
        ASSERT_NE(std::string::npos, found) << "missing or out of order: " << step << "\n" << log;
        at = found;
    }
    const std::string close_up = "entities.chaos: the close-up on player ";
    EXPECT_EQ(std::string::npos, log.find(close_up, log.find(close_up) + 1)) << "one close-up";
    float seen_x = 0.0f, seen_y = 0.0f;
    const size_t close = log.find(close_up);
    ASSERT_EQ(2, std::sscanf(log.c_str() + close, "entities.chaos: the close-up on player 0 at %f %f", &seen_x, &seen_y));
    const size_t where = log.find("Input frames: step ", close);
    ASSERT_NE(std::string::npos, where) << log;
    float x = 0.0f, y = 0.0f;
    ASSERT_EQ(2, std::sscanf(log.c_str() + log.find('(', where), "(%f %f)", &x, &y));
    EXPECT_NEAR(x, seen_x, 1.0f) << "the close-up is where the player is";
    EXPECT_NEAR(y, seen_y, 1.0f) << "the close-up is where the player is";

    // The platforms' squares (the levels' checker) turn with the wheel. Through its death the
    // close-up frames the player, not the fight: the boss's core (3A1E58) is out of the picture,
    // while its explosions flash white-violet round it, their sparks flying into the picture (each
    // frame catches a share of them; at least one of the eight, more than a few).
    const auto near = [](const Rgb& c, int r, int g, int b) {
        return std::abs(c.r - r) <= 6 && std::abs(c.g - g) <= 6 && std::abs(c.b - b) <= 6;
    };
    SDL_Surface* pixels = Testing::Load_Capture(wheel);
    ASSERT_NE(nullptr, pixels) << wheel;
    EXPECT_GE(Testing::Checker_Edges(*pixels, 3, false).size(), 10u) << "the wheel's platforms are drawn";
    SDL_FreeSurface(pixels);
    int most = 0, area = 0;
    for (const std::string& path : dying) {
        pixels = Testing::Load_Capture(path);
        ASSERT_NE(nullptr, pixels) << path;
        area = pixels->w * pixels->h;
        const int flashes = Testing::Count_Pixels(*pixels, [](const Rgb& c) { return c.r > 200 && c.g > 170 && c.b > 220; });
        const int core = Testing::Count_Pixels(*pixels, [&](const Rgb& c) { return near(c, 0x3A, 0x1E, 0x58); });
        SDL_FreeSurface(pixels);
        most = std::max(most, flashes);
        EXPECT_LT(core, area / 400) << path << ": the close-up still shows the fight";
    }
    // How many sparks a frame catches differs from run to run (2 to about 300 of these pixels seen
    // in one build's frames, the best of eight 93 to 179); a frame without them shows a few.
    EXPECT_GT(most, area / 1000) << "its explosions are drawn";
}
