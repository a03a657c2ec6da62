// A platform counts a player as on it when the player stands on it or holds on to something it
// carries (a ledge hook riding on it as its child).
#include "Hazard_Test_Support.h"

#include "Game/Entities/Player/Player_Actor.h"

using namespace JQZ_ORVO;
using namespace Hazard_Test;

namespace {

class Platform_Carry_Test : public Hazard_Fixture {};

} // namespace

TEST_F(Platform_Carry_Test, A_Player_Holding_Something_The_Platform_Carries_Is_On_It)
{
    auto* platform = Make<Platform_Normal>(9, {0.0f, 0.0f});
    auto* carried = Make<Level_Obj_Entity>(3, {1.5f, 1.0f});
    auto* elsewhere = Make<Level_Obj_Entity>(3, {8.0f, 1.0f});
    platform->On_Child_Added(carried);
    Spawn({20.0f, 0.0f});
    Step(2);
    EXPECT_FALSE(platform->Is_Player_On()) << "nobody on it or on what it carries";

    Player(0).Attach_To(*elsewhere);
    EXPECT_FALSE(platform->Is_Player_On()) << "a hook the platform does not carry";
    Player(0).Release_Attached();
    Player(0).Attach_To(*carried);
    EXPECT_TRUE(platform->Is_Player_On()) << "holding the platform's hook";
    Player(0).Release_Attached();
    EXPECT_FALSE(platform->Is_Player_On());
}
