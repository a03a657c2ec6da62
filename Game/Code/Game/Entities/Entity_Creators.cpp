// Entity creators: registration of the built-in creators, actor classes and templates.
#include "Game/Entities/Entity_Creators.h"

#include "Core/MiniMD5.h"

#include "lauxlib.h"
#include "lua.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

Entity_Base* Actor_Creator::Create(u32 obj_id, const Vec2& position, float rotation)
{
    return m_manager->Create_By_Class(*m_def, m_state, obj_id, position, rotation);
}

Entity_Base* Entity_Template::Create(u32 obj_id, const Vec2& position, float rotation)
{
    return m_manager->Create_Entity(m_base_id, obj_id, position, rotation);
}

void Entity_Def_Manager::Register_Creators() {}

void Entity_Def_Manager::Register_Actor_Creator(u32 actor_type, lua_State* state)
{
    const Actor_Def* def = Find_Definition(actor_type);
    if (def != nullptr)
        Register_Factory(actor_type, Ref_Ptr<Callback_Interface>(new Actor_Creator(this, state, def)));
}

Entity_Base* Entity_Def_Manager::Create_By_Class(const Actor_Def&, lua_State*, u32, const Vec2&, float)
{
    return nullptr;
}

int Lua_Entity_Def_Template(lua_State* state, int, JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    const char* name = luaL_checkstring(state, 1);
    const char* base_name = luaL_checkstring(state, 2);
    luaL_checktype(state, 3, LUA_TTABLE);
    Entity_Def_Manager* manager = static_cast<Entity_Def_Script*>(instance)->Get_Manager();
    Ref_Ptr<Entity_Template> entity_template(new Entity_Template(manager, Generate_MiniMD5(base_name)));
    lua_pushnil(state);
    while (lua_next(state, 3) != 0) {
        // Only string keys name properties; the key is copied so that lua_next can go on.
        if (lua_type(state, -2) == LUA_TSTRING) {
            Entity_Template::Value value{};
            const int kind = lua_type(state, -1);
            if (kind == LUA_TNUMBER || (kind == LUA_TSTRING && lua_isnumber(state, -1))) {
                value.kind = Entity_Template::Value::kind_number;
                value.number = static_cast<float>(lua_tonumber(state, -1));
            } else if (kind == LUA_TBOOLEAN) {
                value.kind = Entity_Template::Value::kind_bool;
                value.flag = lua_toboolean(state, -1) != 0;
            } else if (kind == LUA_TSTRING) {
                value.kind = Entity_Template::Value::kind_id;
                value.id = Generate_MiniMD5(lua_tostring(state, -1));
            } else {
                lua_pop(state, 1);
                continue;
            }
            lua_pushvalue(state, -2);
            entity_template->Set_Override(Generate_MiniMD5(lua_tostring(state, -1)), value);
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
    }
    manager->Register_Factory(Generate_MiniMD5(name), Ref_Ptr<Callback_Interface>(entity_template.Get()));
    return 0;
}
