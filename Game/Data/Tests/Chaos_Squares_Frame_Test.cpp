// The last boss's turntable platforms as the real program draws them: each platform's squares blend
// over what lies behind them at the alpha their vertices carry. A frame of the recorded fight at
// 640 x 360, two drawn frames after the tractor beam has set the player down on a platform: the
// squares of that platform, pulled home round the player, are opaque; the fourth layer's platform,
// gone through the first phase, draws its scattered squares at 0.4, and nothing else can then: every
// other platform turns within 12 units of the player, whose nearness lifts its squares' alpha.
#include "Checker_Squares.h"
#include "Play_Fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using Testing::Checker_Edge;
using Testing::Error_Colour;
using Testing::Lines_With;
using Testing::Program_Run;

namespace {

std::string Listed(const std::vector<Checker_Edge>& edges)
{
    std::ostringstream text;
    for (const Checker_Edge& edge : edges)
        text << "  at " << edge.x << " " << edge.y << ", " << edge.width << " wide: alpha " << edge.alpha << "\n";
    return text.str();
}

double Mean_Y(const std::vector<Checker_Edge>& edges)
{
    double sum = 0.0;
    for (const Checker_Edge& edge : edges)
        sum += edge.y;
    return edges.empty() ? 0.0 : sum / static_cast<double>(edges.size());
}

class Chaos_Squares_Frame_Test : public Testing::Play_Fixture {};

} // namespace

TEST_F(Chaos_Squares_Frame_Test, A_Gone_Platforms_Squares_Blend_At_Their_Alpha_And_The_Players_Are_Opaque)
{
    Program_Run::Options options;
    options.paced = true;
    options.console = Program_Run::Console_To::Terminal;
    options.arguments = {"-w:640", "-h:360", "-startup_level:levels.chaos_arena"};
    const std::string capture = m_run.Dir() + "/chaos_squares.bmp";
    options.environment = {{"TESSERY_INPUT_FRAMES", Play_File("chaos_arena.frames")},
                           {"TESSERY_DRAW_EVERY", "8"},
                           {"TESSERY_PROGRAM_GRAPHICS_QUALITY", "1"},
                           {"TESSERY_CAPTURE_KEYS", "Log=tractor beam finished"},
                           {"TESSERY_CAPTURE_FRAMES", "2"},
                           {"TESSERY_CAPTURE_PATH", capture}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    m_run.Close_Terminal();
    const std::string log = m_run.Console();
    // The beam set the player on a platform, which it stood on before the frame was taken; only the
    // first three layers were asked for.
    const size_t landed = log.find("Player 0 tractor beam finished.");
    ASSERT_NE(std::string::npos, landed) << log;
    const size_t stands = log.find(": met by player 0 (stands on it)", landed);
    ASSERT_NE(std::string::npos, stands) << log;
    const size_t line = log.rfind('\n', stands) + 1;
    EXPECT_NE(std::string::npos, log.substr(line, stands - line).find("chaos_platform 0x")) << log.substr(line, 80);
    EXPECT_EQ(std::string::npos, log.find("Activated layer 4.")) << log;
    EXPECT_NE(std::string::npos, log.find("Frame capture:", stands)) << log;
    EXPECT_EQ("", Lines_With(log, Error_Colour)) << "no error line";

    SDL_Surface* pixels = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, pixels) << SDL_GetError();
    // A square is about 13 pixels across here: runs of 8 or more are squares' splits.
    const std::vector<Checker_Edge> edges = Testing::Checker_Edges(*pixels, 8, true);
    SDL_FreeSurface(pixels);
    const std::vector<Checker_Edge> opaque = Testing::Checker_Edges_At(edges, 1.0, 0.03);
    const std::vector<Checker_Edge> faint = Testing::Checker_Edges_At(edges, 0.4, 0.03);
    EXPECT_GE(opaque.size(), 2u) << "the squares round the player are drawn opaque\n" << Listed(edges);
    EXPECT_GE(faint.size(), 3u) << "the gone platform's squares blend at 0.4\n" << Listed(edges);
    // The gone platform lies 3 units above the first layer's, whose squares hold the player there.
    if (!opaque.empty() && !faint.empty()) {
        EXPECT_LT(Mean_Y(faint), Mean_Y(opaque)) << Listed(edges);
    }
}
