// Vec2: a 2-D point or direction of two floats.
#pragma once

namespace JQZ_ORVO {

struct Vec2 {
    float x; ///< first component
    float y; ///< second component

    /// Exact component-wise equality.
    bool operator==(const Vec2&) const = default;
};

static_assert(sizeof(Vec2) == 8, "Vec2 is two floats");

} // namespace JQZ_ORVO
