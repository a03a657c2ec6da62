// Matrix product and point transform for row-vector matrices.
#include "K_Olva/Mtx44.h"

namespace JQZ_ORVO {

Mtx44 operator*(const Mtx44& a, const Mtx44& b) noexcept
{
    // Row vectors: p x a x b, so the plain row-by-column product applies a first.
    Mtx44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * i + j] = a.m[4 * i + 0] * b.m[0 + j] + a.m[4 * i + 1] * b.m[4 + j] +
                             a.m[4 * i + 2] * b.m[8 + j] + a.m[4 * i + 3] * b.m[12 + j];
    return r;
}

Vec3 operator*(const Vec3& p, const Mtx44& m) noexcept
{
    return {p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
            p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
            p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

} // namespace JQZ_ORVO
