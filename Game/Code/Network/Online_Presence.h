// Online_Presence: what the online platform shows others about this player.
#pragma once

#include "Base/Types.h"

/// Presence kinds.
enum Online_Presence_Kind : JQZ_ORVO::s32 { Online_Presence_Playing = 4 };

/// Sets the rich presence.
void Set_Online_Presence(JQZ_ORVO::s32 kind);
/// The kind set last (-1 before any).
JQZ_ORVO::s32 Get_Online_Presence();
