// The menus walked by keys in one run of the real program, from a fresh folder: from the title every
// screen of the main menu and the options is opened and left again with back, then a new story is
// started and the in-game pages (pause menu, its options, the book's three pages, the quit question)
// are opened and left the same way, back to the title; last the display settings are changed and
// applied both ways the settings screen offers. Each step waits until its screen is on top
// and shown, so the run only ends once every screen was reached and every way back taken.
#include "Program_Run.h"

#include "SDL_Platform/SDL_Platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

// One step of the walk: the keys that lead from the screen before to `screen`.
struct Step {
    const char* keys;
    const char* screen;
};

// Back on a menu, its list keeps the line that opened the screen left: each step moves on from there.
const Step Walk[] = {
    {"Return", "Screen_Main"},
    {"Return", "Screen_Game_Parameter_Select"}, {"Escape", "Screen_Main"},
    {"Down,Return", "Screen_Multiplayer_Online"}, {"Escape", "Screen_Main"},
    {"Down,Return", "Screen_Leaderboards"}, {"Escape", "Screen_Main"},
    {"Down,Return", "Screen_Options"},
    {"Return", "Screen_Help"}, {"Escape", "Screen_Options"},
    {"Down,Return", "Screen_Controls"}, {"Escape", "Screen_Options"},
    {"Down,Return", "Screen_Settings"}, {"Escape", "Screen_Options"},
    {"Down,Return", "Screen_Concept_Art"}, {"Escape", "Screen_Options"},
    {"Down,Return", "Screen_Credits"}, {"Escape", "Screen_Options"},
    {"Escape", "Screen_Main"},
    {"Down,Return", "Screen_Exit_Game_Confirm"}, {"Escape", "Screen_Main"},
    // A new story in the first slot; the opening is skipped and play waits for the level.
    {"Up,Up,Up,Up,Return", "Screen_Game_Parameter_Select"},
    {"Return", "Log=Game_Manager: state_gameplay"},
    {"F13:120,Escape", "Screen_Pause"},
    {"Down,Down,Return", "Screen_Options"}, {"Escape", "Screen_Pause"},
    {"Escape", "Screen_Game"},
    {"F13:60,M", "Screen_Ingame_Level_Map"},
    {"Right", "Screen_Ingame_World_Map"},
    {"Right", "Screen_Ingame_Progress"},
    {"Left,Left", "Screen_Ingame_Level_Map"},
    {"M", "Screen_Game"},
    {"F13:60,Escape", "Screen_Pause"},
    {"Down,Down,Down,Return", "Screen_Pause_Quit"},
    // "No" is offered first: accepting it keeps the game.
    {"Return", "Screen_Pause"},
    {"Return", "Screen_Pause_Quit"},
    {"Left,Return", "Screen_Title"},
    // The display settings, last (the window leaves the small size the run started at): the
    // resolution applied at once with accept, the full screen by the question on leaving, then
    // back to a window. The program's window lists at least the display's own mode.
    {"Return", "Screen_Main"},
    {"Down,Down,Down,Return", "Screen_Options"},
    {"Down,Down,Return", "Screen_Settings"},
    {"Down,Down,Down,Left,Return", "Log=Display settings applied: $MODE windowed"},
    {"Down,Right,Escape", "Screen_Settings_Accept_Changes_Popup"},
    {"Left,Return", "Log=Display settings applied: $MODE full screen"},
    {"F13:1", "Screen_Options"},
    {"Return", "Screen_Settings"},
    {"Down,Down,Down,Down,Left,Return,F13:20,Escape", "Screen_Options"},
};

// "W x H" of the display's first listed mode, the one left picks from the run's unlisted window
// size, as the program lists them on the same video driver.
std::string First_Display_Mode()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return "";
    vzn::List_Display_Modes(0);
    const vzn::Platform_Size mode = vzn::Get_Display_Mode(0);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return std::to_string(mode.width) + " x " + std::to_string(mode.height);
}

std::string Walk_Keys(const std::string& mode)
{
    std::string keys;
    for (const Step& step : Walk) {
        std::string gate = step.screen;
        if (const size_t at = gate.find("$MODE"); at != std::string::npos)
            gate.replace(at, 5, mode);
        keys += std::string(keys.empty() ? "" : ",") + step.keys + "," +
                (gate.rfind("Log=", 0) == 0 ? gate : "Screen=" + gate) + ",F13:20";
    }
    return keys;
}

} // namespace

TEST(Menu_Walk_Run_Test, Every_Screen_Is_Reached_From_The_Title_By_Keys_And_Left_Again)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string mode = First_Display_Mode();
    ASSERT_NE("", mode) << SDL_GetError();
    ASSERT_NE("0 x 0", mode) << "the display lists its own mode at least";
    Program_Run run;
    std::string error;
    ASSERT_TRUE(run.Prepare("menu_walk_", error)) << error;
    run.Write_Stream();
    Program_Run::Options options;
    options.menus = true;
    options.paced = true;
    options.arguments = {"-nocontrolfocus"};
    options.environment = {{"TESSERY_CAPTURE_FRAMES", "5"},
                           {"TESSERY_CAPTURE_PATH", run.Dir() + "/end.bmp"},
                           {"TESSERY_CAPTURE_AFTER_SCREEN", "Screen_Title"},
                           {"TESSERY_CAPTURE_KEYS", Walk_Keys(mode)}};
    // The run ends only after the last step's screen was shown: a screen not reached keeps it
    // waiting until the guard stops it.
    ASSERT_EQ(0, run.Run(options)) << run.Console();
    const std::string console = run.Console();
    auto count = [&console](const char* text) {
        size_t n = 0;
        for (size_t at = 0; (at = console.find(text, at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    // The pages the game itself asked for: the pause key twice, the map key once.
    EXPECT_EQ(2u, count("Local system wants to pause the game (reason 3)"));
    EXPECT_EQ(1u, count("Local system wants to pause the game (reason 4)"));
    EXPECT_EQ(2u, count("Enter Screen_Title")) << "the walk comes back to the title";
    // Each change applied once, as asked, and none was taken back.
    EXPECT_EQ(2u, count(("Display settings applied: " + mode + " windowed").c_str()));
    EXPECT_EQ(1u, count(("Display settings applied: " + mode + " full screen").c_str()));
    EXPECT_EQ(0u, count("Changing window resolution failed"));
    // Every page found the boxes and the nodes it draws in.
    for (const char* complaint : {"no layout box", "missing from world map"})
        EXPECT_EQ(0u, count(complaint)) << complaint;
}
