// Level geometry for the movers' tests: a physics world of static boxes and polygons, each body
// carrying a surface value as level geometry does, without the collision manager.
#pragma once

#include "Base/Types.h"
#include "Game/Collision/Collision_Shapes.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

/// A physics world that tests fill with static geometry (and a dynamic box where they need one).
class Test_Level {
public:
    // A static box from (min_x, min_y) to (max_x, max_y).
    b2Body* Add_Box(float min_x, float min_y, float max_x, float max_y, JQZ_ORVO::u32 surface = 0)
    {
        b2PolygonShape shape;
        Set_Box_Shape(shape, {0.5f * (max_x - min_x), 0.5f * (max_y - min_y)},
                      {0.5f * (min_x + max_x), 0.5f * (min_y + max_y)});
        return Add_Shape(shape, surface, b2_staticBody);
    }
    // A static convex polygon, corners counter-clockwise.
    b2Body* Add_Polygon(std::initializer_list<b2Vec2> corners, JQZ_ORVO::u32 surface = 0)
    {
        const std::vector<b2Vec2> list(corners);
        b2PolygonShape shape;
        EXPECT_TRUE(Set_Polygon_In_Order(shape, list.data(), static_cast<JQZ_ORVO::u32>(list.size())));
        return Add_Shape(shape, surface, b2_staticBody);
    }
    // A dynamic box, which the movers' rays and gatherings pass through.
    b2Body* Add_Dynamic_Box(float min_x, float min_y, float max_x, float max_y)
    {
        b2PolygonShape shape;
        Set_Box_Shape(shape, {0.5f * (max_x - min_x), 0.5f * (max_y - min_y)},
                      {0.5f * (min_x + max_x), 0.5f * (min_y + max_y)});
        return Add_Shape(shape, 0, b2_dynamicBody);
    }

    b2World m_world{b2Vec2(0.0f, -10.0f)};

private:
    b2Body* Add_Shape(const b2PolygonShape& shape, JQZ_ORVO::u32 surface, b2BodyType type)
    {
        b2BodyDef def;
        def.type = type;
        def.userData.pointer = surface;
        b2Body* body = m_world.CreateBody(&def);
        body->CreateFixture(&shape, 1.0f);
        return body;
    }
};

/// A test with one level.
class Level_Geometry_Fixture : public ::testing::Test, public Test_Level {};
