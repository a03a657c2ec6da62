// Actor states: parameter tables, Lua calls, state changes through actor_change_state, look-at.
#include "Game/Entities/Actors/Actor_States.h"

#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Ids.h"
#include "Events/Event_Manager.h"
#include "Scripting/Support/Lua_Error.h"
#include "Scripting/Support/Script_State_Walk.h"

#include "lauxlib.h"
#include "lua.h"

#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Drives an actor from Lua: a handler owns one main table and a list of states, and each of them
// keeps its own parameter table in the Lua registry. Restart runs the main Init and enters the
// start state; after that Update calls the current state's script and then the main one. A change
// requested through m_next_state is not made in Update but posted as an event, and Change_State
// does the actual switch. The states share one Lua_Actor_Data, and the Lua state must stay open
// until the handler is gone, because the destructors release registry references.
struct Function_Ids {
    u32 init = Generate_MiniMD5("Init");
    u32 update = Generate_MiniMD5("Update");
    u32 on_exit = Generate_MiniMD5("On_Exit");
    u32 on_hit = Generate_MiniMD5("On_Hit");
    u32 on_killed = Generate_MiniMD5("On_Killed");
    u32 local_params = Generate_MiniMD5("Local_Params");
};

const Function_Ids& Ids()
{
    // Hashed once, on the first call, so later script calls only look up ready ids.
    static const Function_Ids ids;
    return ids;
}

// Pushes the table a registry reference names (nil for none).
void Push_Ref(lua_State* state, s32 ref)
{
    if (ref == Actor_No_Ref)
        lua_pushnil(state);
    else
        lua_rawgeti(state, LUA_REGISTRYINDEX, ref);
}

// Copies every key and value of the table at src into the table at dst (absolute indices).
void Copy_Table(lua_State* state, int src, int dst)
{
    // lua_next needs the previous key on top of the stack. The key is therefore duplicated below
    // the value: key, value becomes key, key, value, and lua_rawset takes the upper two. Nested
    // tables are not cloned, so source and copy share them.
    lua_pushnil(state);
    while (lua_next(state, src) != 0) {
        lua_pushvalue(state, -2);
        lua_insert(state, -2);
        lua_rawset(state, dst);
    }
}

// The registry key of the actor object maker: the address of this variable, unique in the process.
const char k_Actor_Object_Maker_Key = 0;

} // namespace

void Set_Lua_Actor_Object_Maker(lua_State* state, Lua_Actor_Object_Maker maker)
{
    lua_pushlightuserdata(state, const_cast<char*>(&k_Actor_Object_Maker_Key));
    if (maker != nullptr)
        lua_pushcfunction(state, maker);
    else
        lua_pushnil(state);
    // Storing nil removes the registry entry, so a null maker also clears an earlier one.
    lua_rawset(state, LUA_REGISTRYINDEX);
}

void Push_Lua_Actor_Object(lua_State* state, const Lua_Actor_Data& data)
{
    lua_pushlightuserdata(state, const_cast<char*>(&k_Actor_Object_Maker_Key));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (!lua_isfunction(state, -1))
        return; // the nil stays as the object
    lua_pushlightuserdata(state, const_cast<Lua_Actor_Data*>(&data));
    lua_call(state, 1, 1);
}

Lua_Actor_Data::Lua_Actor_Data(lua_State*, Entity_Base* entity)
    : m_entity_id(entity != nullptr ? entity->Get_Obj_Id() : 0xFFFFFFFFu), m_entity(entity), m_damage(Default_Damage_Info())
{
}

Actor_Lua_Interface::Actor_Lua_Interface(lua_State* state, const Actor_Function_Map* functions, Lua_Actor_Data* actor)
    : m_lua(state), m_local_params_id(Actor_No_Ref), m_lua_params(functions), m_lua_actor_info(actor)
{
}

Actor_Lua_Interface::~Actor_Lua_Interface()
{
    if (m_local_params_id != Actor_No_Ref)
        luaL_unref(m_lua, LUA_REGISTRYINDEX, m_local_params_id);
    // A released reference number can be handed out again by luaL_ref, so it must not be released
    // twice.
    m_local_params_id = Actor_No_Ref;
}

void Actor_Lua_Interface::Init_Local_Params()
{
    // A second call gives the table a new reference, and copies of the old number taken through
    // Get_Local_Params_Ref go stale.
    if (m_local_params_id != Actor_No_Ref)
        luaL_unref(m_lua, LUA_REGISTRYINDEX, m_local_params_id);
    lua_newtable(m_lua);
    const int table = lua_gettop(m_lua);
    const auto defaults = m_lua_params->find(Ids().local_params);
    if (defaults != m_lua_params->end()) {
        Push_Ref(m_lua, defaults->second);
        if (lua_istable(m_lua, -1))
            Copy_Table(m_lua, lua_gettop(m_lua), table);
        // Pops the defaults, table or not, so that the new table is on top for luaL_ref, which
        // pops it in turn.
        lua_pop(m_lua, 1);
    }
    m_local_params_id = luaL_ref(m_lua, LUA_REGISTRYINDEX);
}

void Actor_Lua_Interface::Reset_Local_Params(s32 base_ref)
{
    // The existing table is refilled rather than replaced, which keeps its reference valid for
    // states that use it as their base. Keys missing from the defaults survive: with defaults
    // {timer = 3}, a table {timer = 0, hits = 5} becomes {timer = 3, hits = 5}.
    if (m_local_params_id == Actor_No_Ref)
        Init_Local_Params();
    Push_Ref(m_lua, m_local_params_id);
    const int table = lua_gettop(m_lua);
    const auto defaults = m_lua_params->find(Ids().local_params);
    if (defaults != m_lua_params->end()) {
        Push_Ref(m_lua, defaults->second);
        if (lua_istable(m_lua, -1))
            Copy_Table(m_lua, lua_gettop(m_lua), table);
        lua_pop(m_lua, 1);
    }
    // Set after the defaults, so a default that is also called "base" is overwritten.
    if (base_ref != Actor_No_Ref) {
        lua_pushstring(m_lua, "base");
        Push_Ref(m_lua, base_ref);
        lua_rawset(m_lua, table);
    }
    lua_pop(m_lua, 1);
}

bool Actor_Lua_Interface::Has_Function(u32 function_id) const
{
    return m_lua_params->find(function_id) != m_lua_params->end();
}

void Actor_Lua_Interface::Call(u32 function_id, float number)
{
    // Script functions are optional: a missing entry, or one that is not a function, makes the
    // call do nothing.
    const auto function = m_lua_params->find(function_id);
    if (function == m_lua_params->end())
        return;
    Push_Ref(m_lua, function->second);
    if (!lua_isfunction(m_lua, -1)) {
        lua_pop(m_lua, 1);
        return;
    }
    Push_Ref(m_lua, m_local_params_id);
    Push_Lua_Actor_Object(m_lua, *m_lua_actor_info);
    lua_pushnumber(m_lua, number);
    // Takes the function and its three arguments off the stack. On failure one error value is
    // left, which is popped below to keep the stack level.
    if (lua_pcall(m_lua, 3, 0, 0) != 0) {
        const char* text = lua_tostring(m_lua, -1);
        JQZ_LOG_ERROR("%s", text != nullptr ? text : "(error object is not a string)");
        lua_pop(m_lua, 1);
    }
}

Actor_Lua_State::Actor_Lua_State(lua_State* state, const Actor_Function_Map* functions, Lua_Actor_Data* actor,
                                 s32 base_ref, u32 name_id)
    : m_interface(state, functions, actor), m_base_ref(base_ref), m_name_id(name_id), m_actor(actor)
{
    // Creates the table right away, so its reference can be read before the first Enter.
    m_interface.Init_Local_Params();
}

Actor_State_Owner* Actor_Lua_State::Owner() const
{
    // Null when the entity does not implement Actor_State_Owner; Enter and Exit then skip the
    // notice but still run the script.
    return dynamic_cast<Actor_State_Owner*>(m_actor->m_entity);
}

void Actor_Lua_State::Enter()
{
    // The owner hears first, then the parameters are refilled, so the script's Init starts from
    // the defaults and can change them.
    if (Actor_State_Owner* owner = Owner())
        owner->On_State_Enter(m_name_id);
    m_interface.Reset_Local_Params(m_base_ref);
    m_interface.Call(Ids().init, 0.0f);
}

void Actor_Lua_State::Update(float dt)
{
    m_interface.Call(Ids().update, dt);
}

void Actor_Lua_State::Exit()
{
    if (Actor_State_Owner* owner = Owner())
        owner->On_State_Exit(m_name_id);
    m_interface.Call(Ids().on_exit, 0.0f);
}

Actor_Main_State::Actor_Main_State(lua_State* state, const Actor_Function_Map* functions, Lua_Actor_Data* actor)
    : Actor_Lua_State(state, functions, actor, Actor_No_Ref, 0)
{
}

void Actor_Main_State::Enter()
{
    // Unlike a normal state, this tells the owner nothing and sets no "base", since this table is
    // itself the base of the others.
    m_interface.Reset_Local_Params(Actor_No_Ref);
    m_interface.Call(Ids().init, 0.0f);
}

void Actor_Main_State::Call_On_Hit()
{
    // Runs with the main table's parameters, whichever state is current.
    m_interface.Call(Ids().on_hit, 0.0f);
}

void Actor_Main_State::Call_On_Killed()
{
    m_interface.Call(Ids().on_killed, 0.0f);
}

Actor_State_Handler::Actor_State_Handler(lua_State* state, Entity_Base* actor, const Actor_Def& def)
    : m_lua(state), m_actor(actor), m_def(&def), m_actor_data(new Lua_Actor_Data(state, actor))
{
    // The states keep pointers into def, so it must outlive the handler and its list of states
    // must not be reallocated.
    m_main = Ref_Ptr<Actor_Main_State>(new Actor_Main_State(state, &def.main_functions, m_actor_data.Get()));
    const s32 base = m_main->Get_Interface().Get_Local_Params_Ref();
    const u32 name_key = Generate_MiniMD5("__state_name__");
    for (const Actor_Function_Map& functions : def.states) {
        // This entry's value is used as the state's name id, not as a registry reference; a state
        // without it gets 0.
        const auto name = functions.find(name_key);
        const u32 name_id = name != functions.end() ? static_cast<u32>(name->second) : 0;
        m_states.Append(Ref_Ptr<Actor_Lua_State>(new Actor_Lua_State(state, &functions, m_actor_data.Get(), base, name_id)));
    }
}

Actor_State_Handler::~Actor_State_Handler()
{
    // States first: their parameter tables go back to the registry before the main table's.
    m_states.Clear();
    m_main.Reset();
}

void Actor_State_Handler::Restart()
{
    // The main Init runs first, so the start state's Init can read what it put in the base table.
    // On a later restart it also runs before the old state's On_Exit.
    m_main->Enter();
    Change_State(m_def->start_state_id);
}

void Actor_State_Handler::Change_State(u32 index)
{
    // A refused index leaves the current state running and drops the pending request.
    if (index >= m_states.Size()) {
        JQZ_LOG_ERROR("Actor %u: no state %u to change to", m_actor != nullptr ? m_actor->Get_Obj_Id() : 0u, index);
        m_next_state = Actor_State_No_Change;
        return;
    }
    // Actor_State_No_Change (65535) fails the size check, so the first change exits nothing.
    // Changing to the current state skips Exit but still runs Enter again.
    if (m_cur_state < m_states.Size() && index != m_cur_state)
        m_states[m_cur_state]->Exit();
    m_prev_state = m_cur_state;
    m_cur_state = index;
    // Cleared before Enter, so a request made while the new state's Init runs is kept for the next
    // Update.
    m_next_state = Actor_State_No_Change;
    m_states[index]->Enter();
}

void Actor_State_Handler::Update(float dt)
{
    if (m_update_disabled)
        return;
    // A request already waiting skips both script updates and goes straight to the event.
    // Otherwise main runs second, even if the state has just asked for a change, and its own
    // request replaces the state's.
    if (m_next_state == Actor_State_No_Change) {
        if (m_cur_state < m_states.Size())
            m_states[m_cur_state]->Update(dt);
        m_main->Update(dt);
        if (m_next_state == Actor_State_No_Change)
            return;
    }
    Actor_Change_State_Event payload{};
    const Level_Services* level = m_actor->Get_Level();
    payload.m_from_client = level != nullptr && level->Is_Client() ? 1u : 0u;
    payload.m_obj_id = m_actor->Get_Obj_Id();
    payload.m_state_id = m_next_state;
    payload.m_x = m_actor->Get_Position().x;
    payload.m_y = m_actor->Get_Position().y;
    payload.m_rotation = m_actor->Get_Rotation();
    payload.m_facing_dir = m_actor->Get_Facing_Dir();
    if (Event_Manager* events = Level_Events(level))
        events->Post(Event_Ids::actor_change_state, &payload, sizeof(payload), 0x1);
    // Cleared so that one request is posted once; without an event manager it is simply dropped.
    m_next_state = Actor_State_No_Change;
}

void Build_Look_At_Matrix(Mtx44& out, const Vec3& eye, const Vec3& target, const Vec3& up)
{
    auto normalize = [](const Vec3& v, bool& ok) {
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // Also false for a NaN length, so bad input falls back to the identity rotation.
        ok = length > 1e-12f;
        return ok ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 0};
    };
    auto cross = [](const Vec3& a, const Vec3& b) {
        return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    bool ok_f = false, ok_s = false, ok_u = false;
    const Vec3 f = normalize(Vec3{target.x - eye.x, target.y - eye.y, target.z - eye.z}, ok_f);
    // Example: eye (0,0,0), target (5,0,0) and up (0,1,0) give f = (1,0,0), s = (0,0,-1) and u =
    // (0,1,0). Recomputing u from f and s squares up an up vector that is not perpendicular to the
    // view.
    const Vec3 s = normalize(cross(up, f), ok_s);
    const Vec3 u = normalize(cross(f, s), ok_u);
    out = Mtx44::Identity();
    if (ok_f && ok_s && ok_u) {
        const Vec3 rows[3] = {s, u, f};
        for (int r = 0; r < 3; ++r) {
            out.At(r, 0) = rows[r].x;
            out.At(r, 1) = rows[r].y;
            out.At(r, 2) = rows[r].z;
        }
    }
    out.At(3, 0) = eye.x;
    out.At(3, 1) = eye.y;
    out.At(3, 2) = eye.z;
}

void Actor_State_Handler::Digest_Params(u64& count, u64& sum) const
{
    count = sum = 0;
    // Makes room for the pushes below; if the stack cannot grow, both results stay 0.
    if (m_lua == nullptr || !lua_checkstack(m_lua, 4))
        return;
    Script_State_Walk walk(m_lua);
    const auto visit = [&](const Actor_Lua_State& state, const char* name) {
        const s32 ref = const_cast<Actor_Lua_State&>(state).Get_Interface().Get_Local_Params_Ref();
        if (ref == Actor_No_Ref)
            return;
        Push_Ref(m_lua, ref);
        walk.Visit_Value(Script_State_Walk::Global_Path(name), 0);
        lua_pop(m_lua, 1);
    };
    if (m_main)
        visit(*m_main, "main");
    // Only the current state's table is added to main's, and before the first state is entered
    // main's stands alone.
    if (m_cur_state < m_states.Size() && m_states[m_cur_state])
        visit(*m_states[m_cur_state], "state");
    count = walk.Get_Count();
    sum = walk.Get_Sum();
}
