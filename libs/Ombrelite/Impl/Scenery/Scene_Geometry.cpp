// Geometric helpers: box transform, view axis, the view record and the source defaults.
#include "Scenery/Scene_Geometry.h"

#include "Engine/DG_Transform.h"
#include "Scenery/Tridex_Object_Source.h"
#include "Scenery/View_Setup.h"

#include <cmath>

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Vec3;

namespace JQZ_Ombrelite_Jul_2007 {

// Moves the centre with the full matrix and sums the half extents through absolute values, giving
// the tightest axis-aligned box. A quarter turn about z takes half extents (2, 1, 1) to (1, 2, 1).
// Both are read before out is written, so out may be b itself.
void Transform_AABB(AA_Box& out, const Mtx44& m, const AA_Box& b)
{
    const Vec3 c = (b.m_min + b.m_max) * 0.5f;
    const Vec3 h = (b.m_max - b.m_min) * 0.5f;
    const Vec3 c2 = c * m;
    const Vec3 h2 = {std::fabs(m.m[0]) * h.x + std::fabs(m.m[4]) * h.y + std::fabs(m.m[8]) * h.z,
                     std::fabs(m.m[1]) * h.x + std::fabs(m.m[5]) * h.y + std::fabs(m.m[9]) * h.z,
                     std::fabs(m.m[2]) * h.x + std::fabs(m.m[6]) * h.y + std::fabs(m.m[10]) * h.z};
    out.m_min = c2 - h2;
    out.m_max = c2 + h2;
}

// Projects the camera-to-object vector on the rows of w and returns twice the dominant axis, plus
// 1 if positive: (1, -5, 2) gives 2. On a tie the lower axis wins.
int Get_View_Axis(const View_Setup& view, const Mtx44& w)
{
    const Vec3 d = Vec3{w.m[12], w.m[13], w.m[14]} -
                   Vec3{view.m_camera_world.m[12], view.m_camera_world.m[13], view.m_camera_world.m[14]};
    float coord[3];
    for (int k = 0; k < 3; ++k)
        coord[k] = d.x * w.At(k, 0) + d.y * w.At(k, 1) + d.z * w.At(k, 2);
    int a = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(coord[k]) > std::fabs(coord[a]))
            a = k;
    return 2 * a + (coord[a] > 0.0f ? 1 : 0);
}

// The combined matrix is built from m_view, so m_view must be declared before it in the class.
View_Setup::View_Setup(const Mtx44& camera_world, const Mtx44& projection, float field_of_view, float near_plane,
                       float far_plane, float aspect)
    : m_projection(projection),
      m_camera_world(camera_world),
      m_view(Inverse_Rotation_Scale(camera_world)),
      m_view_projection(m_view * projection),
      m_field_of_view(field_of_view),
      m_near(near_plane),
      m_far(far_plane),
      m_aspect(aspect)
{
}

// Empty defaults for the calls that Minidex_Impl_ST makes on its sources.
void Tridex_Object_Source::Update(float) {}
void Tridex_Object_Source::Hook() {}
void Tridex_Object_Source::Hook(JQZ_ORVO::u32) {}

} // namespace JQZ_Ombrelite_Jul_2007
