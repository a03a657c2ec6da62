// The flying boss's arena played by a recorded player in one run of the real program, headless and
// small: the boss is met and chases the player twice along the run (the second time with its beams),
// the lift rises once the second chase is over, the boss rises beside the ledge and its three hit
// nodes are struck in turn until it falls, shaking the lift down with its crash, bursts and dies. A frame of the second
// chase shows the boss and its beams; a frame of the battle the boss and the boss bar. Frames on the
// lift at its top, at the battle's start and after the win show the hero inside the picture, standing
// on something.
#include "Frame_Pixels.h"
#include "Play_Fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using Testing::Error_Colour;
using Testing::Lines_With;
using Testing::Program_Run;
using Testing::Rgb;

class Play_Dragon_Test : public Testing::Play_Fixture {};

TEST_F(Play_Dragon_Test, The_Boss_Chases_Twice_Then_Falls_To_The_Blows_On_Its_Three_Nodes)
{
    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    options.arguments = {"-w:320", "-h:180", "-startup_level:levels.dragon_arena"};
    // A frame of the second chase a moment after its first beam strikes ahead (two drawn frames, each
    // eighth step drawn); one a quarter of a second after the second node lights (two drawn frames),
    // before the player's blows on that node make the boss flash; the run ends a frame after the level
    // has heard of the boss's death.
    const std::string chase = m_run.Dir() + "/dragon_chase.bmp";
    const std::string fight = m_run.Dir() + "/dragon_fight.bmp";
    const std::string lift = m_run.Dir() + "/dragon_lift.bmp";
    const std::string start = m_run.Dir() + "/dragon_start.bmp";
    const std::string fall = m_run.Dir() + "/dragon_fall.bmp";
    const std::string landed = m_run.Dir() + "/dragon_landed.bmp";
    options.environment = {{"TESSERY_INPUT_FRAMES", Play_File("dragon_arena.frames")},
                           {"TESSERY_DRAW_EVERY", "8"},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_CAPTURE_KEYS", "Log=Beam attack 1 at point,Capture=" + chase +
                                                        ":2,Log=platform stop.,Capture=" + lift +
                                                        ":1,Log=entities.dragon: the battle begins,Capture=" + start +
                                                        ":4,Log=entities.dragon: node 2 lit,Capture=" + fight +
                                                        ":2,Log=entities.dragon: beaten,Capture=" + fall +
                                                        ":4,Log=entities.dragon: the lift breaks,Capture=" + landed +
                                                        ":2,Log=levels.dragon_arena: the boss is beaten"},
                           {"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/dragon_end.bmp"}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();

    // In order, each once: the two chases (beams only in the second), the lift started by the level
    // and seen by the boss, its rise, the nodes, the fall whose crash breaks the lift, and the death.
    const char* const steps[] = {"levels.dragon_arena: the boss is met",
                                 "entities.dragon: awake",
                                 "entities.dragon: chase 1",
                                 "Beam attacks on.",
                                 "entities.dragon: chase 2",
                                 "levels.dragon_arena: the lift rises",
                                 "platform start.",
                                 "platform stop.",
                                 "entities.dragon: the battle begins",
                                 "entities.dragon: node 1 lit",
                                 "entities.dragon: node 2 lit",
                                 "entities.dragon: node 3 lit",
                                 "entities.dragon: beaten",
                                 "entities.dragon: the lift breaks",
                                 "entities.dragon: dead",
                                 "levels.dragon_arena: the boss is beaten"};
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = log.find(step, at);
        ASSERT_NE(std::string::npos, found) << "missing or out of order: " << step << "\n" << log;
        EXPECT_EQ(std::string::npos, log.find(step, found + 1)) << "twice: " << step;
        at = found;
    }
    Testing::Expect_Play_In_Picture(log);
    // The second chase's beams struck the points ahead of the player (the level names them for the
    // boss to find).
    EXPECT_NE(std::string::npos, log.find("Beam attack 1 at point")) << log;
    // The player never fell: a lost life would have started the level again, a fall out of the level
    // put it back at the entry.
    const size_t entered = log.find("levels.dragon_arena: entered");
    ASSERT_NE(std::string::npos, entered) << log;
    EXPECT_EQ(std::string::npos, log.find("levels.dragon_arena: entered", entered + 1)) << "the player died\n" << log;
    EXPECT_EQ(std::string::npos, log.find("fell out of the level")) << log;
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";

    // The boss's dark red body (its spine's two reds, unlit), in the chase with its dark beams'
    // violet and in the battle beside the ledge with the boss bar's red along the bottom of the
    // screen.
    const auto near = [](int a, int b) { return a - b <= 8 && b - a <= 8; };
    const auto body = [&](const Rgb& c) {
        return (near(c.r, 0x4A) && near(c.g, 0x1E) && near(c.b, 0x1E)) || (near(c.r, 0x5A) && near(c.g, 0x26) && near(c.b, 0x22));
    };
    SDL_Surface* pixels = Testing::Load_Capture(chase);
    ASSERT_NE(nullptr, pixels) << SDL_GetError();
    const int area = pixels->w * pixels->h;
    EXPECT_GT(Testing::Count_Pixels(*pixels, body), area / 100) << "the boss is drawn in the chase";
    EXPECT_GT(Testing::Count_Pixels(*pixels, [](const Rgb& c) { return c.b > c.r && c.r > c.g && c.b > 110 && c.b - c.g > 60; }),
              area / 400)
        << "its beams are drawn";
    SDL_FreeSurface(pixels);

    pixels = Testing::Load_Capture(fight);
    ASSERT_NE(nullptr, pixels) << SDL_GetError();
    const int bar = Testing::Count_Boss_Bar_Red(*pixels);
    EXPECT_GT(Testing::Count_Pixels(*pixels, body), area / 100) << "the boss is drawn in the battle";
    EXPECT_GT(bar, area / 400) << "the boss bar shows";
    SDL_FreeSurface(pixels);

    // The hero in the picture, clear of the HUD's bars along its top and of its foot, standing on
    // something: on the lift at its top and through the battle's start (in its dark flow's red), and
    // after the win, when the boss's fall takes the ground from under the railing, on the step
    // below the ledge (in the light flow's blue).
    const auto dark_hero = [](const Rgb& c) { return c.r > 170 && c.g < 90 && c.b < 90; };
    const auto light_hero = [](const Rgb& c) { return c.b >= 0xC0 && c.b - c.r >= 0x80; };
    // The ledge's and the step's tan stone, or the lift's teal: not the dusk's reds and maroons.
    const auto ground = [](const Rgb& c) {
        const bool stone = c.r > 110 && c.g > 85 && c.b > 60 && c.r > c.g && c.g > c.b && c.r - c.b < 80;
        const bool lift = c.g > c.r + 60 && c.b > c.r + 40;
        return stone || lift;
    };
    const struct {
        const std::string* path;
        bool dark;
        const char* what;
    } standing[] = {{&lift, true, "on the lift at its top"},
                    {&start, true, "as the battle begins"},
                    {&fall, false, "as the beaten boss falls"},
                    {&landed, false, "once the boss has fallen"}};
    for (const auto& frame : standing) {
        SCOPED_TRACE(frame.what);
        SDL_Surface* picture = Testing::Load_Capture(*frame.path);
        ASSERT_NE(nullptr, picture) << SDL_GetError();
        const int w = picture->w, h = picture->h;
        // The hero's box, below the bars.
        int x0 = w, y0 = h, x1 = -1, y1 = -1, count = 0;
        for (int y = h / 8; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb c = Testing::Pixel_At(*picture, x, y);
                if (frame.dark ? dark_hero(c) : light_hero(c)) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                    ++count;
                }
            }
        EXPECT_GT(count, area / 2000) << "the hero is drawn";
        if (count > 0) {
            EXPECT_GT(y0, h / 5) << "the hero stands clear of the bars along the top";
            EXPECT_LT(y1, h * 9 / 10) << "the hero stands clear of the picture's foot";
            // Something to stand on right under its feet.
            int under = 0;
            for (int y = y1 + 1; y <= std::min(h - 1, y1 + h / 20); ++y)
                for (int x = x0; x <= x1; ++x)
                    under += ground(Testing::Pixel_At(*picture, x, y)) ? 1 : 0;
            EXPECT_GE(under, 3) << "ground under the hero";
        }
        SDL_FreeSurface(picture);
    }
}
