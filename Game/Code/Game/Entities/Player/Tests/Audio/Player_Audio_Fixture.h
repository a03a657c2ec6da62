// One player on the ground, heard through the game's audio on the loopback output: the fixture of
// the tests of what the player's moves sound like.
#pragma once

#include "Game_Audio_Test_Support.h"

#include "Events/Event_Manager.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Manager.h"

#include <memory>

namespace Audio_Test {

class Player_Audio_Fixture : public Game_Audio_Fixture {
protected:
    void SetUp() override
    {
        Game_Audio_Fixture::SetUp();
        Set_Event_Managers(&m_events, &m_system_events);
        m_player_level.events = &m_events;
        Create_Collision_Manager(m_collision);
        m_player_level.collision = m_collision.Get();
        m_players = std::make_unique<Player_Manager>(&m_player_level);
        m_players->Set_Spawn_Pos({0.0f, 0.0f}, 1);
        m_players->Create_Players(false);
        m_players->Initialize_Players();
    }
    void TearDown() override
    {
        m_players.reset();
        m_collision.Reset();
        m_player_level.collision = nullptr;
        Set_Event_Managers(nullptr, nullptr);
        Game_Audio_Fixture::TearDown();
    }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    JQZ_ORVO::Owner_Ptr<Collision_Manager> m_collision;
    /// The players' level: the collision world, and what a test adds.
    Level_Services m_player_level;
    std::unique_ptr<Player_Manager> m_players;
};

} // namespace Audio_Test
