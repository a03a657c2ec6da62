// Movement_Util: swept movement of a shape through the shapes a Cast_Helper gathered.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec2.h"

#include <box2d/b2_math.h>

class Cast_Helper;
class b2Shape;
class b2World;

/// Where a sweep ended, and the sign (+1, -1 or 0) of each axis that was blocked.
struct Sweep_Result {
    JQZ_ORVO::Vec2 position;
    float blocked_x;
    float blocked_y;
};

/// Where a stepped move ended: on ground, the blocked x sign, and the edge nudge applied (0 or
/// +-0.006).
struct Step_Result {
    JQZ_ORVO::Vec2 position;
    bool on_ground;
    float blocked_x;
    float correction_x;
};

/// Every test places the shape unrotated and asks the caster's collection.
class Movement_Util {
public:
    /// Movements whose squared length is below this are not made.
    static constexpr float min_movement_squared = 0.00001f;

    /// The shape's box at transform, grown by 1.5 on every side, queried into caster, skipping
    /// dynamic bodies.
    static void Query_Around(b2World& world, const b2Shape& shape, const b2Transform& transform, Cast_Helper& caster);
    /// Moves shape from start by movement one axis at a time (x then y, or y then x), each blocked
    /// axis found by six bisection steps.
    static Sweep_Result Sweep(const Cast_Helper& caster, const b2Shape& shape, const JQZ_ORVO::Vec2& start,
                              const JQZ_ORVO::Vec2& movement, bool vertical_first);
    /// Raise by the step height, move, drop back, and (when asked) nudge off an edge.
    static Step_Result Move_With_Steps(const Cast_Helper& caster, const b2Shape& shape, const JQZ_ORVO::Vec2& start,
                                       const JQZ_ORVO::Vec2& movement, bool allow_step, bool check_edges);
};
