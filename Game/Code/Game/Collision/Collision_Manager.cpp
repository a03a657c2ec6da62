// Collision_Manager: bodies of the Box2D world for the collision objects.
#include "Game/Collision/Collision_Manager.h"

#include "Core/Log.h"
#include "Engine/Level.h"
#include "Game/Collision/Collision_Object.h"

#include <box2d/box2d.h>

using namespace JQZ_ORVO;

namespace {
Collision_Manager* g_collision_manager = nullptr;
}

Collision_Manager::Collision_Manager() : m_world(new b2World(b2Vec2(0.0f, 0.0f)))
{
}

Collision_Manager::~Collision_Manager()
{
    for (Collision_Object*& object : m_objects)
        if (object) {
            object->m_body = nullptr;
            object->m_manager = nullptr;
            object = nullptr;
        }
    m_world.reset();
    if (g_collision_manager == this)
        g_collision_manager = nullptr;
}

void Collision_Manager::Create_Object(Ref_Ptr<Collision_Object>& out, s32 group, Entity_Base* owner)
{
    out = Ref_Ptr<Collision_Object>(new Collision_Object(group, owner));
}

void Collision_Manager::Create_Box_Object(Ref_Ptr<Collision_Object>& out, const AA_Box_2D& box, const Vec2& offset,
                                          Entity_Base* owner)
{
    out.Reset();
    u32 slot = 0;
    while (slot < max_objects && m_objects[slot])
        ++slot;
    if (slot == max_objects) {
        JQZ_LOG_ERROR("Collision_Manager: no room for another collision object (%u).", max_objects);
        return;
    }
    Ref_Ptr<Collision_Object> object(new Collision_Object(group_cnt, owner));
    const Vec2 centre = {(box.min_x + box.max_x) * 0.5f + offset.x, (box.min_y + box.max_y) * 0.5f + offset.y};
    const Vec2 half = {(box.max_x - box.min_x) * 0.5f, (box.max_y - box.min_y) * 0.5f};
    object->Set_Box(centre, half);

    b2BodyDef body_def;
    body_def.type = b2_kinematicBody;
    b2Body* body = m_world->CreateBody(&body_def);
    b2PolygonShape shape;
    // Box2D refuses degenerate boxes: keep a sliver.
    shape.SetAsBox(half.x > b2_linearSlop ? half.x : b2_linearSlop, half.y > b2_linearSlop ? half.y : b2_linearSlop,
                   b2Vec2(centre.x, centre.y), 0.0f);
    b2FixtureDef fixture;
    fixture.shape = &shape;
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

void Collision_Manager::Step(float dt)
{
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
    return g_collision_manager;
}
