// Players over a synthetic level: event managers, a collision world with static boxes, the player
// manager, and a controller whose answers a test sets.
#pragma once

#include "Core/Log_Capture.h"
#include "Events/Event_Manager.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Collision_Shapes.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "System/Input/Controller.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Player_Test {

constexpr float Step = 1.0f / 60.0f;

/// A controller whose pressed, held and value answers are set by the test, per control index.
class Scripted_Controller : public Null_Controller {
public:
    bool Was_Pressed(JQZ_ORVO::u32 i) override { return i < 16 && pressed[i]; }
    bool Is_Down(JQZ_ORVO::u32 i) override { return i < 16 && down[i]; }
    float Get_Value(JQZ_ORVO::u32 i) override { return i < 16 ? value[i] : 0.0f; }
    void Clear()
    {
        for (JQZ_ORVO::u32 i = 0; i < 16; ++i) {
            pressed[i] = down[i] = false;
            value[i] = 0.0f;
        }
    }
    bool pressed[16] = {};
    bool down[16] = {};
    float value[16] = {};
};

/// Every event of one id that reached the gameplay manager, as bytes.
class Event_Log : public Event_Listener {
public:
    explicit Event_Log(JQZ_ORVO::u32 id) : m_id(id) { Get_Event_Manager()->Add_Listener(this); }
    ~Event_Log() override { Get_Event_Manager()->Remove_Listener(this); }
    void Handle_Event(JQZ_ORVO::u32, const Event_Payload_View& payload) override
    {
        m_payloads.emplace_back(payload.m_begin, payload.m_end);
    }
    JQZ_ORVO::u32 Get_Event_Id() const override { return m_id; }
    JQZ_ORVO::u32 m_id;
    std::vector<std::vector<JQZ_ORVO::u8>> m_payloads;
};

/// Event managers, a collision world and a player manager (players made by the test).
class Player_Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Set_Event_Managers(&m_events, &m_system_events);
        m_log = std::make_unique<JQZ_Core_Dec_2005::Scoped_Log_Capture>(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
        Create_Collision_Manager(m_collision);
        m_player_level.collision = m_collision.Get();
        m_player_level.events = &m_events;
        m_players = std::make_unique<Player_Manager>(&m_player_level);
    }
    void TearDown() override
    {
        m_players.reset();
        m_collision.Reset();
        m_player_level.collision = nullptr;
        m_log.reset();
        Set_Event_Managers(nullptr, nullptr);
    }

    /// A static box of level geometry from (min_x, min_y) to (max_x, max_y).
    void Add_Box(float min_x, float min_y, float max_x, float max_y)
    {
        b2PolygonShape shape;
        Set_Box_Shape(shape, {0.5f * (max_x - min_x), 0.5f * (max_y - min_y)},
                      {0.5f * (min_x + max_x), 0.5f * (min_y + max_y)});
        Add_Shape(shape);
    }
    /// A static convex polygon of level geometry, corners counter-clockwise.
    void Add_Polygon(const std::vector<b2Vec2>& corners)
    {
        b2PolygonShape shape;
        ASSERT_TRUE(Set_Polygon_In_Order(shape, corners.data(), static_cast<JQZ_ORVO::u32>(corners.size())));
        Add_Shape(shape);
    }
    /// The floor: top at y = 0 from x = -50 to 50.
    void Add_Floor() { Add_Box(-50.0f, -1.0f, 50.0f, 0.0f); }

    /// Players at spawn (one, or two in co-op), local player 0.
    Player_Actor& Spawn(const JQZ_ORVO::Vec2& at, bool coop = false)
    {
        m_players->Set_Spawn_Pos(at, 1);
        m_players->Create_Players(coop);
        m_players->Initialize_Players();
        return *m_players->Get_Player(0);
    }
    Player_Actor& Player(JQZ_ORVO::u32 i) { return *m_players->Get_Player(i); }

    /// n steps of the players (and the collision world) with the given controllers.
    void Run(int n, Game_Controller* first = nullptr, Game_Controller* second = nullptr)
    {
        for (int i = 0; i < n; ++i) {
            m_events.Dispatch(Step);
            m_collision->Step(Step);
            m_collision->Report_Overlaps();
            m_players->Update_From_Controllers(first ? first : &m_idle, second ? second : &m_idle, Step);
        }
        m_events.Dispatch(Step);
    }
    void Dispatch() { m_events.Dispatch(Step); }
    int Logged(const std::string& part) const { return (*m_log)->Count(part); }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    std::unique_ptr<JQZ_Core_Dec_2005::Scoped_Log_Capture> m_log;
    JQZ_ORVO::Owner_Ptr<Collision_Manager> m_collision;
    /// The players' level: the collision world alone (a test that builds its own gives it the world).
    Level_Services m_player_level;
    std::unique_ptr<Player_Manager> m_players;
    Null_Controller m_idle;

private:
    void Add_Shape(const b2PolygonShape& shape)
    {
        b2BodyDef def;
        def.type = b2_staticBody;
        b2Body* body = m_collision->Get_World()->CreateBody(&def);
        body->CreateFixture(&shape, 1.0f);
    }
};

} // namespace Player_Test
