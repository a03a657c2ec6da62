// Projection helpers of the display: aspect correction and the orthographic projection of views.
#include "Display/Display_Projection.h"

#include "Visibility/Frustum.h"

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// The field-of-view value orthographic views carry (bits 0x3FC90FD0).
constexpr float Ortho_Field_Of_View = 1.570795f;

} // namespace

// The display's aspect divided by the mode's width over height is the shape of one pixel; times
// the window's own ratio it gives the shape of the window as seen. Aspect 1.6 at 1280x1024 gives
// 1.6 / 1.25 = 1.28, so a 1000x500 window gets 2.56. Both heights and the record's width must not
// be zero.
float Get_Aspect_Correction(Window_Size size, const Display_Size& record)
{
    return record.aspect / (float(record.width) / float(record.height)) * (float(size.width) / float(size.height));
}

void Make_Ortho_View(View_Setup& out, const JQZ_ORVO::Mtx44& camera, float half_height, float near_plane,
                     float far_plane, Window_Size size, const Display_Size& record)
{
    const float d = Get_Aspect_Correction(size, record);
    JQZ_ORVO::Mtx44 translate = JQZ_ORVO::Mtx44::Identity();
    // Moving by the near plane before scaling maps depth z to (z - near) / (far - near): with 10
    // and 110, a depth of 60 becomes 0.5.
    translate.At(3, 2) = -near_plane;
    JQZ_ORVO::Mtx44 scale = JQZ_ORVO::Mtx44::Identity();
    // The half width is half_height * d, so that edge lands on 1.
    scale.At(0, 0) = 1.0f / (half_height * d);
    scale.At(1, 1) = 1.0f / half_height;
    scale.At(2, 2) = 1.0f / (far_plane - near_plane);
    out = View_Setup(camera, translate * scale, Ortho_Field_Of_View, near_plane, far_plane, d);
}

void Make_Perspective_View(View_Setup& out, const JQZ_ORVO::Mtx44& camera, float field_of_view, float near_plane,
                           float far_plane, Window_Size size, const Display_Size& record)
{
    const float d = Get_Aspect_Correction(size, record);
    Frustum frustum;
    frustum.Set_From_FOV(field_of_view, d, near_plane, far_plane);
    out = View_Setup(camera, frustum.Get_Projection(), field_of_view, near_plane, far_plane, d);
}

} // namespace JQZ_Ombrelite_Jul_2007
