// Hit_Reaction_Table: storing and looking up reactions; the global upgrade values.
#include "Game/Entities/Actors/Hit_Reaction_Table.h"

using namespace JQZ_ORVO;

// Stores knock-back vectors per owner under a key packed from the hit and two flags, and holds the
// upgrade values, which start at zero.
Upgrade_Params g_upgrade_params = {};

void Hit_Reaction_Table::Set(u32 owner, u32 hit, bool first, bool second, const Vec2& reaction)
{
    m_owners[owner][Reaction_Key(hit, first, second)] = reaction;
}

const Vec2* Hit_Reaction_Table::Lookup(u32 primary, u32 fallback, u32 hit, bool first, bool second) const
{
    const u32 key = Reaction_Key(hit, first, second);
    for (const u32 owner : {primary, fallback}) {
        const auto it = m_owners.find(owner);
        // An owner that is known but lacks this key also leads on to the fallback.
        if (it == m_owners.end())
            continue;
        const auto reaction = it->second.find(key);
        if (reaction != it->second.end())
            return &reaction->second;
    }
    return nullptr;
}
