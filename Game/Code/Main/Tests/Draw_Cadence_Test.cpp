// Draw_Cadence: which frames a renderer drawing one in N draws, in the menus and in gameplay.
#include "Main/Sparse_Renderer.h"

#include <gtest/gtest.h>

#include <vector>

using JQZ_ORVO::u32;

namespace {

// The gameplay steps drawn when `loading` frames without steps come first, then one step a frame
// from step `first` to `last`.
std::vector<u32> Drawn_Steps(u32 every, u32 loading, u32 first, u32 last)
{
    Draw_Cadence cadence(every);
    for (u32 i = 0; i < loading; ++i)
        cadence.Next(false, 0);
    std::vector<u32> drawn;
    for (u32 step = first; step <= last; ++step)
        if (cadence.Next(true, step))
            drawn.push_back(step);
    return drawn;
}

} // namespace

TEST(Draw_Cadence_Test, Menus_Draw_The_First_Frame_And_One_In_N)
{
    Draw_Cadence cadence(4);
    std::vector<int> drawn;
    for (int frame = 0; frame < 10; ++frame)
        if (cadence.Next(false, 0))
            drawn.push_back(frame);
    EXPECT_EQ(drawn, (std::vector<int>{0, 4, 8}));
}

TEST(Draw_Cadence_Test, Gameplay_Draws_The_Same_Steps_However_Long_Loading_Took)
{
    // Counted by frames, the steps drawn followed the number of loading frames.
    const std::vector<u32> expected = {12, 16, 20, 24};
    for (u32 loading : {0u, 1u, 3u, 6u, 7u})
        EXPECT_EQ(Drawn_Steps(4, loading, 12, 25), expected) << loading << " loading frames";
    // A level entered between two multiples draws its first step, then each multiple.
    EXPECT_EQ(Drawn_Steps(4, 5, 10, 17), (std::vector<u32>{10, 12, 16}));
}

TEST(Draw_Cadence_Test, A_Pause_Still_Draws_One_Frame_In_N)
{
    Draw_Cadence cadence(4);
    EXPECT_TRUE(cadence.Next(true, 8));
    EXPECT_FALSE(cadence.Next(true, 9));
    // Paused on step 9: the picture still changes (the pause page), one frame in four.
    int drawn = 0;
    for (int frame = 0; frame < 12; ++frame)
        drawn += cadence.Next(true, 9) ? 1 : 0;
    EXPECT_EQ(drawn, 3);
}

TEST(Draw_Cadence_Test, Frames_Running_Several_Steps_Draw_At_Each_New_Run_Of_N)
{
    Draw_Cadence cadence(4);
    std::vector<u32> drawn;
    for (u32 step = 0; step <= 20; step += 3)
        if (cadence.Next(true, step))
            drawn.push_back(step);
    EXPECT_EQ(drawn, (std::vector<u32>{0, 6, 9, 12, 18}));
}
