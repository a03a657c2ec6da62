// Lua_Entity_Ref: what a script's bound entity object holds: the entity's obj id and its level.
#pragma once

#include "Base/Types.h"
#include "Scripting/Support/Lua_Class_Binding.h"

class Entity_Base;
struct Level_Services;

/// The bound object's storage. It keeps the id, not the entity's address: an entity removed while
/// a script keeps its object is then simply gone. It keeps the level, so that the object's members
/// reach the level their entity lives in whichever game's context is current.
struct Lua_Entity_Ref {
    JQZ_ORVO::u32 obj_id;
    Level_Services* level;
};

/// Pushes a new bound object of the class (no data pocket) for entity obj_id of level.
void Lua_Push_Entity_Ref(lua_State* state, Lua_Class_Entry* class_table, JQZ_ORVO::s32 entry_count,
                         const char* class_name, JQZ_ORVO::u32 obj_id, Level_Services* level);
/// The level of the entity that a bound object's storage names.
Level_Services* Lua_Ref_Level(void* object);
/// That entity, found afresh in its level's entity manager (null when it is gone).
Entity_Base* Lua_Ref_Entity(void* object);
