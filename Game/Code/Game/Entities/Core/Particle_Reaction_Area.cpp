// Particle_Reaction_Area: the reaction timer and the cast against the collision world.
#include "Game/Entities/Core/Particle_Reaction_Area.h"

#include "Game/Collision/Cast_Helper.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Decor/Particle_Decoration.h"


using namespace JQZ_ORVO;

// Throws an effect at level geometry at a steady interval. Step runs the timer and calls React,
// which picks a segment across the area in the configured direction, casts it and turns the hit
// into a placement matrix. The area is taken from the definition once, at construction, and either
// pointer may be null, in which case React spawns nothing.
Particle_Reaction_Area::Particle_Reaction_Area(const Decoration_Def& def, Decoration_Particles* particles,
                                               Collision_Manager* collision)
    : Decoration(def), m_area(Decoration_Area(def)), m_particles(particles), m_collision(collision)
{
}

void Particle_Reaction_Area::Step(float dt, const float*, u32, const float*)
{
    // The timer starts at 0, so the first step with a positive dt reacts. Overshoot is dropped:
    // 0.1 less a dt of 0.25 gives -0.15, and the timer restarts at the full interval.
    m_timer -= dt;
    if (m_timer >= 0.0f)
        return;
    // At most one reaction per step.
    m_timer = m_def.reaction_particle_interval;
    React();
}

void Particle_Reaction_Area::React()
{
    const AA_Box_2D& a = m_area;
    const float rx = a.min_x + (a.max_x - a.min_x) * Decoration_Unit_Rand();
    Vec2 from;
    Vec2 to;
    switch (m_def.reaction_particle_direction) {
    case 1: // upward
        from = {rx, a.min_y};
        to = {rx, a.max_y};
        break;
    case 2: { // leftward
        const float ry = a.min_y + (a.max_y - a.min_y) * Decoration_Unit_Rand();
        from = {a.max_x, ry};
        to = {a.min_x, ry};
        break;
    }
    case 3: { // rightward
        const float ry = a.min_y + (a.max_y - a.min_y) * Decoration_Unit_Rand();
        from = {a.min_x, ry};
        to = {a.max_x, ry};
        break;
    }
    default: // downward
        from = {rx, a.max_y};
        to = {rx, a.min_y};
        break;
    }
    Collision_Manager* collision = m_collision;
    if (collision == nullptr)
        return;
    Cast_Helper inside;
    collision->Query_Box(inside, a, false);
    // A start inside solid geometry throws nothing.
    if (inside.Test_Point(from))
        return;
    // An area with no extent along the cast direction gives a segment of zero length, which has no
    // direction to cast in.
    if (from == to)
        return;
    const Ray_Hit hit = collision->Ray_Cast(from, to);
    if (!hit.hit)
        return;
    // The x axis is the normal turned a quarter clockwise: a floor normal (0, 1) gives x (1, 0),
    // no rotation, and a wall normal (1, 0) gives x (0, -1).
    const float nx = hit.normal.x;
    const float ny = hit.normal.y;
    // The effect's up axis follows the surface normal.
    const Mtx44 at = {{ny, -nx, 0.0f, 0.0f, nx, ny, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, hit.point.x, hit.point.y,
                       0.0f, 1.0f}};
    if (m_particles != nullptr)
        m_particles->Spawn_One_Shot_Current(m_def.reaction_particle_asset_md5, at, -1);
}
