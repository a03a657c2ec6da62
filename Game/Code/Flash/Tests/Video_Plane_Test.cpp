// The video plane's frame: the clip keeps its shape, centred, as large as the screen lets it.
#include "Flash/Video_Plane.h"

#include <gtest/gtest.h>

namespace {

TEST(Video_Plane_Frame_Test, The_Clip_Keeps_Its_Shape_Centred_And_As_Large_As_The_Screen_Lets_It)
{
    struct Case {
        const char* name;
        JQZ_ORVO::u32 width, height;
        float screen_aspect;
    };
    const Case cases[] = {
        {"same shape", 160, 90, 16.0f / 9.0f},  {"narrower: bars at the sides", 160, 120, 16.0f / 9.0f},
        {"wider: bars above and below", 200, 50, 16.0f / 9.0f}, {"tall screen", 128, 72, 0.75f},
    };
    for (const Case& c : cases) {
        const Video_Plane_Frame f = Fit_Video_Plane(c.width, c.height, c.screen_aspect);
        // The share of the screen's width and height the clip's [0, 1] covers.
        const float width_share = 1.0f / (f.u1 - f.u0), height_share = 1.0f / (f.v1 - f.v0);
        EXPECT_NEAR(float(c.width) / float(c.height), c.screen_aspect * width_share / height_share, 1e-4f) << c.name;
        EXPECT_NEAR(1.0f, std::max(width_share, height_share), 1e-5f) << c.name;
        EXPECT_LE(std::min(width_share, height_share), 1.0f) << c.name;
        EXPECT_NEAR(1.0f, f.u0 + f.u1, 1e-5f) << c.name;
        EXPECT_NEAR(1.0f, f.v0 + f.v1, 1e-5f) << c.name;
    }
    // Nothing to fit: the whole screen.
    for (const Video_Plane_Frame f : {Fit_Video_Plane(0, 90, 1.0f), Fit_Video_Plane(160, 90, 0.0f)}) {
        EXPECT_EQ(0.0f, f.u0);
        EXPECT_EQ(1.0f, f.v1);
    }
}

} // namespace
