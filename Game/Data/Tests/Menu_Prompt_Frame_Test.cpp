// The button prompts of the leaderboards, the new-game page on a slot with data and the lobby
// waiting for a partner, captured in one run of the real program walked by keys. Each prompt line
// is right-aligned in its box: its glyph strokes fill the stretch its texts take and stop where
// the line begins, so a text that reads the database's long placeholder runs past that start.
#include "Menu_Frame_Fixture.h"
#include "Prompt_Line.h"

#include "Core/Gzip_File.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

class Menu_Prompt_Frame_Test : public Testing::Menu_Frame_Fixture {
protected:
    Menu_Prompt_Frame_Test() : Menu_Frame_Fixture("menu_prompt_") {}
};

} // namespace

TEST_F(Menu_Prompt_Frame_Test, Leaderboards_New_Game_Page_And_Lobby_Show_Their_Prompts_Without_A_Placeholder)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const char* fixture = std::getenv("TESSERY_SAVE_FIXTURE");
    ASSERT_NE(nullptr, fixture);
    // A save with a story in its third slot, on disk, where the game reads it when its remote
    // storage has none.
    const std::vector<unsigned char> save = Testing::Read_Gzip_File(fixture);
    ASSERT_FALSE(save.empty()) << fixture;
    std::filesystem::create_directories(m_run.Pref_Dir());
    std::ofstream(m_run.Pref_Dir() + "SAVEGAME.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(save.data()), std::streamsize(save.size()));

    const std::string dir = m_run.Dir() + "/";
    // The main menu opens on continue (the save has a last slot); leaderboards is the fourth line.
    const std::string keys =
        std::string(Testing::Skip_To_Title_Keys) + ",Return,Screen=Screen_Main,Down,Down,Down,Return,"
        "Screen=Screen_Leaderboards,F13:120,Capture=" + dir + "leaderboards.bmp:1,"
        "Escape,Screen=Screen_Main,Up,Up,Return,Screen=Screen_Game_Parameter_Select,Down,Down,F13:30,"
        "Capture=" + dir + "new_game.bmp:1,"
        "Escape,Screen=Screen_Main,Down,Return,Screen=Screen_Multiplayer_Online,F13:10,Down,Down,Return,"
        "Screen=Screen_Game_Parameter_Select,Down,Return,Screen=Screen_Multiplayer_Lobby,F13:60,"
        "Capture=" + dir + "lobby.bmp:1";
    Program_Run::Options options;
    options.menus = true;
    options.paced = true;
    options.environment = {{"TESSERY_CAPTURE_FRAMES", "2"},
                           {"TESSERY_CAPTURE_PATH", dir + "end.bmp"},
                           {"TESSERY_CAPTURE_KEYS", keys}};
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();

    // Per frame: the prompt line's rows, a stretch its texts fill and the stretch of the box left of
    // where the line starts. The prompts, each the pad's glyphs and its label: change filter and
    // back; load, clear save, move and back (one line, where the placeholders take two); show
    // friends and back.
    Testing::Expect_Prompt_Line(dir + "leaderboards.bmp", {-0.82, -0.74, 0.35, 0.65, -1.2, 0.2});
    Testing::Expect_Prompt_Line(dir + "new_game.bmp", {-0.74, -0.58, -0.45, 0.0, -1.2, -0.65});
    Testing::Expect_Prompt_Line(dir + "lobby.bmp", {-0.82, -0.74, 0.35, 0.65, -1.2, 0.2});
}
