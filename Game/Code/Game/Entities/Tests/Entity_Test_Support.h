// Helpers of the entity tests: entities that keep a journal, a factory, a view source and a fixture.
#pragma once

#include "Core/Log_Capture.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Core/Viewport_Ref.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

/// An entity that writes what happens to it into a journal shared by the test.
class Journal_Entity : public Entity_Base {
public:
    Journal_Entity(JQZ_ORVO::s32 type, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation,
                   std::vector<std::string>& journal)
        : Entity_Base(obj_id, position, rotation, 0), m_journal(journal)
    {
        m_obj_type = type;
        m_dyn_col_group = 6;
    }
    ~Journal_Entity() override { Note("deleted"); }

    void Update(float dt) override
    {
        Entity_Base::Update(dt);
        m_last_dt = dt;
        m_position.x += m_velocity.x * dt;
        m_position.y += m_velocity.y * dt;
        Note("update");
    }
    void Post_Update(float dt) override
    {
        Entity_Base::Post_Update(dt);
        Note("post_update");
    }
    void On_Enter_Screen() override { Note("enter"); }
    void On_Exit_Screen() override { Note("exit"); }
    void On_Child_Added(Entity_Base* child) override { Note("child " + Hex(child->Get_Obj_Id())); }
    void On_Invoke(const Event_Invoke& invoke) override { Note("invoke " + std::to_string(invoke.m_event_id)); }
    void On_Death(const Damage_Info& info) override
    {
        Entity_Base::On_Death(info);
        Note("death");
    }
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;

    void Note(const std::string& what) { m_journal.push_back(Hex(m_obj_id) + " " + what); }
    static std::string Hex(JQZ_ORVO::u32 v)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", v);
        return text;
    }

    std::vector<std::string>& m_journal;
    float m_last_dt = 0.0f;
    JQZ_ORVO::s32 m_persistent = 0;
};

/// An enemy (obj type 54) with the calls the manager makes of enemies.
class Journal_Enemy : public Journal_Entity, public Enemy_Control {
public:
    Journal_Enemy(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation, std::vector<std::string>& journal)
        : Journal_Entity(entity_type_enemy, obj_id, position, rotation, journal) {}

    void Set_Path_Position(const JQZ_ORVO::Vec2& p) override { m_path_position = p; }
    void Change_State(JQZ_ORVO::u32 state_id) override { Note("state " + std::to_string(state_id)); }
    JQZ_ORVO::u32 Get_Waiting_Player() const override { return m_waiting_player; }
    void Swap_Flow_Align() override { Note("swap"); }

    JQZ_ORVO::Vec2 m_path_position = {0.0f, 0.0f};
    JQZ_ORVO::u32 m_waiting_player = 0;
};

/// Definition ids of the test factory: the id is the obj type; 0 has no definition.
class Journal_Factory : public Entity_Factory {
public:
    explicit Journal_Factory(std::vector<std::string>& journal) : m_journal(journal) {}
    Entity_Base* Create_Entity(JQZ_ORVO::u32 def_id, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position,
                               float rotation) override
    {
        if (def_id == 0)
            return nullptr;
        if (def_id == entity_type_enemy)
            return new Journal_Enemy(obj_id, position, rotation, m_journal);
        return new Journal_Entity(static_cast<JQZ_ORVO::s32>(def_id), obj_id, position, rotation, m_journal);
    }
    std::vector<std::string>& m_journal;
};

/// View objects whose flags the test sets as the viewport checker would.
class Test_View_Source : public Entity_View_Source {
public:
    Entity_View* Add_View(const JQZ_ORVO::AA_Box_2D& box) override
    {
        m_views.push_back(Entity_View{box, 0, 0, 0, 0});
        ++m_live;
        return &m_views.back();
    }
    void Remove_View(Entity_View*) override { --m_live; }
    /// One viewport test with a window: flags as the checker sets them.
    void Test_Window(const JQZ_ORVO::AA_Box_2D& w)
    {
        for (Entity_View& v : m_views) {
            const bool in = w.min_x < v.m_box.max_x && w.min_y < v.m_box.max_y && v.m_box.min_x < w.max_x &&
                            v.m_box.min_y < w.max_y;
            v.m_entered = in && !v.m_inside;
            v.m_exited = v.m_inside && !in;
            v.m_inside = in;
        }
    }
    std::deque<Entity_View> m_views;
    int m_live = 0;
};

/// Every event of one id that reached the gameplay manager, as bytes.
class Payload_Listener : public Event_Listener {
public:
    explicit Payload_Listener(JQZ_ORVO::u32 id) : m_id(id) { Get_Event_Manager()->Add_Listener(this); }
    ~Payload_Listener() override { Get_Event_Manager()->Remove_Listener(this); }
    void Handle_Event(JQZ_ORVO::u32, const Event_Payload_View& payload) override
    {
        m_payloads.emplace_back(payload.m_begin, payload.m_end);
    }
    JQZ_ORVO::u32 Get_Event_Id() const override { return m_id; }
    JQZ_ORVO::u32 m_id;
    std::vector<std::vector<JQZ_ORVO::u8>> m_payloads;
};

/// Event managers, a view source and a manager with the journal factory.
class Entity_Fixture : public ::testing::Test {
protected:
    /// A default hit of the damage.
    static Damage_Info Hit(float damage)
    {
        Damage_Info info = Default_Damage_Info();
        info.m_damage = damage;
        return info;
    }

    void SetUp() override
    {
        Set_Event_Managers(&m_events, &m_system_events);
        m_level_services.events = &m_events;
        m_level_services.views = &m_views;
        m_log = std::make_unique<JQZ_Core_Dec_2005::Scoped_Log_Capture>(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
        m_manager = std::make_unique<Entity_Manager>(m_level_services, &m_factory);
    }
    void TearDown() override
    {
        m_manager.reset();
        m_log.reset();
        m_level_services.views = nullptr;
        Set_Event_Managers(nullptr, nullptr);
    }

    Journal_Entity* Create(JQZ_ORVO::u32 type, JQZ_ORVO::Vec2 position = {0.0f, 0.0f}, JQZ_ORVO::u32 parent = 0xFFFF)
    {
        return static_cast<Journal_Entity*>(m_manager->Create_Entity(type, position, 0.0f, parent));
    }
    void Dispatch() { m_events.Dispatch(0.0f); }
    /// Lines logged so far that contain part.
    int Logged(const std::string& part) const { return (*m_log)->Count(part); }
    /// One step as the gameplay frame runs it: dispatch, the viewport test, the manager.
    void Step(const JQZ_ORVO::AA_Box_2D& window, float dt = 1.0f / 60.0f)
    {
        Dispatch();
        m_views.Test_Window(window);
        m_manager->Update(dt);
    }

    Event_Manager m_events{false};
    Event_Manager m_system_events{true};
    std::vector<std::string> m_journal;
    Journal_Factory m_factory{m_journal};
    Test_View_Source m_views;
    std::unique_ptr<JQZ_Core_Dec_2005::Scoped_Log_Capture> m_log;
    /// The level the entities run in; it outlives them.
    Level_Services m_level_services;
    std::unique_ptr<Entity_Manager> m_manager;
};
