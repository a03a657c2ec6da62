// The meadow's stations as the real program draws them: the player's recorded walk east, captured
// where it reaches the teleporter, shows the health shrine with its crystal, the station and the
// signs on their boards, each found by its colour in the frame (positions depend on the camera,
// colours do not).
#include "Play_Fixture.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Run;

namespace {

struct Rgb {
    int r, g, b;
};

// Pixels of the frame within 8 of the colour in every channel.
int Count(const SDL_Surface* frame, const Rgb& colour)
{
    int n = 0;
    for (int y = 0; y < frame->h; ++y)
        for (int x = 0; x < frame->w; ++x) {
            Uint32 argb;
            std::memcpy(&argb, static_cast<const unsigned char*>(frame->pixels) + y * frame->pitch + x * 4, 4);
            const int r = static_cast<int>((argb >> 16) & 0xFF), g = static_cast<int>((argb >> 8) & 0xFF),
                      b = static_cast<int>(argb & 0xFF);
            n += std::abs(r - colour.r) <= 8 && std::abs(g - colour.g) <= 8 && std::abs(b - colour.b) <= 8 ? 1 : 0;
        }
    return n;
}

} // namespace

class Play_Objects_Test : public Testing::Play_Fixture {};

TEST_F(Play_Objects_Test, The_Meadows_Shrine_Station_And_Signs_Are_Drawn_In_Their_Colours)
{
    const std::string capture = m_run.Dir() + "/stations.bmp";
    Program_Run::Options options = Program_Run::Capture_Options(capture, "300");
    options.arguments.push_back("-startup_level:levels.meadow_gate");
    options.environment.push_back({"TESSERY_INPUT_FRAMES", Play_File("meadow_gate.frames")});
    options.environment.push_back({"TESSERY_RANDOM_SEED", "1"});
    ASSERT_EQ(0, m_run.Run(options));
    SDL_Surface* frame = Testing::Load_Capture(capture);
    ASSERT_NE(nullptr, frame);

    struct Expect {
        const char* what;
        Rgb colour;
        int at_least;
    };
    const Expect expected[] = {
        // The health shrine: its stone, its red lintel and the crystal between its pillars.
        {"shrine stone", {184, 168, 160}, 40},
        {"shrine lintel", {224, 64, 80}, 15},
        {"crystal", {208, 32, 64}, 3},
        // The teleporter station's posts and the signs' boards with their rims.
        {"station post", {128, 144, 176}, 10},
        {"sign board", {42, 32, 24}, 40},
        {"sign rim", {138, 106, 64}, 10},
    };
    for (const Expect& e : expected)
        EXPECT_GE(Count(frame, e.colour), e.at_least) << e.what;
    SDL_FreeSurface(frame);
}
