// Online_Presence: kept locally; the local online backend has no one to show it to.
#include "Network/Online_Presence.h"

namespace {
JQZ_ORVO::s32 g_presence = -1;
}

void Set_Online_Presence(JQZ_ORVO::s32 kind) { g_presence = kind; }
JQZ_ORVO::s32 Get_Online_Presence() { return g_presence; }
