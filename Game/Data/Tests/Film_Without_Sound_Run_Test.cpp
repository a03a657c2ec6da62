// The splash clip and the opening film on a machine without a sound device: SDL is given an audio
// driver it does not have and OpenAL a driver it does not have, so that neither opens a device. The
// real program still shows both clips' pictures (the splash's sphere, the film's sun over its hills),
// each told in the log to play without sound, and goes on into the game.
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

TEST(Film_Without_Sound_Run_Test, The_Splash_And_The_Opening_Film_Show_Their_Pictures_Without_A_Sound_Device)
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
    // The splash a moment in, then through the menus to a new game, whose opening film starts with
    // the cinematic's loading: 150 frames into it (its six seconds run at 60 frames a second).
    options.environment = {
        {"SDL_AUDIODRIVER", "no_such_driver"},
        {"ALSOFT_DRIVERS", "no_such_driver"},
        {"TESSERY_CAPTURE_AFTER_SCREEN", "Screen_Splash"},
        {"TESSERY_CAPTURE_KEYS", "Capture=" + dir + "splash.bmp:20,Return,Screen=Screen_Title,Return,Screen=Screen_Main,"
                                 "Return,Screen=Screen_Game_Parameter_Select,Return,Log=Start loading flash cinematic.,"
                                 "Capture=" + dir + "film.bmp:150"},
        {"TESSERY_CAPTURE_FRAMES", "5"},
        {"TESSERY_CAPTURE_PATH", dir + "after.bmp"}};
    ASSERT_EQ(0, run.Run(options)) << run.Console();
    const std::string console = run.Console();

    // No device anywhere: the game's sound runs silently, and each clip plays without its sound.
    EXPECT_NE(std::string::npos, console.find("No sound device could be opened")) << console;
    for (const char* clip : {"Movie 'Kez_sphere_HD_5994_6sec.ogv': no sound device",
                             "Movie 'ConvertedFlashAssets/opening.ogv': no sound device"})
        EXPECT_NE(std::string::npos, console.find(clip)) << clip << "\n" << console;
    EXPECT_EQ(std::string::npos, console.find("Failed to open video")) << console;
    EXPECT_EQ(std::string::npos, console.find("cannot be played")) << console;

    // The splash: its sphere's white core in the middle of a dark blue sky.
    SDL_Surface* frame = Testing::Load_Capture(dir + "splash.bmp");
    ASSERT_NE(nullptr, frame) << SDL_GetError();
    ASSERT_EQ(Width, frame->w);
    const Rgb middle = Testing::Pixel_At(*frame, Width / 2, Picture_Top + Picture_Height / 2);
    EXPECT_TRUE(middle.r > 170 && middle.g > 200 && middle.b > 200) << middle.r << " " << middle.g << " " << middle.b;
    const Rgb corner = Testing::Pixel_At(*frame, 6, Picture_Top + 6);
    EXPECT_TRUE(corner.b > 55 && corner.r < 30 && corner.g < 30) << corner.r << " " << corner.g << " " << corner.b;
    SDL_FreeSurface(frame);

    // The film: a white sun in its blue sky, green hills along the picture's foot.
    frame = Testing::Load_Capture(dir + "film.bmp");
    ASSERT_NE(nullptr, frame) << SDL_GetError();
    ASSERT_EQ(Width, frame->w);
    const int sun = Count_In(*frame, 0.0, 0.5, [](const Rgb& c) { return c.r > 220 && c.g > 220 && c.b > 200; });
    const int sky = Count_In(*frame, 0.0, 0.5, [](const Rgb& c) { return c.b > 120 && c.b > c.r + 30; });
    const int hills = Count_In(*frame, 0.7, 1.0, [](const Rgb& c) { return c.g > 50 && c.g > c.r + 20 && c.g > c.b; });
    EXPECT_GT(sun, 100) << "the film's sun";
    EXPECT_GT(sky, Width * Picture_Height / 5) << "the film's sky";
    EXPECT_GT(hills, Width * Picture_Height / 20) << "the film's hills";
    SDL_FreeSurface(frame);
}
