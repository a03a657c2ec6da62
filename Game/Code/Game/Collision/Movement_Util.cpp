// Movement_Util: axis-by-axis sweeps found by bisection, and the raise-move-drop step of the movers.
#include "Game/Collision/Movement_Util.h"

#include "Game/Collision/Cast_Helper.h"
#include "Game/Collision/Collision_Shapes.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

// An axis component this small is not swept (FLT_EPSILON).
constexpr float Min_Axis_Component = 1.1920929e-7f;
// A shortfall above this counts as blocked.
constexpr float Blocked_Tolerance = 0.0001f;
constexpr int Bisection_Steps = 6;
// The least step height: small bumps are climbed even where stepping is not allowed.
constexpr float Min_Step = 0.03f;
constexpr float Min_Drop = 0.01f;
constexpr float Edge_Nudge = 0.006f;

// The movers never rotate their shapes.
bool Is_Free(const Cast_Helper& caster, const b2Shape& shape, const Vec2& at)
{
    return !caster.Check_Overlap(shape, b2Transform(b2Vec2(at.x, at.y), b2Rot(0.0f)));
}

float Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

// Moves position along one axis (0 x, 1 y) by component; returns the blocked sign.
float Sweep_Axis(const Cast_Helper& caster, const b2Shape& shape, Vec2& position, int axis, float component)
{
    if (std::fabs(component) < Min_Axis_Component)
        return 0.0f;
    const Vec2 base = position;
    auto at = [&](float fraction) {
        Vec2 p = base;
        (axis == 0 ? p.x : p.y) += component * fraction;
        return p;
    };
    const Vec2 target = at(1.0f);
    if (Is_Free(caster, shape, target)) {
        position = target;
    } else {
        float low = 0.0f;
        float high = 1.0f;
        for (int i = 0; i < Bisection_Steps; ++i) {
            const float middle = 0.5f * (low + high);
            const Vec2 p = at(middle);
            if (Is_Free(caster, shape, p)) {
                low = middle;
                position = p;
            } else {
                high = middle;
            }
        }
    }
    const float achieved = axis == 0 ? position.x - base.x : position.y - base.y;
    return std::fabs(component - achieved) > Blocked_Tolerance ? Sign(component) : 0.0f;
}

} // namespace

void Movement_Util::Query_Around(b2World& world, const b2Shape& shape, const b2Transform& transform,
                                 Cast_Helper& caster)
{
    constexpr float margin = 1.5f;
    AA_Box_2D box = Shape_Box(shape, transform);
    box.min_x -= margin;
    box.min_y -= margin;
    box.max_x += margin;
    box.max_y += margin;
    caster.Query(world, box, true);
}

Sweep_Result Movement_Util::Sweep(const Cast_Helper& caster, const b2Shape& shape, const Vec2& start,
                                  const Vec2& movement, bool vertical_first)
{
    Sweep_Result result = {start, 0.0f, 0.0f};
    if (movement.x * movement.x + movement.y * movement.y < Movement_Util::min_movement_squared)
        return result;
    if (vertical_first) {
        result.blocked_y = Sweep_Axis(caster, shape, result.position, 1, movement.y);
        result.blocked_x = Sweep_Axis(caster, shape, result.position, 0, movement.x);
    } else {
        result.blocked_x = Sweep_Axis(caster, shape, result.position, 0, movement.x);
        result.blocked_y = Sweep_Axis(caster, shape, result.position, 1, movement.y);
    }
    return result;
}

Step_Result Movement_Util::Move_With_Steps(const Cast_Helper& caster, const b2Shape& shape, const Vec2& start,
                                           const Vec2& movement, bool allow_step, bool check_edges)
{
    // Rising (a jump) climbs only the least step.
    float step = allow_step ? std::fabs(movement.x) : 0.0f;
    if (movement.y > 0.001f || step <= Min_Step)
        step = Min_Step;

    const Sweep_Result raise = Sweep(caster, shape, start, {0.0f, step}, false);
    const float up = raise.position.y - start.y;

    const Sweep_Result move = Sweep(caster, shape, raise.position, movement, false);
    const Vec2 moved = move.position;
    const float shortfall = (raise.position.y + movement.y) - moved.y;

    // Walking probes a little further down than it rose, so that it follows the ground down.
    const float drop = movement.y <= 0.0f ? -std::max(step, Min_Drop) : 0.0f;
    const Sweep_Result fall = Sweep(caster, shape, moved, {0.0f, drop - up}, false);

    Step_Result result = {fall.position, fall.blocked_y < 0.0f, move.blocked_x, 0.0f};
    if (!result.on_ground)
        result.position.y -= drop; // the probe found nothing: give its extra distance back

    if (check_edges && result.on_ground) {
        for (const float nudge : {-Edge_Nudge, Edge_Nudge}) {
            const Sweep_Result edge =
                Sweep(caster, shape, {moved.x + nudge, moved.y}, {0.0f, std::min(shortfall, 0.0f) + drop - up}, false);
            if (edge.blocked_y < 0.0f)
                continue;
            result.position = {edge.position.x, edge.position.y - drop};
            result.on_ground = false;
            result.correction_x = nudge;
            break;
        }
    }
    return result;
}
