// AA_Box_2D: an axis-aligned 2-D box.
#pragma once

#include "K_Olva/Vec2.h"

namespace JQZ_ORVO {

struct AA_Box_2D {
    float min_x; ///< smallest x
    float min_y; ///< smallest y
    float max_x; ///< largest x
    float max_y; ///< largest y

    /// The centre ((min x + max x) / 2, (min y + max y) / 2).
    Vec2 Get_Center() const noexcept { return {(min_x + max_x) / 2.0f, (min_y + max_y) / 2.0f}; }
};

static_assert(sizeof(AA_Box_2D) == 16, "AA_Box_2D is four floats");

} // namespace JQZ_ORVO
