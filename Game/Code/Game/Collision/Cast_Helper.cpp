// Cast_Helper: one gathering per question set; rays skip dynamic bodies.
#include "Game/Collision/Cast_Helper.h"

#include "Game/Collision/Collision_Shapes.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <cfloat>

using namespace JQZ_ORVO;

namespace {

// The nearest fixture of a body that is not dynamic along a ray.
class Nearest_Static_Hit final : public b2RayCastCallback {
public:
    // Box2D reports hits in no fixed order. Each accepted hit clips the ray to its own fraction,
    // so a later report can only be nearer and overwrites the last one without a comparison.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        if (fixture->GetBody()->GetType() == b2_dynamicBody)
            return -1.0f; // filter it out and go on
        m_result.fixture = fixture;
        m_result.point = {point.x, point.y};
        m_result.normal = {normal.x, normal.y};
        m_result.fraction = fraction;
        return fraction; // only nearer hits from now on
    }
    Cast_Result m_result = {nullptr, {0.0f, 0.0f}, {0.0f, 0.0f}, FLT_MAX};
};

} // namespace

void Cast_Helper::Query(b2World& world, const AA_Box_2D& box, bool skip_dynamic)
{
    m_count = 0;
    m_overflow.clear();
    // ReportFixture is handed nothing but the fixture, so the choice reaches it through this
    // member, which must be set before QueryAABB runs.
    m_skip_dynamic = skip_dynamic;
    b2AABB query;
    query.lowerBound.Set(box.min_x, box.min_y);
    query.upperBound.Set(box.max_x, box.max_y);
    world.QueryAABB(this, query);
    m_primed = true;
}

void Cast_Helper::Query_Square(b2World& world, const Vec2& centre, float size)
{
    const float half = 0.5f * size;
    Query(world, {centre.x - half, centre.y - half, centre.x + half, centre.y + half}, true);
}

bool Cast_Helper::ReportFixture(b2Fixture* fixture)
{
    const b2Body* body = fixture->GetBody();
    if (m_skip_dynamic && body->GetType() == b2_dynamicBody)
        return true;
    // The transform is copied, while shape and fixture are borrowed pointers. A body that moves
    // after the query is still tested at its old place, and a gathered fixture must outlive the
    // questions asked about it.
    const Entry entry{fixture->GetShape(), fixture, body->GetTransform()};
    if (m_count < reserved_shapes)
        m_inline[m_count] = entry;
    else
        m_overflow.push_back(entry);
    ++m_count;
    return true;
}

template <typename Visit> bool Cast_Helper::Any(Visit visit) const
{
    // m_count covers both stores, so it is capped for the inline array: with 150 shapes, 128 are
    // read here and the other 22 from m_overflow.
    const u32 held = m_count < reserved_shapes ? m_count : reserved_shapes;
    for (u32 i = 0; i < held; ++i)
        if (visit(m_inline[i]))
            return true;
    for (const Entry& entry : m_overflow)
        if (visit(entry))
            return true;
    return false;
}

bool Cast_Helper::Check_Overlap(const b2Shape& shape, const b2Transform& transform) const
{
    return Any([&](const Entry& entry) { return Shapes_Overlap(shape, transform, *entry.shape, entry.transform); });
}

bool Cast_Helper::Test_Point(const Vec2& point) const
{
    const b2Vec2 p(point.x, point.y);
    // Edge and chain shapes have no inside, so Box2D's TestPoint is false for them everywhere.
    return Any([&](const Entry& entry) { return entry.shape->TestPoint(entry.transform, p); });
}

Cast_Result Cast_Helper::Ray_Cast(b2World& world, const Vec2& from, const Vec2& to)
{
    // A ray that starts inside a polygon or circle does not hit that shape.
    Nearest_Static_Hit hit;
    const b2Vec2 a(from.x, from.y);
    const b2Vec2 b(to.x, to.y);
    // Box2D asserts on a ray without length.
    if ((b - a).LengthSquared() > 0.0f)
        world.RayCast(&hit, a, b);
    return hit.m_result;
}
