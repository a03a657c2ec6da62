// The view cone: half angles from field of view and aspect, in double precision rounded to float.
#include "Visibility/View_Cone.h"

#include "Exceptions/Assert.h"
#include "Scenery/View_Setup.h"

#include <cfloat>
#include <cmath>

namespace JQZ_Ombrelite_Jul_2007 {

// Turns a field of view in radians and an aspect into two half angles, whose tangents keep the
// ratio k to 1. Box tests and bounds only report an assertion.
View_Cone::View_Cone(const View_Setup& view) : View_Cone(view.m_field_of_view, view.m_aspect) {}

View_Cone::View_Cone(float f, float k)
{
    const float t = static_cast<float>(std::tan(static_cast<double>(f * 0.5f)));
    // For f of 90 degrees and k = 3, t is 1 and s is 0.5, so the tangents are 1.5 and 0.5.
    const float s = static_cast<float>(std::sqrt(static_cast<double>(t * t / (k + 1.0f))));
    m_first_half_angle = static_cast<float>(std::atan(static_cast<double>(s * k)));
    m_second_half_angle = static_cast<float>(std::atan(static_cast<double>(s)));
}

int View_Cone::Test(const AA_Box&) const
{
    JQZ_ORVO::Report_Assertion("Impl\\Visibility\\View_Cone", __LINE__, "false. ", nullptr);
    // Reached only if the report returns.
    return -1;
}

void View_Cone::Bounds(AA_Box& out) const
{
    JQZ_ORVO::Report_Assertion("Impl\\Visibility\\View_Cone", __LINE__, "false. ", nullptr);
    out.m_min = {FLT_MAX, FLT_MAX, FLT_MAX};
    out.m_max = {FLT_MIN, FLT_MIN, FLT_MIN};
}

} // namespace JQZ_Ombrelite_Jul_2007
