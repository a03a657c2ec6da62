// The movie player on a machine without a sound device: SDL is given an audio driver it does not
// have, so that neither its audio subsystem nor a device opens. The clip's pictures still come at
// their times, and the sound is let go.
#include "Movie_Clip_Writer.h"
#include "Movie_Player_Fixture.h"

#include "Core/Poll_Until.h"
#include "Video/Movie_Player.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;
using namespace Movie_Test;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

class Movie_Player_No_Sound_Test : public Movie_Player_Fixture {
protected:
    Movie_Player_No_Sound_Test() : Movie_Player_Fixture("tessery_no_sound_") {}
};

TEST_F(Movie_Player_No_Sound_Test, The_Pictures_Play_At_Their_Times_Without_Sound)
{
    const char* driver = SDL_getenv("SDL_AUDIODRIVER");
    ASSERT_NE(nullptr, driver);
    ASSERT_STRNE("dummy", driver);
    // The machine as the game meets it: the audio subsystem refuses to start.
    ASSERT_NE(0, SDL_InitSubSystem(SDL_INIT_AUDIO));
    ASSERT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO));

    Clip_Spec spec;
    spec.colours = Six_Colours();
    const std::string path = m_folder / "clip.ogg";
    ASSERT_TRUE(Write_Clip(path, spec));
    ASSERT_TRUE(Start_Movie(path.c_str())) << "a clip with sound plays on a machine without a sound device";
    EXPECT_FALSE(Movie_Finished());
    // Each picture at its time, in its colour (the Y plane's middle byte tells them apart).
    for (u32 i = 0; i < spec.colours.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Testing::Poll_Until([&] { return Due_At(100 * i) && Get_Movie_Play_Time() == 100 * i; }));
        ASSERT_EQ(64u, Get_Movie_Width());
        ASSERT_EQ(48u, Get_Movie_Height());
        const u8* y = Get_Movie_Plane_Y();
        ASSERT_NE(nullptr, y);
        EXPECT_LE(std::abs(int(spec.colours[i].y) - int(y[24 * 64 + 32])), 3);
    }
    // The sound's 0.6 s went nowhere, and the movie ends on the clock as it would with sound.
    EXPECT_TRUE(Play_To_End());
    EXPECT_EQ(0u, Get_Movie_Sound_Frames_Played());
    Stop_Movie();
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO));

    // A second clip after it plays as well.
    s_now = 1000;
    ASSERT_TRUE(Start_Movie(path.c_str()));
    ASSERT_TRUE(Due_At(0));
    EXPECT_EQ(0u, Get_Movie_Play_Time());
}

} // namespace
