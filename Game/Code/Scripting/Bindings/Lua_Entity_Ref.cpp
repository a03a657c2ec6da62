// Lua_Entity_Ref: bound entity objects and the entities they name.
#include "Scripting/Bindings/Lua_Entity_Ref.h"

#include "Game/Entities/Core/Entity_Manager.h"
#include "Scripting/Bindings/Lua_Game_Services.h"

// Scripts hold an entity as a small bound object of id and level: the push fills that storage, and
// the two readers take it back as a plain pointer. The entity is looked up again on every read, so
// a caller must handle null each time.
void Lua_Push_Entity_Ref(lua_State* L, Lua_Class_Entry* class_table, JQZ_ORVO::s32 entry_count, const char* class_name,
                         JQZ_ORVO::u32 obj_id, Level_Services* level)
{
    auto* ref = static_cast<Lua_Entity_Ref*>(
        Lua_Push_Bound_Object(L, class_table, entry_count, nullptr, sizeof(Lua_Entity_Ref), false, class_name));
    ref->obj_id = obj_id;
    ref->level = level;
}

Level_Services* Lua_Ref_Level(void* object) { return static_cast<const Lua_Entity_Ref*>(object)->level; }

Entity_Base* Lua_Ref_Entity(void* object)
{
    const auto* ref = static_cast<const Lua_Entity_Ref*>(object);
    Entity_Manager* entities = Script_Services(ref->level)->Get_Entity_Manager();
    return entities != nullptr ? entities->Get_Entity(ref->obj_id) : nullptr;
}
