// Vec3: a 3-D point or direction of three floats and its arithmetic.
#pragma once

#include "K_Olva/Scalar.h"

#include <cmath>

namespace JQZ_ORVO {

struct Vec3 {
    float x; ///< first component
    float y; ///< second component
    float z; ///< third component

    /// Exact component-wise equality.
    bool operator==(const Vec3&) const = default;

    /// Adds b component-wise.
    Vec3& operator+=(const Vec3& b) noexcept { x += b.x; y += b.y; z += b.z; return *this; }
    /// Subtracts b component-wise.
    Vec3& operator-=(const Vec3& b) noexcept { x -= b.x; y -= b.y; z -= b.z; return *this; }
    /// Scales every component by s.
    Vec3& operator*=(float s) noexcept { x *= s; y *= s; z *= s; return *this; }
};

// Only the 12 meaningful bytes: files, peers and script userdata see exactly this.
static_assert(sizeof(Vec3) == 12, "Vec3 is three floats");

/// Component-wise sum.
inline Vec3 operator+(const Vec3& a, const Vec3& b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
/// Component-wise difference.
inline Vec3 operator-(const Vec3& a, const Vec3& b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
/// All three signs flipped.
inline Vec3 operator-(const Vec3& a) noexcept { return {-a.x, -a.y, -a.z}; }
/// Every component times s.
inline Vec3 operator*(const Vec3& a, float s) noexcept { return {a.x * s, a.y * s, a.z * s}; }
/// Every component times s.
inline Vec3 operator*(float s, const Vec3& a) noexcept { return {s * a.x, s * a.y, s * a.z}; }

/// Dot product a . b.
inline float Dot(const Vec3& a, const Vec3& b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }

/// Cross product a x b (right-handed: x cross y = z).
inline Vec3 Cross(const Vec3& a, const Vec3& b) noexcept
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// Squared length.
inline float Length_Sq(const Vec3& a) noexcept { return Dot(a, a); }

/// Length.
inline float Length(const Vec3& a) noexcept { return std::sqrt(Length_Sq(a)); }

/// a scaled to unit length; a itself when its squared length is at most 2^-46.
inline Vec3 Normalise(const Vec3& a) noexcept
{
    const float len_sq = Length_Sq(a);
    if (!(len_sq > k_Normalise_Min_Length_Sq))
        return a;
    return a * (1.0f / std::sqrt(len_sq));
}

} // namespace JQZ_ORVO
