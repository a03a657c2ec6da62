// Shapes that keep their corners where the callers put them, checked before Box2D sees them.
#include "Game/Collision/Collision_Shapes.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

// Box2D welds corners closer than this when it builds a hull; such an edge has no normal.
constexpr float Min_Edge = 0.5f * b2_linearSlop;

// Twice the signed area of the triangle between a and b: positive when b lies counter-clockwise of
// a, zero when they are parallel. (1, 0) with (0, 1) gives 1, swapped gives -1.
float Shapes_Cross(const b2Vec2& a, const b2Vec2& b)
{
    return a.x * b.y - a.y * b.x;
}

} // namespace

bool Is_Valid_Polygon(const b2Vec2* corners, u32 count)
{
    // The count is settled before a corner is read. The upper limit also keeps
    // Set_Polygon_In_Order inside the shape's fixed vertex and normal arrays.
    if (count < 3 || count > Max_Polygon_Corners)
        return false;
    float twice_area = 0.0f;
    for (u32 i = 0; i < count; ++i) {
        const b2Vec2& a = corners[i];
        const b2Vec2& b = corners[(i + 1) % count];
        const b2Vec2& c = corners[(i + 2) % count];
        // Asked as "not within" so that a NaN, for which every comparison is false, is refused
        // too. Each corner takes its turn as a, so checking a alone covers them all.
        if (!(std::fabs(a.x) <= Max_Level_Coordinate && std::fabs(a.y) <= Max_Level_Coordinate))
            return false;
        const b2Vec2 edge = b - a;
        // Repeated corners give a zero edge and stop here, so every edge normalised later has a
        // length.
        if (edge.LengthSquared() < Min_Edge * Min_Edge)
            return false;
        // A right turn anywhere makes it concave or clockwise.
        if (Shapes_Cross(edge, c - b) < 0.0f)
            return false;
        twice_area += Shapes_Cross(a, b);
    }
    // The sum is twice the area, hence the doubled limit. It catches what the turn test lets
    // through: (0, 0), (1, 0), (2, 0) has only zero turns, but its area is zero as well.
    return twice_area > 2.0f * b2_epsilon;
}

bool Set_Polygon_In_Order(b2PolygonShape& shape, const b2Vec2* corners, u32 count)
{
    // The check comes before any write, which is what leaves a refused shape untouched.
    if (!Is_Valid_Polygon(corners, count))
        return false;
    // The centroid as Box2D computes it: triangles fanned from the first corner.
    b2Vec2 centroid(0.0f, 0.0f);
    float area = 0.0f;
    // Working relative to the first corner keeps the products small for a shape far from the
    // world's origin; the offset is added back at the end.
    const b2Vec2 origin = corners[0];
    for (u32 i = 1; i + 1 < count; ++i) {
        const b2Vec2 e1 = corners[i] - origin;
        const b2Vec2 e2 = corners[i + 1] - origin;
        const float triangle = 0.5f * Shapes_Cross(e1, e2);
        area += triangle;
        // A triangle's centroid is a third of the sum of its corners, here 0, e1 and e2, weighted
        // by its area. For the unit square the two triangles add (1/3, 1/6) and (1/6, 1/3), giving
        // (0.5, 0.5) over an area of 1.
        centroid += triangle * (1.0f / 3.0f) * (e1 + e2);
    }
    shape.m_count = static_cast<int32>(count);
    for (u32 i = 0; i < count; ++i) {
        shape.m_vertices[i] = corners[i];
        const b2Vec2 edge = corners[(i + 1) % count] - corners[i];
        // Crossing with +1 turns the edge a quarter clockwise, which points outward only because
        // the corners run counter-clockwise: a bottom edge (1, 0) gives (0, -1).
        b2Vec2 normal = b2Cross(edge, 1.0f);
        normal.Normalize();
        shape.m_normals[i] = normal;
    }
    shape.m_centroid = (1.0f / area) * centroid + origin;
    shape.m_radius = b2_polygonRadius;
    return true;
}

// Signs are dropped from the half extents because a single negative one would mirror the box and
// make its corners run clockwise.
void Set_Box_Shape(b2PolygonShape& shape, const Vec2& half, const Vec2& centre)
{
    // Box2D's box corners come lower left, lower right, upper right, upper left.
    shape.SetAsBox(std::max(std::fabs(half.x), b2_linearSlop), std::max(std::fabs(half.y), b2_linearSlop),
                   b2Vec2(centre.x, centre.y), 0.0f);
}

u32 Set_Round_Shapes(b2PolygonShape (&out)[2], u32 kind, float radius)
{
    const u32 count = kind == 0 ? 6u : 12u;
    // At this least radius a twelve-sided shape still has sides of about 0.52 slop, just above
    // Min_Edge, so small radii are not refused for short edges.
    const float r = std::max(std::fabs(radius), b2_linearSlop);
    b2Vec2 corners[12];
    for (u32 i = 0; i < count; ++i) {
        // Starts at -90 degrees and goes round by 60 or 30 degrees a corner. With twelve corners,
        // corner 6 therefore lands at +90 degrees, straight above corner 0.
        const float angle = -0.5f * b2_pi + 2.0f * b2_pi * static_cast<float>(i) / static_cast<float>(count);
        corners[i].Set(r * std::cos(angle), r * std::sin(angle));
    }
    if (count <= Max_Polygon_Corners) {
        Set_Polygon_In_Order(out[0], corners, count);
        return 1;
    }
    // Corners 0..6 and 6..11, 0: two convex halves that share the vertical diameter.
    Set_Polygon_In_Order(out[0], corners, 7);
    // Corner 0 is repeated at the end so that the closing edge runs from it back to corner 6, the
    // same diameter the first half closes on in the other direction.
    const b2Vec2 second[7] = {corners[6], corners[7], corners[8], corners[9], corners[10], corners[11], corners[0]};
    Set_Polygon_In_Order(out[1], second, 7);
    return 2;
}

void Set_Preconfigured_Shape(b2PolygonShape& shape, u32 id)
{
    switch (id) {
    case 0:
        Set_Box_Shape(shape, {0.115f, 0.115f}, {0.0f, 0.0f});
        break;
    case 1:
        Set_Box_Shape(shape, {0.075f, 0.15f}, {0.0f, 0.0f});
        break;
    default:
        // A count of zero is what Has_Geometry looks for. Old vertices may remain in a reused
        // shape, but nothing here reads them past the count.
        shape.m_count = 0;
        shape.m_centroid.SetZero();
        break;
    }
}

void Set_Character_Shape(b2PolygonShape& shape, float height, float inset)
{
    // The inset narrows feet and shoulders and pulls in the bottom and top, while the shoulder
    // height stays at 0.45. An inset of 0.01 gives half widths of 0.09 and 0.34.
    const float foot = 0.1f - inset;
    const float body = 0.35f - inset;
    const b2Vec2 corners[6] = {{-foot, inset},
                               {foot, inset},
                               {body, 0.45f},
                               {0.999f * body, height - inset},
                               {-0.999f * body, height - inset},
                               {-body, 0.45f}};
    // The inset must stay below 0.1 and the top must lie above the shoulders; otherwise the
    // corners are refused and shape keeps what it held.
    Set_Polygon_In_Order(shape, corners, 6);
}

void Set_Level_Surface_Shape(b2PolygonShape& shape, const Level_Surface_Shape& values)
{
    const float foot = 0.5f * values.foot_width;
    const float body = 0.5f * values.width;
    const b2Vec2 corners[6] = {{-foot, 0.0f},
                               {foot, 0.0f},
                               {body, values.shoulder_height},
                               {0.999f * body, values.height},
                               {-0.999f * body, values.height},
                               {-body, values.shoulder_height}};
    // Values that make no valid outline, such as a foot width of 0 that joins both feet corners,
    // fall back to a plain box. It is raised by half its height so that the origin stays at the
    // middle of the bottom edge.
    if (!Set_Polygon_In_Order(shape, corners, 6))
        Set_Box_Shape(shape, {body, 0.5f * values.height}, {0.0f, 0.5f * values.height});
}

bool Has_Geometry(const b2Shape& shape)
{
    if (shape.GetType() == b2Shape::e_circle)
        return true;
    // The type is tested before the cast; edge and chain shapes count as having no geometry.
    return shape.GetType() == b2Shape::e_polygon && static_cast<const b2PolygonShape&>(shape).m_count >= 3;
}

bool Shapes_Overlap(const b2Shape& a, const b2Transform& at, const b2Shape& b, const b2Transform& bt)
{
    if (!Has_Geometry(a) || !Has_Geometry(b))
        return false;
    // Circles and polygons have a single child, so both child indices are 0.
    return b2TestOverlap(&a, 0, &b, 0, at, bt);
}

AA_Box_2D Shape_Box(const b2Shape& shape, const b2Transform& transform)
{
    if (shape.GetType() == b2Shape::e_circle) {
        const auto& circle = static_cast<const b2CircleShape&>(shape);
        const b2Vec2 c = b2Mul(transform, circle.m_p);
        return {c.x - circle.m_radius, c.y - circle.m_radius, c.x + circle.m_radius, c.y + circle.m_radius};
    }
    // Must come before the polygon code, which reads vertex 0 without asking whether there is one.
    if (!Has_Geometry(shape))
        return {transform.p.x, transform.p.y, transform.p.x, transform.p.y};
    const auto& polygon = static_cast<const b2PolygonShape&>(shape);
    b2Vec2 lo = b2Mul(transform, polygon.m_vertices[0]);
    b2Vec2 hi = lo;
    for (int32 i = 1; i < polygon.m_count; ++i) {
        // Each corner is turned before it is compared, so the box fits the rotated shape: a square
        // of half extent 1 at 45 degrees reaches about 1.414 each way.
        const b2Vec2 v = b2Mul(transform, polygon.m_vertices[i]);
        lo = b2Min(lo, v);
        hi = b2Max(hi, v);
    }
    return {lo.x, lo.y, hi.x, hi.y};
}
