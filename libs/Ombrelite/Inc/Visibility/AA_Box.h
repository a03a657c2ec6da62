// Axis-aligned boxes of six floats, as partitions and drawables exchange them.
#pragma once

#include "K_Olva/Vec3.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// {min x, min y, min z, max x, max y, max z}.
struct AA_Box {
    JQZ_ORVO::Vec3 m_min; ///< lowest corner
    JQZ_ORVO::Vec3 m_max; ///< highest corner

    /// Exact equality of all six floats.
    bool operator==(const AA_Box&) const = default;
};

static_assert(sizeof(AA_Box) == 24, "a box is six floats, as static grid instances store it");

} // namespace JQZ_Ombrelite_Jul_2007
