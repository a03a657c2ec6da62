// Projection helpers of the display for views: aspect correction and orthographic views.
#pragma once

#include "Display/Display_Control.h"
#include "Scenery/View_Setup.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// How much wider than the display's own shape a view of size looks:
/// record.aspect / (record.width / record.height) x (size.width / size.height), single precision.
float Get_Aspect_Correction(Window_Size size, const Display_Size& record);

/// An orthographic view of half_height units up from the centre, depth near to far: the projection
/// translates by -near first, then scales by (1 / (half_height x d), 1 / half_height, 1 / (far - near)),
/// d being the aspect correction. The field-of-view value of such a view is 1.570795.
void Make_Ortho_View(View_Setup& out, const JQZ_ORVO::Mtx44& camera, float half_height, float near_plane,
                     float far_plane, Window_Size size, const Display_Size& record);

/// A perspective view: the frustum of field_of_view over the aspect correction d, depth near to
/// far; the view record carries the field of view, near, far and d.
void Make_Perspective_View(View_Setup& out, const JQZ_ORVO::Mtx44& camera, float field_of_view, float near_plane,
                           float far_plane, Window_Size size, const Display_Size& record);

} // namespace JQZ_Ombrelite_Jul_2007
