// Tests of Auto_Walk_Input: the walk's direction, where it ends and what its frame holds.
#include "Game/Entities/Player/Auto_Walk_Input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each case gives a walk's start and target and the x positions fed to Step one by one, with the
// index of the step that must end it. The table test checks that the walk heads towards the
// target, stays active before that step and then releases the stick. The second test covers the
// input frame, which a retarget during a walk keeps and a walk begun while inactive clears.
struct Walk_Case {
    const char* name;
    float start_x;
    float target_x;
    float direction;
    std::vector<float> xs; ///< the character's x at each step
    size_t end_step;       ///< the step whose check ends the walk
};

} // namespace

TEST(Auto_Walk_Input_Test, Walks_Towards_The_Target_And_Ends_There)
{
    const Walk_Case cases[] = {
        {"right, lands on the target", 0.0f, 2.0f, 1.0f, {0.5f, 1.9f, 2.0f}, 2},
        {"right, overshoots", 0.0f, 2.0f, 1.0f, {1.0f, 2.3f}, 1},
        {"right, pushed back first", 0.0f, 2.0f, 1.0f, {-1.0f, 1.0f, 5.0f}, 2},
        {"left, lands on the target", 3.0f, -1.0f, -1.0f, {2.0f, -1.0f}, 1},
        {"left, overshoots", 3.0f, -1.0f, -1.0f, {0.0f, -1.5f}, 1},
        {"already there", 4.0f, 4.0f, 0.0f, {4.0f}, 0},
    };
    for (const Walk_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Auto_Walk_Input walk;
        EXPECT_FALSE(walk.Is_Active());
        walk.Walk_To(c.target_x, c.start_x);
        EXPECT_TRUE(walk.Is_Active());
        EXPECT_TRUE(walk.Is_Walking());
        EXPECT_EQ(walk.Get_Direction(), c.direction);
        EXPECT_EQ(walk.Get_Frame().input_x, c.direction);
        for (size_t i = 0; i < c.xs.size(); ++i) {
            walk.Step(c.xs[i]);
            // With end_step 2 the walk must be active after steps 0 and 1 and inactive after step
            // 2.
            EXPECT_EQ(walk.Is_Active(), i < c.end_step) << "step " << i;
        }
        EXPECT_FALSE(walk.Is_Walking());
        EXPECT_EQ(walk.Get_Frame().input_x, 0.0f);
    }
}

TEST(Auto_Walk_Input_Test, A_New_Walk_Starts_From_A_Clear_Frame_A_Retarget_Keeps_It)
{
    Auto_Walk_Input walk;
    walk.Walk_To(10.0f, 0.0f);
    walk.Get_Frame().jump_held = 1;
    walk.Get_Frame().input_y = 1.0f;
    // Turning round mid-walk keeps the rest of the frame.
    walk.Walk_To(-10.0f, 2.0f);
    EXPECT_EQ(walk.Get_Frame().input_x, -1.0f);
    EXPECT_EQ(walk.Get_Frame().jump_held, 1);
    EXPECT_EQ(walk.Get_Frame().input_y, 1.0f);

    walk.Deactivate();
    EXPECT_FALSE(walk.Is_Active());
    walk.Get_Frame().jump_held = 1; // left over while inactive
    walk.Walk_To(10.0f, 0.0f);
    Player_Input_State expected;
    Clear_Input_State(expected);
    expected.input_x = 1.0f;
    // Comparing the bytes of the whole struct catches any stale field, such as the jump_held set
    // just before this walk.
    EXPECT_EQ(std::memcmp(&walk.Get_Frame(), &expected, sizeof(expected)), 0);
}
