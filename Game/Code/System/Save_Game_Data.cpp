// Save_Game_Data_Impl: registration of the fixed elements, the image and the script-declared globals.
#include "System/Save_Game_Data_Impl.h"

#include "Core/Log.h"

#include <cstring>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Zero-initialised: the empty entity variable table, too large for the stack.
const Entity_Variables g_empty_entity_variables{};

// Walks the list in order of definition. The list keeps ownership of the global whose pointer is
// returned.
template <class T>
Script_Global<T>* Find_Global(Vector<Owner_Ptr<Script_Global<T>>>& globals, const char* name)
{
    if (!name)
        return nullptr;
    for (Owner_Ptr<Script_Global<T>>& global : globals)
        if (global->m_name == name)
            return global.Get();
    return nullptr;
}

// Adds a script global to both the serializer and its typed list. A name that is null, empty, too
// long or already registered returns false before anything is changed.
template <class T>
bool Define_Global(Stored_Data_Serializer& serializer, Vector<Owner_Ptr<Script_Global<T>>>& globals,
                   const char* name, const T& value)
{
    // The names come from a script: checked here, never left to the serializer's assertions.
    if (!name || !*name || std::strlen(name) > Stored_Data_Serializer::Max_Name_Length ||
        serializer.Find_Element(name))
        return false;
    // Each global has its own heap allocation, so the holder registered with the serializer keeps
    // its address when the list grows.
    Owner_Ptr<Script_Global<T>> global(new Script_Global<T>());
    global->m_name = name;
    // The name passed is the global's own copy, which lives as long as the holder and does not
    // depend on the script's string.
    global->m_value.Register(&serializer, global->m_name.C_Str(), 1, value);
    globals.Append(std::move(global));
    return true;
}

} // namespace

// The order matters: the serializer must exist before a holder registers, and the image can be
// measured only once every element is in.
Save_Game_Data_Impl::Save_Game_Data_Impl()
{
    Create_Stored_Data_Serializer(m_serializer);
    Stored_Data_Serializer* s = m_serializer.Get();
    m_session.Register(s, "m_game_session_params", 1, Game_Session_Parameters::Make_Default());
    m_time_played.Register(s, "m_time_played", 1, 0.0f);
    m_entity_variables.Register(s, "m_entity_variables", 1, g_empty_entity_variables);
    m_progress_1.Register(s, "m_player_progress_1", 1, Player_Progress::Make_Default());
    m_progress_2.Register(s, "m_player_progress_2", 1, Player_Progress::Make_Default());
    m_last_checkpoint.Register(s, "m_last_checkpoint", 1, Saved_Location{{0, 0}});
    m_last_teleporter.Register(s, "m_last_challenge_teleporter", 1, Saved_Location{{0, 0}});
    m_world_status.Register(s, "m_world_status", 1, World_Status::Make_Default());
    m_part_check.Register(s, Save_Part_Check_Name, Save_Part_Check_Version, Save_Part_Check{});
    // Runs after the fixed elements are registered, so a script global named "m_time_played" is
    // refused as a duplicate.
    Run_Game_Variables_Script();
    // Measured by writing a complete image, so the size covers the script's globals too.
    m_image_size = m_serializer->Write_All().Size();
    JQZ_LOG("++ Current save game size is %d bytes.", static_cast<int>(m_image_size));
}

Save_Game_Data_Impl::~Save_Game_Data_Impl()
{
    // The holders leave before the serializer that lists them.
    m_ints.Clear();
    m_bools.Clear();
}

// A null start or reversed range fails here; an empty range is still passed to the serializer,
// which decides.
bool Save_Game_Data_Impl::Read_Image(const u8* begin, const u8* end)
{
    if (!begin || end < begin)
        return false;
    if (!m_serializer->Read_All(begin, static_cast<u32>(end - begin)))
        return false;
    // Entries are filled in on a copy, which goes back through Set only when something was filled.
    World_Status status = m_world_status.Get();
    if (status.Fill_Empty_Entries())
        m_world_status.Set(status);
    return true;
}

void Save_Game_Data_Impl::Write_Image(Byte_Array& out) const { out = m_serializer->Write_All(); }

// Bools and ints have separate lists but share one serializer, so a name defined as an int cannot
// be defined again as a bool.
bool Save_Game_Data_Impl::Define_Bool(const char* name, bool value)
{
    return Define_Global(*m_serializer, m_bools, name, value);
}

bool Save_Game_Data_Impl::Define_Int(const char* name, s32 value)
{
    return Define_Global(*m_serializer, m_ints, name, value);
}

// Searches the bools only: the name of an int global gives null here.
Save_Game_Data::Value<bool>* Save_Game_Data_Impl::Find_Bool(const char* name)
{
    Script_Global<bool>* global = Find_Global(m_bools, name);
    return global ? &global->m_value : nullptr;
}

Save_Game_Data::Value<s32>* Save_Game_Data_Impl::Find_Int(const char* name)
{
    Script_Global<s32>* global = Find_Global(m_ints, name);
    return global ? &global->m_value : nullptr;
}

void Create_Save_Game_Data(Ref_Ptr<Save_Game_Data>& out) { out = new Save_Game_Data_Impl(); }
