// Hit_Reaction_Table: knock-back vectors by owner (actor type or size class) and hit kind.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec2.h"

#include <map>

class Hit_Reaction_Table {
public:
    /// hit | (first | second << 1) << 12.
    static JQZ_ORVO::u32 Reaction_Key(JQZ_ORVO::u32 hit, bool first, bool second)
    {
        return hit | ((first ? 1u : 0u) | (second ? 2u : 0u)) << 12;
    }
    /// Stores (x, y) for the owner and reaction, replacing an earlier pair.
    void Set(JQZ_ORVO::u32 owner, JQZ_ORVO::u32 hit, bool first, bool second, const JQZ_ORVO::Vec2& reaction);
    /// The pair of the primary owner, else of the fallback owner; null when neither has one.
    const JQZ_ORVO::Vec2* Lookup(JQZ_ORVO::u32 primary, JQZ_ORVO::u32 fallback, JQZ_ORVO::u32 hit, bool first,
                                 bool second) const;

private:
    std::map<JQZ_ORVO::u32, std::map<JQZ_ORVO::u32, JQZ_ORVO::Vec2>> m_owners;
};

/// The health and flow upgrade values that the definition script sets and the shrines read.
struct Upgrade_Params {
    static constexpr JQZ_ORVO::u32 upgrade_cnt = 2;   ///< UPGRADE_HEALTH 0, UPGRADE_FLOW 1
    static constexpr JQZ_ORVO::u32 max_values = 8;
    JQZ_ORVO::u32 counts[upgrade_cnt];                ///< values in use per kind
    JQZ_ORVO::s32 values[upgrade_cnt][max_values];    ///< per kind, value i from 0

    /// Count of a kind (0 for an unknown kind).
    JQZ_ORVO::u32 Get_Count(JQZ_ORVO::u32 kind) const { return kind < upgrade_cnt ? counts[kind] : 0; }
    /// Value i of a kind (0 outside the lists).
    JQZ_ORVO::s32 Get_Value(JQZ_ORVO::u32 kind, JQZ_ORVO::u32 i) const
    {
        return kind < upgrade_cnt && i < max_values ? values[kind][i] : 0;
    }
};

/// The one set of upgrade values, filled by the entity definition script of the one data file: every
/// game in the process loads the same values, so they stay process-wide.
extern Upgrade_Params g_upgrade_params;
