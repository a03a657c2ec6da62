// The view frustum's projection.
#include "Visibility/Frustum.h"

#include <cmath>

namespace JQZ_Ombrelite_Jul_2007 {

// Builds a perspective projection from half extents at distance 1, or from a field of view in
// radians and an aspect that are first turned into such extents.
void Frustum::Set_From_FOV(float field_of_view, float aspect, float near_plane, float far_plane)
{
    const float t = std::tan(field_of_view * 0.5f);
    const float half_height = std::sqrt(t * t / (aspect + 1.0f));
    Set_Perspective(half_height * aspect, half_height, near_plane, far_plane);
}

void Frustum::Set_Perspective(float half_width, float half_height, float near_plane, float far_plane)
{
    // Maps depth near_plane to 0 and far_plane to 1, so the two must differ. Near 1 and far 101
    // give q = 1.01.
    const float q = far_plane / (far_plane - near_plane);
    m_projection = JQZ_ORVO::Mtx44{};
    m_projection.At(0, 0) = 1.0f / half_width;
    m_projection.At(1, 1) = 1.0f / half_height;
    m_projection.At(2, 2) = q;
    m_projection.At(2, 3) = 1.0f;
    m_projection.At(3, 2) = -near_plane * q;
}

} // namespace JQZ_Ombrelite_Jul_2007
