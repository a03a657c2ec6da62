// The splash clip and the opening film on a machine without a sound device: SDL is given an audio
// driver it does not have and OpenAL a driver it does not have, so that neither opens a device. A
// film is its pictures with their sound: the real program refuses both clips, each told in the log,
// and goes on without them, through the menus into the game's first level.
#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;
using Testing::Rgb;

namespace {

// The 16:9 picture letterboxed in the 320 x 240 window.
constexpr int Width = 320, Picture_Top = 30, Picture_Height = 180;

// Pixels of the picture's rows [top, bottom) (fractions of its height) that pass the check.
template <class Check>
int Count_In(const SDL_Surface& frame, double top, double bottom, Check check)
{
    int n = 0;
    for (int y = Picture_Top + int(top * Picture_Height); y < Picture_Top + int(bottom * Picture_Height); ++y)
        for (int x = 0; x < Width; ++x)
            n += check(Testing::Pixel_At(frame, x, y)) ? 1 : 0;
    return n;
}

} // namespace

TEST(Film_Without_Sound_Run_Test, Without_A_Sound_Device_The_Splash_And_The_Opening_Film_Are_Refused_And_The_Game_Goes_On)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("film_no_sound_", error)) << error;
    run.Write_Stream();
    // The build puts the clips beside the program: the splash's in its folder, the films in theirs.
    const char* program = std::getenv("TESSERY_PROGRAM");
    ASSERT_NE(nullptr, program);
    const std::filesystem::path beside = std::filesystem::path(program).parent_path();
    for (const char* clip : {"Kez_sphere_HD_5994_6sec.ogv", "ConvertedFlashAssets"}) {
        ASSERT_TRUE(std::filesystem::exists(beside / clip)) << beside / clip;
        std::filesystem::create_symlink(beside / clip, run.Dir() + "/" + clip);
    }

    const std::string dir = run.Dir() + "/";
    Program_Run::Options options;
    options.menus = true;
    options.paced = true;
    options.arguments = {"-nocontrolfocus"};
    // Through the menus to a new game, whose opening film would start with the cinematic's loading,
    // and on into the first level, a second into its play.
    options.environment = {
        {"SDL_AUDIODRIVER", "no_such_driver"},
        {"ALSOFT_DRIVERS", "no_such_driver"},
        {"TESSERY_CAPTURE_KEYS", "Screen=Screen_Title,Return,Screen=Screen_Main,Return,Screen=Screen_Game_Parameter_Select,"
                                 "Return,Log=Start loading flash cinematic.,Log=levels.meadow_gate: first update,"
                                 "Capture=" + dir + "level.bmp:60"},
        {"TESSERY_CAPTURE_FRAMES", "5"},
        {"TESSERY_CAPTURE_PATH", dir + "after.bmp"}};
    ASSERT_EQ(0, run.Run(options)) << run.Console();
    const std::string console = run.Console();

    // No device anywhere: the game's sound runs silently, and each clip is refused for it.
    EXPECT_NE(std::string::npos, console.find("No sound device could be opened")) << console;
    for (const char* clip : {"Movie 'Kez_sphere_HD_5994_6sec.ogv' cannot play: no sound device opened",
                             "Movie 'ConvertedFlashAssets/opening.ogv' cannot play: no sound device opened"})
        EXPECT_NE(std::string::npos, console.find(clip)) << clip << "\n" << console;
    // The splash goes on to its notice and the title, the film to the game.
    EXPECT_NE(std::string::npos, console.find("Failed to open video")) << console;
    EXPECT_NE(std::string::npos, console.find("Cinematic 'ConvertedFlashAssets/opening.ogv' cannot be played")) << console;

    // The first level plays: its blue sky above, its green ground below.
    SDL_Surface* frame = Testing::Load_Capture(dir + "level.bmp");
    ASSERT_NE(nullptr, frame) << SDL_GetError();
    ASSERT_EQ(Width, frame->w);
    const int sky = Count_In(*frame, 0.0, 0.4, [](const Rgb& c) { return c.b > 120 && c.b > c.r + 30; });
    EXPECT_GT(sky, Width * Picture_Height / 8) << "the level's sky";
    SDL_FreeSurface(frame);
}
