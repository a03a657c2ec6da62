// Collision_Body: the physics body of up to 32 polygons, and the movers it carries as it moves.
#include "Game/Collision/Collision_Body.h"

#include "Core/Log.h"
#include "Game/Collision/Character_Mover.h"
#include "Game/Collision/Collision_Manager_Impl.h"
#include "Game/Collision/Collision_Shapes.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cfloat>

using namespace JQZ_ORVO;

// Keeps its own copy of the shapes, position and angle and builds a Box2D body from them on
// demand, so box, overlap and ray queries work from the stored data even without physics. Shapes
// go in first, then the local box is computed; a physics body takes only the shapes present when
// it is created. Set_Transform pushes a new place to Box2D and to the movers, while simulation
// changes only the Box2D body, which Get_Body_Position and Get_Body_Angle read. The stored angle
// has the opposite sign to Box2D's, so it is negated at every crossing.
Collision_Body::Collision_Body(Collision_Manager_Impl& manager, Body_Type type, u32 user_value, const Material& material)
    : m_manager(&manager), m_user_value(user_value), m_type(type), m_material(material)
{
    manager.Add_Body(this);
}

Collision_Body::~Collision_Body()
{
    // Cut_Loose has cleared m_manager if the manager went first; the world and the mover list must
    // not be touched then.
    if (!m_manager)
        return;
    Destroy_Physics_Body();
    // A mover must not keep standing on a body that is gone.
    for (u32 i = 0; i < m_manager->Get_Mover_Count(); ++i)
        m_manager->Get_Mover(i)->Forget_Ground_Body(this);
    m_manager->Remove_Body(this);
}

Collision_Body* Collision_Body::From_Fixture(const b2Fixture* fixture)
{
    // The cast is unchecked: a nonzero user value must be the body address that
    // Create_Physics_Body stored. A user value of 0 comes out as null.
    return fixture ? reinterpret_cast<Collision_Body*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) : nullptr;
}

// Only stores a copy. The local box and any existing fixtures stay as they were, so add shapes
// before Compute_Local_Box and Create_Physics_Body.
bool Collision_Body::Add_Shape(const b2PolygonShape& shape)
{
    if (!Has_Geometry(shape))
        return false;
    if (m_shape_count == max_shapes) {
        JQZ_LOG_ERROR("Collision_Body: a body holds at most %u shapes; the rest are left out.", max_shapes);
        return false;
    }
    m_shapes[m_shape_count++] = shape;
    return true;
}

void Collision_Body::Compute_Local_Box()
{
    // Turns about the origin without moving, which keeps the box relative to the position;
    // Set_Transform therefore recomputes it only when the angle changes.
    const b2Transform turned(b2Vec2(0.0f, 0.0f), Game_Rotation(m_angle));
    for (u32 i = 0; i < m_shape_count; ++i) {
        const AA_Box_2D box = Shape_Box(m_shapes[i], turned);
        // The first shape replaces the old box instead of joining it. Otherwise a single shape
        // spanning x 2 to 3 would be merged with a stale or zero box and could come out as 0 to 3.
        if (i == 0) {
            m_local_box = box;
            continue;
        }
        m_local_box = {std::min(m_local_box.min_x, box.min_x), std::min(m_local_box.min_y, box.min_y),
                       std::max(m_local_box.max_x, box.max_x), std::max(m_local_box.max_y, box.max_y)};
    }
    if (m_shape_count == 0)
        m_local_box = {0.0f, 0.0f, 0.0f, 0.0f};
}

void Collision_Body::Create_Physics_Body()
{
    // Does nothing if a physics body exists already or the manager is gone.
    if (m_body || !m_manager)
        return;
    b2BodyDef def;
    def.type = m_type == body_dynamic ? b2_dynamicBody : b2_staticBody;
    def.position.Set(m_position.x, m_position.y);
    // A stored angle of 0.5 becomes -0.5 here, and Get_Body_Angle turns it back into 0.5.
    def.angle = -m_angle;
    def.awake = true;
    def.allowSleep = m_type != body_dynamic; // dynamic bodies never sleep
    def.enabled = true;
    m_body = m_manager->Get_World()->CreateBody(&def);
    for (u32 i = 0; i < m_shape_count; ++i) {
        b2FixtureDef fixture;
        // Box2D clones the shape, so m_shapes stays this object's own copy.
        fixture.shape = &m_shapes[i];
        fixture.density = m_material.density;
        fixture.friction = m_material.friction;
        fixture.restitution = m_material.restitution;
        fixture.userData.pointer = reinterpret_cast<uintptr_t>(this);
        fixture.filter.categoryBits = m_filter_category;
        fixture.filter.maskBits = m_filter_mask;
        m_fixtures[i] = m_body->CreateFixture(&fixture);
    }
}

void Collision_Body::Set_Filter(u16 category, u16 mask)
{
    m_filter_category = category;
    m_filter_mask = mask;
    b2Filter filter;
    filter.categoryBits = category;
    filter.maskBits = mask;
    // Fixtures exist only while there is a physics body; without one, the stored values wait for
    // Create_Physics_Body.
    for (u32 i = 0; i < m_shape_count; ++i)
        if (m_fixtures[i] != nullptr)
            m_fixtures[i]->SetFilterData(filter);
}

void Collision_Body::Destroy_Physics_Body()
{
    if (!m_body)
        return;
    // Box2D frees the fixtures along with the body, so m_fixtures must be cleared too, or
    // Set_Filter would write through dead pointers.
    m_manager->Get_World()->DestroyBody(m_body);
    m_body = nullptr;
    std::fill(m_fixtures, m_fixtures + max_shapes, nullptr);
}

void Collision_Body::Cut_Loose()
{
    // Reads the simulated place, so the world must still exist at this point. The body is not
    // destroyed here, since the world frees it.
    if (m_body) {
        const b2Vec2& p = m_body->GetPosition();
        m_position = {p.x, p.y};
        m_angle = -m_body->GetAngle();
    }
    m_body = nullptr;
    std::fill(m_fixtures, m_fixtures + max_shapes, nullptr);
    m_manager = nullptr;
}

void Collision_Body::Set_Position(const Vec2& position)
{
    Set_Transform(position, m_angle);
}

Vec2 Collision_Body::Get_Body_Position() const
{
    if (!m_body)
        return m_position;
    const b2Vec2& p = m_body->GetPosition();
    return {p.x, p.y};
}

void Collision_Body::Set_Angle(float angle)
{
    Set_Transform(m_position, angle);
}

float Collision_Body::Get_Body_Angle() const
{
    return m_body ? -m_body->GetAngle() : m_angle;
}

void Collision_Body::Set_Transform(const Vec2& position, float angle)
{
    // Taken before m_position is overwritten. Moving from (2, 1) to (5, 1) gives (3, 0), which is
    // added to each carried mover's location and to its m_carried. A pure turn gives (0, 0), so
    // movers are not swung round.
    const Vec2 delta = {position.x - m_position.x, position.y - m_position.y};
    const bool turned = angle != m_angle;
    m_position = position;
    m_angle = angle;
    if (m_body)
        m_body->SetTransform(b2Vec2(position.x, position.y), -angle);
    // Moving platforms carry the players standing on them or caught by their new place.
    if (m_manager)
        for (u32 i = 0; i < m_manager->Get_Mover_Count(); ++i) {
            Character_Mover* mover = m_manager->Get_Mover(i);
            // One condition covers both cases, so a mover that stands on the body and also
            // overlaps it is shifted once. The overlap test already uses the new angle.
            if (mover->Get_Ground_Body() == this || Overlaps_One(*mover, position)) {
                mover->m_loc.x += delta.x;
                mover->m_loc.y += delta.y;
                mover->m_carried.x += delta.x;
                mover->m_carried.y += delta.y;
            }
        }
    if (turned)
        Compute_Local_Box();
}

// Switching off does not save the simulated place; switching on again starts from the stored
// position and angle.
void Collision_Body::Set_Physics_Enabled(bool on)
{
    if (on)
        Create_Physics_Body();
    else if (m_manager)
        Destroy_Physics_Body();
}

AA_Box_2D Collision_Body::Get_World_Box() const
{
    return {m_position.x + m_local_box.min_x, m_position.y + m_local_box.min_y, m_position.x + m_local_box.max_x,
            m_position.y + m_local_box.max_y};
}

bool Collision_Body::Overlaps_Mover_At(const Vec2& position) const
{
    if (!m_manager)
        return false;
    for (u32 i = 0; i < m_manager->Get_Mover_Count(); ++i)
        if (Overlaps_One(*m_manager->Get_Mover(i), position))
            return true;
    return false;
}

bool Collision_Body::Overlaps_One(const Character_Mover& mover, const Vec2& position) const
{
    // Tests the given position with the stored angle, so a place can be tried without moving the
    // body. The mover's shape is never turned.
    const b2Transform at = Game_Transform(position, m_angle);
    const b2Transform mover_at(b2Vec2(mover.m_loc.x, mover.m_loc.y), b2Rot(0.0f));
    for (u32 i = 0; i < m_shape_count; ++i)
        if (Shapes_Overlap(m_shapes[i], at, mover.Get_Body_Shape(), mover_at))
            return true;
    return false;
}

bool Collision_Body::Ray_Cast(const Vec2& from, const Vec2& to, Vec2& point) const
{
    const Vec2 local_from = {from.x - m_position.x, from.y - m_position.y};
    const Vec2 local_to = {to.x - m_position.x, to.y - m_position.y};
    if (!Ray_Cast_Local(local_from, local_to, point))
        return false;
    point.x += m_position.x;
    point.y += m_position.y;
    return true;
}

bool Collision_Body::Ray_Cast_Local(const Vec2& from, const Vec2& to, Vec2& point) const
{
    b2RayCastInput input;
    input.p1.Set(from.x, from.y);
    input.p2.Set(to.x, to.y);
    input.maxFraction = 1.0f;
    if ((input.p2 - input.p1).LengthSquared() <= 0.0f)
        return false;
    const b2Transform identity(b2Vec2(0.0f, 0.0f), b2Rot(0.0f));
    // FLT_MAX means no hit yet, as real fractions do not exceed maxFraction, which is 1. Box2D
    // reports no hit on a polygon that the ray starts inside.
    float nearest = FLT_MAX;
    for (u32 i = 0; i < m_shape_count; ++i) {
        b2RayCastOutput output;
        if (m_shapes[i].RayCast(&output, input, identity, 0) && output.fraction < nearest)
            nearest = output.fraction;
    }
    if (nearest == FLT_MAX)
        return false;
    point = {from.x + (to.x - from.x) * nearest, from.y + (to.y - from.y) * nearest};
    return true;
}
