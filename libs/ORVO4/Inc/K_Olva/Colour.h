// Colour conversions used by the shader effects.
#pragma once

#include "K_Olva/Vec3.h"

namespace JQZ_ORVO {

/// (Y, Cb, Cr) of an RGB colour by the full-range BT.601 (JPEG) coefficients. Inputs are clamped to
/// [0, 1]; Y is clamped to [0, 1], Cb and Cr to [-0.5, 0.5].
Vec3 Rgb_To_YCbCr(float r, float g, float b) noexcept;

} // namespace JQZ_ORVO
