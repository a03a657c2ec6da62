// The shapes of the collision world: polygons that keep their corner order, boxes, round and
// preconfigured shapes, the movers' bodies, and the game's angle in Box2D's frame.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "K_Olva/Vec2.h"

#include <box2d/b2_math.h>
#include <box2d/b2_polygon_shape.h>

/// The four values a level-surface mover's body is built from.
struct Level_Surface_Shape {
    float height;          ///< top of the body
    float width;           ///< width at the shoulders
    float foot_width;      ///< width at the feet
    float shoulder_height; ///< where the body reaches its full width
};

/// Most corners a polygon shape has (Box2D's limit).
constexpr JQZ_ORVO::u32 Max_Polygon_Corners = 8;

/// Farthest a level's collision corner may lie from the origin on either axis. Levels span tens
/// to hundreds of units; Box2D's time of impact fails an assertion (and aborts) on shapes that
/// reach 1e20 and more, so anything past this is damaged data.
constexpr float Max_Level_Coordinate = 1.0e5f;

/// Box2D turns counter-clockwise, the game clockwise: a game angle a is -a in the physics world.
inline b2Rot Game_Rotation(float angle)
{
    return b2Rot(-angle);
}

/// The physics transform of a game position and angle.
inline b2Transform Game_Transform(const JQZ_ORVO::Vec2& position, float angle)
{
    return b2Transform(b2Vec2(position.x, position.y), Game_Rotation(angle));
}

/// True when corners [0, count) form a polygon Box2D can take as it stands: 3 to 8 corners,
/// finite and within Max_Level_Coordinate, counter-clockwise, convex (a straight corner is allowed), no edge shorter than Box2D
/// welds away and a positive area.
bool Is_Valid_Polygon(const b2Vec2* corners, JQZ_ORVO::u32 count);

/// Sets shape to the corners in the order given (Box2D's Set builds a hull and reorders them;
/// callers rely on corner indices). False, with shape untouched, when Is_Valid_Polygon refuses them.
bool Set_Polygon_In_Order(b2PolygonShape& shape, const b2Vec2* corners, JQZ_ORVO::u32 count);

/// An unrotated box of half extents about centre, corners lower left, lower right, upper right,
/// upper left. Half extents below Box2D's slop are kept at the slop (a box needs an area).
void Set_Box_Shape(b2PolygonShape& shape, const JQZ_ORVO::Vec2& half, const JQZ_ORVO::Vec2& centre);

/// A regular polygon of radius about the origin: 6 corners for kind 0, 12 otherwise, the first
/// straight below the origin, then counter-clockwise. Twelve corners are more than a Box2D
/// polygon holds: that one comes as two halves split between corners 0 and 6. Returns the number
/// of shapes written to out (1 or 2).
JQZ_ORVO::u32 Set_Round_Shapes(b2PolygonShape (&out)[2], JQZ_ORVO::u32 kind, float radius);

/// Preconfigured shape id: 0 a box of half extents 0.115 x 0.115, 1 of 0.075 x 0.15, any other an
/// empty polygon (no corners; it overlaps nothing and makes no fixture).
void Set_Preconfigured_Shape(b2PolygonShape& shape, JQZ_ORVO::u32 id);

/// The player's six-cornered body for height h and inset k, origin between the feet:
/// (-(0.1-k), k), (0.1-k, k), (0.35-k, 0.45), (0.999(0.35-k), h-k), (-0.999(0.35-k), h-k), (-(0.35-k), 0.45).
void Set_Character_Shape(b2PolygonShape& shape, float height, float inset);

/// A level-surface mover's six-cornered body: (-foot/2, 0), (foot/2, 0), (width/2, shoulder),
/// (0.999 width/2, height), (-0.999 width/2, height), (-width/2, shoulder).
void Set_Level_Surface_Shape(b2PolygonShape& shape, const Level_Surface_Shape& values);

/// True when the shape has corners (or is a circle): an empty polygon takes part in nothing.
bool Has_Geometry(const b2Shape& shape);

/// Box2D's overlap test of two shapes at their transforms; false when either has no geometry.
bool Shapes_Overlap(const b2Shape& a, const b2Transform& at, const b2Shape& b, const b2Transform& bt);

/// The box around a shape's corners (a circle's extent) at a transform, without Box2D's skin;
/// a zero box at the transform's position for a shape without geometry.
JQZ_ORVO::AA_Box_2D Shape_Box(const b2Shape& shape, const b2Transform& transform);
