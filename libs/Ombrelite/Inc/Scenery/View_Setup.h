// The view record: one view's matrices and projection values for a collection pass.
#pragma once

#include "K_Olva/Mtx44.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Filled once per view; objects handed out by a pass point at it.
struct View_Setup {
    /// From the camera's world matrix and the projection values.
    View_Setup(const JQZ_ORVO::Mtx44& camera_world, const JQZ_ORVO::Mtx44& projection, float field_of_view,
               float near_plane, float far_plane, float aspect);

    JQZ_ORVO::Mtx44 m_projection;      ///< projection matrix
    JQZ_ORVO::Mtx44 m_camera_world;    ///< camera world matrix; its translation is the camera position
    JQZ_ORVO::Mtx44 m_view;            ///< inverse of the camera world matrix (rotation with uniform scale)
    JQZ_ORVO::Mtx44 m_view_projection; ///< view x projection
    float m_field_of_view;             ///< radians
    float m_near;                      ///< near distance
    float m_far;                       ///< far distance
    float m_aspect;                    ///< width over height
};

} // namespace JQZ_Ombrelite_Jul_2007
