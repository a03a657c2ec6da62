// Character_Mover: unstick, stepped move, wall and ground questions for a player's body.
#include "Game/Collision/Character_Mover.h"

#include "Game/Collision/Cast_Helper.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Movement_Util.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

constexpr float Stand_Up_Inset = 0.02f;
constexpr float Wall_Probe_Extra = 0.05f;
constexpr float Wall_Ray_High = 1.3f;
constexpr float Wall_Ray_Low = 0.5f;
constexpr float Wall_Ray_Reach = 0.35f;
constexpr float Ground_Ray_Above = 0.1f;
constexpr float Ground_Ray_Below = 0.05f;
// Keeps the ground rays just inside the body's sides, so a wall flush with the body is not ground.
constexpr float Ground_Ray_Spread = 0.9999f;

b2Transform At(const Vec2& position)
{
    return b2Transform(b2Vec2(position.x, position.y), b2Rot(0.0f));
}

// Tried nearest first; the diagonals are not normalised.
constexpr float Unstick_Distances[] = {0.2f, 1.0f, 3.0f};
constexpr Vec2 Unstick_Directions[] = {{0.0f, -1.0f}, {1.0f, 0.0f},  {-1.0f, 0.0f}, {0.0f, 1.0f},
                                       {1.0f, -1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}};

// From just outside the geometry back towards where the body was put, the nearest free place.
bool Find_Unstuck(const Cast_Helper& caster, const b2Shape& shape, const Vec2& stuck, Vec2& out)
{
    // Each try places the shape away from the stuck spot and sweeps it back, so it stops where the
    // geometry halts it. The first distance that yields a place ends the search, and out is left
    // untouched when none does.
    for (const float distance : Unstick_Distances) {
        bool found = false;
        float nearest = FLT_MAX;
        for (const Vec2& direction : Unstick_Directions) {
            const Vec2 from = {stuck.x + direction.x * distance, stuck.y + direction.y * distance};
            const Sweep_Result back =
                Movement_Util::Sweep(caster, shape, from, {-direction.x * distance, -direction.y * distance}, false);
            // A sweep that never left its start has found no way back, so that start is not taken
            // as a free place.
            if (back.position == from)
                continue;
            const float dx = back.position.x - stuck.x;
            const float dy = back.position.y - stuck.y;
            const float squared = dx * dx + dy * dy;
            if (squared < nearest) {
                nearest = squared;
                out = back.position;
                found = true;
            }
        }
        if (found)
            return true;
    }
    return false;
}

// A ground ray straight down; its distance is the drop to the hit (FLT_MAX without one).
struct Ground_Ray {
    Cast_Result hit;
    float distance;
};

// Every ray ends 0.05 below the feet, whichever corner it starts over, so a higher corner gets a
// longer ray. For feet at y 2 and a corner at height 0 the ray runs from 2.1 to 1.95, and ground
// at 2 gives a distance of 0.1.
Ground_Ray Cast_Ground_Ray(b2World& world, const Vec2& loc, const b2Vec2& corner)
{
    const float x = loc.x + corner.x * Ground_Ray_Spread;
    const float top = loc.y + corner.y + Ground_Ray_Above;
    Ground_Ray ray = {Cast_Helper::Ray_Cast(world, {x, top}, {x, loc.y - Ground_Ray_Below}), FLT_MAX};
    if (ray.hit.fixture != nullptr)
        ray.distance = top - ray.hit.point.y;
    return ray;
}

// The nearer of two rays that hit (equal distances choose right), or null when neither did.
const Ground_Ray* Nearer(const Ground_Ray& left, const Ground_Ray& right)
{
    if (right.hit.fixture != nullptr && right.distance <= left.distance)
        return &right;
    if (left.hit.fixture != nullptr)
        return &left;
    return nullptr;
}

} // namespace

Move_Result Character_Mover::Move(const Vec2& movement, bool allow_step)
{
    Move_Result result = {false, 0.0f, {0.0f, 0.0f}, nullptr, 0.0f, 0.0f, {0.0f, 1.0f}, 0.0f, 0u};
    // Cleared first and set again only at the end, so a move that returns early leaves no ground
    // body behind.
    m_ground_body = nullptr;
    Set_Character_Shape(m_body_shape, m_crouched ? m_crouch_height : m_height, 0.0f);
    if (m_world == nullptr) {
        m_loc = {m_loc.x + movement.x, m_loc.y + movement.y};
        return result;
    }
    Cast_Helper caster;
    Movement_Util::Query_Around(*m_world, m_body_shape, At(m_loc), caster);

    Vec2 unstuck;
    // The search runs only when the body already overlaps something. If it finds no place, the
    // move goes on from the stuck position.
    if (caster.Check_Overlap(m_body_shape, At(m_loc)) && Find_Unstuck(caster, m_body_shape, m_loc, unstuck)) {
        result.correction = {unstuck.x - m_loc.x, unstuck.y - m_loc.y};
        m_loc = unstuck;
    }

    const Step_Result step = Movement_Util::Move_With_Steps(caster, m_body_shape, m_loc, movement, allow_step, true);
    m_loc = step.position;
    result.on_ground = step.on_ground;
    result.correction.x += step.correction_x;

    // m_loc is already updated, so this probes from the final place. A block 1 high stops the low
    // ray but not the one at 1.3, so it can block the move without counting as a wall.
    if (step.blocked_x != 0.0f && Is_Facing_Wall(step.blocked_x, Wall_Probe_Extra))
        result.wall_direction = step.blocked_x;

    if (!step.on_ground)
        return result;

    // The indices below depend on the corner order Set_Character_Shape gives: 0 and 1 are the
    // feet, 5 and 2 the shoulders.
    const b2Vec2* corners = m_body_shape.m_vertices;
    const Ground_Ray left_foot = Cast_Ground_Ray(*m_world, m_loc, corners[0]);
    const Ground_Ray right_foot = Cast_Ground_Ray(*m_world, m_loc, corners[1]);
    const Ground_Ray left_shoulder = Cast_Ground_Ray(*m_world, m_loc, corners[5]);
    const Ground_Ray right_shoulder = Cast_Ground_Ray(*m_world, m_loc, corners[2]);

    const Ground_Ray* chosen = Nearer(left_foot, right_foot);
    if (chosen == nullptr) {
        // Shoulders count only when both feet miss. The lean then points away from the supporting
        // side, so the right shoulder gives -1.
        chosen = Nearer(left_shoulder, right_shoulder);
        if (chosen != nullptr)
            result.lean_direction = chosen == &right_shoulder ? -1.0f : 1.0f;
    }
    // on_ground stays true here, with the default upright normal and no ground body.
    if (chosen == nullptr)
        return result;

    b2Fixture* fixture = chosen->hit.fixture;
    result.ground_body = Collision_Body::From_Fixture(fixture);
    if (result.ground_body == nullptr)
        result.surface_value = static_cast<u32>(fixture->GetBody()->GetUserData().pointer);
    const Vec2 normal = chosen->hit.normal;
    result.ground_normal = normal;
    // Rounding can push normal.y just past 1, where acos gives NaN. A normal of (-0.5, 0.866)
    // yields about 0.524, which is negated below to mark the side, and 30 degrees.
    result.slope_angle = std::acos(std::clamp(normal.y, -1.0f, 1.0f));
    if (normal.x < 0.0f)
        result.slope_angle = -result.slope_angle;
    result.slope_degrees = std::fabs(result.slope_angle) * 180.0f / b2_pi;
    m_ground_body = result.ground_body;
    return result;
}

bool Character_Mover::Can_Stand_Up() const
{
    if (m_world == nullptr)
        return true;
    b2PolygonShape standing;
    Set_Character_Shape(standing, m_height, Stand_Up_Inset);
    Cast_Helper caster;
    Movement_Util::Query_Around(*m_world, standing, At(m_loc), caster);
    return !caster.Check_Overlap(standing, At(m_loc));
}

bool Character_Mover::Is_Facing_Wall(float direction, float extra) const
{
    if (m_world == nullptr)
        return false;
    // With m_loc.x at 10, extra 0.05 and direction -1 the rays end at 9.6. A direction of 0 gives
    // rays without length, which hit nothing, so the answer is false.
    const float reach = m_loc.x + (extra + Wall_Ray_Reach) * direction;
    for (const float height : {Wall_Ray_High, Wall_Ray_Low}) {
        const float y = m_loc.y + height;
        if (Cast_Helper::Ray_Cast(*m_world, {m_loc.x, y}, {reach, y}).fixture == nullptr)
            return false;
    }
    return true;
}
