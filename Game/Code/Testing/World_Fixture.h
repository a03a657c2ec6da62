// The world the entity tests share, on the gameplay context (Level_Services): a scripting service
// and a definition manager running a definition script the test writes, the gameplay event
// manager, and an entity manager building through the definitions, with the log recorded. As parts
// (Defs, World) for fixtures of any base, and as the fixtures Def_Fixture and World_Fixture.
#pragma once

#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entity_Kinds.h"

#include "Containers/Owner_Ptr.h"
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Scripting/Scripting.h"
#include "Scripting/Scripting_Impl.h"

#include "lua.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace Actor_Test {

inline JQZ_ORVO::u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

/// Actor definitions from a script the test writes. Open before use, Close after.
class Defs {
protected:
    void Open_Defs() { JQZ_Ombrelite_Jul_2007::Create_Scripting(m_scripting); }
    void Close_Defs()
    {
        if (::testing::Test::HasFailure())
            for (const std::string& line : m_log->Texts())
                std::printf("log: %s\n", line.c_str());
        m_manager.Reset();
        m_scripting.Reset();
    }

    // Stores text as "system.entity_defs.lua" and starts (or restarts) it in a manager.
    Entity_Def_Manager& Run_Defs(const char* text)
    {
        static_cast<JQZ_Ombrelite_Jul_2007::Scripting_Impl*>(m_scripting.Get())
            ->Store_Script(Id("system.entity_defs.lua"), static_cast<JQZ_ORVO::u32>(std::strlen(text)), text);
        if (!m_manager)
            m_manager = Entity_Def_Manager::Create(Game_Entity_Kinds());
        m_manager->Set_Level(m_defs_level);
        m_manager->Initialize();
        return *m_manager;
    }

    // Runs a chunk in the running definition script.
    void Evaluate(const char* chunk) { m_scripting->Evaluate_String(chunk, &m_manager->Get_Script()); }

    lua_State* L() { return m_manager->Get_Script().Get_Lua_State(); }

    double Global_Number(const char* name) { return m_manager->Get_Script().Get_Global_Number(name); }

    bool Logged(const std::string& part) const { return m_log->Contains(part); }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                   JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Scripting> m_scripting;
    JQZ_ORVO::Owner_Ptr<Entity_Def_Manager> m_manager;
    /// The level the definition script acts for (null: none).
    Level_Services* m_defs_level = nullptr;
};

class Def_Fixture : public ::testing::Test, protected Defs {
protected:
    void SetUp() override { Open_Defs(); }
    void TearDown() override { Close_Defs(); }
};

} // namespace Actor_Test

#include "Events/Event_Handler.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"

#include <memory>
#include <vector>

namespace Actor_Test {

// Records the event ids of every invoke delivered.
class Invoke_Recorder : public Game_Event_Handler<Event_Invoke> {
public:
    void On_Event(const Event_Invoke* payload) override { event_ids.push_back(static_cast<JQZ_ORVO::u32>(payload->m_event_id)); }
    std::vector<JQZ_ORVO::u32> event_ids;
};

/// A level's worth of the entity system: the gameplay event manager, a definition manager running
/// the test's definition script, and an entity manager building through it on the level's
/// services. Open before use (the event manager is installed), Close after.
class World : protected Defs {
protected:
    /// The gameplay step the tests take.
    static constexpr float Step_Time = 1.0f / 60.0f;

    void Open_World()
    {
        Open_Defs();
        Create_Event_Manager(m_events, false);
        Set_Event_Managers(m_events.Get(), nullptr);
        // The definition script, and so the entities' scripts, act for this level.
        m_defs_level = &m_level_services;
        m_level_services.events = m_events.Get();
    }
    void Close_World()
    {
        m_invokes.reset();
        m_entities.reset();
        Close_Defs();
        Set_Event_Managers(nullptr, nullptr);
        m_level_services.events = nullptr;
        m_events.Reset();
    }

    // Runs the definitions and builds the entity manager on them.
    void Build_World(const char* definitions)
    {
        Run_Defs(definitions);
        m_level_services.entity_defs = m_manager.Get();
        m_entities = std::make_unique<Entity_Manager>(m_level_services, m_manager.Get());
        m_invokes = std::make_unique<Invoke_Recorder>();
    }

    // An entity placed at level creation with its properties (numbers, ids by name, bools).
    Entity_Base* Place(const char* definition, JQZ_ORVO::u32 parent = 0xFFFFu)
    {
        return m_entities->Create_Entity(Id(definition), JQZ_ORVO::Vec2{0, 0}, 0.0f, parent);
    }
    static void Set_Number(Entity_Base* e, const char* key, float v)
    {
        EXPECT_TRUE(e->Set_Attribute(Id(key), Lua_Attribute_Value::Number(v))) << key;
    }
    static void Set_Name(Entity_Base* e, const char* key, const char* name)
    {
        EXPECT_TRUE(e->Set_Attribute(Id(key), Lua_Attribute_Value::Id(Id(name)))) << key;
    }
    static void Set_Flag(Entity_Base* e, const char* key, bool v)
    {
        EXPECT_TRUE(e->Set_Attribute(Id(key), Lua_Attribute_Value::Bool(v))) << key;
    }

    void Dispatch() { m_events->Dispatch(0.0f); }

    // A hit by player 0's attack of attack_type on the shape, of the flow (-1: none); reserved_id -1
    // is no player's swing.
    static Damage_Info Enemy_Hit(JQZ_ORVO::s32 flow, JQZ_ORVO::u32 attack_type, JQZ_ORVO::s32 shape,
                                 float damage = 3.0f, JQZ_ORVO::s32 reserved_id = -1)
    {
        Damage_Info info{};
        info.m_damage = damage;
        info.m_reserved_id = reserved_id;
        info.m_attacker_id = 0;
        info.m_attack_dir = 1.0f;
        info.m_attack_type = static_cast<JQZ_ORVO::s32>(attack_type);
        info.m_damage_type = 8;
        info.m_col_obj_id = shape;
        info.m_flow_align = flow;
        return info;
    }

    // An enemy of the definition at position, initialized and on screen.
    Actor_Enemy* Spawn_Enemy(const char* definition, const JQZ_ORVO::Vec2& position)
    {
        auto* enemy = dynamic_cast<Actor_Enemy*>(m_entities->Create_Entity(Id(definition), position, 0.0f, 0xFFFFu));
        EXPECT_NE(enemy, nullptr);
        if (enemy != nullptr) {
            // Once the level runs, a new entity is initialized through its spawn event.
            if (m_entities->Is_Runtime())
                Dispatch();
            else
                m_entities->Initialize();
            EXPECT_TRUE(enemy->Is_Initialized());
            enemy->Screen_Activate();
        }
        return enemy;
    }

    // Posts damage that takes all of the entity's health.
    void Kill_By_Damage(Entity_Base* e)
    {
        Entity_Damage_Event damage{};
        damage.m_obj_type = e->Get_Obj_Type();
        damage.m_obj_id = e->Get_Obj_Id();
        damage.m_info.m_damage = e->Get_Health() + 1.0f;
        m_events->Post(Event_Ids::entity_damage, &damage, sizeof(damage), 0x1);
        Dispatch();
    }

    // Posts an invoke of kind for event.
    void Invoke(const char* event, JQZ_ORVO::u32 kind)
    {
        Event_Invoke invoke{kind, -1, 0, -1, 0, static_cast<JQZ_ORVO::s32>(Id(event)), 0};
        m_events->Post(Event_Ids::invoke, &invoke, sizeof(invoke), 0x1);
        Dispatch();
    }

    JQZ_ORVO::Owner_Ptr<Event_Manager> m_events;
    /// The level the entities run in; it outlives them.
    Level_Services m_level_services;
    std::unique_ptr<Entity_Manager> m_entities;
    std::unique_ptr<Invoke_Recorder> m_invokes;
};

class World_Fixture : public ::testing::Test, protected World {
protected:
    void SetUp() override { Open_World(); }
    void TearDown() override { Close_World(); }
};

} // namespace Actor_Test
