// Fast_Random: a cursor into a fixed table of 256 random floats, the same on every machine.
#pragma once

#include "Base/Types.h"

class Fast_Random {
public:
    /// Starts at the seed's low byte: the rest of the seed is not kept.
    explicit Fast_Random(JQZ_ORVO::u32 seed = 0) : m_cursor(seed & 0xFF) {}

    /// Advances the cursor (wrapping after 255) and returns the table entry there, in [0, 1).
    float Next_Float()
    {
        m_cursor = (m_cursor + 1) & 0xFF;
        return s_table[m_cursor];
    }

    /// The current cursor (0 to 255).
    JQZ_ORVO::u32 Get_Cursor() const { return m_cursor; }

    /// Entry i (0 to 255) of the table.
    static float Get_Table_Entry(JQZ_ORVO::u32 i) { return s_table[i & 0xFF]; }

private:
    static const float s_table[256];
    JQZ_ORVO::u32 m_cursor;
};
