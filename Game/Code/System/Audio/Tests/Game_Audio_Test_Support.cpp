// Game audio test support: the test project and the table built from it.
#include "Game_Audio_Test_Support.h"

namespace Audio_Test {

// Supplies a small sound project, six events with fixed names and four of its own, and builds the
// game's event table from it around each test, with a helper that measures loudness.
const char* const Game_Events =
    "event fx_button_select group=menu category=sfx/menu sound=blip.ogg max_playbacks=4\n"
    "event music_menu_title group=music category=music/all sound=music.ogg loop=1 max_playbacks=4\n"
    "event music_credits group=music category=music/all sound=music.ogg stream=1 loop=1 max_playbacks=2\n"
    "event music_game_introduction group=music category=music/all sound=tone.ogg loop=1\n"
    "event pc_special_beam_loop group=player category=sfx/gameplay sound=tone.ogg loop=1 mode=3d max_playbacks=4\n"
    "event pc_special_shield_loop group=player category=sfx/gameplay sound=tone.ogg loop=1 mode=3d max_playbacks=4\n"
    "event amb_wind group=world category=sfx/atmosphere sound=tone.ogg loop=1 max_playbacks=20\n"
    "event amb_drip group=world category=sfx/atmosphere sound=tone.ogg loop=1 max_playbacks=4\n"
    "event tick group=world category=sfx/gameplay sound=blip.ogg max_playbacks=40\n"
    "event hum_3d group=world category=sfx/gameplay sound=tone.ogg loop=1 mode=3d max_playbacks=4\n";

void Game_Audio_Fixture::SetUp()
{
    Audio_Fixture::SetUp();
    // A table already built ignores a second Init_Event_Table, so it is emptied first; the project
    // must be loaded before the build, which looks its events up.
    Audio_Event::Reset_Event_Table();
    Load("tessery.fev", Game_Events);
    Audio_Event::Init_Event_Table();
}

void Game_Audio_Fixture::TearDown()
{
    Audio_Event::Reset_Event_Table();
    Audio_Fixture::TearDown();
}

float Game_Audio_Fixture::Level()
{
    // Output of the first 0.05 s is dropped. A call therefore moves playback, and whatever
    // m_each_step drives, on by 0.25 s.
    Step(0.05f);
    return Rms(Step(0.2f));
}

} // namespace Audio_Test
