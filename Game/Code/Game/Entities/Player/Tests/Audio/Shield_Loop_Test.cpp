// The bullet shield heard: its hum plays while it catches and stops when the move ends.
#include "Player_Audio_Fixture.h"

#include "Game/Entities/Player/Attack_Params.h"

using namespace Audio_Test;

namespace {

class Shield_Loop_Test : public Player_Audio_Fixture {};

} // namespace

TEST_F(Shield_Loop_Test, The_Shield_Hums_While_It_Catches_And_Falls_Silent_When_It_Ends)
{
    Player_Actor& p = *m_players->Get_Player(0);
    const float quiet = Level();
    p.Start_Special(Attack_Params::special_attack_bullet_shield);
    const float catching = Level();
    EXPECT_GT(catching, 0.01f) << "the shield's loop is heard";
    EXPECT_GT(catching, quiet * 10.0f);
    p.End_Special();
    EXPECT_LT(Level(), catching * 0.05f) << "the loop stops with the move";
}
