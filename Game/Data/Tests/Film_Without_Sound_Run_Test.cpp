// The splash clip and the opening film on a machine without a sound device: SDL is given an audio
// driver it does not have and OpenAL a driver it does not have, so that neither opens a device. The
// real program refuses the splash clip (its pictures without their sound), told in the log, while
// the opening film, a movie of the movie layer, plays its pictures silently; then on through the
// menus into the game's first level.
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

// The middle column of the film's sun, bright against its sky, in the picture's upper rows; -1
// when fewer than a few hundred of its pixels show.
double Sun_Column(const SDL_Surface& frame)
{
    long sum = 0, n = 0;
    for (int y = Picture_Top + int(0.1 * Picture_Height); y < Picture_Top + int(0.45 * Picture_Height); ++y)
        for (int x = 0; x < Width; ++x) {
            const Rgb c = Testing::Pixel_At(frame, x, y);
            if (c.r > 150 && c.g > 190 && c.b > 220) {
                sum += x;
                ++n;
            }
        }
    return n >= 300 ? double(sum) / double(n) : -1.0;
}

} // namespace

TEST(Film_Without_Sound_Run_Test, Without_A_Sound_Device_The_Splash_Is_Refused_The_Opening_Film_Plays_Silently_And_The_Game_Goes_On)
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
    // Through the menus to a new game, whose opening film starts once the cinematic has loaded: a
    // picture a second into it and one three seconds later; and on into the first level, a second
    // into its play.
    options.environment = {
        {"SDL_AUDIODRIVER", "no_such_driver"},
        {"ALSOFT_DRIVERS", "no_such_driver"},
        {"TESSERY_CAPTURE_KEYS", "Screen=Screen_Title,Return,Screen=Screen_Main,Return,Screen=Screen_Game_Parameter_Select,"
                                 "Return,Log=Finished loading flash cinematic.,Capture=" + dir + "film_early.bmp:60,Capture=" + dir +
                                 "film_late.bmp:180,Log=levels.meadow_gate: first update,"
                                 "Capture=" + dir + "level.bmp:60"},
        {"TESSERY_CAPTURE_FRAMES", "5"},
        {"TESSERY_CAPTURE_PATH", dir + "after.bmp"}};
    ASSERT_EQ(0, run.Run(options)) << run.Console();
    const std::string console = run.Console();

    // No device anywhere: the game's sound runs silently, the splash clip is refused for it and the
    // film plays without its sound.
    EXPECT_NE(std::string::npos, console.find("No sound device could be opened")) << console;
    EXPECT_NE(std::string::npos, console.find("Movie 'Kez_sphere_HD_5994_6sec.ogv' cannot play: no sound device opened"))
        << console;
    EXPECT_NE(std::string::npos, console.find("Failed to open video")) << console;
    for (const char* line : {"Movie 'ConvertedFlashAssets/opening.ogv' plays without sound: no sound device opened",
                             "Cinematic 'ConvertedFlashAssets/opening.ogv' plays without sound"})
        EXPECT_NE(std::string::npos, console.find(line)) << line << "\n" << console;
    EXPECT_EQ(std::string::npos, console.find("Cinematic 'ConvertedFlashAssets/opening.ogv' cannot be played")) << console;

    // The film's pictures: its dark hills below its sky, and its sun rising from the left towards
    // the middle.
    double sun[2] = {};
    const char* films[2] = {"film_early.bmp", "film_late.bmp"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(films[i]);
        SDL_Surface* film = Testing::Load_Capture(dir + films[i]);
        ASSERT_NE(nullptr, film) << SDL_GetError();
        ASSERT_EQ(Width, film->w);
        const int hills = Count_In(*film, 0.85, 1.0, [](const Rgb& c) { return c.g > 30 && c.g < 100 && c.r < 40 && c.b < 40; });
        EXPECT_GT(hills, Width * int(0.15 * Picture_Height) / 2) << "the film's hills";
        const int sky = Count_In(*film, 0.0, 0.1, [](const Rgb& c) { return c.b > c.r + 40 && c.b > 120; });
        EXPECT_GT(sky, Width * int(0.1 * Picture_Height) / 2) << "the film's sky";
        sun[i] = Sun_Column(*film);
        SDL_FreeSurface(film);
    }
    EXPECT_GE(sun[0], 0.0) << "the sun a second into the film";
    EXPECT_LT(sun[0], 0.35 * Width);
    EXPECT_GT(sun[1], sun[0] + 0.25 * Width) << "three seconds later the sun has moved on";

    // The first level plays: its blue sky above, its green ground below.
    SDL_Surface* frame = Testing::Load_Capture(dir + "level.bmp");
    ASSERT_NE(nullptr, frame) << SDL_GetError();
    ASSERT_EQ(Width, frame->w);
    const int sky = Count_In(*frame, 0.0, 0.4, [](const Rgb& c) { return c.b > 120 && c.b > c.r + 30; });
    EXPECT_GT(sky, Width * Picture_Height / 8) << "the level's sky";
    SDL_FreeSurface(frame);
}
