// Travel by the world map in one run of the real program, walked by keys: from the quarry steps the
// player walks west over the quarry's station (which registers it) through the gate into the meadow
// gate, on to the meadow's station, opens the map there with the book key, moves the selection to
// the quarry and accepts: the quarry is entered again with the player on its station, which is
// saved as the place a restart begins. The map names only the level pointed at, under it.
#include "Menu_Frame_Fixture.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <string>

using Testing::Program_Cannot_Run_Here;
using Testing::Program_Run;

namespace {

class World_Map_Teleport_Run_Test : public Testing::Menu_Frame_Fixture {
protected:
    World_Map_Teleport_Run_Test() : Menu_Frame_Fixture("world_map_teleport_") {}

    // The icons of the map: the level played is marked yellow, a level whose station is active green.
    static bool Is_Current_Icon(const Rgb& c) { return c.r > 0xC0 && c.g > 0xA0 && c.b < 0x80; }
    static bool Is_Available_Icon(const Rgb& c) { return c.g > c.r + 0x30 && c.g > c.b + 0x20; }

    // The other icons: a station never lit grey, a boss's arena red.
    static bool Is_Disabled_Icon(const Rgb& c)
    {
        return c.r > 0x40 && c.r < 0x90 && std::abs(c.r - c.g) < 0x18 && std::abs(c.g - c.b) < 0x18;
    }
    static bool Is_Boss_Icon(const Rgb& c) { return c.r > 0x80 && c.g < 0x50 && c.b < 0x50; }

    // The ways the map's art draws between its places: a red-brown ink, unlike every icon.
    static bool Is_Way(const Rgb& c) { return c.r > c.g + 0x30 && c.g > c.b + 0x10 && c.r < 0xC0; }
    // What the map itself shows: its sheet, its ways and its icons; writing on it would add the
    // colours antialiased between its ink and the sheet.
    static bool Is_Map_Art(const Rgb& c)
    {
        return Is_Parchment(c) || Is_Way(c) || Is_Current_Icon(c) || Is_Available_Icon(c) || Is_Disabled_Icon(c) ||
               Is_Boss_Icon(c);
    }
    static bool Is_Not_Map_Art(const Rgb& c) { return !Is_Map_Art(c); }
    // The page's light text.
    static bool Is_Light_Text(const Rgb& c)
    {
        return std::min({c.r, c.g, c.b}) > 0x90 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 0x30;
    }

    // Pixels of a colour in a part of the frame captured as name.
    int Pixels(const std::string& name, bool (*test)(const Rgb&), double x0, double x1, double y_low, double y_high)
    {
        if (m_pixels != nullptr)
            SDL_FreeSurface(m_pixels);
        m_pixels = Testing::Load_Capture(m_run.Dir() + "/" + name);
        if (m_pixels == nullptr)
            return -1;
        return Count_In(test, x0, x1, y_low, y_high);
    }
    // Pixels of an icon's colour on the map's parchment, in the frame captured as name.
    int Icon_Pixels(const std::string& name, bool (*icon)(const Rgb&)) { return Pixels(name, icon, -1.35, 1.35, -0.5, 0.55); }
    // Light text pixels of the box under the map where the page names the level pointed at.
    int Target_Pixels(const std::string& name) { return Pixels(name, Is_Light_Text, -1.2, 1.2, -0.78, -0.66); }
    // Pixels of that box lit in one of two captured frames and not alike in the other.
    int Target_Pixels_Changed(const std::string& first, const std::string& second)
    {
        SDL_Surface* a = Testing::Load_Capture(m_run.Dir() + "/" + first);
        SDL_Surface* b = Testing::Load_Capture(m_run.Dir() + "/" + second);
        int n = -1;
        if (a != nullptr && b != nullptr) {
            n = 0;
            for (int py = Pixel_Y(-0.66); py <= Pixel_Y(-0.78); ++py)
                for (int px = Pixel_X(-1.2); px <= Pixel_X(1.2); ++px) {
                    const Rgb ca = Testing::Pixel_At(*a, px, py), cb = Testing::Pixel_At(*b, px, py);
                    n += (Is_Light_Text(ca) || Is_Light_Text(cb)) && (ca.r != cb.r || ca.g != cb.g || ca.b != cb.b);
                }
        }
        if (a != nullptr)
            SDL_FreeSurface(a);
        if (b != nullptr)
            SDL_FreeSurface(b);
        return n;
    }
};

// Where text first stands in log after from (npos: nowhere).
size_t World_Map_Teleport_Find(const std::string& log, const std::string& text, size_t from = 0)
{
    return from == std::string::npos ? std::string::npos : log.find(text, from);
}

} // namespace

TEST_F(World_Map_Teleport_Run_Test, The_Meadows_Station_Travels_To_The_Quarrys_By_The_World_Map)
{
    if (Program_Cannot_Run_Here())
        GTEST_SKIP() << "ASan under the emulator: no threads after an OpenGL context";
    Program_Run::Options options = Program_Run::Capture_Options(m_run.Dir() + "/arrival.bmp", "1");
    options.arguments.push_back("-startup_level:levels.quarry_steps");
    // The quarry's map popup closed, west into the meadow; the walk in from the gate ends clear of
    // the meadow's station, a short press west takes the player onto it (its popup holds the game
    // while the key is still down), the popup closed, the book key on the station at once (before
    // the burster creeping from the west reaches it), right, accept.
    const std::string keys = "Log=levels.quarry_steps: the map explained,F13:60,Return,F13:30,A:300,"
                             "Log=levels.meadow_gate: entered,Log=This player done running,F13:10,A:12,"
                             "Log=levels.meadow_gate: the teleporter explained,F13:60,Return,F13:12,"
                             "M,Screen=Screen_Ingame_World_Map,Capture=" + m_run.Dir() + "/meadow_selected.bmp:20,"
                             "Right,F13:20,Capture=" + m_run.Dir() + "/quarry_selected.bmp:5,"
                             "Return,Log=Saving finished,F13:30";
    options.environment.push_back({"TESSERY_CAPTURE_KEYS", keys});
    ASSERT_EQ(0, m_run.Run(options)) << m_run.Console();
    const std::string log = m_run.Console();
    EXPECT_EQ(std::string::npos, log.find(Testing::Error_Colour)) << log;

    const size_t meadow = World_Map_Teleport_Find(log, "levels.meadow_gate: entered");
    ASSERT_NE(std::string::npos, meadow) << log;
    ASSERT_NE(std::string::npos, World_Map_Teleport_Find(log, "Player(0): Enter teleporter", 0)) << "the quarry's";
    const size_t on_station = World_Map_Teleport_Find(log, "Player(0): Enter teleporter", meadow);
    ASSERT_NE(std::string::npos, on_station) << "the meadow's station\n" << log;
    // At a ready station the book key asks for the map that teleports, not the level map.
    const size_t asked = World_Map_Teleport_Find(log, "Local system wants to pause the game (reason 4)", on_station);
    ASSERT_NE(std::string::npos, asked) << log;
    const size_t chosen = World_Map_Teleport_Find(log, "New target level: 'levels.quarry_steps'", asked);
    ASSERT_NE(std::string::npos, chosen) << log;
    // Every station the map shows has its row in the savepoint table: opening the map asks after
    // each, and none is missing.
    EXPECT_EQ(std::string::npos, World_Map_Teleport_Find(log, "Savepoints.h")) << log.substr(asked, 4000);
    const size_t arrived = World_Map_Teleport_Find(log, "levels.quarry_steps: entered", chosen);
    ASSERT_NE(std::string::npos, arrived) << log;
    // The quarry's station stands at x -22 on the ground: the players start there and it is saved.
    const size_t placed = World_Map_Teleport_Find(log, "Player_Spawn_Pos = -22.000000, -6.000000", chosen);
    EXPECT_LT(placed, arrived) << log.substr(chosen);
    const size_t saved = World_Map_Teleport_Find(log, "Starting save point save (Single)", arrived);
    ASSERT_NE(std::string::npos, saved) << log.substr(arrived);
    EXPECT_NE(std::string::npos, World_Map_Teleport_Find(log, "Saving finished: Success.", saved));
    EXPECT_EQ(std::string::npos, World_Map_Teleport_Find(log, "Doing a portal transition", arrived))
        << "nobody runs in from a gate";

    // On the map the selection starts on the level played and moves to the quarry: the icon
    // selected is drawn larger.
    const int current_first = Icon_Pixels("meadow_selected.bmp", Is_Current_Icon);
    const int available_first = Icon_Pixels("meadow_selected.bmp", Is_Available_Icon);
    const int current_then = Icon_Pixels("quarry_selected.bmp", Is_Current_Icon);
    const int available_then = Icon_Pixels("quarry_selected.bmp", Is_Available_Icon);
    ASSERT_GT(current_then, 0) << "the meadow's icon";
    ASSERT_GT(available_first, 0) << "the quarry's icon: its station was registered";
    EXPECT_GT(current_first, current_then * 2);
    EXPECT_GT(available_then, available_first * 2);

    // The page names one place, the level pointed at, in its box under the map, and the name follows
    // the selection; the places on the map are icons without names: nothing is written on the sheet.
    for (const char* frame : {"meadow_selected.bmp", "quarry_selected.bmp"}) {
        EXPECT_GT(Target_Pixels(frame), 40) << frame << ": the name of the level pointed at";
        EXPECT_EQ(0, Icon_Pixels(frame, Is_Not_Map_Art)) << frame << ": only the sheet, its ways and its icons";
    }
    EXPECT_GT(Target_Pixels_Changed("meadow_selected.bmp", "quarry_selected.bmp"), 40)
        << "the name changes with the selection";

    // The map's own art shows the ways between the places the world joins, between their icons:
    // the gate from the meadow east to the quarry, the quarry's road down to the hollow camp; none
    // between the meadow and the golem's arena below it, nor between the objects hall and the
    // spider's arena, which nothing joins. The map's sheet (20 by 8 of its units) fills the page's
    // box: 0.144 of the picture's half height a unit, its middle at (0, 0.025).
    auto x = [](double map_x) { return 0.144 * map_x; };
    auto y = [](double map_y) { return 0.025 + 0.144 * map_y; };
    const struct {
        const char* what;
        double x0, x1, y_low, y_high;
        bool way;
    } stretches[] = {
        {"from the meadow east to the quarry", x(4.5), x(7), y(2.6) - 0.02, y(2.6) + 0.02, true},
        {"from the quarry down to the hollow camp", x(8) - 0.02, x(8) + 0.02, y(0.6), y(2), true},
        {"from the meadow down to the golem's arena", x(3.5) - 0.02, x(3.5) + 0.02, y(0.6), y(2), false},
        {"from the objects hall down to the spider's arena", x(-1) - 0.02, x(-1) + 0.02, y(0.6), y(2), false},
    };
    for (const auto& s : stretches) {
        const int ink = Pixels("meadow_selected.bmp", Is_Way, s.x0, s.x1, s.y_low, s.y_high);
        if (s.way)
            EXPECT_GT(ink, 15) << s.what;
        else
            EXPECT_EQ(0, ink) << s.what;
    }
}
