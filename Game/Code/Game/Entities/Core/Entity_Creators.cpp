// Entity creators: registration of the kinds' built-in creators, actor classes and templates.
#include "Game/Entities/Core/Entity_Creators.h"

#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Core/Entity_Base.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include "lauxlib.h"
#include "lua.h"

#include <new>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// A creator that calls a constructor through make.
class Built_In_Creator : public Callback_Interface {
public:
    using Make = Entity_Kinds::Make;
    explicit Built_In_Creator(Make make) : m_make(make) {}
    Entity_Base* Create(u32 obj_id, const Vec2& position, float rotation) override
    {
        return m_make(obj_id, position, rotation);
    }

private:
    Make m_make;
};

// Templates naming templates nest; a chain deeper than this is taken for a loop.
constexpr s32 k_Max_Template_Depth = 16;
// Shared by all templates, since each step of a chain runs Create on a different object and a
// member could not see the total depth. It is a plain counter, so templates must be created on one
// thread.
s32 g_template_depth = 0;

} // namespace

// The class is picked from the definition at each creation, not at registration. Definition and
// Lua state are kept by pointer, so both must outlive this creator.
Entity_Base* Actor_Creator::Create(u32 obj_id, const Vec2& position, float rotation)
{
    return m_manager->Create_By_Class(*m_def, m_state, obj_id, position, rotation);
}

Entity_Base* Entity_Template::Create(u32 obj_id, const Vec2& position, float rotation)
{
    // A template that names itself passes this test at depths 0 to 15; the seventeenth nested call
    // finds 16 and returns null, which then unwinds through the sixteen outer calls.
    if (g_template_depth >= k_Max_Template_Depth) {
        JQZ_LOG_ERROR("Entity template 0x%08X: bases nest too deep (a loop?); nothing created", m_base_id);
        return nullptr;
    }
    ++g_template_depth;
    Entity_Base* entity = m_manager->Create_Entity(m_base_id, obj_id, position, rotation);
    // Lowered before the null test, so a failed base still leaves the counter balanced.
    --g_template_depth;
    if (entity == nullptr)
        return nullptr;
    Lua_Accessor& accessor = entity->Get_Accessor();
    // A base that is itself a template has already applied its own overrides inside Create_Entity,
    // so the outermost template's value wins.
    for (const auto& [property_id, value] : m_overrides) {
        const Lua_Accessor_Record* record = accessor.Find(property_id);
        // A property that this object does not bind is skipped, and the remaining overrides still
        // apply.
        if (record == nullptr)
            continue;
        switch (value.kind) {
        case Value::kind_number:
            record->Set(Lua_Attribute_Value::Number(value.number));
            break;
        case Value::kind_bool:
            record->Set(Lua_Attribute_Value::Bool(value.flag));
            break;
        case Value::kind_id:
        default:
            // A name given to an int property stores its id too.
            if (record->m_kind == Lua_Accessor_Record::kind_int)
                *static_cast<s32*>(record->m_address) = static_cast<s32>(value.id);
            else
                record->Set(Lua_Attribute_Value::Id(value.id));
            break;
        }
    }
    return entity;
}

void Entity_Def_Manager::Register_Creators()
{
    for (u32 i = 0; i < m_kinds.built_in_count; ++i) {
        const Entity_Kinds::Built_In& built_in = m_kinds.built_ins[i];
        // A null name means the key already holds the id; otherwise the id is the hash of the
        // name.
        const u32 id = built_in.name != nullptr ? Generate_MiniMD5(built_in.name) : built_in.key;
        Register_Factory(id, Ref_Ptr<Callback_Interface>(new Built_In_Creator(built_in.make)));
    }
}

// An actor type without a definition registers nothing.
void Entity_Def_Manager::Register_Actor_Creator(u32 actor_type, lua_State* state)
{
    const Actor_Def* def = Find_Definition(actor_type);
    if (def != nullptr)
        Register_Factory(actor_type, Ref_Ptr<Callback_Interface>(new Actor_Creator(this, state, def)));
}

Entity_Base* Entity_Def_Manager::Create_By_Class(const Actor_Def& def, lua_State* state, u32 obj_id,
                                                  const Vec2& position, float rotation)
{
    // The first entry with a matching class id wins; a class that matches none becomes an
    // Actor_Enemy.
    for (u32 i = 0; i < m_kinds.actor_class_count; ++i) {
        const Entity_Kinds::Actor_Class& entry = m_kinds.actor_classes[i];
        if (entry.class_id == def.actor_class)
            return entry.make(def, state, obj_id, position, rotation);
    }
    return new (std::nothrow) Actor_Enemy(obj_id, position, rotation, def, state);
}

int Lua_Entity_Def_Template(lua_State* state, int, JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    // These checks leave through a Lua error on a bad argument, so they run before the template is
    // allocated.
    const char* name = luaL_checkstring(state, 1);
    const char* base_name = luaL_checkstring(state, 2);
    luaL_checktype(state, 3, LUA_TTABLE);
    Entity_Def_Manager* manager = static_cast<Entity_Def_Script*>(instance)->Get_Manager();
    // Only the base's id is stored. It is looked up at creation, so the base may be registered
    // after this template.
    Ref_Ptr<Entity_Template> entity_template(new Entity_Template(manager, Generate_MiniMD5(base_name)));
    // The nil key starts the traversal; each lua_next then replaces the key with the next key and
    // its value.
    lua_pushnil(state);
    while (lua_next(state, 3) != 0) {
        // Only string keys name properties; the key is copied so that lua_next can go on.
        if (lua_type(state, -2) == LUA_TSTRING) {
            Entity_Template::Value value{};
            const int kind = lua_type(state, -1);
            // Numeric strings are tested before other strings, so "12" is stored as the number 12
            // and not as a hashed name.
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
                // Tables, functions and other kinds are ignored; popping just the value leaves the
                // key that lua_next needs.
                lua_pop(state, 1);
                continue;
            }
            lua_pushvalue(state, -2);
            entity_template->Set_Override(Generate_MiniMD5(lua_tostring(state, -1)), value);
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
    }
    // The local reference ends on return, so the factory's reference is what keeps the template
    // alive.
    manager->Register_Factory(Generate_MiniMD5(name), Ref_Ptr<Callback_Interface>(entity_template.Get()));
    return 0;
}
