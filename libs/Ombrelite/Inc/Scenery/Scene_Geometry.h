// Geometric helpers of the scene: boxes under matrices and the axis an object is seen along.
#pragma once

#include "K_Olva/Mtx44.h"
#include "Visibility/AA_Box.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct View_Setup;

/// The box around b transformed by m (centre transformed, half extents by |m| weights).
void Transform_AABB(AA_Box& out, const JQZ_ORVO::Mtx44& m, const AA_Box& b);

/// 0 to 5: twice the object axis along which the camera-to-object offset is largest, plus 1 when
/// that coordinate is positive.
int Get_View_Axis(const View_Setup& view, const JQZ_ORVO::Mtx44& object_world);

} // namespace JQZ_Ombrelite_Jul_2007
