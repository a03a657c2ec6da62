// Screen_Texts: the menu screens' localised texts by name or id, shared by every screen.
#pragma once

#include "Base/Types.h"
#include "Game/World/World_Topology.h"
#include "Localization/Tag_DB.h"
#include "System/Localization/Localization_Ids.h"

#include <cstdio>

/// The id of the text of that name; negative when there is none.
inline JQZ_ORVO::s32 Menu_Text_Id(const char* name) { return Localization_Ids::Find_String_Id(name); }

/// The localised text of that id; "" for a negative id.
inline const char* Menu_Text(JQZ_ORVO::s32 id)
{
    return id >= 0 ? L10n::Tag_DB::Get_Text(JQZ_ORVO::u32(id), true) : "";
}

/// The localised text of that name; "" when there is none.
inline const char* Menu_Text(const char* name) { return Menu_Text(Menu_Text_Id(name)); }

/// "Chapter: place" for a level of one of the seven chapters; the place alone for a level of none
/// (its group has no name to show) or when asked to.
inline void Menu_Place_Title(char* out, JQZ_ORVO::u32 size, const World_Topology& topology, JQZ_ORVO::u32 level,
                             bool place_only = false)
{
    const JQZ_ORVO::s32 group = topology.Get_Level_Group_Index(level);
    const char* place = Menu_Text(topology.Get_Level_Text_Id(level));
    if (place_only || group < 0 || group > 6)
        std::snprintf(out, size, "%s", place);
    else
        std::snprintf(out, size, "%s: %s", Menu_Text(World_Topology::Get_Group_Text_Id(group)), place);
}
