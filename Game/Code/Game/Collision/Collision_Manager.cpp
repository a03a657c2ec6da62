// Collision_Manager: bodies of the Box2D world for the collision objects.
#include "Game/Collision/Collision_Manager.h"

#include "Core/Log.h"
#include "Engine/Level.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Collision/Rigid_Body.h"

#include <box2d/box2d.h>

using namespace JQZ_ORVO;

namespace {
// Owns a Box2D world and two fixed tables, one of collision objects and one of rigid bodies, and
// creates and destroys the Box2D body behind each entry. The tables hold plain pointers that keep
// nothing alive; callers own the entries through the counted references they receive. An entry
// must therefore leave its table through Remove_Body or Remove_Rigid_Body before it dies, while
// entries that outlive the manager are detached by its destructor. Step advances the world, and
// this pointer gives the rest of the game access to the manager created last.
Collision_Manager* g_collision_manager = nullptr;
}

// The world has zero gravity, so it does not pull rigid bodies down by itself.
Collision_Manager::Collision_Manager() : m_world(new b2World(b2Vec2(0.0f, 0.0f)))
{
}

Collision_Manager::~Collision_Manager()
{
    for (Collision_Object*& object : m_objects)
        if (object) {
            // No DestroyBody is needed, because the world frees its bodies below. Both pointers
            // are cleared so that a surviving object does not reach into a dead world or manager.
            object->m_body = nullptr;
            object->m_manager = nullptr;
            object = nullptr;
        }
    for (Rigid_Body*& body : m_rigid_bodies)
        if (body) {
            body->Cut_Loose();
            body = nullptr;
        }
    // Must follow both loops: the entries have to be detached while their Box2D bodies still
    // exist.
    m_world.reset();
    // Destroying an older manager must not clear the pointer to a newer one.
    if (g_collision_manager == this)
        g_collision_manager = nullptr;
}

// The object gets no Box2D body and no table slot, and m_body_count does not change.
void Collision_Manager::Create_Object(Ref_Ptr<Collision_Object>& out, s32 group, Entity_Base* owner)
{
    out = Ref_Ptr<Collision_Object>(new Collision_Object(group, owner));
}

void Collision_Manager::Create_Box_Object(Ref_Ptr<Collision_Object>& out, const AA_Box_2D& box, const Vec2& offset,
                                          Entity_Base* owner)
{
    // Emptied first, so the caller is left with an empty reference when the table is full.
    out.Reset();
    u32 slot = 0;
    // Takes the first free slot, so slots cleared by Remove_Body are used again.
    while (slot < max_objects && m_objects[slot])
        ++slot;
    if (slot == max_objects) {
        JQZ_LOG_ERROR("Collision_Manager: no room for another collision object (%u).", max_objects);
        return;
    }
    // group_cnt lies outside the valid groups 0 to 13, so the group matrix answers false for this
    // object on either side.
    Ref_Ptr<Collision_Object> object(new Collision_Object(group_cnt, owner));
    // A box from (0, 0) to (2, 1) with offset (3, 0) gives centre (4, 0.5) and half size (1, 0.5).
    const Vec2 centre = {(box.min_x + box.max_x) * 0.5f + offset.x, (box.min_y + box.max_y) * 0.5f + offset.y};
    const Vec2 half = {(box.max_x - box.min_x) * 0.5f, (box.max_y - box.min_y) * 0.5f};
    object->Set_Box(centre, half);

    b2BodyDef body_def;
    body_def.type = b2_kinematicBody;
    b2Body* body = m_world->CreateBody(&body_def);
    // Only the fixture is widened to the minimum size; the object was given the true half size
    // above.
    b2PolygonShape shape;
    // Box2D refuses degenerate boxes: keep a sliver.
    shape.SetAsBox(half.x > b2_linearSlop ? half.x : b2_linearSlop, half.y > b2_linearSlop ? half.y : b2_linearSlop,
                   b2Vec2(centre.x, centre.y), 0.0f);
    b2FixtureDef fixture;
    fixture.shape = &shape;
    // A sensor reports contacts but pushes nothing away.
    fixture.isSensor = true;
    body->CreateFixture(&fixture);
    object->m_body = body;
    object->m_manager = this;
    m_objects[slot] = object.Get();
    ++m_body_count;
    object->Sync_Body();
    out = object;
}

void Collision_Manager::Remove_Body(Collision_Object& object)
{
    // The count drops only if the object is found, so an object from Create_Object, which has no
    // slot, leaves it unchanged.
    for (Collision_Object*& slot : m_objects)
        if (slot == &object) {
            slot = nullptr;
            --m_body_count;
            break;
        }
    if (object.m_body)
        m_world->DestroyBody(object.m_body);
    object.m_body = nullptr;
    object.m_manager = nullptr;
}

void Collision_Manager::Add_Scene_Collision(JQZ_Ombrelite_Jul_2007::Level* level)
{
    m_scene_level_id = level != nullptr ? level->Get_Id() : 0;
}

void Collision_Manager::Create_Box_Rigid_Body(Ref_Ptr<Rigid_Body>& out, const Vec2& position, float angle,
                                              const Vec2& velocity, float angular_velocity, const AA_Box_2D& box,
                                              float density, float friction, float restitution)
{
    // Only the size of the box matters, not its place: a box from (1, 1) to (3, 2) becomes half
    // size (1, 0.5) centred on the body's origin.
    const Vec2 half = {(box.max_x - box.min_x) * 0.5f, (box.max_y - box.min_y) * 0.5f};
    Add_Rigid_Body(out, position, angle, velocity, angular_velocity, &half, density, friction, restitution);
}

void Collision_Manager::Create_Shape_Rigid_Body(Ref_Ptr<Rigid_Body>& out, u32 shape_id, const Vec2& position,
                                                float angle, const Vec2& velocity, float angular_velocity,
                                                float density)
{
    // Half sizes: id 0 is a square of side 0.23, id 1 is 0.15 wide and 0.3 high. Any other id
    // passes null, and Add_Rigid_Body then makes a body without a fixture.
    static const Vec2 shapes[] = {{0.115f, 0.115f}, {0.075f, 0.15f}};
    const Vec2* half = shape_id < 2 ? &shapes[shape_id] : nullptr;
    Add_Rigid_Body(out, position, angle, velocity, angular_velocity, half, density > 0.0f ? density : 8.0f, 0.3f,
                   0.3f);
}

void Collision_Manager::Add_Rigid_Body(Ref_Ptr<Rigid_Body>& out, const Vec2& position, float angle,
                                       const Vec2& velocity, float angular_velocity, const Vec2* half_size,
                                       float density, float friction, float restitution)
{
    out.Reset();
    u32 slot = 0;
    while (slot < max_objects && m_rigid_bodies[slot])
        ++slot;
    if (slot == max_objects) {
        JQZ_LOG_ERROR("Collision_Manager: no room for another rigid body (%u).", max_objects);
        return;
    }
    b2BodyDef body_def;
    body_def.type = b2_dynamicBody;
    body_def.position.Set(position.x, position.y);
    body_def.angle = angle;
    body_def.linearVelocity.Set(velocity.x, velocity.y);
    body_def.angularVelocity = angular_velocity;
    // Box2D would otherwise stop simulating a body that has come to rest.
    body_def.allowSleep = false;
    b2Body* body = m_world->CreateBody(&body_def);
    if (half_size) {
        b2PolygonShape shape;
        // Box2D refuses degenerate boxes: keep a sliver.
        shape.SetAsBox(half_size->x > b2_linearSlop ? half_size->x : b2_linearSlop,
                       half_size->y > b2_linearSlop ? half_size->y : b2_linearSlop);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = density;
        fixture.friction = friction;
        fixture.restitution = restitution;
        body->CreateFixture(&fixture);
    }
    Ref_Ptr<Rigid_Body> rigid(new Rigid_Body);
    rigid->m_body = body;
    rigid->m_manager = this;
    // The table entry does not count as a reference; the local rigid keeps the body alive until
    // out takes it over.
    m_rigid_bodies[slot] = rigid.Get();
    ++m_rigid_body_count;
    out = rigid;
}

void Collision_Manager::Remove_Rigid_Body(Rigid_Body& body)
{
    for (Rigid_Body*& slot : m_rigid_bodies)
        if (slot == &body) {
            slot = nullptr;
            --m_rigid_body_count;
            break;
        }
    // The slot is already cleared here, and nulling m_body below keeps a second call from
    // destroying the Box2D body twice.
    if (body.m_body)
        m_world->DestroyBody(body.m_body);
    body.m_body = nullptr;
    body.m_manager = nullptr;
}

void Collision_Manager::Step(float dt)
{
    // A zero or negative dt leaves the world exactly as it was.
    if (dt > 0.0f)
        m_world->Step(dt, 8, 3);
}

void Create_Collision_Manager(Owner_Ptr<Collision_Manager>& out)
{
    out = Owner_Ptr<Collision_Manager>(new Collision_Manager);
    g_collision_manager = out.Get();
}

Collision_Manager* Get_Collision_Manager()
{
    // Null before the first Create_Collision_Manager call and again once the manager it names is
    // destroyed.
    return g_collision_manager;
}
