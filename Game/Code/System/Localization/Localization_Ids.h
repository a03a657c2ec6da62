// The game's string ids: a name (for scripts) and a tag id (the key in the text blocks) per id.
#pragma once

#include "Base/Types.h"

struct lua_State;
namespace JQZ_Ombrelite_Jul_2007 { class Script_Instance; }

/// Number of string ids; they run from 0 to l10n__ID_COUNT__ - 1.
constexpr JQZ_ORVO::s32 l10n__ID_COUNT__ = 719;

namespace Localization_Ids {

/// The names by string id; null for the ids that nothing looks up.
extern const char* const g_string_id_names[l10n__ID_COUNT__];

/// The tag id of a string id (0 <= string id < l10n__ID_COUNT__): the minimd5 of its name, or of
/// "l10n_unused_<id>" for an unnamed id. The id function of the tag database.
JQZ_ORVO::u32 Get_Tag_Id(JQZ_ORVO::u32 string_id);
/// The name of a string id, or null (also outside the range).
const char* Get_Name(JQZ_ORVO::s32 string_id);
/// The first string id with exactly this name (case-sensitive), or -1 (also for null).
JQZ_ORVO::s32 Find_String_Id(const char* name);
/// Lua "LOCALIZATION_get_string_id" (name) -> the string id as a number, -1 included.
int Lua_Get_String_Id(lua_State* state, int arg_count, JQZ_Ombrelite_Jul_2007::Script_Instance* instance);
/// Registers "LOCALIZATION_get_string_id" on the instance.
void Register_Lua(JQZ_Ombrelite_Jul_2007::Script_Instance& instance);

} // namespace Localization_Ids
