// The bullet shield heard: its hum plays while it catches and stops when the move ends.
#include "Game_Audio_Test_Support.h"

#include "Events/Event_Manager.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "System/Input/Controller.h"

#include <memory>

using namespace Audio_Test;

namespace {

constexpr float Shield_Loop_Step = 1.0f / 60.0f;

class Shield_Loop_Test : public Game_Audio_Fixture {
protected:
    void SetUp() override
    {
        Game_Audio_Fixture::SetUp();
        Set_Event_Managers(&m_events, &m_system_events);
        Create_Collision_Manager(m_collision);
        m_players = std::make_unique<Player_Manager>();
        m_players->Set_Spawn_Pos({0.0f, 0.0f}, 1);
        m_players->Create_Players(false);
        m_players->Initialize_Players();
    }
    void TearDown() override
    {
        m_players.reset();
        m_collision.Reset();
        Set_Event_Managers(nullptr, nullptr);
        Game_Audio_Fixture::TearDown();
    }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    JQZ_ORVO::Owner_Ptr<Collision_Manager> m_collision;
    std::unique_ptr<Player_Manager> m_players;
};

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
