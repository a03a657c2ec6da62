// Travel by the world map in one run of the real program, walked by keys: from the quarry steps the
// player walks west over the quarry's station (which registers it) through the gate into the meadow
// gate, on to the meadow's station, opens the map there with the book key, moves the selection to
// the quarry and accepts: the quarry is entered again with the player on its station, which is
// saved as the place a restart begins.
#include "Menu_Frame_Fixture.h"

#include <SDL.h>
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

    // Pixels of an icon's colour on the map's parchment, in the frame captured as name.
    int Icon_Pixels(const std::string& name, bool (*icon)(const Rgb&))
    {
        if (m_pixels != nullptr)
            SDL_FreeSurface(m_pixels);
        m_pixels = Testing::Load_Capture(m_run.Dir() + "/" + name);
        if (m_pixels == nullptr)
            return -1;
        return Count_In(icon, -1.35, 1.35, -0.5, 0.55);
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
}
