// Gfx_Random: the visual effects' own random numbers, apart from gameplay's, so that drawing never
// changes a game.
#pragma once

#include "Base/Types.h"

/// The 15-bit linear congruential generator the effects were tuned with, with a state of its own.
class Gfx_Random {
public:
    static constexpr JQZ_ORVO::u32 max_value = 0x7FFF;

    explicit Gfx_Random(JQZ_ORVO::u32 seed = 1) : m_state(seed) {}

    /// 0 to 32767.
    JQZ_ORVO::u32 Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return (m_state >> 16) & max_value;
    }
    /// Next() / 32767: 0 to 1, both included.
    float Next_Unit() { return static_cast<float>(Next()) / static_cast<float>(max_value); }
    /// The low 14 bits of Next() as a fraction: 0 included, 1 not.
    float Next_Fraction() { return static_cast<float>(Next() & 0x3FFFu) / 16384.0f; }

    void Seed(JQZ_ORVO::u32 seed) { m_state = seed; }

private:
    JQZ_ORVO::u32 m_state;
};

/// The generator every effect draws from (main thread only).
Gfx_Random& Get_Gfx_Random();
