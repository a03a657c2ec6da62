// Scalar constants shared by the maths code: the normalising threshold and the random range.
#pragma once

#include "Base/Types.h"

namespace JQZ_ORVO {

/// Squared length (2^-46) a vector or quaternion must exceed to be normalised; shorter ones stay as they are.
inline constexpr float k_Normalise_Min_Length_Sq = 0x1p-46f;

/// 32767, the largest value of the run-time library's random generator; a uniform float in [0, 1]
/// is (generator value) * (1 / 32767).
constexpr s32 Get_Max_Int16() noexcept { return 32767; }

} // namespace JQZ_ORVO
