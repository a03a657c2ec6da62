// The display's projection helpers: aspect correction and orthographic views.
#include "Display/Display_Projection.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;

TEST(Display_Projection_Test, Aspect_Correction_Compares_A_Views_Shape_With_The_Displays)
{
    struct Case {
        Window_Size size;
        Display_Size record;
        float want;
    };
    // The result is the view's width over height, times the record's aspect, divided by the
    // record's own width over height. When the record's aspect matches its size, the last two
    // cancel: 1920 x 1080 in a 1920 x 1200, 1.6 record stays 16:9. In the last row they differ
    // slightly and a small factor remains.
    const Case cases[] = {
        {{1280, 720}, {1280, 720, 16.0f / 9.0f}, 16.0f / 9.0f},
        {{512, 512}, {1280, 720, 16.0f / 9.0f}, 1.0f},
        {{1920, 1080}, {1920, 1200, 1.6f}, 16.0f / 9.0f},
        {{1365, 768}, {1366, 768, 16.0f / 9.0f}, 1365.0f / 768.0f * (16.0f / 9.0f) / (1366.0f / 768.0f)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.want, Get_Aspect_Correction(c.size, c.record)) << c.size.width << "x" << c.size.height;
}

TEST(Display_Projection_Test, An_Orthographic_View_Translates_Then_Scales)
{
    const JQZ_ORVO::Mtx44 camera = JQZ_ORVO::Mtx44::Identity();
    View_Setup view(camera, camera, 0.0f, 0.0f, 1.0f, 1.0f);
    // A square view on a 16:9 display: d = 1.
    Make_Ortho_View(view, camera, 10.0f, 2.0f, 102.0f, {512, 512}, {1280, 720, 16.0f / 9.0f});
    const JQZ_ORVO::Mtx44& p = view.m_projection;
    // The scale is 1 / 10 = 0.1 in x and y. Depth runs from 2 to 102, so its scale is 1 / 100 and
    // its offset -2 / 100: depth 2 maps to 0 and 102 to 1.
    EXPECT_FLOAT_EQ(0.1f, p.At(0, 0));
    EXPECT_FLOAT_EQ(0.1f, p.At(1, 1));
    EXPECT_FLOAT_EQ(0.01f, p.At(2, 2));
    EXPECT_FLOAT_EQ(-0.02f, p.At(3, 2)) << "the near plane lands on depth 0";
    EXPECT_FLOAT_EQ(1.0f, p.At(3, 3));
    EXPECT_FLOAT_EQ(0.0f, p.At(2, 3));
    JQZ_ORVO::u32 bits;
    // Compares the exact bits, since EXPECT_FLOAT_EQ would also accept neighbouring values.
    std::memcpy(&bits, &view.m_field_of_view, 4);
    EXPECT_EQ(0x3FC90FD0u, bits);
    EXPECT_FLOAT_EQ(1.0f, view.m_aspect);
    // A wide view: x shrinks by the correction.
    Make_Ortho_View(view, camera, 10.0f, 2.0f, 102.0f, {1280, 720}, {1280, 720, 16.0f / 9.0f});
    // The same view is set up a second time, so its old projection must be overwritten: 0.1 /
    // 1.7778 is about 0.05625.
    EXPECT_FLOAT_EQ(0.1f / (16.0f / 9.0f), view.m_projection.At(0, 0));
}

} // namespace
