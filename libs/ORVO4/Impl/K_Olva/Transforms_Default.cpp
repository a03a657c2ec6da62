// Matrix builders, matrix/quaternion conversions, decomposition and the general inverse.
#include "K_Olva/Default/Transforms_Default.h"

#include <cmath>

namespace JQZ_ORVO {

namespace {

// Builds 4x4 matrices from translations, scales, angles and quaternions, and takes them apart
// again. Points are row vectors, so the translation sits in elements 12 to 14 and each axis has
// its own row. The three rotation builders and both quaternion conversions share one sign
// convention, so a sign changed in one must change in the others. Mtx44_Decompose relies on
// Quat_From_Mtx44 for its rotation, and Mtx44_Inverse works from the cofactors that Minor
// supplies.
constexpr Mtx44 k_Zero = {};

} // namespace

Mtx44 Mtx44_Translation(const Vec3& v) noexcept
{
    Mtx44 r = Mtx44::Identity();
    r.m[12] = v.x;
    r.m[13] = v.y;
    r.m[14] = v.z;
    return r;
}

Mtx44 Mtx44_Scale(const Vec3& v) noexcept
{
    Mtx44 r = k_Zero;
    r.m[0] = v.x;
    r.m[5] = v.y;
    r.m[10] = v.z;
    // The corner must be 1: with 0 there, a product with this matrix on the left would lose the
    // translation of the right one.
    r.m[15] = 1.0f;
    return r;
}

Mtx44 Mtx44_Rot_X(float angle) noexcept
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Mtx44 r = k_Zero;
    r.m[0] = 1.0f;
    r.m[5] = c;
    r.m[6] = -s;
    r.m[9] = s;
    r.m[10] = c;
    r.m[15] = 1.0f;
    return r;
}

Mtx44 Mtx44_Rot_Y(float angle) noexcept
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Mtx44 r = k_Zero;
    r.m[0] = c;
    r.m[2] = s;
    r.m[5] = 1.0f;
    r.m[8] = -s;
    r.m[10] = c;
    r.m[15] = 1.0f;
    return r;
}

Mtx44 Mtx44_Rot_Z(float angle) noexcept
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Mtx44 r = k_Zero;
    r.m[0] = c;
    // The point (1, 0, 0) is mapped to row 0, so a quarter turn takes it to (0, -1, 0).
    r.m[1] = -s;
    r.m[4] = s;
    r.m[5] = c;
    r.m[10] = 1.0f;
    r.m[15] = 1.0f;
    return r;
}

Mtx44 Mtx44_From_Quat(const Quat& q) noexcept
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Mtx44 r = k_Zero;
    // These formulas hold for a unit quaternion only. With z = w = 0.7071, m[0] is 0, m[1] is -1
    // and m[4] is 1, the same as Mtx44_Rot_Z for a quarter turn.
    r.m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    r.m[1] = 2.0f * x * y - 2.0f * z * w;
    r.m[2] = 2.0f * x * z + 2.0f * y * w;
    r.m[4] = 2.0f * x * y + 2.0f * z * w;
    r.m[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    r.m[6] = 2.0f * y * z - 2.0f * x * w;
    r.m[8] = 2.0f * x * z - 2.0f * y * w;
    r.m[9] = 2.0f * y * z + 2.0f * x * w;
    r.m[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    r.m[15] = 1.0f;
    return r;
}

Quat Quat_From_Mtx44(const Mtx44& mtx) noexcept
{
    const float* m = mtx.m;
    // For a rotation the trace is 4w² - 1, so s is 2|w| and at least 1 in this branch. The
    // identity gives t = 3, s = 2, k = 0.25 and the quaternion (0, 0, 0, 1).
    const float t = m[0] + m[5] + m[10];
    if (t >= 0.0f) {
        const float s = std::sqrt(t + 1.0f);
        const float k = 0.5f / s;
        return {(m[9] - m[6]) * k, (m[2] - m[8]) * k, (m[4] - m[1]) * k, s / 2.0f};
    }

    // Build from the largest diagonal element so that s stays well away from zero.
    int i = m[0] >= m[5] ? 0 : 1;
    if (m[10] > m[5 * i])
        i = 2;
    // j and n follow i cyclically, which keeps the sign of w right for each choice of i. A half
    // turn about z has the diagonal -1, -1, 1: i is 2, s is 2, and the result is z = 1 with w = 0.
    const int j = (i + 1) % 3;
    const int n = (i + 2) % 3;
    const float s = std::sqrt(m[5 * i] - m[5 * j] - m[5 * n] + 1.0f);
    const float k = 0.5f / s;
    float v[3];
    v[i] = s / 2.0f;
    v[j] = (mtx.At(j, i) + mtx.At(i, j)) * k;
    v[n] = (mtx.At(n, i) + mtx.At(i, n)) * k;
    return {v[0], v[1], v[2], (mtx.At(n, j) - mtx.At(j, n)) * k};
}

void Mtx44_Decompose(const Mtx44& m, Vec3& scale, Quat& rotation, Vec3& translation) noexcept
{
    Mtx44 unscaled = m;
    float lengths[3];
    for (int r = 0; r < 3; ++r) {
        const float* row = m.m + 4 * r;
        // A scale followed by a rotation multiplies each row by its own factor, so the row lengths
        // give the scale back, never as a negative number.
        lengths[r] = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
        // A collapsed axis keeps its zero row: dividing it would fill the rotation with NaN.
        if (lengths[r] > 0.0f)
            for (int c = 0; c < 4; ++c)
                unscaled.m[4 * r + c] = row[c] / lengths[r];
    }
    scale = {lengths[0], lengths[1], lengths[2]};
    // Normalised because rounding, or a row left at zero, can take the quaternion off unit length.
    rotation = Normalise(Quat_From_Mtx44(unscaled));
    translation = {m.m[12], m.m[13], m.m[14]};
}

namespace {

// Determinant of the 3x3 minor of m without row r and column c.
float Minor(const Mtx44& m, int r, int c) noexcept
{
    // Lists the rows and columns that remain: r = 1 leaves rows 0, 2 and 3.
    int rows[3], cols[3];
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != r)
            rows[k++] = i;
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != c)
            cols[k++] = i;
    auto a = [&](int i, int j) { return m.At(rows[i], cols[j]); };
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) - a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
           a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

} // namespace

Mtx44 Mtx44_Inverse(const Mtx44& m) noexcept
{
    float cofactor[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const float minor = Minor(m, r, c);
            cofactor[4 * r + c] = (r + c) % 2 ? -minor : minor;
        }
    // Expands along row 0 with the cofactors already computed. The matrix must be invertible,
    // since every element is divided by det.
    const float det = m.m[0] * cofactor[0] + m.m[1] * cofactor[1] + m.m[2] * cofactor[2] + m.m[3] * cofactor[3];
    Mtx44 inv;
    // The adjugate is the transposed cofactor matrix.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            inv.m[4 * r + c] = cofactor[4 * c + r] / det;
    return inv;
}

} // namespace JQZ_ORVO
