// Collection_Tracker: which collected bits (tutorials seen, items taken) each player has reported
// since the game started; the game keeps one, gameplay reports to it through its level.
#pragma once

#include "Base/Types.h"

class Collection_Tracker {
public:
    static constexpr JQZ_ORVO::u32 bit_count = 64;
    static constexpr JQZ_ORVO::u32 player_count = 2;

    /// Records bit for player; true the first time that pair is reported. Bits and players past
    /// the ends are refused (false).
    bool Report(JQZ_ORVO::u32 bit, JQZ_ORVO::u32 player)
    {
        if (bit >= bit_count || player >= player_count)
            return false;
        const JQZ_ORVO::u64 mask = JQZ_ORVO::u64(1) << bit;
        if (m_bits[player] & mask)
            return false;
        m_bits[player] |= mask;
        return true;
    }
    bool Was_Reported(JQZ_ORVO::u32 bit, JQZ_ORVO::u32 player) const
    {
        return bit < bit_count && player < player_count && (m_bits[player] & (JQZ_ORVO::u64(1) << bit)) != 0;
    }

private:
    JQZ_ORVO::u64 m_bits[player_count] = {};
};
