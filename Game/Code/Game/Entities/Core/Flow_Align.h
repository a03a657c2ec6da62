// Flow_Align: the polarity of entities, bullets, barrages and effects, and its colour.
#pragma once

#include "Base/Types.h"

namespace Flow_Align {

/// Polarity values (SWAP asks for the opposite of the current one; UNDEFINED means not set).
enum Value : JQZ_ORVO::s32 {
    DARK = -1,
    NEUTRAL = 0,
    LIGHT = 1,
    SWAP = 2,
    UNDEFINED = 4,
};

/// True for DARK, NEUTRAL and LIGHT.
inline bool Is_Defined(JQZ_ORVO::s32 value) { return value >= DARK && value <= LIGHT; }
/// True for DARK and LIGHT.
inline bool Is_Aligned(JQZ_ORVO::s32 value) { return value == DARK || value == LIGHT; }

/// The RGBA colour of a polarity: LIGHT blue, NEUTRAL yellow, anything else red.
void Get_Color(JQZ_ORVO::s32 value, float out_rgba[4]);

} // namespace Flow_Align
