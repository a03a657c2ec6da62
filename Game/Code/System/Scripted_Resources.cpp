// Scripted resources: add_resource, the mapping of resource names, and sets built from scripts.
#include "System/Scripted_Resources.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/MiniMD5_Registry.h"
#include "Exceptions/Assert.h"
#include "Util/Lua_Minimd5.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Scripting.h"
#include "System/Game_Resources.h"
#include "System/Master_Stream_Container.h"

#include "lauxlib.h"
#include "lua.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

u32 Scripted_Resource_Mapper::Map(u32 mapping_id)
{
    // Find gives a pointer, so a file id of 0 that was stored is still told apart from an unmapped
    // id.
    if (const u32* file_id = m_ids.Find(mapping_id))
        return *file_id;
    MiniMD5_Registry* registry = MiniMD5_Registry::Instance();
    JQZ_LOG_ERROR("Requested resource <%s> not mapped, crashing!",
                  registry ? registry->Get_Name(mapping_id, "<unknown>") : "<unknown>");
    JQZ_ASSERT_MSG(false, "Requested resource not found/mapped!");
    return 0;
}

void Scripted_Resources::Register_Functions(lua_State*)
{
    Set_Owner_Pointer(this);
    Set_Global_Int("RES_PROTO", Resource_Both_Scene_Manifests);
    Set_Global_Int("RES_PARTICLE", Resource_Particle);
    Set_Global_Int("RES_BLEND_ANIM", Resource_Blend_Anim);
    Register_Instance_Function("add_resource", Add_Resource);
    Register_Instance_Function("minimd5_from_hex", Lua_Minimd5_From_Hex);
}

int Scripted_Resources::Add_Resource(lua_State* L, int n, Script_Instance* instance)
{
    // luaL_argerror raises a Lua error and does not return, so the code below can count on two
    // arguments.
    if (n < 2)
        luaL_argerror(L, 0, "Need at least two arguments (resource_type, resource_path, <optional>resource_mapping_id)");
    const u32 type = static_cast<u32>(luaL_checkinteger(L, 1));
    // A resource the data knows only by its id comes as that minimd5 value.
    u32 file_id = 0;
    // A string argument is hashed into the id; anything that is neither an id nor convertible to a
    // string raises a Lua error in luaL_checkstring.
    if (!Lua_To_Light_Id(L, 2, file_id))
        file_id = JQZ_Core_Dec_2005::Generate_MiniMD5(luaL_checkstring(L, 2));
    auto* self = static_cast<Scripted_Resources*>(instance);
    // An explicit nil counts as no mapping. For add_resource(RES_PARTICLE, "a", "b"), the hash of
    // "b" maps to the hash of "a", and the hash of "a" is what gets loaded.
    if (n >= 3 && !lua_isnil(L, 3))
        self->m_mapper->Set(JQZ_Core_Dec_2005::Generate_MiniMD5(luaL_checkstring(L, 3)), file_id);
    self->m_set->Load(type, file_id);
    return 0;
}

Ref_Ptr<Resource_Set> Create_Scripted_Resource_Set(u32 set_id, u32 script_id)
{
    // The set and the script instance share this one mapper, so mappings the script adds are
    // visible through the set's mapper too.
    Ref_Ptr<Scripted_Resource_Mapper> mapper(new Scripted_Resource_Mapper());
    Ref_Ptr<Stream> stream;
    if (Master_Stream_Container* container = Master_Stream_Container::Instance())
        container->Get_Stream(stream, 0);
    JQZ_ASSERT_MSG(stream, "The master stream must be open before the game's resource sets.");
    Ref_Ptr<Resource_Set> set;
    // Reached without a stream only if the assert lets execution go on; the caller then gets a
    // null set.
    if (!stream)
        return set;
    Create_Resource_Set(set, set_id, stream, mapper);
    Scripting* scripting = Scripting::Instance();
    // Here the caller gets a set that is not null, but none of the script's resources were
    // requested into it.
    if (!scripting) {
        JQZ_LOG_ERROR("Cannot run resource script %d: no scripting service.", static_cast<int>(script_id));
        return set;
    }
    // The instance lives on the stack, so its address must not be used after this function
    // returns. It holds its own references to the set and the mapper while the script runs.
    Scripted_Resources instance(set, mapper);
    scripting->Start_Instance(script_id, &instance);
    return set;
}
