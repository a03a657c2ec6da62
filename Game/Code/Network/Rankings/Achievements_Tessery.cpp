// Achievements_Tessery: without an achievements object (tests, tools) every call does nothing.
#include "Network/Rankings/Achievements_Tessery.h"

#include "Core/Log.h"
#include "Network/Rankings/Achievements.h"
#include "Online/Online_Interfaces.h"

using namespace JQZ_ORVO;

// Gives gameplay free functions over the current achievements object, which they look up afresh on
// each call. Without one, queries answer false or 0 and changes are dropped, so callers need no
// check of their own. The object must be created first, and the application id comes from the
// layer at that moment.
void Create_Achievements(Owner_Ptr<Achievements>& out)
{
    ISteamUtils* utils = SteamUtils();
    Create_Achievements_Steam(out, utils != nullptr ? u64(utils->GetAppID()) : 0);
}

bool Unlock_Achievement(s32 index)
{
    Achievements* achievements = Achievements::Instance();
    if (achievements == nullptr)
        return false;
    // The line is written whether or not the platform took the unlock.
    const bool unlocked = achievements->Unlock(index, 0);
    JQZ_LOG_WARNING("------ Achievement %d unlocked ------", index);
    return unlocked;
}

bool Is_Achievement_Unlocked(s32 index)
{
    Achievements* achievements = Achievements::Instance();
    return achievements != nullptr && achievements->Is_Unlocked(index);
}

void Get_Achievement_Stat(s32 stat, s32* out)
{
    // Both branches cover the output: the object fills it when there is one, otherwise it becomes
    // 0. A null pointer is accepted either way.
    if (Achievements* achievements = Achievements::Instance())
        achievements->Get_Stat(stat, out);
    else if (out != nullptr)
        *out = 0;
}

void Set_Achievement_Stat_At_Least(s32 stat, s32 value)
{
    if (Achievements* achievements = Achievements::Instance())
        achievements->Set_Stat_At_Least(stat, value);
}
