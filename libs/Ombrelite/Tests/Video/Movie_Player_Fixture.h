// The movie player timed by a clock the test sets, with a scratch folder for the test's clips. The
// player and its clock are the process's: each test runs in a process of its own.
#pragma once

#include "Core/Poll_Until.h"
#include "Core/Scratch_Folder.h"
#include "Video/Movie_Player.h"

#include <gtest/gtest.h>

#include <atomic>

namespace Movie_Test {

class Movie_Player_Fixture : public ::testing::Test {
protected:
    explicit Movie_Player_Fixture(const char* folder_prefix) : m_folder(folder_prefix) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Is_Made());
        ASSERT_EQ(0, SDL_Init(0)) << SDL_GetError();
        s_now = 1000;
        JQZ_Ombrelite_Jul_2007::Set_Movie_Clock(&Clock);
    }
    void TearDown() override
    {
        JQZ_Ombrelite_Jul_2007::Stop_Movie();
        JQZ_Ombrelite_Jul_2007::Set_Movie_Clock(nullptr);
        SDL_Quit();
    }
    // Pumps at time t (ms from the start) until a picture is due; false when none came.
    static bool Due_At(JQZ_ORVO::u32 t)
    {
        s_now = 1000 + t;
        return JQZ_Ombrelite_Jul_2007::Update_Movie();
    }
    // Plays with the clock running until the movie is finished.
    static bool Play_To_End()
    {
        return Testing::Poll_Until([] {
            s_now += 50;
            JQZ_Ombrelite_Jul_2007::Update_Movie();
            return JQZ_Ombrelite_Jul_2007::Movie_Finished();
        });
    }

    // The player's clock (ms); a test starts at 1000.
    inline static std::atomic<JQZ_ORVO::u32> s_now{1000};
    Testing::Scratch_Folder m_folder;

private:
    static JQZ_ORVO::u32 Clock() { return s_now.load(); }
};

} // namespace Movie_Test
