// The view frustum: the perspective projection the views and the level's screen projection share.
#pragma once

#include "K_Olva/Mtx44.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// A perspective frustum (left-handed, depth 0 at near to 1 at far) and its projection matrix.
class Frustum {
public:
    /// From a field of view (radians), an aspect (width over height) and the depth range: half
    /// height sqrt(tan^2(fov / 2) / (aspect + 1)), half width that times aspect.
    void Set_From_FOV(float field_of_view, float aspect, float near_plane, float far_plane);
    /// From the half extents at depth 1 and the depth range.
    void Set_Perspective(float half_width, float half_height, float near_plane, float far_plane);
    /// The projection matrix (row vectors).
    const JQZ_ORVO::Mtx44& Get_Projection() const { return m_projection; }

private:
    JQZ_ORVO::Mtx44 m_projection = JQZ_ORVO::Mtx44::Identity();
};

} // namespace JQZ_Ombrelite_Jul_2007
