// Particle_Reaction_Area: the reaction timer and the cast against the collision world.
#include "Game/Entities/Particle_Reaction_Area.h"

#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Particle_Decoration.h"

#include <box2d/box2d.h>

#include <vector>

using namespace JQZ_ORVO;

namespace {

// Every fixture whose box overlaps the query box.
class Area_Collector final : public b2QueryCallback {
public:
    bool ReportFixture(b2Fixture* fixture) override
    {
        // Sensors are triggers, not geometry.
        if (!fixture->IsSensor())
            m_fixtures.push_back(fixture);
        // True tells Box2D to go on with the query; false would end it at the first fixture.
        return true;
    }
    // The query matches bounding boxes only, so each collected fixture is tested again with its
    // exact shape.
    bool Test_Point(const b2Vec2& point) const
    {
        for (const b2Fixture* fixture : m_fixtures)
            if (fixture->TestPoint(point))
                return true;
        return false;
    }

private:
    std::vector<b2Fixture*> m_fixtures;
};

// The nearest solid surface along the segment.
class Nearest_Hit final : public b2RayCastCallback {
public:
    // Box2D reports fixtures along the ray in no fixed order, and the value returned here decides
    // how the cast goes on.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        if (fixture->IsSensor())
            return -1.0f;
        m_hit = true;
        m_point = point;
        m_normal = normal;
        // Returning the fraction cuts the ray off at this hit, so a later report can only be
        // nearer and the last one stored is the nearest.
        return fraction;
    }
    bool m_hit = false;
    b2Vec2 m_point{0.0f, 0.0f};
    b2Vec2 m_normal{0.0f, 0.0f};
};

} // namespace

Particle_Reaction_Area::Particle_Reaction_Area(const Decoration_Def& def) : Decoration(def), m_area(Decoration_Area(def))
{
}

void Particle_Reaction_Area::Step(float dt, const float*, u32, const float*)
{
    m_timer -= dt;
    // The timer is then set to the full interval and the overshoot is dropped: at -0.02 with an
    // interval of 0.5 it restarts at 0.5, not 0.48.
    if (m_timer >= 0.0f)
        return;
    // At most one reaction per step.
    m_timer = m_def.reaction_particle_interval;
    React();
}

// Casts one ray across the area from a random place on one edge to the opposite edge, and spawns a
// single effect where it first meets solid geometry. No world, a blocked start or no hit means no
// effect until the next interval.
void Particle_Reaction_Area::React()
{
    const AA_Box_2D& a = m_area;
    // With edges at 10 and 30, a random value of 0.25 gives 15. This draw happens for sideways
    // casts too, which then draw a second number for the height.
    const float rx = a.min_x + (a.max_x - a.min_x) * Decoration_Unit_Rand();
    b2Vec2 from;
    b2Vec2 to;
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
    // Any value other than 1, 2 or 3 lands here.
    default: // downward
        from = {rx, a.max_y};
        to = {rx, a.min_y};
        break;
    }
    Collision_Manager* collision = Get_Collision_Manager();
    b2World* world = collision ? collision->Get_World() : nullptr;
    if (world == nullptr)
        return;
    Area_Collector inside;
    b2AABB box;
    box.lowerBound = {a.min_x, a.min_y};
    box.upperBound = {a.max_x, a.max_y};
    world->QueryAABB(&inside, box);
    // A start inside solid geometry throws nothing.
    if (inside.Test_Point(from))
        return;
    Nearest_Hit hit;
    // An area with no extent along the cast gives equal end points, and Box2D asserts on a ray of
    // zero length.
    if (from != to)
        world->RayCast(&hit, from, to);
    if (!hit.m_hit)
        return;
    // A floor normal of (0, 1) leaves the effect unturned; a wall normal of (1, 0) gives it the
    // right axis (0, -1) and the up axis (1, 0).
    const float nx = hit.m_normal.x;
    const float ny = hit.m_normal.y;
    // The effect's up axis follows the surface normal.
    const Mtx44 at = {{ny, -nx, 0.0f, 0.0f, nx, ny, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, hit.m_point.x, hit.m_point.y,
                       0.0f, 1.0f}};
    if (Decoration_Particles* particles = Get_Decoration_Particles())
        particles->Spawn_One_Shot_Current(m_def.reaction_particle_asset_md5, at, -1);
}
