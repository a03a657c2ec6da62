// The movie player on clips encoded by the test, timed by a clock the test sets, heard by SDL's dummy
// audio driver. Each test runs in a process of its own: the player is process-wide.
#include "Movie_Clip_Writer.h"
#include "Movie_Player_Fixture.h"

#include "Core/Poll_Until.h"
#include "Video/Movie_Decoder.h"
#include "Video/Movie_Player.h"

#include <SDL_thread.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;
using namespace Movie_Test;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

class Movie_Player_Test : public Movie_Player_Fixture {
protected:
    Movie_Player_Test() : Movie_Player_Fixture("tessery_player_") {}

    std::string Clip(const Clip_Spec& spec, const char* name = "clip.ogg")
    {
        const std::string path = m_folder / name;
        EXPECT_TRUE(Write_Clip(path, spec));
        return path;
    }
    static Clip_Spec Six()
    {
        Clip_Spec spec;
        spec.colours = Six_Colours();
        return spec;
    }
    // Start_Movie on a thread of its own, so that a start that never returns fails the test
    // rather than hanging it: 1 started, 0 refused, -1 it did not return.
    static int Start_On_A_Thread(const std::string& path)
    {
        auto started = std::make_shared<std::atomic<int>>(-1);
        std::thread starter([path, started] {
            started->store(Start_Movie(path.c_str()) ? 1 : 0);
            SDL_TLSCleanup(); // SDL keeps per-thread state for threads it did not start
        });
        if (!Testing::Poll_Until([&] { return started->load() >= 0; })) {
            starter.detach();
            return -1;
        }
        starter.join();
        return started->load();
    }
    // The due picture's planes hold the colour.
    static void Expect_Colour(const Colour& colour, const char* where)
    {
        ASSERT_EQ(64u, Get_Movie_Width()) << where;
        ASSERT_EQ(48u, Get_Movie_Height()) << where;
        const u8* planes[3] = {Get_Movie_Plane_Y(), Get_Movie_Plane_U(), Get_Movie_Plane_V()};
        const int expected[3] = {colour.y, colour.cb, colour.cr};
        const size_t sizes[3] = {64 * 48, 32 * 24, 32 * 24};
        ASSERT_EQ(planes[0] + sizes[0], planes[1]) << where;
        ASSERT_EQ(planes[1] + sizes[1], planes[2]) << where;
        for (int p = 0; p < 3; ++p)
            for (size_t k = 0; k < sizes[p]; k += 53)
                ASSERT_LE(std::abs(expected[p] - planes[p][k]), 3) << where << " plane " << p << " byte " << k;
    }
};

TEST_F(Movie_Player_Test, Pictures_Are_Due_At_Their_Times_And_Late_Ones_Are_Skipped)
{
    const Clip_Spec spec = Six();
    ASSERT_TRUE(Start_Movie(Clip(spec).c_str()));
    EXPECT_FALSE(Movie_Finished());
    // Every picture decoded first, so that what is due depends on the clock alone.
    ASSERT_TRUE(Testing::Poll_Until([] { return Is_Decoder_Done(Get_Movie_Decoder()); }));

    ASSERT_TRUE(Due_At(0));
    EXPECT_EQ(0u, Get_Movie_Play_Time());
    Expect_Colour(spec.colours[0], "picture 0");
    Due_At(99);
    EXPECT_FALSE(Due_At(99)) << "picture 1 is due at 100 ms";
    ASSERT_TRUE(Due_At(100));
    EXPECT_EQ(100u, Get_Movie_Play_Time());
    Expect_Colour(spec.colours[1], "picture 1");
    EXPECT_FALSE(Due_At(150)) << "a shown picture is not due again";

    // 350 ms: picture 2 is a whole frame late and skipped; picture 3 is shown.
    ASSERT_TRUE(Due_At(350));
    EXPECT_EQ(300u, Get_Movie_Play_Time());
    Expect_Colour(spec.colours[3], "picture 3");
    ASSERT_TRUE(Due_At(400));
    EXPECT_EQ(400u, Get_Movie_Play_Time());
    // The last picture is taken before its time, with nothing left in the decoder: it still comes.
    EXPECT_FALSE(Due_At(450));
    EXPECT_FALSE(Movie_Finished());
    ASSERT_TRUE(Due_At(500));
    EXPECT_EQ(500u, Get_Movie_Play_Time());
    Expect_Colour(spec.colours[5], "picture 5");
    EXPECT_TRUE(Play_To_End());
}

TEST_F(Movie_Player_Test, A_Paused_Player_Never_Plays_Again_While_A_Player_Of_Its_Own_Does)
{
    const Clip_Spec spec = Six();
    const std::string path = Clip(spec);
    ASSERT_TRUE(Start_Movie(path.c_str()));
    ASSERT_TRUE(Due_At(0));
    Pause_Movie();
    EXPECT_TRUE(Get_Process_Movie_Player().Is_Paused());
    for (u32 t : {100u, 200u, 1000u})
        EXPECT_FALSE(Due_At(t)) << t;
    EXPECT_FALSE(Movie_Finished()) << "a pause is not the end";
    EXPECT_EQ(0u, Get_Movie_Sound_Frames_Played()) << "its sound never started";

    Stop_Movie();
    EXPECT_TRUE(Get_Process_Movie_Player().Is_Paused()) << "a stop keeps the pause";

    // A player of its own (as a cinematic's), on the same clip: every picture at its time, and its
    // sound, while the paused one stays paused.
    {
        Movie_Player own;
        u32 own_now = 0;
        own.Set_Clock([&] { return own_now; });
        ASSERT_TRUE(own.Start(path.c_str()));
        EXPECT_FALSE(own.Is_Paused());
        EXPECT_TRUE(own.Has_Sound_Device());
        ASSERT_TRUE(Testing::Poll_Until([&] { return Is_Decoder_Done(own.Get_Decoder()); }));
        for (u32 picture = 0; picture < spec.colours.size(); ++picture) {
            SCOPED_TRACE(picture);
            own_now = picture * 100;
            ASSERT_TRUE(own.Update());
            EXPECT_EQ(picture * 100, own.Get_Play_Time());
            const u8 y = own.Get_Plane_Y()[(48 / 2) * 64 + 64 / 2];
            EXPECT_LE(std::abs(spec.colours[picture].y - int(y)), 3);
            EXPECT_FALSE(Due_At(picture * 100)) << "the paused player stays paused";
        }
        EXPECT_TRUE(Testing::Poll_Until([&] {
            own_now += 50;
            own.Update();
            return own.Is_Finished() && own.Get_Sound_Frames_Played() > 0;
        }));
    }
    EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO)) << "the own player's sound is closed with it";

    // Paused for good: started anew, nothing is ever due, nor heard.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        s_now = 1000;
        ASSERT_TRUE(Start_Movie(path.c_str()));
        for (u32 t : {0u, 100u, 500u, 5000u})
            EXPECT_FALSE(Due_At(t)) << t;
        EXPECT_EQ(nullptr, Get_Movie_Plane_Y());
        EXPECT_EQ(0u, Get_Movie_Sound_Frames_Played());
        Stop_Movie();
        EXPECT_TRUE(Get_Process_Movie_Player().Is_Paused());
    }
}

TEST_F(Movie_Player_Test, The_Sound_Reaches_The_Audio_Device)
{
    ASSERT_STREQ("dummy", SDL_getenv("SDL_AUDIODRIVER"));
    ASSERT_TRUE(Start_Movie(Clip(Six()).c_str()));
    EXPECT_EQ(0u, Get_Movie_Sound_Frames_Played()) << "the device starts paused";
    // The dummy driver asks for sound at the pace of the clock; 0.6 s of tone were encoded.
    EXPECT_TRUE(Testing::Poll_Until([] {
        s_now += 10;
        Update_Movie();
        return Get_Movie_Sound_Frames_Played() >= 22050 / 2;
    }));
}

TEST_F(Movie_Player_Test, The_Audio_Callback_Converts_Samples_And_Plays_Silence_When_Nothing_Is_Queued)
{
    struct Case {
        float sample;
        JQZ_ORVO::s16 expected;
    };
    const Case cases[] = {{-2.0f, -32768}, {-1.0f, -32767}, {-0.5f, -16383}, {0.0f, 0},
                          {0.25f, 8191},  {1.0f, 32767},   {1.5f, 32767}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Movie_Sample_To_S16(c.sample)) << c.sample;

    Uint8 buffer[256];
    std::memset(buffer, 0x5A, sizeof buffer);
    Fill_Movie_Audio(nullptr, buffer, int(sizeof buffer));
    for (Uint8 byte : buffer)
        ASSERT_EQ(0, byte);
}

TEST_F(Movie_Player_Test, Clips_Without_A_Stream_And_Damaged_Clips_End_Cleanly)
{
    const std::string whole = Read_File(Clip(Six()));
    Clip_Spec no_sound = Six();
    no_sound.audio = false;
    Clip_Spec no_picture = Six();
    no_picture.video = false;
    std::string damaged = whole;
    // Where the cuts and the damage land (headers or pictures) depends on the encoders: those clips
    // may or may not start, but they end either way.
    for (size_t i = whole.size() * 3 / 4; i < whole.size() * 3 / 4 + 40; ++i)
        damaged[i] = char(damaged[i] ^ 0x55);
    struct Case {
        const char* name;
        std::string bytes;
        int starts; // 1 or 0; -1: either
    };
    const Case cases[] = {
        {"no sound stream", Read_File(Clip(no_sound, "no_sound.ogg")), 0},
        {"no picture stream", Read_File(Clip(no_picture, "no_picture.ogg")), 0},
        {"cut inside the headers", whole.substr(0, 300), 0},
        {"not an Ogg file", std::string(3000, 'z'), 0},
        {"cut at three quarters", whole.substr(0, whole.size() * 3 / 4), -1},
        {"cut a byte short", whole.substr(0, whole.size() - 1), 1},
        {"damaged at three quarters", damaged, -1},
    };
    for (const Case& c : cases) {
        const std::string path = m_folder / "case.ogg";
        ASSERT_TRUE(Write_File(path, c.bytes));
        s_now = 1000;
        const bool started = Start_Movie(path.c_str());
        if (c.starts >= 0) {
            EXPECT_EQ(c.starts == 1, started) << c.name;
        }
        if (!started) {
            EXPECT_TRUE(Movie_Finished()) << c.name;
        }
        EXPECT_TRUE(Play_To_End()) << c.name;
        Stop_Movie();
    }
    EXPECT_FALSE(Start_Movie((m_folder / "missing.ogg").c_str()));
    EXPECT_TRUE(Movie_Finished());
}

TEST_F(Movie_Player_Test, Two_Movies_In_A_Row_Both_Play_And_Each_Stop_Closes_The_Sound)
{
    const Clip_Spec spec = Six();
    const std::string path = Clip(spec);
    ASSERT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Start_Movie(path.c_str())) << "round " << round;
        ASSERT_TRUE(Due_At(0)) << "round " << round;
        Expect_Colour(spec.colours[0], "first picture");
        EXPECT_TRUE(Play_To_End()) << "round " << round;
        Stop_Movie();
        EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_AUDIO)) << "round " << round << ": the sound the start opened is closed";
        s_now = 1000;
    }
}

TEST_F(Movie_Player_Test, A_Clip_Whose_Sound_Comes_Late_In_The_File_Starts)
{
    struct Case {
        const char* what;
        u32 fps;
        u32 pictures;
        u32 sound_after_pictures;
    };
    const Case cases[] = {
        {"first sound page after the 31st picture", 50, 40, 32},
        {"sound 1.5 s into the file", 25, 45, 38},
        {"sound after the last picture", 10, 36, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clip_Spec spec;
        spec.fps = c.fps;
        for (u32 i = 0; i < c.pictures; ++i)
            spec.colours.push_back(Six_Colours()[i % 6]);
        spec.sound_after_pictures = c.sound_after_pictures;
        const int started = Start_On_A_Thread(Clip(spec));
        ASSERT_NE(-1, started) << "Start_Movie did not return";
        EXPECT_EQ(1, started);
        ASSERT_TRUE(Due_At(0));
        Expect_Colour(Six_Colours()[0], "first picture");
        EXPECT_TRUE(Play_To_End());
        Stop_Movie();
    }
}

// Clips whose sound comes after more pictures than the decoder queues, or never: each starts, or
// is refused when it has no sound at all, and Start_Movie always returns.
TEST_F(Movie_Player_Test, A_Clip_With_A_Repeated_Stretch_Starts_And_One_Without_Sound_Is_Refused)
{
    Clip_Spec spec;
    spec.fps = 50;
    for (u32 i = 0; i < 40; ++i)
        spec.colours.push_back(Six_Colours()[i % 6]);
    spec.sound_after_pictures = 40;
    std::string no_sound;
    // The sound stream's headers alone: pages 0 and 1.
    for (const Clip_Page& page : Split_Pages(Read_File(Clip(spec, "late.ogg"))))
        if (page.serial != 2 || page.number < 2)
            no_sound += page.bytes;
    spec.colours.resize(20);
    spec.sound_after_pictures = 16;
    // The first 16 pictures' pages once more before the sound's: 32 pictures come before it.
    std::string pictures_repeated, stretch;
    for (const Clip_Page& page : Split_Pages(Read_File(Clip(spec, "short.ogg")))) {
        pictures_repeated += page.bytes;
        if (page.serial == 1 && page.number >= 2 && page.number < 18)
            stretch += page.bytes;
        if (page.serial == 1 && page.number == 17)
            pictures_repeated += stretch;
    }
    ASSERT_FALSE(stretch.empty());
    struct Case {
        const char* name;
        const std::string& bytes;
        int starts;
    };
    const Case cases[] = {
        {"a sound stream without sound", no_sound, 0},
        {"a stretch of pictures repeated", pictures_repeated, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_folder / "case.ogg";
        ASSERT_TRUE(Write_File(path, c.bytes));
        s_now = 1000;
        const int started = Start_On_A_Thread(path);
        ASSERT_NE(-1, started) << "Start_Movie did not return";
        EXPECT_EQ(c.starts, started);
        if (started == 1) {
            ASSERT_TRUE(Due_At(0));
            Expect_Colour(Six_Colours()[0], "first picture");
        } else {
            EXPECT_TRUE(Movie_Finished());
        }
        EXPECT_TRUE(Play_To_End());
        Stop_Movie();
    }
}

TEST_F(Movie_Player_Test, A_Clip_Of_An_Unknown_Colour_Space_Is_Refused)
{
    Clip_Spec spec = Six();
    spec.colour_space = 7;
    EXPECT_FALSE(Start_Movie(Clip(spec).c_str()));
    EXPECT_TRUE(Movie_Finished());
}

} // namespace
