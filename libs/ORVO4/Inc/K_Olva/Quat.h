// Quat: a rotation quaternion (x, y, z, w) with w the scalar part.
#pragma once

#include "K_Olva/Scalar.h"

#include <cmath>

namespace JQZ_ORVO {

struct Quat {
    float x; ///< vector part, x
    float y; ///< vector part, y
    float z; ///< vector part, z
    float w; ///< scalar part

    /// The identity rotation (0, 0, 0, 1).
    static constexpr Quat Identity() noexcept { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    /// Exact component-wise equality.
    bool operator==(const Quat&) const = default;
};

static_assert(sizeof(Quat) == 16, "Quat is four floats");

/// Component-wise sum.
inline Quat operator+(const Quat& a, const Quat& b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
/// All four signs flipped (the same rotation).
inline Quat operator-(const Quat& a) noexcept { return {-a.x, -a.y, -a.z, -a.w}; }

/// Four-component dot product.
inline float Dot(const Quat& a, const Quat& b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

/// Squared length.
inline float Length_Sq(const Quat& a) noexcept { return Dot(a, a); }

/// Length.
inline float Length(const Quat& a) noexcept { return std::sqrt(Length_Sq(a)); }

/// q scaled to unit length; q itself when its squared length is at most 2^-46.
inline Quat Normalise(const Quat& q) noexcept
{
    const float len_sq = Length_Sq(q);
    if (!(len_sq > k_Normalise_Min_Length_Sq))
        return q;
    const float inv = 1.0f / std::sqrt(len_sq);
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

} // namespace JQZ_ORVO
