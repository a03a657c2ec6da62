// Screen_Texts: the menu screens' localised texts by name or id, shared by every screen.
#pragma once

#include "Base/Types.h"
#include "Localization/Tag_DB.h"
#include "System/Localization/Localization_Ids.h"

/// The id of the text of that name; negative when there is none.
inline JQZ_ORVO::s32 Menu_Text_Id(const char* name) { return Localization_Ids::Find_String_Id(name); }

/// The localised text of that id; "" for a negative id.
inline const char* Menu_Text(JQZ_ORVO::s32 id)
{
    return id >= 0 ? L10n::Tag_DB::Get_Text(JQZ_ORVO::u32(id), true) : "";
}

/// The localised text of that name; "" when there is none.
inline const char* Menu_Text(const char* name) { return Menu_Text(Menu_Text_Id(name)); }
