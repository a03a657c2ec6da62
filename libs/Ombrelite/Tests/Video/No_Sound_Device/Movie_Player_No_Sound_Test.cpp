// The movie player on a machine without a sound device: SDL is given an audio driver it does not
// have, so that neither its audio subsystem nor a device opens. A film is its pictures with their
// sound: the process's player refuses it, and the caller goes on without it; a player told to play
// silently shows its pictures by the clock.
#include "Movie_Clip_Writer.h"
#include "Movie_Player_Fixture.h"

#include "Core/Poll_Until.h"
#include "Video/Movie_Decoder.h"
#include "Video/Movie_Player.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

TEST_F(Movie_Player_No_Sound_Test, A_Player_Told_To_Play_Silently_Shows_Every_Picture_At_Its_Time)
{
    ASSERT_STRNE("dummy", SDL_getenv("SDL_AUDIODRIVER"));
    Clip_Spec spec;
    spec.colours = Six_Colours();
    const std::string path = m_folder / "clip.ogg";
    ASSERT_TRUE(Write_Clip(path, spec));

    Movie_Player player(Movie_Player::Without_Sound::Play_Silently);
    JQZ_ORVO::u32 now = 0;
    player.Set_Clock([&] { return now; });
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        now = 0;
        ASSERT_TRUE(player.Start(path.c_str()));
        EXPECT_FALSE(player.Has_Sound_Device());
        EXPECT_FALSE(player.Is_Finished());
        ASSERT_TRUE(Testing::Poll_Until([&] { return Is_Decoder_Done(player.Get_Decoder()); }));
        struct Row {
            JQZ_ORVO::u32 time;
            bool due;
            JQZ_ORVO::u32 picture; ///< shown when due
        };
        // As with sound: each picture at its time (the first one is still due at the next pump,
        // as the clock started at 0); one a whole frame late is skipped.
        const Row rows[] = {{0, true, 0},     {50, true, 0},   {100, true, 1}, {150, false, 0},
                            {350, true, 3},   {400, true, 4},  {450, false, 0}, {500, true, 5}};
        for (const Row& row : rows) {
            SCOPED_TRACE(row.time);
            now = row.time;
            ASSERT_EQ(row.due, player.Update());
            if (!row.due)
                continue;
            EXPECT_EQ(row.picture * 100, player.Get_Play_Time());
            ASSERT_NE(nullptr, player.Get_Plane_Y());
            EXPECT_LE(std::abs(int(spec.colours[row.picture].y) - int(player.Get_Plane_Y()[24 * 64 + 32])), 3);
        }
        now = 600;
        EXPECT_FALSE(player.Update());
        EXPECT_TRUE(player.Is_Finished());
        EXPECT_EQ(0u, player.Get_Sound_Frames_Played());
        player.Stop();
        EXPECT_EQ(nullptr, player.Get_Decoder());
        EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO));
    }
    // The process's player refuses the same clip.
    EXPECT_FALSE(Start_Movie(path.c_str()));
    EXPECT_TRUE(Movie_Finished());
}

} // namespace
