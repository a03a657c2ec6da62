// RGB to YCbCr with the JPEG (full-range BT.601) coefficients.
#include "K_Olva/Colour.h"

namespace JQZ_ORVO {

namespace {

float Clamp(float v, float lo, float hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

Vec3 Rgb_To_YCbCr(float r, float g, float b) noexcept
{
    r = Clamp(r, 0.0f, 1.0f);
    g = Clamp(g, 0.0f, 1.0f);
    b = Clamp(b, 0.0f, 1.0f);
    const float y = 0.299f * r + 0.587f * g + 0.114f * b;
    const float cb = -0.168736f * r - 0.331264f * g + 0.5f * b;
    const float cr = 0.5f * r - 0.418688f * g - 0.081312f * b;
    return {Clamp(y, 0.0f, 1.0f), Clamp(cb, -0.5f, 0.5f), Clamp(cr, -0.5f, 0.5f)};
}

} // namespace JQZ_ORVO
