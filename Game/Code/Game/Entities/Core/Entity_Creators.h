// Entity creators: the built-in classes' creators, actor creators and entity templates.
#pragma once

#include "Game/Entities/Actors/Entity_Definition_Manager.h"

#include <map>

namespace JQZ_Ombrelite_Jul_2007 {
class Script_Instance;
}

/// Builds the class its actor definition names, with the definition script's Lua state.
class Actor_Creator : public Callback_Interface {
public:
    Actor_Creator(Entity_Def_Manager* manager, lua_State* state, const Actor_Def* def)
        : m_manager(manager), m_state(state), m_def(def) {}
    Entity_Base* Create(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation) override;
    const Actor_Def* Get_Def() const { return m_def; }

private:
    Entity_Def_Manager* m_manager;
    lua_State* m_state;
    const Actor_Def* m_def;
};

/// A base definition with property overrides applied after the base is built.
class Entity_Template : public Callback_Interface {
public:
    /// An override's kind and value.
    struct Value {
        enum Kind : JQZ_ORVO::u32 { kind_number = 0, kind_id = 1, kind_bool = 2 };
        JQZ_ORVO::u32 kind;
        float number;
        JQZ_ORVO::u32 id;
        bool flag;
    };

    Entity_Template(Entity_Def_Manager* manager, JQZ_ORVO::u32 base_id) : m_manager(manager), m_base_id(base_id) {}
    /// Builds the base through the manager, then sets each override in ascending property-id order.
    Entity_Base* Create(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation) override;
    void Set_Override(JQZ_ORVO::u32 property_id, const Value& value) { m_overrides[property_id] = value; }
    JQZ_ORVO::u32 Get_Base_Id() const { return m_base_id; }
    const std::map<JQZ_ORVO::u32, Value>& Get_Overrides() const { return m_overrides; }

private:
    Entity_Def_Manager* m_manager;
    JQZ_ORVO::u32 m_base_id;
    std::map<JQZ_ORVO::u32, Value> m_overrides;
};

/// ENTITY_DEF_template(name, base name, table) of the definition script.
int Lua_Entity_Def_Template(lua_State* state, int arg_count, JQZ_Ombrelite_Jul_2007::Script_Instance* instance);
