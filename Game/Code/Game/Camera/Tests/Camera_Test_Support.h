// What the camera tests build alike: locator path points.
#pragma once

#include "Game/Camera/Camera_Data.h"

namespace Camera_Test {

/// A locator path point at (x, y) on the path of key.
inline Camera_Locator_Path Point(float x, float y, JQZ_ORVO::u32 key)
{
    Camera_Locator_Path p;
    p.transform.m[12] = x;
    p.transform.m[13] = y;
    p.path_id = key;
    return p;
}

} // namespace Camera_Test
