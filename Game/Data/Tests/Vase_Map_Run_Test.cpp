// The objects cellar's level map in one run of the real program, walked by keys: it opens in the
// cellar, shows the shape of the ground it stands on (the golem arena's), and marks no vase before
// the vase map is unlocked, not even once the hoard by the entry has brought the player's metas to
// 20 (the vase map asks for 32, which the second hoard further west completes). The book's pages stand on a panel
// that hides the level behind them.
#include "Menu_Frame_Fixture.h"

#include <SDL.h>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

class Vase_Map_Run_Test : public Testing::Menu_Frame_Fixture {
protected:
    Vase_Map_Run_Test() : Menu_Frame_Fixture("vase_map_") {}

    // The map's markers are white font images; the parchment, the panel and the level are not.
    static bool Is_Marker(const Rgb& c) { return c.r > 0xD0 && c.g > 0xD0 && c.b > 0xD0; }
    // The HUD's ink: the coin's warm gold, or the relic count's violet gem (the cellar's dusky sky has
    // neither).
    static bool Is_Hud_Ink(const Rgb& c)
    {
        return (c.r > 0x90 && c.r > c.b + 0x40) || (c.b > 0x70 && c.b > c.g + 0x30 && c.r > c.g + 0x10);
    }

    bool Load(const std::string& name)
    {
        if (m_pixels != nullptr)
            SDL_FreeSurface(m_pixels);
        m_pixels = Testing::Load_Capture(m_run.Dir() + "/" + name);
        return m_pixels != nullptr;
    }
    // Marker pixels on the map west of the player's marker, just above the ground, where the
    // cellar's first vases stand (level x -40 to 17, y -12 to -4).
    int Vase_Marker_Pixels() const { return Count_In(Is_Marker, -1.55, -0.2, -0.43, -0.23); }
    // HUD pixels in the page's margin west of the map, where the relic count stands in play (a row
    // under the coin counter's).
    int Margin_Hud_Pixels() const { return Count_In(Is_Hud_Ink, -1.7, -1.45, 0.54, 0.67); }
};

} // namespace

TEST_F(Vase_Map_Run_Test, The_Cellars_Map_Marks_No_Vase_Before_32_Metas_And_Stands_On_A_Panel)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run::Options options = Program_Run::Capture_Options(m_run.Dir() + "/last.bmp", "1");
    options.arguments.push_back("-startup_level:levels.objects_cellar");
    const std::string dir = m_run.Dir() + "/";
    // The map at the entry, back to the game, west through the hoard, the map again, the world map.
    const std::string keys = "Log=levels.objects_cellar: entered,F13:30,Capture=" + dir + "entry.bmp:1,"
                             "M,Screen=Screen_Ingame_Level_Map,Capture=" + dir + "before.bmp:30,"
                             "Escape,F13:30,A:80,F13:30,"
                             "M,Screen=Screen_Ingame_Level_Map,Capture=" + dir + "after.bmp:30,"
                             "Right,Screen=Screen_Ingame_World_Map,Capture=" + dir + "world.bmp:30";
    options.environment.push_back({"TESSERY_CAPTURE_KEYS", keys});
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    const std::string log = m_run.Console();
    EXPECT_EQ(std::string::npos, log.find(Testing::Error_Colour)) << log;
    EXPECT_EQ(std::string::npos, log.find("no map protoscene")) << "the cellar has a level map";

    ASSERT_TRUE(Load("before.bmp"));
    // The map is the cellar's collision cut to its drawn width and a band of its ground: level x -40
    // to 40, y -10 to 20 (the west wall's top), fitted left of the legend's panel: 0.02375 menu units
    // a level unit, level x 0 at menu x -0.6 and level y 5 at menu y -0.025. Its shape: the ground, a
    // ledge either side, and the west wall standing above the way in.
    const struct {
        const char* what;
        double x, y; // level units
        bool parchment;
    } points[] = {
        {"ground", -10, -8, true},
        {"west ledge", -19, -5, true},
        {"east ledge", 19, -5, true},
        {"above the east ledge", 19, -2.5, false},
        {"west wall", -39, 10, true},
        {"the way in under the west wall", -39, -4, false},
        {"the open air over the ground", 0, 5, false},
    };
    for (const auto& p : points) {
        const Rgb c = At(Pixel_X(-0.6 + 0.02375 * p.x), Pixel_Y(-0.025 + 0.02375 * (p.y - 5)));
        EXPECT_EQ(p.parchment, Is_Parchment(c)) << p.what << ": " << c.r << ", " << c.g << ", " << c.b;
    }
    EXPECT_EQ(0, Vase_Marker_Pixels()) << "no vase is marked before the vase map is unlocked";
    EXPECT_EQ(0, Margin_Hud_Pixels()) << "the level map's page hides the game and its HUD";
    ASSERT_TRUE(Load("after.bmp"));
    EXPECT_EQ(0, Vase_Marker_Pixels()) << "20 metas do not unlock the vase map";
    EXPECT_GT(Count_In(Is_Marker, -0.2, 0.35, -0.43, -0.23), 4) << "the player's marker and the gate's stand";
    ASSERT_TRUE(Load("world.bmp"));
    EXPECT_EQ(0, Margin_Hud_Pixels()) << "the world map's page hides the game and its HUD";
    // The same margin shows the relic count while the game runs (its gem a dozen pixels at this size).
    ASSERT_TRUE(Load("entry.bmp"));
    EXPECT_GT(Margin_Hud_Pixels(), 6);
}
