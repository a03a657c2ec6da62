// Test support for the gameplay bindings: a script state with the helpers and tables, recorded
// game services, a gameplay event manager and an entity manager whose definition id is the type.
#pragma once

#include "Events/Event_Manager.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Bosses/Chaos_Parts.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Scripting/Support/Lua_Class_Binding.h"
#include "Scripting/Bindings/Lua_Entity_Classes.h"
#include "Scripting/Bindings/Lua_Game_Services.h"
#include "Scripting/Bindings/Lua_Helpers.h"
#include "System/Entity_Variables.h"
#include "System/Input/Tessery_Controls.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Script_Instance_Impl.h"
#include "Scripting/Script_Math.h"

#include "lauxlib.h"
#include "lua.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Bindings_Test {

// Hashes a name with MiniMD5, so a test can name in C++ the same id that a script gets from
// generate_minimd5.
inline JQZ_ORVO::u32 Id(const char* name) { return JQZ_Core_Dec_2005::Generate_MiniMD5(name); }

/// A plain entity of any type whose item id the test sets.
class Test_Entity : public Entity_Base {
public:
    Test_Entity(JQZ_ORVO::s32 type, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation)
        : Entity_Base(obj_id, position, rotation, 0)
    {
        // The type is the one the factory was asked for, which lets this single class stand in for
        // any obj type that needs no behaviour of its own.
        m_obj_type = type;
        // The accessor receives the addresses of the members, so a variable written through it
        // changes the field a test then reads directly.
        m_accessor.Add_Bool(Id("flag"), &m_flag);
        m_accessor.Add_Int(Id("count"), &m_count);
        m_accessor.Add_Float(Id("speed"), &m_speed);
        m_accessor.Add_Id(Id("target"), &m_target);
    }
    void Set_Item_Id(JQZ_ORVO::u32 id) { m_item_id = id; }

    bool m_flag = false;
    // This member and the next two start away from zero, so a write of 0 can be told from no write
    // at all.
    JQZ_ORVO::s32 m_count = -5;
    float m_speed = -5.0f;
    JQZ_ORVO::u32 m_target = 5;
};

/// Definition ids below 256 are the obj type; others are looked up in types; 0 has no definition.
/// Type 53 builds a real generator (it has a path mover), type 44 a real chaos wheel.
class Test_Factory : public Entity_Factory {
public:
    // Resolves the definition id to an obj type and builds the matching class. The factory keeps
    // no pointer to the new entity, so whoever receives it is responsible for it.
    Entity_Base* Create_Entity(JQZ_ORVO::u32 def_id, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position,
                               float rotation) override
    {
        JQZ_ORVO::u32 type = def_id;
        if (def_id >= 256) {
            // A larger id without an entry becomes type 0 and gives null below. With types[300] =
            // 53, id 300 builds a generator, while id 53 does so without an entry.
            const auto it = types.find(def_id);
            type = it != types.end() ? it->second : 0;
        }
        if (type == 0)
            return nullptr;
        // The real classes are tested before the general return at the end, which would accept
        // their type numbers too and build a plain Test_Entity.
        if (type == entity_type_generator)
            return new Entity_Generator(obj_id, position, rotation);
        if (type == static_cast<JQZ_ORVO::u32>(Chaos_Rotater::obj_type))
            return new Chaos_Rotater(obj_id, position, rotation);
        return new Test_Entity(static_cast<JQZ_ORVO::s32>(type), obj_id, position, rotation);
    }
    std::map<JQZ_ORVO::u32, JQZ_ORVO::u32> types;
};

/// Rumble calls as "motor:strength:seconds".
class Test_Controls : public Game_Controls {
public:
    void Stop_All_Rumble() override { calls.push_back("stop"); }
    // Enabling, pausing and updating leave no record, so calls holds nothing but triggers and
    // stops, in the order they came.
    void Set_Rumble_Enabled(bool) override {}
    bool Is_Rumble_Enabled() override { return true; }
    bool Is_Rumble_Paused() override { return false; }
    void Pause_Rumble() override {}
    void Resume_Rumble() override {}
    void Trigger_Rumble_Both(float strength, float seconds) override
    {
        calls.push_back("both:" + Num(strength) + ":" + Num(seconds));
    }
    void Trigger_Rumble(JQZ_ORVO::s32 motor, float strength, float seconds) override
    {
        calls.push_back(std::to_string(motor) + ":" + Num(strength) + ":" + Num(seconds));
    }
    void Update(float) override {}
    // Formats with %g, whose six significant digits hide float rounding: 0.4f reads "0.4" and 3.0f
    // reads "3". The expected strings in the tests depend on this form.
    static std::string Num(float v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }
    std::vector<std::string> calls;
};

/// Services that record what the bindings ask of the game.
class Test_Services : public Lua_Game_Services {
public:
    Entity_Manager* Get_Entity_Manager() override { return entities; }
    Event_Manager* Get_Event_Manager() override { return events; }
    Entity_Variables* Get_Entity_Variables() override { return variables; }
    JQZ_ORVO::u32 Get_Current_Level_Id() override { return level_id; }
    Game_Controls* Get_Controls() override { return &controls; }
    // A definition exists only if the test listed its id; with the list empty the answer is false
    // for any id. It is independent of what Test_Factory can build.
    bool Is_Entity_Definition(JQZ_ORVO::u32 def_id) override
    {
        for (JQZ_ORVO::u32 id : known_definitions)
            if (id == def_id)
                return true;
        return false;
    }
    void Start_Camera_Shake(float strength, float seconds) override
    {
        calls.push_back("shake:" + Test_Controls::Num(strength) + ":" + Test_Controls::Num(seconds));
    }
    void Stop_Camera_Shake() override { calls.push_back("shake_stop"); }
    JQZ_ORVO::s32 Play_Sound(JQZ_ORVO::s32 index, float duration) override
    {
        calls.push_back("play:" + std::to_string(index) + ":" + Test_Controls::Num(duration));
        // The handle is a fixed 7 here and 8 in Play_Sound_At, so a test can tell from a returned
        // handle which of the two calls a binding made.
        return 7;
    }
    JQZ_ORVO::s32 Play_Sound_At(JQZ_ORVO::s32 index, const JQZ_ORVO::Vec3& p, float duration) override
    {
        // Only x and y go into the record; a test cannot see z from here.
        calls.push_back("play_at:" + std::to_string(index) + ":" + Test_Controls::Num(p.x) + "," +
                        Test_Controls::Num(p.y) + ":" + Test_Controls::Num(duration));
        return 8;
    }
    void Set_Sound_Position(JQZ_ORVO::s32 handle, const JQZ_ORVO::Vec3& p) override
    {
        calls.push_back("move:" + std::to_string(handle) + ":" + Test_Controls::Num(p.x));
    }
    void Stop_Sound(JQZ_ORVO::s32 handle) override { calls.push_back("stop:" + std::to_string(handle)); }
    void Play_Sound_Once_At(JQZ_ORVO::s32 index, const JQZ_ORVO::Vec3& p) override
    {
        calls.push_back("once_at:" + std::to_string(index) + ":" + Test_Controls::Num(p.x));
    }
    // Knows one node, at the fixed place (3, 4, 0). On a miss position is left untouched, so
    // callers must look at the result first.
    bool Find_Deco_Node(JQZ_ORVO::u32 node_id, JQZ_ORVO::Vec3& position) override
    {
        if (node_id != deco_node)
            return false;
        position = JQZ_ORVO::Vec3{3.0f, 4.0f, 0.0f};
        return true;
    }

    // The three managers are borrowed. The test fixture points them at its own objects and stays
    // responsible for their lifetime.
    Entity_Manager* entities = nullptr;
    Event_Manager* events = nullptr;
    Entity_Variables* variables = nullptr;
    JQZ_ORVO::u32 level_id = 0;
    JQZ_ORVO::u32 deco_node = 0;
    std::vector<JQZ_ORVO::u32> known_definitions;
    Test_Controls controls;
    std::vector<std::string> calls;
};

/// A gameplay script's state: maths, helpers and tables.
class Instance : public JQZ_Ombrelite_Jul_2007::Script_Instance {
public:
    // Fills a new state in the order maths, engine functions, helpers, tables, and then adds
    // ENTITY_create, whose callback form also receives an instance pointer.
    void Register_Functions(lua_State* state) override
    {
        JQZ_Ombrelite_Jul_2007::Register_Script_Math(state);
        JQZ_Ombrelite_Jul_2007::Register_Engine_Script_Functions(this);
        Register_Lua_Helpers(this);
        Register_Lua_Enums(this);
        Register_Instance_Function("ENTITY_create", &Entity_Create);
    }

private:
    // A test's script runs for no level: the installed services stand in for one.
    static int Entity_Create(lua_State* state, int, JQZ_Ombrelite_Jul_2007::Script_Instance*)
    {
        return Lua_ENTITY_create(state, nullptr);
    }
};

/// Every invoke payload posted to the gameplay manager.
class Invoke_Listener : public Event_Listener {
public:
    void Handle_Event(JQZ_ORVO::u32, const Event_Payload_View& payload) override
    {
        Event_Invoke invoke{};
        // The payload is copied out as bytes, so the stored invoke stays valid after the event's
        // own buffer is gone.
        std::memcpy(&invoke, payload.m_begin, sizeof invoke);
        invokes.push_back(invoke);
    }
    // Handle_Event reads each payload as an Event_Invoke, so this id has to be that of the event
    // which carries one.
    JQZ_ORVO::u32 Get_Event_Id() const override { return 27; }
    std::vector<Event_Invoke> invokes;
};

// Joins a running script state to an event manager, an entity manager and the recording services.
// Tests run Lua through Push or Eval and then look at the recorded calls, the invokes or the
// entities.
class Fixture : public ::testing::Test {
protected:
    // The order matters: the event managers and the level's event pointer are set before the
    // entity manager is built on them, and the services are installed before the script starts.
    void SetUp() override
    {
        Set_Event_Managers(&m_events, nullptr);
        m_level_services.events = &m_events;
        m_events.Add_Listener(&m_invokes);
        m_entities = std::make_unique<Entity_Manager>(m_level_services, &m_factory);
        m_services.entities = m_entities.get();
        m_services.events = &m_events;
        m_services.variables = &m_variables;
        Set_Lua_Game_Services(&m_services);
        ASSERT_TRUE(m_instance.Get_Impl()->Start(0, 0, ""));
        // Read only after a successful start. If the assertion above fails, gtest skips the test
        // body, so no test runs with a null L.
        L = m_instance.Get_Lua_State();
    }
    // Undoes SetUp from the script outwards: the state closes while the services are still
    // installed, and the entities go while the event manager they were built on still exists.
    void TearDown() override
    {
        m_instance.Close();
        Set_Lua_Game_Services(nullptr);
        m_entities.reset();
        m_events.Remove_Listener(&m_invokes);
        Set_Event_Managers(nullptr, nullptr);
    }

    // Runs chunk leaving its one result on the stack (nothing on error); returns the error text.
    std::string Push(const std::string& chunk)
    {
        // Loading and running both leave a single message on the stack when they fail, so one pop
        // restores it. A chunk that returns nothing still leaves one nil, because pcall is asked
        // for exactly one result.
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            // Copied into a string before the pop, after which Lua may collect the original text.
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return error;
        }
        return "";
    }
    // The result of "return <expression>" as text ("error: ..." on an error).
    std::string Eval(const std::string& expression)
    {
        const std::string error = Push("return " + expression);
        if (!error.empty())
            return "error: " + error;
        std::string text;
        // The types are told apart with lua_type rather than lua_isstring, which also accepts
        // numbers. Values other than nil, booleans, numbers and strings read as their type name,
        // such as "table".
        if (lua_isnil(L, -1))
            text = "nil";
        else if (lua_isboolean(L, -1))
            text = lua_toboolean(L, -1) ? "true" : "false";
        else if (lua_type(L, -1) == LUA_TNUMBER)
            text = Test_Controls::Num(static_cast<float>(lua_tonumber(L, -1)));
        else if (lua_type(L, -1) == LUA_TSTRING)
            text = lua_tostring(L, -1);
        else
            text = luaL_typename(L, -1);
        lua_pop(L, 1);
        return text;
    }
    void Dispatch() { m_events.Dispatch(0.0f); }
    // Passes the type as the definition id, which the factory takes as it is below 256. Use it
    // only for types the factory builds as Test_Entity, because the cast is not checked; types 44
    // and 53 have classes of their own.
    Test_Entity* Create(JQZ_ORVO::s32 type, JQZ_ORVO::u32 item_id = 0)
    {
        Test_Entity* e = static_cast<Test_Entity*>(
            m_entities->Create_Entity(static_cast<JQZ_ORVO::u32>(type), JQZ_ORVO::Vec2{0, 0}, 0.0f, 0xFFFFu));
        if (e != nullptr)
            e->Set_Item_Id(item_id);
        return e;
    }

    // Declared first, so it is built before the other members and destroyed after them, and their
    // log output falls inside the capture.
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                   JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
    Event_Manager m_events{false};
    Invoke_Listener m_invokes;
    Test_Factory m_factory;
    /// The level the entities run in; it outlives them.
    Level_Services m_level_services;
    // Held by pointer because it is built in SetUp, once the level services are filled in, and
    // destroyed in TearDown ahead of the things it uses.
    std::unique_ptr<Entity_Manager> m_entities;
    Entity_Variables m_variables;
    Test_Services m_services;
    Instance m_instance;
    // Borrowed from m_instance; valid from the end of SetUp until TearDown closes the instance.
    lua_State* L = nullptr;
};

} // namespace Bindings_Test
