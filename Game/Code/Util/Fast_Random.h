// Fast_Random: a cursor into a fixed table of 256 random floats, the same on every machine.
#pragma once

#include "Base/Types.h"

class Fast_Random {
public:
    /// Starts at the seed's low byte (an object's own generator, seeded by its id).
    explicit Fast_Random(JQZ_ORVO::u32 seed = 0) : m_cursor(seed & 0xFF) {}

    /// A generator in which every bit of seed counts (a game's, seeded per session or by the
    /// clock): the low byte is the starting cursor as above; the bits above it choose, for every
    /// round of 256 draws, the order in which the round visits the table. A seed below 256 gives
    /// the same walk as the plain constructor.
    static Fast_Random From_Full_Seed(JQZ_ORVO::u32 seed)
    {
        Fast_Random random(seed);
        random.m_key = seed >> 8;
        return random;
    }

    /// Advances the cursor (wrapping after 255) and returns the table entry there, in [0, 1).
    float Next_Float()
    {
        m_cursor = (m_cursor + 1) & 0xFF;
        if (m_key == 0)
            return s_table[m_cursor];
        if (m_cursor == 0)
            ++m_round;
        // An odd multiplier and an offset: a permutation of the table for each round.
        const JQZ_ORVO::u32 mix = Mix(m_key ^ (m_round * 0x9E3779B9u));
        return s_table[(m_cursor * (mix | 1u) + (mix >> 8)) & 0xFF];
    }

    /// The current cursor (0 to 255).
    JQZ_ORVO::u32 Get_Cursor() const { return m_cursor; }
    /// The rest of the state (zero for a plain generator): the seed's upper bits and the round.
    JQZ_ORVO::u32 Get_Key() const { return m_key; }
    JQZ_ORVO::u32 Get_Round() const { return m_round; }

    /// Entry i (0 to 255) of the table.
    static float Get_Table_Entry(JQZ_ORVO::u32 i) { return s_table[i & 0xFF]; }

private:
    static JQZ_ORVO::u32 Mix(JQZ_ORVO::u32 x)
    {
        x ^= x >> 16;
        x *= 0x7FEB352Du;
        x ^= x >> 15;
        x *= 0x846CA68Bu;
        x ^= x >> 16;
        return x;
    }

    static const float s_table[256];
    JQZ_ORVO::u32 m_cursor;
    JQZ_ORVO::u32 m_key = 0;
    JQZ_ORVO::u32 m_round = 0;
};
