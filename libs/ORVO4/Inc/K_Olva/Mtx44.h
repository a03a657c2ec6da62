// Mtx44: a 4x4 float matrix stored row by row that transforms row vectors (p' = p x M).
#pragma once

#include "K_Olva/Vec3.h"

namespace JQZ_ORVO {

// Rows 0, 1 and 2 are the images of the x, y and z axes; row 3 (m12..m14) is the translation.
struct Mtx44 {
    float m[16]; ///< m[4r + c] is row r, column c

    /// The identity matrix.
    static constexpr Mtx44 Identity() noexcept
    {
        return {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    }

    /// Element at row r, column c (0 to 3; not checked).
    float& At(int r, int c) noexcept { return m[4 * r + c]; }
    /// Element at row r, column c (0 to 3; not checked).
    float At(int r, int c) const noexcept { return m[4 * r + c]; }

    /// Exact equality of all sixteen elements.
    bool operator==(const Mtx44&) const = default;
};

static_assert(sizeof(Mtx44) == 64, "Mtx44 is sixteen floats");

/// The product a x b: a transform that applies a first, then b.
Mtx44 operator*(const Mtx44& a, const Mtx44& b) noexcept;

/// The point p transformed by m, translation included (p x m with w = 1; column 3 unused).
Vec3 operator*(const Vec3& p, const Mtx44& m) noexcept;

} // namespace JQZ_ORVO
