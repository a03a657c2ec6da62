// Actor states: the Lua state machine that drives an enemy or boss, and its script interface.
#pragma once

#include "Game/Entities/Actors/Actor_Definition.h"
#include "Game/Entities/Core/Entity_Events.h"

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec3.h"

struct lua_State;
class Entity_Base;
class Actor_State_Handler;

/// A requested state of STATE_NO_CHANGE: no change pending (also "no current state").
constexpr JQZ_ORVO::u32 Actor_State_No_Change = 65535;
/// The Lua auxiliary library's "no reference".
constexpr JQZ_ORVO::s32 Actor_No_Ref = -2;

/// What an actor that owns a state machine gives its states.
class Actor_State_Owner {
public:
    virtual ~Actor_State_Owner() = default;
    virtual Actor_State_Handler* Get_State_Handler() = 0;
    /// A state named by name_id begins or ends.
    virtual void On_State_Enter(JQZ_ORVO::u32 name_id) = 0;
    virtual void On_State_Exit(JQZ_ORVO::u32 name_id) = 0;
};

/// The per-actor record of the actor script API.
struct Lua_Actor_Data {
    Lua_Actor_Data(lua_State* state, Entity_Base* entity);
    JQZ_ORVO::u32 m_entity_id; ///< the actor's obj id
    Entity_Base* m_entity;     ///< the actor
    Damage_Info m_damage;      ///< the last hit or killing blow
};

/// Makes the actor's Lua object (the script bindings' "Lua_Actor_Info", which names the actor by obj
/// id, so that a script that keeps it after the actor is gone reaches nothing): called with the
/// actor's Lua_Actor_Data as light userdata, answers the object.
using Lua_Actor_Object_Maker = int (*)(lua_State* state);
/// Keeps maker in the script state for the actors' state functions (null: they get nil).
void Set_Lua_Actor_Object_Maker(lua_State* state, Lua_Actor_Object_Maker maker);
/// Pushes the actor's object made by the maker the script state keeps; nil when it keeps none.
void Push_Lua_Actor_Object(lua_State* state, const Lua_Actor_Data& data);

/// One state's link to Lua: its parameter table and calls of its functions.
class Actor_Lua_Interface {
public:
    Actor_Lua_Interface(lua_State* state, const Actor_Function_Map* functions, Lua_Actor_Data* actor);
    ~Actor_Lua_Interface();
    Actor_Lua_Interface(const Actor_Lua_Interface&) = delete;
    Actor_Lua_Interface& operator=(const Actor_Lua_Interface&) = delete;

    /// A new table with a shallow copy of the map's Local_Params (empty when it has none).
    void Init_Local_Params();
    /// Copies the defaults over the table again; with a base reference, sets "base" to it.
    void Reset_Local_Params(JQZ_ORVO::s32 base_ref);
    bool Has_Function(JQZ_ORVO::u32 function_id) const;
    /// function(params, actor, number); a Lua error is logged and the game goes on.
    void Call(JQZ_ORVO::u32 function_id, float number);
    JQZ_ORVO::s32 Get_Local_Params_Ref() const { return m_local_params_id; }

private:
    lua_State* m_lua;
    JQZ_ORVO::s32 m_local_params_id;
    const Actor_Function_Map* m_lua_params;
    Lua_Actor_Data* m_lua_actor_info;
};

/// One entry of the definition's states.
class Actor_Lua_State : public JQZ_ORVO::Ref_Counted {
public:
    Actor_Lua_State(lua_State* state, const Actor_Function_Map* functions, Lua_Actor_Data* actor, JQZ_ORVO::s32 base_ref,
                    JQZ_ORVO::u32 name_id);
    virtual void Enter();
    virtual void Update(float dt);
    virtual void Exit();
    Actor_Lua_Interface& Get_Interface() { return m_interface; }
    JQZ_ORVO::u32 Get_Name_Id() const { return m_name_id; }

protected:
    Actor_State_Owner* Owner() const;

    Actor_Lua_Interface m_interface;
    JQZ_ORVO::s32 m_base_ref;
    JQZ_ORVO::u32 m_name_id;
    Lua_Actor_Data* m_actor;
};

/// The main table: Init instead of Enter, and the hit and death calls.
class Actor_Main_State : public Actor_Lua_State {
public:
    Actor_Main_State(lua_State* state, const Actor_Function_Map* functions, Lua_Actor_Data* actor);
    /// Init: the defaults back, then the script's Init.
    void Enter() override;
    void Call_On_Hit();
    void Call_On_Killed();
};

/// One actor's state machine.
class Actor_State_Handler {
public:
    Actor_State_Handler(lua_State* state, Entity_Base* actor, const Actor_Def& def);
    ~Actor_State_Handler();
    Actor_State_Handler(const Actor_State_Handler&) = delete;
    Actor_State_Handler& operator=(const Actor_State_Handler&) = delete;

    /// The main Init, then the definition's start state.
    void Restart();
    /// Leaves the current state (unless it is index) and enters index.
    void Change_State(JQZ_ORVO::u32 index);
    /// The current state's Update and the main Update; a requested change is posted as an event.
    void Update(float dt);
    void Call_On_Hit() { m_main->Call_On_Hit(); }
    void Call_On_Killed() { m_main->Call_On_Killed(); }

    JQZ_ORVO::u32 Get_Cur_State_Id() const { return m_cur_state; }
    JQZ_ORVO::u32 Get_Prev_State_Id() const { return m_prev_state; }
    JQZ_ORVO::u32 Get_Next_State_Id() const { return m_next_state; }
    void Set_Next_State_Id(JQZ_ORVO::u32 index) { m_next_state = index; }
    void Disable_State_Update() { m_update_disabled = true; }
    bool Is_State_Update_Disabled() const { return m_update_disabled; }
    Lua_Actor_Data& Get_Actor_Data() { return *m_actor_data; }
    Actor_Main_State& Get_Main_State() { return *m_main; }
    JQZ_ORVO::u32 Get_State_Count() const { return m_states.Size(); }
    Actor_Lua_State& Get_State(JQZ_ORVO::u32 i) { return *m_states[i]; }
    /// The values of the main table's and the current state's parameters (their timers and
    /// counters decide what the actor does next): how many, and their order-free sum.
    void Digest_Params(JQZ_ORVO::u64& count, JQZ_ORVO::u64& sum) const;
    /// The script state the parameter tables live in.
    lua_State* Get_Lua_State() const { return m_lua; }

private:
    lua_State* m_lua;
    JQZ_ORVO::u32 m_cur_state = Actor_State_No_Change;
    JQZ_ORVO::u32 m_prev_state = 0;
    JQZ_ORVO::u32 m_next_state = 0;
    Entity_Base* m_actor;
    const Actor_Def* m_def;
    JQZ_ORVO::Owner_Ptr<Lua_Actor_Data> m_actor_data;
    JQZ_ORVO::Ref_Ptr<Actor_Main_State> m_main;
    JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Actor_Lua_State>> m_states;
    bool m_update_disabled = false;
};

/// Rows (side, 0), (up, 0), (forward, 0), (eye, 1) of a view from eye toward target. A target
/// at the eye or an up along the view gives the identity rotation at the eye.
void Build_Look_At_Matrix(JQZ_ORVO::Mtx44& out, const JQZ_ORVO::Vec3& eye, const JQZ_ORVO::Vec3& target,
                          const JQZ_ORVO::Vec3& up);
