// The enemies' movers: crawling along surfaces by rays, and walking floors with the stepped move.
#include "Game/Collision/Enemy_Movers.h"

#include "Game/Collision/Collision_Manager_Impl.h"

#include "Core/Log.h"
#include "Game/Collision/Cast_Helper.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Movement_Util.h"

#include <cmath>

using namespace JQZ_ORVO;

namespace {

Vec2 Add(const Vec2& a, const Vec2& b)
{
    return {a.x + b.x, a.y + b.y};
}

Vec2 Scaled(const Vec2& v, float s)
{
    return {v.x * s, v.y * s};
}

// Normalised, or left as it is when too short to have a direction.
Vec2 Normalised(const Vec2& v)
{
    const float squared = v.x * v.x + v.y * v.y;
    // The limit is on the squared length and stands for a length of about 1.19e-7. A zero vector
    // comes back as zero instead of being divided by zero.
    if (squared <= 1.4210855e-14f)
        return v;
    const float length = std::sqrt(squared);
    return {v.x / length, v.y / length};
}

b2Transform Movers_At(const Vec2& position)
{
    return b2Transform(b2Vec2(position.x, position.y), b2Rot(0.0f));
}

} // namespace

Enemy_Mover_Hug_Surface::~Enemy_Mover_Hug_Surface()
{
    // The manager is told so that it keeps no pointer to a dead mover. The pointer is null once
    // the manager has gone first.
    if (m_manager)
        m_manager->Forget_Mover(this);
}

// Snaps to the surface below, steps along its tangent, then looks for the surface at the target: a
// wall ahead, ground below, or the far side of an outer corner. The hit's point and reversed
// normal become the new location and down. When nothing is found, the mover stays at the snapped
// place and reports in air.
Enemy_Mover_Hug_Surface::Hug_Result Enemy_Mover_Hug_Surface::Move_Hug(float distance)
{
    const Hug_Result in_air = {true, nullptr};
    if (m_world == nullptr)
        return in_air;
    const Vec2 d = m_down;
    Vec2 p = m_location;

    // Stay on the surface under us: it may have turned since the last move.
    const Cast_Result anchor = Cast_Helper::Ray_Cast(*m_world, Add(p, Scaled(d, -0.5f)), Add(p, Scaled(d, 0.5f)));
    Vec2 down = d;
    if (anchor.fixture != nullptr) {
        p = anchor.point;
        // Normals point out of the surface and down points into it, hence the sign. If the ray
        // misses, the old location and down are kept.
        down = Scaled(anchor.normal, -1.0f);
    }

    // Down turned a quarter counter-clockwise: (0, -1) gives (1, 0), right along a floor, and (1,
    // 0) gives (0, 1), up a wall on the right. A positive distance thus keeps its sense of travel
    // round corners.
    const Vec2 along = {-down.y, down.x};
    const Vec2 q = Add(p, Scaled(along, distance));
    Cast_Helper caster;
    caster.Query_Square(*m_world, p, 1.0f);

    Cast_Result hit;
    if (caster.Test_Point(Add(q, Scaled(down, -0.5f)))) {
        // A wall stands ahead: climb onto it.
        hit = Cast_Helper::Ray_Cast(*m_world, Add(p, Scaled(down, -0.05f)), Add(q, Scaled(down, -0.05f)));
        if (hit.fixture == nullptr) {
            // Counts failures since a wall was last found, as only that branch resets it.
            ++m_failures;
            JQZ_LOG_WARNING("Enemy_Mover_Hug_Surface::Move_Hug: failed, returning in_air (%d)",
                            static_cast<int>(m_failures));
            m_location = p;
            m_down = down;
            return in_air;
        }
        m_failures = 0;
    } else {
        hit = Cast_Helper::Ray_Cast(*m_world, Add(q, Scaled(down, -0.5f)), Add(q, Scaled(down, 0.5f)));
        // No surface under the target: an outer corner, found by rays back under the surface.
        for (int i = 0; hit.fixture == nullptr && i < 5; ++i) {
            // Depths run 0.005, 0.105, 0.205, 0.305, 0.405. Each ray goes from beyond the edge
            // back towards the body of the ground, so it meets the side face, and the first hit
            // wins.
            const float depth = 0.1f * static_cast<float>(i) + 0.005f;
            hit = Cast_Helper::Ray_Cast(*m_world, Add(q, Scaled(down, depth)), Add(p, Scaled(down, depth)));
        }
        if (hit.fixture == nullptr) {
            m_location = p;
            m_down = down;
            return in_air;
        }
    }
    m_location = hit.point;
    m_down = Scaled(hit.normal, -1.0f);
    return {false, Collision_Body::From_Fixture(hit.fixture)};
}

Enemy_Mover_Hug_Surface::Surface_Result Enemy_Mover_Hug_Surface::Find_Surface(const Vec2& movement, float size,
                                                                               const Vec2& centre_offset)
{
    const Surface_Result none = {false, {FLT_MAX, FLT_MAX}};
    if (m_world == nullptr)
        return none;
    // Starting a quarter of the movement behind lets the ray and the sweep meet a surface the
    // location already touches.
    const Vec2 back = Add(m_location, Scaled(movement, -0.25f));
    const Vec2 front = Add(m_location, movement);
    const float reach = std::sqrt(movement.x * movement.x + movement.y * movement.y);
    Cast_Helper caster;
    caster.Query_Square(*m_world, front, reach + size + 1.0f);
    b2PolygonShape probe;
    Set_Box_Shape(probe, {size, size}, centre_offset);

    // While contact lasts, the probe may overlap the surface it sits on, so only the centre point
    // is tested against geometry. Once the probe is clear, the same call goes on to the sweep.
    if (!m_lost_contact) {
        if (!caster.Check_Overlap(probe, Movers_At(back))) {
            m_lost_contact = true;
        } else if (!caster.Test_Point(front)) {
            m_location = front;
            return none;
        } else {
            // The ray ends 1.75 movements ahead of the location. If it hits nothing, the direction
            // opposite to the movement serves as the normal; the location does not change here.
            const Cast_Result hit = Cast_Helper::Ray_Cast(*m_world, back, Add(back, Scaled(movement, 2.0f)));
            const Vec2 normal = hit.fixture != nullptr ? hit.normal : Normalised(Scaled(movement, -1.0f));
            return {true, normal};
        }
    }

    // The sweep starts from back, so an unblocked one ends 0.75 of the movement ahead of the old
    // location.
    const Sweep_Result sweep = Movement_Util::Sweep(caster, probe, back, movement, true);
    m_location = sweep.position;
    const bool blocked = sweep.blocked_x != 0.0f || sweep.blocked_y != 0.0f;
    // The normal faces against the blocked directions: blocked right and down, (1, -1), gives
    // about (-0.707, 0.707). With nothing blocked it is zero.
    return {blocked, Normalised({-sweep.blocked_x, -sweep.blocked_y})};
}

Enemy_Mover_Level_Surface::~Enemy_Mover_Level_Surface()
{
    if (m_manager)
        m_manager->Forget_Mover(this);
}

Enemy_Mover_Level_Surface::Move_Result Enemy_Mover_Level_Surface::Move(const Vec2& movement)
{
    // The owner has not placed the mover yet: there is nowhere to move from.
    if (m_world == nullptr || m_location.x == FLT_MAX || m_location.y == FLT_MAX)
        return {false, 0.0f};

    if (m_colliding) {
        // A floor that rose into the body lifts it onto its top.
        const Cast_Result floor =
            Cast_Helper::Ray_Cast(*m_world, {m_location.x, m_location.y + m_values.height - 0.001f},
                                  {m_location.x, m_location.y + 0.001f});
        if (floor.fixture != nullptr)
            m_location = floor.point;
    }

    Cast_Helper caster;
    // Gathered after the lift, so that the box surrounds the final starting place. The one
    // collection serves the overlap test and the whole step, so the movement has to fit in its
    // margin.
    Movement_Util::Query_Around(*m_world, m_body_shape, Movers_At(m_location), caster);
    // Tested before moving: the call that finds the body clear already moves with collision.
    // Nothing in this method turns collision off again.
    if (!m_colliding && !caster.Check_Overlap(m_body_shape, Movers_At(m_location)))
        m_colliding = true;
    if (!m_colliding) {
        m_location = Add(m_location, movement);
        return {false, 0.0f};
    }

    // Steps may be as high as the sideways movement, at least 0.03. Edge checks are off, so
    // correction_x stays 0 and needs no handling.
    const Step_Result step = Movement_Util::Move_With_Steps(caster, m_body_shape, m_location, movement, true, false);
    m_location = step.position;
    return {step.on_ground, step.blocked_x};
}
