// The main loop: when a quit event or the game logic's quit request ends it, and what it publishes.
#include "Engine/Game_Runner.h"
#include "Shell_Test_Support.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <vector>

using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Counts its frames and checks, in each, that the loop published it and the logic as current.
class Counting_Runner : public Game_Runner {
public:
    explicit Counting_Runner(Game_Logic* logic) : m_logic(logic) {}
    void Run_Frame() override
    {
        ++m_frames;
        // Once false it stays false, so a single frame with a wrong pointer is still seen after
        // the loop.
        m_published = m_published && Get_Current_Game_Runner() == this && Get_Current_Game_Logic() == m_logic;
        if (m_on_frame)
            m_on_frame(m_frames);
    }

    Game_Logic* m_logic;
    int m_frames = 0;
    bool m_published = true;
    std::function<void(int)> m_on_frame;
};

// Returns void because ASSERT_EQ needs that; a failure leaves only this function. SDL_PushEvent
// gives 1 when the event was queued.
void Push(Uint32 type)
{
    SDL_Event event = {};
    event.type = type;
    ASSERT_EQ(1, SDL_PushEvent(&event));
}

class Main_Loop_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_EVENTS)) << SDL_GetError();
        // Drops events left in the queue, since a stale quit would end a loop early.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
};

TEST_F(Main_Loop_Test, A_Quit_Event_Is_Reported_After_Every_Pending_Event_Is_Handled)
{
    EXPECT_TRUE(Pump_Platform_Events());
    Push(SDL_USEREVENT);
    // Placed between two other events: a pump that returned at the quit would leave the last one
    // for the poll below.
    Push(SDL_QUIT);
    Push(SDL_USEREVENT);
    EXPECT_FALSE(Pump_Platform_Events());
    SDL_Event left;
    EXPECT_EQ(0, SDL_PollEvent(&left));
    // The quit is reported once and not remembered.
    EXPECT_TRUE(Pump_Platform_Events());
}

TEST_F(Main_Loop_Test, A_Quit_Event_Ends_The_Loop_Before_Another_Frame_Runs)
{
    Shell_Test::Scripted_Logic logic;
    Counting_Runner runner(&logic);
    runner.m_on_frame = [](int frame) {
        if (frame == 2)
            Push(SDL_QUIT);
    };
    Run_Main_Loop(&runner, &logic);
    // The quit pushed in frame 2 is found by the pump before frame 3 starts.
    EXPECT_EQ(2, runner.m_frames);
    EXPECT_TRUE(runner.m_published);
    // Runner and logic are locals of the test, so the published pointers must not outlast the
    // loop.
    EXPECT_EQ(nullptr, Get_Current_Game_Runner());
    EXPECT_EQ(nullptr, Get_Current_Game_Logic());
}

TEST_F(Main_Loop_Test, A_Quit_Request_Ends_The_Loop_After_The_Frame_That_Made_It)
{
    Shell_Test::Scripted_Logic logic;
    Counting_Runner runner(&logic);
    runner.m_on_frame = [&](int frame) {
        if (frame == 3)
            logic.Request_Quit();
    };
    Run_Main_Loop(&runner, &logic);
    // The request is noticed right after frame 3, so there is no fourth.
    EXPECT_EQ(3, runner.m_frames);
    EXPECT_TRUE(runner.m_published);
    EXPECT_EQ(nullptr, Get_Current_Game_Runner());
    EXPECT_EQ(nullptr, Get_Current_Game_Logic());
}

} // namespace
