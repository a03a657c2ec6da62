// The level map as the real program draws it: the book key in the meadow opens the map page over
// the level; a frame captured afterwards shows the level's shape, its ground and steps, in the
// map's parchment colour and the first player's marker where the player stands.
#include "Menu_Frame_Fixture.h"

#include <cstdlib>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

class Screen_Level_Map_Frame_Test : public Testing::Menu_Frame_Fixture {
protected:
    Screen_Level_Map_Frame_Test() : Menu_Frame_Fixture("screen_level_map_") {}
    // The marker's grey ink (the menus' light text grey): no colour of its own.
    static bool Is_Grey_Ink(const Rgb& c)
    {
        return c.r > 0x30 && c.r < 0xF0 && std::abs(c.r - c.g) < 0x14 && std::abs(c.g - c.b) < 0x14;
    }
};

} // namespace

TEST_F(Screen_Level_Map_Frame_Test, The_Book_Key_Opens_The_Level_Map_Over_The_Meadow)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    const std::string capture = m_run.Dir() + "/level_map.bmp";
    const std::string legend = m_run.Dir() + "/legend.bmp";
    Program_Run::Options options = Program_Run::Capture_Options(m_run.Dir() + "/end.bmp", "1");
    options.arguments.push_back("-startup_level:levels.meadow_gate");
    // The map, then the legend shown beside it (J, the legend's key, once the page is in).
    options.environment.push_back(
        {"TESSERY_CAPTURE_KEYS", "M:10,Capture=" + capture + ":90,J,Capture=" + legend + ":60"});
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    const std::string console = m_run.Console();
    ASSERT_NE(std::string::npos, console.find("## Local system wants to pause the game (reason 4)")) << console;
    EXPECT_EQ(std::string::npos, console.find("Level has no map protoscene")) << console;
    EXPECT_EQ(std::string::npos, console.find("Level map has no visible meshes")) << console;
    // The map is drawn from the meadow's collision, cut to its drawn width and a band of its ground:
    // level x -40 to 40, y -10 (the band's foot) to 0 (the higher step's top), fits its box left of
    // the legend's panel, 1.9 wide about menu x -0.6: 0.02375 menu units a level unit, level y -5 at
    // menu y -0.025. Parchment where the level is solid, none where it is not. Showing the legend
    // moves nothing: the map stands in the same place in both captures.
    struct Point {
        const char* what;
        double x, y; // level units
        bool parchment;
    } points[] = {
        {"ground, west end", -38, -8, true},
        {"ground, east end", 34, -8, true},
        {"the lower step", -6, -3, true},
        {"the higher step", 6, -1, true},
        {"above the ground, west of the steps", -15, -3, false},
        {"above the ground, east of the steps", 20, -2, false},
        {"above the lower step", -6, -1, false},
        {"below the ground's band", 0, -14, false},
        {"past the level's east end", 46, -8, false},
    };
    for (const std::string& shot : {capture, legend}) {
        SCOPED_TRACE(shot);
        if (m_pixels != nullptr)
            SDL_FreeSurface(m_pixels);
        m_pixels = Testing::Load_Capture(shot);
        ASSERT_NE(nullptr, m_pixels) << SDL_GetError();
        for (const Point& p : points) {
            const double x = -0.6 + 0.02375 * p.x, y = -0.025 + 0.02375 * (p.y + 5);
            const Rgb c = At(Pixel_X(x), Pixel_Y(y));
            EXPECT_EQ(p.parchment, Is_Parchment(c)) << p.what << ": " << c.r << ", " << c.g << ", " << c.b;
        }
        // The player came in at level x 2 and stands on the ground (y -6, menu (-0.55, -0.05)): the
        // marker's ink lies just above and right of that point, and not far off to the west.
        if (shot == capture) {
            EXPECT_GT(Count_In(Is_Grey_Ink, -0.6, -0.4, -0.1, 0.1), 3) << "no player marker";
        }
        EXPECT_EQ(0, Count_In(Is_Grey_Ink, -1.45, -0.95, -0.14, -0.06)) << "ink on the bare ground";
        // The legend's panel, right of the map: no parchment under it.
        EXPECT_EQ(0, Count_In(Is_Parchment, 0.45, 1.4, -0.5, 0.5)) << "the map reaches under the legend";
    }
}

