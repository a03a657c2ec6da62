// Matrix builders and the conversions between matrices, quaternions and scale/rotation/translation.
#pragma once

#include "K_Olva/Mtx44.h"
#include "K_Olva/Quat.h"
#include "K_Olva/Vec3.h"

namespace JQZ_ORVO {

/// Translation by v: the identity with m12..m14 = v.
Mtx44 Mtx44_Translation(const Vec3& v) noexcept;

/// Scale by v along the axes: m0 = v.x, m5 = v.y, m10 = v.z, m15 = 1.
Mtx44 Mtx44_Scale(const Vec3& v) noexcept;

/// Rotation about X; with row vectors it turns points by minus the angle (radians).
Mtx44 Mtx44_Rot_X(float angle) noexcept;

/// Rotation about Y; with row vectors it turns points by minus the angle (radians).
Mtx44 Mtx44_Rot_Y(float angle) noexcept;

/// Rotation about Z; with row vectors it turns points by minus the angle: pi/2 takes (1, 0, 0) to (0, -1, 0).
Mtx44 Mtx44_Rot_Z(float angle) noexcept;

/// The rotation matrix of q (q is used as given, not normalised).
Mtx44 Mtx44_From_Quat(const Quat& q) noexcept;

/// The quaternion of the rotation part of m (the inverse of Mtx44_From_Quat on a pure rotation).
Quat Quat_From_Mtx44(const Mtx44& m) noexcept;

/// Splits m into scale (lengths of rows 0..2 over all four elements), unit rotation and translation.
void Mtx44_Decompose(const Mtx44& m, Vec3& scale, Quat& rotation, Vec3& translation) noexcept;

/// The general inverse: adjugate divided by the determinant (expanded along row 0). A singular
/// matrix is not detected; its elements come out infinite or not-a-number.
Mtx44 Mtx44_Inverse(const Mtx44& m) noexcept;

} // namespace JQZ_ORVO
