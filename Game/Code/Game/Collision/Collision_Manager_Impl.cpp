// Collision_Manager_Impl: the world step, the overlap pass, the factories and the level queries.
#include "Game/Collision/Collision_Manager_Impl.h"

#include "Core/Log.h"
#include "Game/Collision/Cast_Helper.h"
#include "Game/Collision/Character_Mover.h"
#include "Game/Collision/Collision_Body.h"
#include "Game/Collision/Collision_Mesh_Util.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Collision/Enemy_Movers.h"
#include "K_Olva/Default/Transforms_Default.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>

using namespace JQZ_ORVO;

namespace {

constexpr u32 Crowded_Pass = 256;
constexpr float Point_Margin = 0.1f;

// The material of every level-geometry fixture.
constexpr float Level_Friction = 0.2f;

// Someone besides the manager's table holds the object.
bool Held_Outside(const Collision_Object& object)
{
    return object.Ref_Count() > 1;
}

bool Contains(Collision_Object* const* begin, Collision_Object* const* end, const Collision_Object* object)
{
    return std::find(begin, end, object) != end;
}

// Add_Level_Geometry's callback: each polygon to the manager, counted.
struct Level_Geometry_Context {
    Collision_Manager_Impl* manager;
    u32 bodies;
};

void Add_Level_Polygon_To(const b2PolygonShape& shape, u32 surface_value, void* context)
{
    auto& state = *static_cast<Level_Geometry_Context*>(context);
    state.manager->Add_Level_Polygon(shape, surface_value);
    ++state.bodies;
}

} // namespace

void Collision_Manager_Impl::Add_Mesh_Body_Polygon(const b2PolygonShape& shape, u32, void* context)
{
    static_cast<Collision_Body*>(context)->Add_Shape(shape);
}

Collision_Manager_Impl::Collision_Manager_Impl() : m_world(new b2World(b2Vec2(0.0f, -10.0f)))
{
    m_world->SetAllowSleeping(true);
    m_pairs.reserve(1024);
}

Collision_Manager_Impl::~Collision_Manager_Impl()
{
    for (u32 i = 0; i < m_mover_count; ++i) {
        m_movers[i]->m_ground_body = nullptr;
        m_movers[i]->m_world = nullptr;
        m_movers[i]->Release();
        m_movers[i] = nullptr;
    }
    m_mover_count = 0;
    for (u32 i = 0; i < m_object_count; ++i) {
        m_objects[i]->Disable();
        m_objects[i]->Release();
        m_objects[i] = nullptr;
    }
    m_object_count = 0;
    for (Collision_Body* body : m_bodies)
        body->Cut_Loose();
    m_bodies.clear();
    // Enemies that outlive the world find nothing to move through.
    for (Enemy_Mover_Hug_Surface* hugger : m_huggers) {
        hugger->m_world = nullptr;
        hugger->m_manager = nullptr;
    }
    for (Enemy_Mover_Level_Surface* walker : m_walkers) {
        walker->m_world = nullptr;
        walker->m_manager = nullptr;
    }
    m_world.reset();
}

namespace {

template <class T>
void Remove_From(std::vector<T*>& list, const T* item)
{
    auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end()) {
        *found = list.back();
        list.pop_back();
    }
}

} // namespace

void Collision_Manager_Impl::Add_Body(Collision_Body* body)
{
    m_bodies.push_back(body);
}

void Collision_Manager_Impl::Remove_Body(Collision_Body* body)
{
    Remove_From(m_bodies, body);
}

void Collision_Manager_Impl::Forget_Mover(const Enemy_Mover_Hug_Surface* mover)
{
    Remove_From(m_huggers, mover);
}

void Collision_Manager_Impl::Forget_Mover(const Enemy_Mover_Level_Surface* mover)
{
    Remove_From(m_walkers, mover);
}

void Collision_Manager_Impl::Step(float dt)
{
    m_world->Step(dt, 10, 8);
    m_world->ClearForces();
}

bool Collision_Manager_Impl::Objects_Overlap(const Collision_Object& a, const Collision_Object& b)
{
    using Kind = Collision_Object::Shape_Kind;
    const Kind ka = a.Get_Shape_Kind();
    const Kind kb = b.Get_Shape_Kind();
    if (ka == Collision_Object::shape_none || kb == Collision_Object::shape_none)
        return false;
    const b2Transform at = a.Get_Physics_Transform();
    const b2Transform bt = b.Get_Physics_Transform();
    b2Manifold manifold;
    if (ka == Collision_Object::shape_circle && kb == Collision_Object::shape_circle) {
        b2CollideCircles(&manifold, &a.Get_Circle(), at, &b.Get_Circle(), bt);
        return manifold.pointCount > 0;
    }
    if (ka == Collision_Object::shape_polygon && kb == Collision_Object::shape_circle) {
        b2CollidePolygonAndCircle(&manifold, &a.Get_Polygon(), at, &b.Get_Circle(), bt);
        return manifold.pointCount > 0;
    }
    if (ka == Collision_Object::shape_circle) {
        b2CollidePolygonAndCircle(&manifold, &b.Get_Polygon(), bt, &a.Get_Circle(), at);
        return manifold.pointCount > 0;
    }
    if (a.Is_Unrotated() && b.Is_Unrotated()) {
        // Boxes without rotation: first corner lower left, third upper right; touching edges meet.
        const b2Vec2& a_lo = a.Get_Polygon().m_vertices[0];
        const b2Vec2& a_hi = a.Get_Polygon().m_vertices[2];
        const b2Vec2& b_lo = b.Get_Polygon().m_vertices[0];
        const b2Vec2& b_hi = b.Get_Polygon().m_vertices[2];
        const Vec2& ap = a.Get_Position();
        const Vec2& bp = b.Get_Position();
        return !(a_lo.x + ap.x > b_hi.x + bp.x || b_lo.x + bp.x > a_hi.x + ap.x || a_lo.y + ap.y > b_hi.y + bp.y ||
                 b_lo.y + bp.y > a_hi.y + ap.y);
    }
    b2CollidePolygons(&manifold, &a.Get_Polygon(), at, &b.Get_Polygon(), bt);
    return manifold.pointCount > 0;
}

void Collision_Manager_Impl::Report_Overlaps()
{
    const u32 count = m_object_count;
    // Released by every owner: out of the pass, and its partners hear that it ended. The rest,
    // when enabled, take part (one walk over the objects: each decision is the object's own).
    u32 enabled = 0;
    for (u32 i = 0; i < count; ++i) {
        Collision_Object& object = *m_objects[i];
        object.m_released = !Held_Outside(object);
        if (object.m_released) {
            object.Disable();
            object.Set_Owner(nullptr);
            object.m_id = -1;
        } else if (object.Is_Enabled()) {
            m_scratch[enabled++] = &object;
        }
    }

    // Each enabled object's box, grown by Box2D's skin on both sides of a pair, screens the pairs
    // before any exact test: boxes apart never overlap, so the screen changes no result.
    constexpr float Skin = 2.0f * b2_polygonRadius;

    // Sort and sweep along x finds the pairs whose boxes meet; they are then taken in the order of
    // the table (i before j, as a test of every pair would meet them), so that each object's list
    // of overlaps, and with it every report, comes out the same. With as many objects as last
    // time, last pass's order (a permutation of the same indices) is refreshed and finished by
    // insertion, which costs little while objects keep their places; else, or when too much has
    // moved, a full sort. The order is total (ties by index), so either way it is the same.
    const auto sweep_before = [](const Sweep_Entry& a, const Sweep_Entry& b) {
        return a.min_x < b.min_x || (a.min_x == b.min_x && a.index < b.index);
    };
    const auto fill = [&](Sweep_Entry& entry, u32 index) {
        const Collision_Object& object = *m_scratch[index];
        const AA_Box_2D box = object.Get_World_Box();
        entry = {box.min_x - Skin, box.max_x + Skin, box.min_y - Skin, box.max_y + Skin, index, object.m_group};
    };
    bool sorted = false;
    if (enabled == m_sweep_count) {
        for (u32 k = 0; k < enabled; ++k)
            fill(m_sweep_order[k], m_sweep_order[k].index);
        const u32 budget = 8 * enabled + 64;
        u32 moved = 0;
        sorted = true;
        for (u32 k = 1; k < enabled && sorted; ++k) {
            const Sweep_Entry entry = m_sweep_order[k];
            u32 m = k;
            for (; m > 0 && sweep_before(entry, m_sweep_order[m - 1]); --m)
                m_sweep_order[m] = m_sweep_order[m - 1];
            m_sweep_order[m] = entry;
            moved += k - m;
            sorted = moved <= budget;
        }
    }
    if (!sorted) {
        for (u32 i = 0; i < enabled; ++i)
            fill(m_sweep_order[i], i);
        std::sort(m_sweep_order, m_sweep_order + enabled, sweep_before);
    }
    m_sweep_count = enabled;
    m_pairs.clear();
    for (u32 k = 0; k < enabled; ++k) {
        const Sweep_Entry& a_box = m_sweep_order[k];
        const u32 i = a_box.index;
        for (u32 m = k + 1; m < enabled; ++m) {
            const Sweep_Entry& b_box = m_sweep_order[m];
            if (b_box.min_x > a_box.max_x)
                break;
            if (a_box.min_y > b_box.max_y || b_box.min_y > a_box.max_y)
                continue;
            if (!m_matrix.Either_Hears(a_box.group, b_box.group))
                continue;
            const u32 j = b_box.index;
            m_pairs.push_back(i < j ? i * max_objects + j : j * max_objects + i);
        }
    }
    std::sort(m_pairs.begin(), m_pairs.end());

    bool crowded = false;
    for (const u32 pair : m_pairs) {
        Collision_Object& a = *m_scratch[pair / max_objects];
        Collision_Object& b = *m_scratch[pair % max_objects];
        const bool a_hears = m_matrix.Hears(a.m_group, b.m_group);
        const bool b_hears = m_matrix.Hears(b.m_group, a.m_group);
        if (!Objects_Overlap(a, b))
            continue;
        if (a_hears && Held_Outside(a) && Held_Outside(b) && !a.Add_Current(&b))
            crowded = true;
        if (b_hears && Held_Outside(a) && Held_Outside(b) && !b.Add_Current(&a))
            crowded = true;
    }
    if (crowded)
        JQZ_LOG_WARNING("Too many dynamic objects overlapping (max: %d), skipping some collision reports.",
                        static_cast<int>(Collision_Object::max_overlaps));
    if (enabled > Crowded_Pass)
        JQZ_LOG_WARNING("There is a large amount of dynamic collision objects live (%d), possible performance problem.",
                        static_cast<int>(enabled));

    // Listeners may disable, release or create objects: counts are read again after every call,
    // and the table holds a reference to everything in it until the removal below.
    for (u32 i = 0; i < count; ++i) {
        Collision_Object& object = *m_objects[i];
        if (!Held_Outside(object)) {
            object.m_current_count = 0;
            continue;
        }
        for (u32 k = 0; k < object.m_overlap_count;) {
            Collision_Object* other = object.m_overlaps[k];
            if (Contains(object.m_current, object.m_current + object.m_current_count, other)) {
                ++k;
                continue;
            }
            object.m_overlaps[k] = object.m_overlaps[--object.m_overlap_count];
            if (Collision_Report_Listener* listener = object.m_listener)
                listener->On_Overlap_End(object, *other);
        }
        for (u32 k = 0; k < object.m_current_count; ++k) {
            Collision_Object* other = object.m_current[k];
            if (Contains(object.m_overlaps, object.m_overlaps + object.m_overlap_count, other))
                continue;
            if (object.m_overlap_count == Collision_Object::max_overlaps)
                break;
            object.m_overlaps[object.m_overlap_count++] = other;
            if (Collision_Report_Listener* listener = object.m_listener)
                listener->On_Overlap_Begin(object, *other);
        }
        object.m_current_count = 0;
    }

    // Only objects put out of the pass above go now: one released by a listener during the pass
    // may still be in a partner's overlaps, and goes (with its end reported) at the next pass.
    for (u32 i = 0; i < m_object_count;) {
        Collision_Object* object = m_objects[i];
        if (object && !(object->m_released && !Held_Outside(*object))) {
            ++i;
            continue;
        }
        m_objects[i] = m_objects[--m_object_count];
        m_objects[m_object_count] = nullptr;
        if (object) {
            for (u32 k = 0; k < m_object_count; ++k)
                m_objects[k]->Forget(object);
            object->Release();
        }
    }
}

void Collision_Manager_Impl::Add_Level_Geometry(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                                                const JQZ_Ombrelite_Jul_2007::Scene_Desc& scene)
{
    Level_Geometry_Context context{this, 0};
    Collision_Mesh_Util::Build_Polygons(stream, scene, Mtx44::Identity(), &Add_Level_Polygon_To, &context);
    JQZ_LOG("Collision_Manager: %u level polygons added.", context.bodies);
}

void Collision_Manager_Impl::Add_Level_Polygon(const b2PolygonShape& shape, u32 surface_value)
{
    b2BodyDef def;
    def.type = b2_staticBody;
    def.userData.pointer = surface_value;
    b2Body* body = m_world->CreateBody(&def);
    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.friction = Level_Friction;
    fixture.restitution = 0.0f;
    fixture.density = 0.0f;
    body->CreateFixture(&fixture);
    for (s32 i = 0; i < shape.m_count; ++i) {
        const b2Vec2 v = shape.m_vertices[i];
        if (!m_has_level_box) {
            m_level_box = {v.x, v.y, v.x, v.y};
            m_has_level_box = true;
        }
        m_level_box = {std::min(m_level_box.min_x, v.x), std::min(m_level_box.min_y, v.y),
                       std::max(m_level_box.max_x, v.x), std::max(m_level_box.max_y, v.y)};
    }
}

bool Collision_Manager_Impl::Get_Level_Box(AA_Box_2D& out) const
{
    if (m_has_level_box)
        out = m_level_box;
    return m_has_level_box;
}

void Collision_Manager_Impl::Finish_Body(Collision_Body& body, const Vec2& position, float angle, bool moving,
                                         const Vec2& velocity, float angular_velocity)
{
    body.Compute_Local_Box();
    body.Create_Physics_Body();
    body.Set_Transform(position, moving ? angle : 0.0f);
    if (!moving || !body.m_body)
        return;
    // Dynamic bodies take the given angle as it stands, then their motion.
    body.m_body->SetTransform(b2Vec2(position.x, position.y), angle);
    body.m_body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
    body.m_body->SetAngularVelocity(angular_velocity);
}

Ref_Ptr<Collision_Body> Collision_Manager_Impl::Create_Round_Body(const Vec2& position, u32 kind, float radius,
                                                                  u32 user_value)
{
    Ref_Ptr<Collision_Body> body(new Collision_Body(*this, Collision_Body::body_static, user_value, {0.0f, 0.0f, 0.0f}));
    b2PolygonShape shapes[2];
    const u32 count = Set_Round_Shapes(shapes, kind, radius);
    for (u32 i = 0; i < count; ++i)
        body->Add_Shape(shapes[i]);
    Finish_Body(*body, position, 0.0f, false, {0.0f, 0.0f}, 0.0f);
    return body;
}

Ref_Ptr<Collision_Body> Collision_Manager_Impl::Create_Box_Body(const AA_Box_2D& box, const Vec2& position,
                                                                u32 user_value)
{
    Ref_Ptr<Collision_Body> body(new Collision_Body(*this, Collision_Body::body_static, user_value, {8.0f, 0.3f, 0.3f}));
    b2PolygonShape shape;
    Set_Box_Shape(shape, {0.5f * (box.max_x - box.min_x), 0.5f * (box.max_y - box.min_y)}, box.Get_Center());
    body->Add_Shape(shape);
    Finish_Body(*body, position, 0.0f, false, {0.0f, 0.0f}, 0.0f);
    return body;
}

Ref_Ptr<Collision_Body> Collision_Manager_Impl::Create_Mesh_Body(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                                                                 const JQZ_Ombrelite_Jul_2007::Scene_Desc& scene,
                                                                 const Vec2& position, u32 user_value,
                                                                 const Vec2& scale)
{
    Ref_Ptr<Collision_Body> body(new Collision_Body(*this, Collision_Body::body_static, user_value, {8.0f, 0.3f, 0.3f}));
    Collision_Mesh_Util::Build_Polygons(stream, scene, Mtx44_Scale(Vec3{scale.x, scale.y, 1.0f}), &Add_Mesh_Body_Polygon,
                                        body.Get());
    if (body->Get_Shape_Count() == 0)
        return Ref_Ptr<Collision_Body>();
    Finish_Body(*body, position, 0.0f, false, {0.0f, 0.0f}, 0.0f);
    return body;
}

Ref_Ptr<Collision_Body> Collision_Manager_Impl::Create_Dynamic_Box_Body(const Vec2& position, float angle,
                                                                        const Vec2& velocity, float angular_velocity,
                                                                        const AA_Box_2D& box, float density,
                                                                        float friction, float restitution)
{
    Ref_Ptr<Collision_Body> body(
        new Collision_Body(*this, Collision_Body::body_dynamic, 0, {density, friction, restitution}));
    b2PolygonShape shape;
    Set_Box_Shape(shape, {0.5f * (box.max_x - box.min_x), 0.5f * (box.max_y - box.min_y)}, {0.0f, 0.0f});
    body->Add_Shape(shape);
    Finish_Body(*body, position, angle, true, velocity, angular_velocity);
    return body;
}

Ref_Ptr<Collision_Body> Collision_Manager_Impl::Create_Shape_Body(u32 shape_id, const Vec2& position, float angle,
                                                                  const Vec2& velocity, float angular_velocity,
                                                                  float density)
{
    Ref_Ptr<Collision_Body> body(new Collision_Body(*this, Collision_Body::body_dynamic, 0,
                                                    {density > 0.0f ? density : 8.0f, 0.3f, 0.3f}));
    b2PolygonShape shape;
    Set_Preconfigured_Shape(shape, shape_id);
    body->Add_Shape(shape);
    Finish_Body(*body, position, angle, true, velocity, angular_velocity);
    return body;
}

Ref_Ptr<Collision_Object> Collision_Manager_Impl::Create_Object(s32 group, Entity_Base* owner)
{
    if (m_object_count == max_objects) {
        JQZ_LOG_ERROR("Collision_Manager: the table of %u collision objects is full; an object of group %d is refused.",
                      max_objects, static_cast<int>(group));
        return Ref_Ptr<Collision_Object>();
    }
    Collision_Object* object = new Collision_Object(group, owner);
    object->Add_Ref(); // the table's reference
    m_objects[m_object_count++] = object;
    return Ref_Ptr<Collision_Object>(object);
}

Ray_Hit Collision_Manager_Impl::Ray_Cast(const Vec2& from, const Vec2& to)
{
    const Cast_Result result = Cast_Helper::Ray_Cast(*m_world, from, to);
    if (!result.fixture)
        return {false, {0.0f, 0.0f}, {0.0f, 0.0f}};
    return {true, result.point, result.normal};
}

bool Collision_Manager_Impl::Overlaps_Level(const Collision_Object& object)
{
    if (object.Get_Shape_Kind() != Collision_Object::shape_polygon)
        return false;
    Cast_Helper caster;
    caster.Query(*m_world, object.Get_World_Box(), true);
    return caster.Check_Overlap(object.Get_Polygon(), object.Get_Physics_Transform());
}

bool Collision_Manager_Impl::Point_In_Level(const Vec2& point)
{
    Cast_Helper caster;
    caster.Query(*m_world,
                 {point.x - Point_Margin, point.y - Point_Margin, point.x + Point_Margin, point.y + Point_Margin}, true);
    return caster.Test_Point(point);
}

Ref_Ptr<Character_Mover> Collision_Manager_Impl::Create_Character_Mover()
{
    if (m_mover_count == max_movers) {
        JQZ_LOG_ERROR("Collision_Manager: there are already %u character movers; another is refused.", max_movers);
        return Ref_Ptr<Character_Mover>();
    }
    Character_Mover* mover = new Character_Mover(m_world.get());
    mover->Add_Ref(); // the list's reference
    m_movers[m_mover_count++] = mover;
    return Ref_Ptr<Character_Mover>(mover);
}

Ref_Ptr<Enemy_Mover_Hug_Surface> Collision_Manager_Impl::Create_Surface_Hugger()
{
    Ref_Ptr<Enemy_Mover_Hug_Surface> hugger(new Enemy_Mover_Hug_Surface(m_world.get()));
    hugger->m_manager = this;
    m_huggers.push_back(hugger.Get());
    return hugger;
}

Ref_Ptr<Enemy_Mover_Level_Surface> Collision_Manager_Impl::Create_Level_Surface_Mover(const Level_Surface_Shape& values,
                                                                                    bool start_free)
{
    Ref_Ptr<Enemy_Mover_Level_Surface> walker(new Enemy_Mover_Level_Surface(m_world.get(), values, start_free));
    walker->m_manager = this;
    m_walkers.push_back(walker.Get());
    return walker;
}

void Collision_Manager_Impl::Query_Box(Cast_Helper& caster, const AA_Box_2D& box, bool skip_dynamic)
{
    caster.Query(*m_world, box, skip_dynamic);
}

void Create_Collision_Manager(Owner_Ptr<Collision_Manager>& out)
{
    auto* manager = new Collision_Manager_Impl;
    manager->m_context_entry = std::make_unique<Game_Context_Entry<Collision_Manager>>(&Game_Context::m_collision_manager, manager);
    out = Owner_Ptr<Collision_Manager>(manager);
}

Collision_Manager* Get_Collision_Manager()
{
    return Current_Game_Context().m_collision_manager;
}
