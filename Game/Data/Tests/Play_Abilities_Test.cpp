// The moves the world teaches, used in the running program: the flow shrine by the hollow camp's
// west entry teaches the dark flow, the special attacks, the charged attack, the slide and the
// stomp to a player who stays in it; the recorded player reads each explanation, takes flow from
// the shrine and uses every move there, then catches the light shooter's shots with the bullet
// absorber and bursts them. The log says what each did, and a frame captured during the focus
// beam shows the HUD's flow and the light around the player.
#include "Play_Fixture.h"

#include <SDL.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Run;
using Testing::Error_Colour;

namespace {

// Pixels of a strong blue (the light flow's colour) in the part of the picture given in fractions
// of its size; the capture is 32 bits a pixel.
int Blue_Pixels(const SDL_Surface* s, double x0, double y0, double x1, double y1)
{
    int n = 0;
    for (int y = int(y0 * s->h); y < int(y1 * s->h); ++y)
        for (int x = int(x0 * s->w); x < int(x1 * s->w); ++x) {
            const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(s->pixels) + y * s->pitch)[x];
            const int r = (p >> 16) & 0xFF, b = p & 0xFF;
            n += b > 180 && r < 120 ? 1 : 0;
        }
    return n;
}

} // namespace

class Play_Abilities_Test : public Testing::Play_Fixture {};

TEST_F(Play_Abilities_Test, The_Camp_Teaches_The_Flows_And_Specials_And_Each_Move_Takes_Effect)
{

    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    options.arguments = {"-w:320", "-h:180", "-startup_level:levels.hollow_camp"};
    options.environment = {{"TESSERY_INPUT_FRAMES", Play_File("abilities.frames")},
                           {"TESSERY_DRAW_EVERY", "1"},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_RANDOM_SEED", "66"},
                           {"TESSERY_CAPTURE_KEYS", "Log=Player 0: special move focus beam,Capture=" + m_run.Dir() +
                                                        "/beam.bmp:20,Log=ended at step"},
                           {"TESSERY_CAPTURE_FRAMES", "1"},
                           {"TESSERY_CAPTURE_PATH", m_run.Dir() + "/end.bmp"}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();
    EXPECT_EQ(std::string::npos, log.find(Error_Colour)) << log;
    Testing::Expect_Play_In_Picture(log);

    // Each lesson in turn, then each move in the order the frames use them.
    size_t at = 0;
    for (const char* line :
         {"levels.hollow_camp: the dark flow learnt", "levels.hollow_camp: the smite learnt",
          "levels.hollow_camp: the focus beam learnt", "levels.hollow_camp: the bullet absorber learnt",
          "levels.hollow_camp: the charged attack learnt", "levels.hollow_camp: the ground slide learnt",
          "levels.hollow_camp: the ground stomp learnt", "Player 0: flow alignment 1", "Player 0: special move smite",
          "Player 0: special move bullet shield", "Player 0: special move ground stomp",
          "Player 0: special move focus beam", "Player 0: special move ground slide",
          "Player 0: special move charged attack", "Player 0: special move bullet shield",
          "Player 0: special move shield burst", "Get_Attack_Strength: special_attack_bullet_shield_atk"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(std::string::npos, found) << line << "\n" << log;
        at = found;
    }
    EXPECT_NE(std::string::npos, log.find("Player 0: flow alignment -1")) << "the dark flow taken on";
    // The shield bursts only with what it caught: once, by the shooter, not in the empty shrine.
    const size_t burst = log.find("Player 0: special move shield burst");
    EXPECT_EQ(std::string::npos, log.find("Player 0: special move shield burst", burst + 1)) << log;
    EXPECT_EQ(std::string::npos, log.find("Death conditions met")) << log;

    SDL_Surface* picture = SDL_LoadBMP((m_run.Dir() + "/beam.bmp").c_str());
    ASSERT_NE(nullptr, picture) << SDL_GetError();
    ASSERT_EQ(32, picture->format->BitsPerPixel);
    // During the beam: the HUD's flow bar at the top left, the light of the player's flow below.
    EXPECT_GT(Blue_Pixels(picture, 0.0, 0.0, 0.4, 0.2), 5) << "the HUD's flow";
    EXPECT_GT(Blue_Pixels(picture, 0.0, 0.5, 1.0, 1.0), 20) << "the player's light";
    SDL_FreeSurface(picture);
}
