// Entity_Def_Manager: the definition script's functions and constants, creation and preloading.
#include "Game/Entities/Actors/Entity_Definition_Manager.h"

#include "Game/Entities/Core/Entity_Creators.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Lua_Set_Obj_Param.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Proto/Proto_Pool.h"
#include "Game/World/Particle_Manager.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "System/Localization/Localization_Ids.h"
#include "Scripting/Support/Lua_Error.h"
#include "Scripting/Support/Lua_Enums.h"
#include "Scripting/Script_Math.h"
#include "Scripting/Scripting.h"

#include "lauxlib.h"
#include "lua.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_Ombrelite_Jul_2007::Script_Instance;

namespace {

// The render slot registered effects are made for: in front of the gameplay layer's scene.
constexpr s32 preload_render_slot = 10;

Entity_Def_Manager* Manager_Of(Script_Instance* instance)
{
    return static_cast<Entity_Def_Script*>(instance)->Get_Manager();
}

void Check_Arguments(lua_State* state, int arg_count, int needed)
{
    if (arg_count != needed)
        Lua_Error_Printf(state, "Need %d parameters", needed);
}

int Lua_Register_Def(lua_State* state, int arg_count, Script_Instance* instance)
{
    Check_Arguments(state, arg_count, 1);
    luaL_checktype(state, 1, LUA_TTABLE);
    lua_pushvalue(state, 1);
    Actor_Def def;
    const bool valid = Read_Actor_Def(state, def);
    lua_pop(state, 1);
    if (valid)
        Manager_Of(instance)->Store_Definition(def, state);
    return 0;
}

int Lua_Register_Particle(lua_State* state, int arg_count, Script_Instance* instance)
{
    Check_Arguments(state, arg_count, 1);
    const u32 id = Generate_MiniMD5(luaL_checkstring(state, 1));
    Manager_Of(instance)->Register_Particle(id);
    lua_pushlightuserdata(state, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
    return 1;
}

int Lua_Reset_All(lua_State*, int, Script_Instance* instance)
{
    Manager_Of(instance)->Reset();
    return 0;
}

// An integer argument, refused when it is no whole number inside [low, high].
s32 Check_Integer(lua_State* state, int arg, s32 low, s32 high)
{
    const lua_Number v = luaL_checknumber(state, arg);
    const double d = static_cast<double>(v);
    if (!(d >= static_cast<double>(low) && d <= static_cast<double>(high)) || std::floor(d) != d)
        Lua_Error_Printf(state, "Argument %d must be a whole number from %d to %d", arg, low, high);
    return static_cast<s32>(v);
}

int Lua_Set_Upgrade_Count(lua_State* state, int arg_count, Script_Instance*)
{
    Check_Arguments(state, arg_count, 3);
    const s32 index = Check_Integer(state, 1, 1, static_cast<s32>(Upgrade_Params::max_values));
    const s32 value = Check_Integer(state, 2, -2147483647 - 1, 2147483647);
    const u32 kind = luaL_checknumber(state, 3) == 0 ? 0u : 1u;
    g_upgrade_params.values[kind][index - 1] = value;
    // The count is the number of values in use: the highest index set so far.
    if (g_upgrade_params.counts[kind] < static_cast<u32>(index))
        g_upgrade_params.counts[kind] = static_cast<u32>(index);
    return 0;
}

// Notes a script's setting of either value a gate's entry margin is made of, checked once the
// script has run (the two may come in either order).
void Note_Gate_Margin_Value(lua_State* state, Script_Instance* instance)
{
    if (lua_type(state, 1) != LUA_TSTRING)
        return;
    const char* name = lua_tostring(state, 1);
    if (std::strcmp(name, "transition_entry_extra") == 0 || std::strcmp(name, "collision_width") == 0)
        Manager_Of(instance)->Note_Gate_Margin_Set();
}

int Lua_Set_Entity_Attribute(lua_State* state, int, Script_Instance* instance)
{
    Note_Gate_Margin_Value(state, instance);
    return Lua_Set_Obj_Param(state, Manager_Of(instance)->Get_Entity_Attributes());
}

int Lua_Set_Player_Attribute(lua_State* state, int, Script_Instance* instance)
{
    Note_Gate_Margin_Value(state, instance);
    return Lua_Set_Obj_Param(state, Manager_Of(instance)->Get_Player_Attributes());
}

int Lua_Register_Hit_Reaction(lua_State* state, int arg_count, Script_Instance* instance)
{
    Check_Arguments(state, arg_count, 5);
    // An id as light userdata, else a whole number (a wider light userdata is refused there).
    u32 owner = 0;
    if (!JQZ_Ombrelite_Jul_2007::Lua_To_Light_Id(state, 1, owner))
        owner = static_cast<u32>(Check_Integer(state, 1, 0, 2147483647));
    const u32 hit = static_cast<u32>(Check_Integer(state, 2, 0, 2147483647));
    luaL_checktype(state, 3, LUA_TBOOLEAN);
    luaL_checktype(state, 4, LUA_TBOOLEAN);
    const Vec3 v = JQZ_Ombrelite_Jul_2007::Lua_Check_Vec3(state, 5);
    Manager_Of(instance)->Get_Hit_Reactions().Set(owner, hit, lua_toboolean(state, 3) != 0, lua_toboolean(state, 4) != 0,
                                                  Vec2{v.x, v.y});
    return 0;
}

int Lua_Boss_Is_Easy(lua_State* state, int, Script_Instance*)
{
    lua_pushboolean(state, 0);
    return 1;
}

struct Constant {
    const char* name;
    s32 value;
};

const Constant k_Constants[] = {
    {"HEALTH_IMMORTAL", 0}, {"HIT_POS_PLAYER", 65534}, {"HIT_VEL_PLAYER", 65535},
    {"MOVE_MODE_NONE", 0}, {"MOVE_MODE_NORMAL", 1}, {"MOVE_MODE_PATTERN", 2}, {"MOVE_MODE_HUGGER", 3},
    {"STOP_NONE", 0}, {"STOP_LEDGE", 1}, {"STOP_WALL", 2}, {"STOP_LEDGE_WALL", 3},
    {"CH_DIR_NONE", 0}, {"CH_DIR_ENEMIES", 1}, {"CH_DIR_COL_BOX", 2}, {"CH_DIR_ALL", 3},
    {"FLOW_ALIGN_DARK", -1}, {"FLOW_ALIGN_LIGHT", 1}, {"FLOW_ALIGN_NEUTRAL", 0}, {"FLOW_ALIGN_UNDEFINED", 4},
    {"ALIGN_TYPE_ENEMY", 0}, {"ALIGN_TYPE_PLAYER", 1},
    {"BEHAVIOR_IDLE", 0}, {"BEHAVIOR_PATROL", 1}, {"BEHAVIOR_MOVE_PATH", 2}, {"BEHAVIOR_CHASE_TARGET", 3},
    {"BEHAVIOR_EVADE_TARGET", 4}, {"BEHAVIOR_RETURN_TO_BASE", 5}, {"BEHAVIOR_MOVE_SURFACE", 6},
    {"BEHAVIOR_RAGDOLL", 7},
    {"COLLISION_CIRCLE", 1}, {"COLLISION_BOX", 2},
    {"COL_MODE_NONE", 0}, {"COL_MODE_PLAYER", 1}, {"COL_MODE_ATTACK", 2}, {"COL_MODE_HIT", 4}, {"COL_MODE_ALL", 7},
    {"ENEMY_SMALL", 0}, {"ENEMY_MEDIUM", 1}, {"ENEMY_LARGE", 2}, {"ENEMY_BOSS", 3},
    {"TARGET_PLAYER", 0}, {"TARGET_PLAYER_X", 1}, {"TARGET_PLAYER_Y", 2}, {"TARGET_SPAWN_POS", 3},
    {"TARGET_PATH_NODE", 4}, {"TARGET_PATH_VEL", 5}, {"TARGET_MOVE_DIR", 6}, {"TARGET_FACING_DIR", 7},
    {"TARGET_FACING_RIGHT", 8}, {"TARGET_FACING_LEFT", 9}, {"TARGET_NONE", 10},
    {"ROTATE_NONE", 0}, {"ROTATE_BONE", 1}, {"ROTATE_FACING_DIR", 2}, {"ROTATE_OWNER", 3}, {"ROTATE_CUSTOM", 4},
    {"ROTATE_BONE_NORMAL", 5},
    {"P_ATTACK_NORMAL", 1}, {"P_ATTACK_UPPERCUT", 8}, {"P_ATTACK_SMITE", 16}, {"P_ATTACK_FOCUS_BEAM", 64},
    {"P_ATTACK_CHARGED", 128}, {"P_ATTACK_SHIELD", 256}, {"P_ATTACK_G_STOMP", 512}, {"P_ATTACK_G_LAND", 1024},
    {"P_ATTACK_G_SLIDE", 2048}, {"P_ATTACK_ALL", 65535}, {"P_ATTACK_UNDEFINED", 65535},
    {"P_ATTACK_EXPLOSION", 65534},
    {"UPGRADE_HEALTH", 0}, {"UPGRADE_FLOW", 1},
};

} // namespace

void Entity_Def_Script::Register_Functions(lua_State* state)
{
    m_manager->Register_Functions(*this, state);
}

Owner_Ptr<Entity_Def_Manager> Entity_Def_Manager::Create(const Entity_Kinds& kinds)
{
    return Owner_Ptr<Entity_Def_Manager>(new Entity_Def_Manager(kinds));
}

Entity_Def_Manager::Entity_Def_Manager(const Entity_Kinds& kinds)
    : m_kinds(kinds), m_script(this), m_hit_reactions(new Hit_Reaction_Table())
{
}

Entity_Def_Manager::~Entity_Def_Manager() = default;

void Entity_Def_Manager::Register_Functions(Entity_Def_Script& script, lua_State* state)
{
    script.Set_Owner_Pointer(this);
    // A fresh Lua state: actor creators made for the closed one would hand its address on.
    for (auto it = m_factories.begin(); it != m_factories.end();) {
        if (dynamic_cast<Actor_Creator*>(it->second.Get()) != nullptr)
            it = m_factories.erase(it);
        else
            ++it;
    }
    JQZ_Ombrelite_Jul_2007::Register_Script_Math(state);
    JQZ_Ombrelite_Jul_2007::Register_Engine_Script_Functions(&script);
    if (m_kinds.shared_functions != nullptr)
        m_kinds.shared_functions(&script);
    Set_Lua_Actor_Object_Maker(state, m_kinds.actor_object);
    Register_Lua_Enums(&script);
    Localization_Ids::Register_Lua(script);
    script.Register_Instance_Function("ACTOR_Register_Def", Lua_Register_Def);
    script.Register_Instance_Function("ENTITY_DEF_template", Lua_Entity_Def_Template);
    script.Register_Instance_Function("PARTICLE_register", Lua_Register_Particle);
    script.Register_Instance_Function("ENTITY_DEF_reset_all", Lua_Reset_All);

    script.Set_Global_Bool("IS_PS3", false);
    script.Set_Global_Bool("IS_COOP", m_coop_game);
    for (const Constant& constant : k_Constants)
        script.Set_Global_Int(constant.name, constant.value);

    m_entity_attributes.Clear();
    m_player_attributes.Clear();
    Bind_Static_Attributes(m_entity_attributes, m_player_attributes);
    m_gate_margin_set = false;

    // Every run of the script sets the upgrades afresh, counts included: a new game start must not
    // add to the totals of the one before.
    g_upgrade_params = Upgrade_Params{};

    script.Register_Instance_Function("ENTITY_set_upgrade_count", Lua_Set_Upgrade_Count);
    script.Register_Instance_Function("ENTITY_set_static_attribute", Lua_Set_Entity_Attribute);
    script.Register_Instance_Function("PLAYER_set_static_attribute", Lua_Set_Player_Attribute);
    script.Register_Instance_Function("ENTITY_Register_Custom_Hit_Reaction", Lua_Register_Hit_Reaction);
    script.Register_Instance_Function("BOSS_is_easy", Lua_Boss_Is_Easy);
}

void Entity_Def_Manager::Initialize()
{
    JQZ_LOG("Entity_Manager::Initialize");
    Register_Creators();
    if (JQZ_Ombrelite_Jul_2007::Scripting* scripting = JQZ_Ombrelite_Jul_2007::Scripting::Instance())
        scripting->Start_Instance(Generate_MiniMD5("system.entity_defs.lua"), &m_script);
    // The values the script set are the game's from here on: an arriving player must stand clear
    // of the box where a gate counts the players.
    if (m_gate_margin_set)
        Check_Gate_Entry_Margin();
    m_script.Collect_Garbage();
}

void Entity_Def_Manager::Preload_Level()
{
    const Level_Services* level = m_script.Get_Script_Level();
    // The listed effects are made in front of the gameplay layer's scene, and stay there when spawned
    // without a slot of their own.
    if (Particle_Manager* particles = Level_Particles(level)) {
        const s32 layer = particles->Get_Gameplay_Layer();
        for (const u32 id : m_particles) {
            particles->Get_Effect(layer, id, preload_render_slot);
            particles->Set_Default_Slot(layer, id, preload_render_slot);
        }
    }
    if (Proto_Pool* pool = level != nullptr ? level->proto_pool : nullptr)
        for (const auto& [id, def] : m_definitions)
            if (def.pool_count > 0)
                pool->Preallocate(def.protoscene_id, def.global_protoscene, Actor_Mesh_Id_Attribute,
                                  Actor_Subset_Attribute, static_cast<u32>(def.pool_count));
}

Entity_Base* Entity_Def_Manager::Create_Entity(u32 def_id, u32 obj_id, const Vec2& position, float rotation)
{
    const auto it = m_factories.find(def_id);
    if (it == m_factories.end())
        return nullptr;
    // Hold the creator: a template's creation may run script-registered creators in turn.
    Ref_Ptr<Callback_Interface> creator = it->second;
    return creator->Create(obj_id, position, rotation);
}

bool Entity_Def_Manager::Has_Definition(u32 id) const
{
    return m_factories.find(id) != m_factories.end();
}

const Actor_Def* Entity_Def_Manager::Find_Definition(u32 id) const
{
    const auto it = m_definitions.find(id);
    return it == m_definitions.end() ? nullptr : &it->second;
}

void Entity_Def_Manager::Register_Factory(u32 id, Ref_Ptr<Callback_Interface> creator)
{
    m_factories[id] = creator;
}

void Entity_Def_Manager::Store_Definition(const Actor_Def& def, lua_State* state)
{
    Actor_Def& stored = m_definitions[def.actor_type_md5] = def;
    // A pool keeps a loaded scene for each entity of the kind alive at once, and a level holds no
    // more entities than its table has slots: a larger count could only load scenes no level uses
    // (or fail to reserve room for them in the middle of the level's preload).
    if (stored.pool_count > static_cast<s32>(Entity_Manager::max_entities)) {
        JQZ_LOG_ERROR("Actor '%s': pool_count %d is more than the %u entities a level holds; the actor gets no pool",
                      stored.actor_type_name.c_str(), static_cast<int>(stored.pool_count),
                      static_cast<unsigned>(Entity_Manager::max_entities));
        stored.pool_count = 0;
    }
    Register_Actor_Creator(def.actor_type_md5, state);
}

void Entity_Def_Manager::Reset()
{
    JQZ_LOG("Entity_Def_Manager::Reset");
    m_factories.clear();
    m_hit_reactions.Reset(new Hit_Reaction_Table());
    Register_Creators();
}
