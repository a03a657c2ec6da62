// The start-up menus as the real program draws them: from a fresh folder it shows the splash clip,
// then the title, and keys pressed once the title is shown open the main menu and, through the
// options, the settings. Each frame is checked for the texts of its own screen at their places and
// not the others'; the splash's for the clip's colours, the change to the title for its curtain.
// One run walks from the splash to the settings and captures each screen on its way.
#include "Frame_Pixels.h"
#include "Program_Run.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// The 16:9 picture letterboxed in the 320 x 240 window; menu x runs from -16/9 to 16/9 across it
// and y from 1 (top) to -1.
constexpr int Width = 320, Height = 240, Picture_Top = 30, Picture_Height = 180;
constexpr double Menu_Half_Width = 16.0 / 9.0;

int Pixel_X(double x) { return static_cast<int>(std::lround((x / Menu_Half_Width + 1) / 2 * Width)); }
int Pixel_Y(double y) { return static_cast<int>(std::lround(Picture_Top + (1 - y) / 2 * Picture_Height)); }

// A menu rectangle [x0, x1] x [y_low, y_high].
struct Area {
    const char* what;
    double x0, x1, y_low, y_high;
};

// The options of a run from a fresh folder through the menus, keys pressed once screen (if any) is
// shown, quitting `frames` frames after the keys with that frame in path.
Program_Run::Options Menu_Run(const char* screen, const char* frames, const std::string& path, const std::string& keys)
{
    Program_Run::Options options;
    options.menus = true;
    options.paced = true;
    // The window of a headless run never has the keyboard focus.
    options.arguments = {"-nocontrolfocus"};
    options.environment = {{"TESSERY_CAPTURE_FRAMES", frames},
                           {"TESSERY_CAPTURE_PATH", path},
                           {"TESSERY_CAPTURE_AFTER_SCREEN", screen}};
    if (!keys.empty())
        options.environment.push_back({"TESSERY_CAPTURE_KEYS", keys});
    return options;
}

// The walk's run, made by the first test that reads it and shared by the others.
struct Walk {
    Program_Run run;
    std::string error; // why it could not be made
    int code = -1;
    std::string console;
};

class Startup_Frame_Test : public ::testing::Test {
protected:
    static void TearDownTestSuite() { s_walk.reset(); }
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_run.Prepare("startup_frame_", error)) << error;
        m_run.Write_Stream();
    }
    void TearDown() override
    {
        if (m_pixels != nullptr)
            SDL_FreeSurface(m_pixels);
    }

    // The splash (two frames in, its clip linked), the title (the splash skipped with a key), the
    // main menu and the settings, each screen's capture in a file named after it.
    static Walk& Walk_Through_The_Menus()
    {
        if (s_walk)
            return *s_walk;
        s_walk = std::make_unique<Walk>();
        Walk& walk = *s_walk;
        if (!walk.run.Prepare("startup_walk_", walk.error))
            return walk;
        walk.run.Write_Stream();
        if (!Link_Splash_Clip(walk.run, walk.error))
            return walk;
        const std::string dir = walk.run.Dir() + "/";
        // Each screen is waited for until shown; F13 (no key of the game's), held a second, lets
        // the lines of a menu settle.
        const std::string keys = "Capture=" + dir + "splash.bmp:2,Return,Screen=Screen_Title,Capture=" + dir +
                                 "title.bmp:5,Return,Screen=Screen_Main,F13:60,Capture=" + dir +
                                 "main.bmp:5,Down,Down,Down,Return,Screen=Screen_Options,Down,Down,Return,"
                                 "Screen=Screen_Settings,F13:60";
        walk.code = walk.run.Run(Menu_Run("Screen_Splash", "5", dir + "settings.bmp", keys));
        walk.console = walk.run.Console();
        return walk;
    }
    // Reads the walk's capture of a screen.
    void Walk_Capture(const char* screen)
    {
        const Walk& walk = Walk_Through_The_Menus();
        ASSERT_EQ("", walk.error);
        ASSERT_EQ(0, walk.code) << walk.console;
        Load(walk.run.Dir() + "/" + screen + ".bmp");
    }
    // The build puts the clip beside the program; the run's folder links it.
    static bool Link_Splash_Clip(const Program_Run& run, std::string& error)
    {
        const char* program = std::getenv("TESSERY_PROGRAM");
        if (program == nullptr) {
            error = "TESSERY_PROGRAM names the program";
            return false;
        }
        const std::filesystem::path clip =
            std::filesystem::path(program).parent_path() / "Kez_sphere_HD_5994_6sec.ogv";
        std::error_code failed;
        std::filesystem::create_symlink(clip, run.Dir() + "/Kez_sphere_HD_5994_6sec.ogv", failed);
        if (!std::filesystem::exists(clip) || failed) {
            error = "no splash clip at " + clip.string();
            return false;
        }
        return true;
    }
    void Capture_After(const char* screen, const char* frames, const std::string& keys)
    {
        const std::string path = m_run.Dir() + "/frame.bmp";
        ASSERT_EQ(0, m_run.Run(Menu_Run(screen, frames, path, keys))) << m_run.Console();
        Load(path);
    }
    void Load(const std::string& path)
    {
        m_pixels = Testing::Load_Capture(path);
        ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
        ASSERT_EQ(Width, m_pixels->w);
        ASSERT_EQ(Height, m_pixels->h);
    }
    // Text pixels in the area: the lines' amber and gold, or the white of the other texts, which
    // no ground of the menus reaches (their scenes stay dim or, the main menus' day, under 0xA0;
    // their panels are a deep slate).
    int Ink_In(const Area& a) const
    {
        int n = 0;
        for (int py = Pixel_Y(a.y_high); py <= Pixel_Y(a.y_low); ++py)
            for (int px = Pixel_X(a.x0); px <= Pixel_X(a.x1); ++px) {
                const Testing::Rgb c = Testing::Pixel_At(*m_pixels, px, py);
                const bool warm = c.r > 0x50 && c.r > c.b + 0x40;
                const bool white = c.r > 0xB0 && c.g > 0xB0 && c.b > 0xB0;
                n += warm || white;
            }
        return n;
    }
    void Expect_Ink(const Area& a) { EXPECT_GT(Ink_In(a), 8) << "no text in " << a.what; }
    // The pixel at (px, py) as red, green and blue.
    void Colour_At(int px, int py, int rgb[3]) const
    {
        const Testing::Rgb c = Testing::Pixel_At(*m_pixels, px, py);
        rgb[0] = c.r;
        rgb[1] = c.g;
        rgb[2] = c.b;
    }
    void Expect_No_Ink(const Area& a) { EXPECT_EQ(0, Ink_In(a)) << "text in " << a.what; }

    static std::unique_ptr<Walk> s_walk;
    Program_Run m_run;
    SDL_Surface* m_pixels = nullptr;
};

std::unique_ptr<Walk> Startup_Frame_Test::s_walk;

const Area Press_Start = {"the press-start line", -0.6, 0.6, -0.42, -0.3};
const Area Version = {"the version corner", 1.3, 1.7, 0.87, 0.95};
// In this window the list's lines stand 0.1 apart from 0.3 down.
const Area First_Line = {"the list's first line", -0.8, 0.8, 0.26, 0.34};
const Area Fourth_Line = {"the list's fourth line", -0.8, 0.8, -0.04, 0.04};
const Area Eighth_Line = {"the list's eighth line", -1.2, 1.2, -0.44, -0.36};

} // namespace

TEST_F(Startup_Frame_Test, Title_Shows_Press_Start_And_The_Version)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    ASSERT_NO_FATAL_FAILURE(Walk_Capture("title"));
    ASSERT_NE(std::string::npos, Walk_Through_The_Menus().console.find("Enter Screen_Title"));
    Expect_Ink(Press_Start);
    Expect_Ink(Version);
    Expect_No_Ink(First_Line);
}

TEST_F(Startup_Frame_Test, Accept_On_The_Title_Opens_The_Main_Menu_In_Its_Place)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // The walk waited until the main menu was on top with its fade-in over, past the load screen.
    ASSERT_NO_FATAL_FAILURE(Walk_Capture("main"));
    // Solo play, multiplayer, leaderboards, options and exit: five lines, no continue without a save.
    Expect_Ink(First_Line);
    Expect_Ink(Fourth_Line);
    Expect_No_Ink(Press_Start);
    Expect_No_Ink(Eighth_Line);
}

TEST_F(Startup_Frame_Test, Options_Lead_To_The_Settings_Eight_Lines)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    ASSERT_NO_FATAL_FAILURE(Walk_Capture("settings"));
    Expect_Ink(First_Line);
    Expect_Ink(Eighth_Line);
    Expect_No_Ink(Version);
}

TEST_F(Startup_Frame_Test, The_Change_From_The_Splash_To_The_Title_Happens_Behind_A_Black_Curtain)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // The title comes in at the middle of the transition, when the curtain is fully drawn; the
    // frame after is still black (the curtain lifts over the last 0.42 of the phase).
    ASSERT_NO_FATAL_FAILURE(Capture_After("", "1", "Log=Enter Screen_Title"));
    Expect_No_Ink(Press_Start);
    Expect_No_Ink(Version);
    Expect_No_Ink({"the middle", -0.5, 0.5, -0.2, 0.2});
}

TEST_F(Startup_Frame_Test, A_Skipped_Clip_Leaves_The_Autosave_Notice_Up_Its_Five_Seconds)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const Walk& walk = Walk_Through_The_Menus();
    ASSERT_EQ("", walk.error);
    ASSERT_EQ(0, walk.code) << walk.console;
    // Frames are paced (one step each): the frames from the splash's capture, right before the
    // key that skips the clip, to the title's tell how long the notice and the curtain held. The
    // walk presses no second key for the notice.
    auto frame_of = [&](const std::string& file) {
        const std::string line = Testing::Lines_With(walk.console, ("/" + file).c_str());
        const size_t at = line.find("(frame ");
        return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 7);
    };
    const int splash = frame_of("splash.bmp"), title = frame_of("title.bmp");
    ASSERT_GT(splash, 0) << walk.console;
    ASSERT_GT(title, splash) << walk.console;
    // The notice holds its five seconds (300 steps) after a skip too; the curtain then opens on the
    // title within a few seconds.
    EXPECT_GT(title - splash, 300) << "from the skip to the title";
    EXPECT_LT(title - splash, 600) << "from the skip to the title";
}

TEST_F(Startup_Frame_Test, The_Splash_Clip_Fills_The_Picture_In_Its_Own_Colours)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    // Two frames in, the clip has just begun: its clock starts at the splash's first update.
    ASSERT_NO_FATAL_FAILURE(Walk_Capture("splash"));
    EXPECT_EQ(std::string::npos, Walk_Through_The_Menus().console.find("Failed to open video"));
    struct Spot {
        const char* what;
        int px, py;
        int low[3], high[3];
    };
    // The 160 x 90 clip fills the 16:9 picture: its dark blue sky in the corners, the white core of
    // its sphere in the middle; the window's bars above and below stay black.
    const Spot spots[] = {
        {"the top left corner", 6, Picture_Top + 6, {0, 0, 55}, {24, 24, 110}},
        {"the bottom right corner", Width - 7, Picture_Top + Picture_Height - 7, {0, 0, 55}, {24, 24, 110}},
        {"the middle", Width / 2, Height / 2, {170, 220, 220}, {255, 255, 255}},
        {"the bar above", Width / 2, Picture_Top / 2, {0, 0, 0}, {8, 8, 8}},
    };
    for (const Spot& s : spots) {
        int rgb[3];
        Colour_At(s.px, s.py, rgb);
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(rgb[c], s.low[c]) << s.what << " channel " << c;
            EXPECT_LE(rgb[c], s.high[c]) << s.what << " channel " << c;
        }
    }
}

// The menu movie's scenes behind the menus: the title's dusk with its emblem at the top, the main
// menu's day; both dim enough that no text is mistaken for them, yet not black.
TEST_F(Startup_Frame_Test, The_Title_And_The_Main_Menu_Stand_On_Their_Own_Scenes)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    struct Spot {
        const char* what;
        double x, y;
        bool (*test)(const int rgb[3]);
    };
    const auto dim_not_black = [](const int c[3]) {
        const int most = std::max(c[0], std::max(c[1], c[2]));
        return most >= 6 && most <= 0x28;
    };
    const auto dusk = [](const int c[3]) { return c[0] >= 12 && c[0] <= 0x28 && c[0] > c[2]; };
    // The main menus' day: a lit blue sky over lit green hills.
    const auto day = [](const int c[3]) { return c[2] >= 0x60 && c[2] <= 0xA0 && c[2] > c[0] + 0x30; };
    const auto lit_hills = [](const int c[3]) { return c[1] >= 0x30 && c[1] <= 0xA0 && c[1] > c[0] + 0x20 && c[1] > c[2] + 0x20; };
    const auto gold = [](const int c[3]) { return c[0] > 0x80 && c[1] > 0x50 && c[0] > c[2] + 0x30; };
    const auto light = [](const int c[3]) { return c[0] > 0xB0 && c[1] > 0xB0 && c[2] > 0x80; };
    const auto violet = [](const int c[3]) { return c[2] > 0x60 && c[2] > c[1] + 0x30; };
    const Spot title[] = {
        {"the dusk sky at the left", -1.5, 0.3, +dusk},
        {"the hills at the bottom right", 1.5, -0.9, +dim_not_black},
        {"the emblem's ring", 0.0, 0.62 + 0.178, +gold},
        {"the emblem's light half", -0.05, 0.62, +light},
        {"the emblem's dark half", 0.05, 0.62, +violet},
    };
    const Spot main_menu[] = {
        {"the day sky at the top left", -1.5, 0.8, +day},
        {"the hills at the bottom left", -1.5, -0.9, +lit_hills},
    };
    struct Screen {
        const char* capture;
        const Spot* spots;
        size_t count;
    } screens[] = {{"title", title, std::size(title)}, {"main", main_menu, std::size(main_menu)}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.capture);
        ASSERT_NO_FATAL_FAILURE(Walk_Capture(s.capture));
        for (size_t i = 0; i < s.count; ++i) {
            const Spot& spot = s.spots[i];
            int rgb[3];
            Colour_At(Pixel_X(spot.x), Pixel_Y(spot.y), rgb);
            EXPECT_TRUE(spot.test(rgb)) << spot.what << ": " << rgb[0] << ", " << rgb[1] << ", " << rgb[2];
        }
        SDL_FreeSurface(m_pixels);
        m_pixels = nullptr;
    }
}
