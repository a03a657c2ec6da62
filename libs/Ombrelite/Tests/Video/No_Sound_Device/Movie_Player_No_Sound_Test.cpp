// The movie player on a machine without a sound device: SDL is given an audio driver it does not
// have, so that neither its audio subsystem nor a device opens. A film is its pictures with their
// sound: the start refuses it, and the caller goes on without it.
#include "Movie_Clip_Writer.h"
#include "Movie_Player_Fixture.h"

#include "Video/Movie_Player.h"

#include <gtest/gtest.h>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;
using namespace Movie_Test;

class Movie_Player_No_Sound_Test : public Movie_Player_Fixture {
protected:
    Movie_Player_No_Sound_Test() : Movie_Player_Fixture("tessery_no_sound_") {}
};

TEST_F(Movie_Player_No_Sound_Test, Without_A_Sound_Device_The_Film_Is_Refused_And_Counts_As_Finished)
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
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(Start_Movie(path.c_str())) << "a clip with sound on a machine without a sound device";
        // Nothing to wait for: the caller's loop ends at once, and no picture is ever handed out.
        EXPECT_TRUE(Movie_Finished());
        EXPECT_FALSE(Due_At(0));
        EXPECT_FALSE(Due_At(500));
        EXPECT_EQ(nullptr, Get_Movie_Plane_Y());
        EXPECT_EQ(0u, Get_Movie_Sound_Frames_Played());
        Stop_Movie();
        EXPECT_EQ(nullptr, Get_Movie_Decoder());
        EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO));
    }

    // The refusal is the device's: once SDL has one (its silent driver), the same clip plays.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    s_now = 1000;
    ASSERT_TRUE(Start_Movie(path.c_str()));
    EXPECT_FALSE(Movie_Finished());
    ASSERT_TRUE(Due_At(0));
    EXPECT_EQ(0u, Get_Movie_Play_Time());
}

} // namespace
