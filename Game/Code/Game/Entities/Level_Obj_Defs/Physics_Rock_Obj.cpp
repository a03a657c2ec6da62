// Physics_Rock_Obj and Boulder_Obj: flight, the one break, the pieces and the wait for them.
#include "Game/Entities/Level_Obj_Defs/Physics_Rock_Obj.h"

#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Takes a rock from flight to death. Update moves it, then looks for a wall or the end of its life
// time and posts damage to the rock itself; On_Death either ends it at once or hands its pieces to
// the debris manager and lets m_pieces_timer run out first. Boulder_Obj adds choices drawn from
// its object id, made before the base Initialize because that builds the scene and the collision
// box from them. The level's managers may be null, and the rock then goes on without debris or
// particles.
Physical_Particle_Manager* Debris(const Level_Services* level)
{
    return level != nullptr ? level->physical_particles : nullptr;
}

Particle_Manager* Particles(const Level_Services* level)
{
    return level != nullptr ? level->particles : nullptr;
}

Damage_Info Self_Damage()
{
    Damage_Info damage = Default_Damage_Info();
    damage.m_damage = 1.0f;
    return damage;
}

} // namespace

Physics_Rock_Obj::Physics_Rock_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0), m_random(obj_id)
{
    static const u32 angular_velocity_id = Generate_MiniMD5("angular_velocity");
    static const u32 physics_break_id = Generate_MiniMD5("physics_break");
    static const u32 velocity_id = Generate_MiniMD5("velocity");
    static const u32 impact_break_id = Generate_MiniMD5("impact_break");
    static const u32 entity_align_id = Generate_MiniMD5("entity_align");
    static const u32 damage_id = Generate_MiniMD5("damage");
    static const u32 velocity_x_id = Generate_MiniMD5("velocity_x");
    static const u32 velocity_y_id = Generate_MiniMD5("velocity_y");
    m_dyn_col_group = group_hazard;
    // These defaults are in place before the attributes are registered, and contact damage can
    // then be replaced through its own attribute.
    m_view_radius = 4.0f;
    m_contact_damage = 1.0f;
    m_accessor.Add_Float(angular_velocity_id, &m_ang_vel);
    m_accessor.Add_Bool(physics_break_id, &m_physics_break);
    m_accessor.Add_Float(velocity_id, &m_speed);
    m_accessor.Add_Bool(impact_break_id, &m_impact_break);
    m_accessor.Add_Int(entity_align_id, &m_entity_align);
    m_accessor.Add_Float(damage_id, &m_contact_damage);
    m_accessor.Add_Float(velocity_x_id, &m_velocity.x);
    m_accessor.Add_Float(velocity_y_id, &m_velocity.y);
}

Physics_Rock_Obj::~Physics_Rock_Obj()
{
    Stop_Trail();
    if (m_body_set) {
        // Unregister has to come before Clear: Break_Up was given this set by reference, and the
        // set dies with the rock.
        if (Physical_Particle_Manager* debris = Debris(m_level))
            debris->Unregister(*m_body_set);
        m_body_set->Clear();
    }
}

void Physics_Rock_Obj::Initialize()
{
    // The scene comes first because the collision box is fitted to 0.9 of its bounds. Without a
    // scene the box is 0.9 of the scale.
    Create_Protoscene(0, nullptr);
    if (Has_Proto())
        Fit_Collision_Box_Square(m_proto->Get_Bounds(), 0.9f);
    else
        Set_Collision_Box_Size(0.9f * m_scale.x, 0.9f * m_scale.y);
    if (m_collision_box)
        m_collision_box->Set_Transform(m_position, m_rotation);
    Level_Obj_Entity::Initialize();
    // Tested after the box has been placed. A rock that starts inside a wall has to leave it
    // before an impact can break it.
    m_inside_geometry = Overlaps_Geometry();
    m_life_timer = life_time;
    if (m_physics_break && Has_Proto() && m_proto->Get_Root() != nullptr)
        m_body_set = std::make_unique<Physics_Body_Set>(m_proto->Get_Bounds(), m_proto->Get_Root());
    // Angle 0 points up: the direction of angle a is (sin a, cos a).
    if (m_speed != 0.0f)
        m_velocity = {std::sin(m_rotation) * m_speed, std::cos(m_rotation) * m_speed};
    if (m_event_id != 0)
        Set_Active(false);
    if (m_trail_particle_id != 0)
        if (Particle_Manager* particles = Particles(m_level))
            particles->Spawn_Attached_Current(m_trail, m_trail_particle_id, -1);
}

bool Physics_Rock_Obj::Overlaps_Geometry() const
{
    Collision_Manager* collision = Get_Collision_Manager();
    return collision != nullptr && m_collision_box && collision->Overlaps_Level(*m_collision_box);
}

void Physics_Rock_Obj::Post_Self_Damage() { Post_Damage(Self_Damage()); }

void Physics_Rock_Obj::Update(float dt)
{
    if (m_state == state_flying) {
        if (m_ang_vel != 0.0f) {
            m_rotation += m_ang_vel * dt;
        } else {
            // Without spin the rock faces where it flies. atan2 takes x first because angle 0
            // points up, so a velocity of (3, 0) gives pi/2. At speed 0 the last rotation is kept.
            const float speed = std::sqrt(m_velocity.x * m_velocity.x + m_velocity.y * m_velocity.y);
            if (speed > 0.0f)
                m_rotation = std::atan2(m_velocity.x / speed, m_velocity.y / speed);
        }
        m_position.x += m_velocity.x * dt;
        m_position.y += m_velocity.y * dt;
        // The box follows the position here, so the wall test further down works with this
        // update's place.
        if (m_collision_box)
            m_collision_box->Set_Transform(m_position, m_rotation);
        Update_Transform();
        Update_Viewport_Box();
        if (m_trail) {
            Mtx44 m = Mtx44::Identity();
            m.m[12] = m_position.x;
            m.m[13] = m_position.y;
            m_trail->Set_Transform(m);
        }
    }
    Level_Obj_Entity::Update(dt);
    if (m_state == state_pieces) {
        m_pieces_timer -= dt;
        if (m_pieces_timer > 0.0f)
            return;
        m_state = state_dead;
        // The base version is called directly, since the rock's own On_Death would find m_body_set
        // and break it up a second time.
        Level_Obj_Entity::On_Death(Self_Damage());
        return;
    }
    // A rock that has already taken its damage skips the wall and life time tests, so neither can
    // post damage again while it waits to die.
    if (m_state != state_flying)
        return;
    if (m_impact_break) {
        const bool inside = Overlaps_Geometry();
        if (m_inside_geometry) {
            // Thrown from inside a wall: it breaks only on the next wall it meets.
            if (!inside)
                m_inside_geometry = false;
        } else if (inside) {
            Post_Self_Damage();
            return;
        }
    }
    m_life_timer -= dt;
    if (m_life_timer < 0.0f)
        Post_Self_Damage();
}

void Physics_Rock_Obj::On_Invoke(const Event_Invoke& invoke)
{
    if (invoke.Is_On() && m_event_id != 0 && static_cast<u32>(invoke.m_event_id) == m_event_id)
        Set_Active(true);
}

void Physics_Rock_Obj::Post_Damage(const Damage_Info& info)
{
    if (m_state != state_flying)
        return;
    Level_Obj_Entity::Post_Damage(info);
    m_state = state_damaged;
}

bool Physics_Rock_Obj::Can_Be_Hit(u32, u32) { return m_entity_align != entity_align_player; }

void Physics_Rock_Obj::Stop_Trail()
{
    if (!m_trail)
        return;
    m_trail->Stop();
    m_trail = Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>();
}

void Physics_Rock_Obj::On_Death(const Damage_Info& info)
{
    Level_Obj_Support::Fire_Particle(m_level, m_break_particle_id, m_position);
    Play_Sfx(m_break_sound_id);
    Stop_Trail();
    if (!m_body_set) {
        m_state = state_dead;
        Level_Obj_Entity::On_Death(info);
        return;
    }
    // Leaves out Level_Obj_Entity::On_Death for now; Update calls it when the pieces' time is up.
    Entity_Base::On_Death(info);
    // The pieces' flight time is drawn from the rock's own sequence, never from the debris
    // manager's: what is drawn there is only how the pieces look.
    const float flight = 1.5f + m_random.Next_Float();
    if (Physical_Particle_Manager* debris = Debris(m_level)) {
        const Break_Up_Params params = {m_position.x, m_position.y, info.m_attack_impulse.x, info.m_attack_impulse.y,
                                        false};
        debris->Break_Up(*m_body_set, params, 0, flight);
    }
    // Set with or without a debris manager, so the rock dies after the same time in both cases.
    m_pieces_timer = flight;
    // From here on the rock has no box, which is why Update and Overlaps_Geometry test
    // m_collision_box before they use it.
    Release_Collision_Box();
    m_state = state_pieces;
    m_impact_break = false;
}

void Physics_Rock_Obj::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    static const u32 state_id = Generate_MiniMD5("m_state");
    static const u32 inside_id = Generate_MiniMD5("m_inside_geometry");
    static const u32 ang_vel_id = Generate_MiniMD5("m_ang_vel");
    static const u32 physics_break_id = Generate_MiniMD5("m_physics_break");
    static const u32 vel_id = Generate_MiniMD5("m_vel");
    static const u32 impact_break_id = Generate_MiniMD5("m_impact_break");
    // The sizes are bytes and must follow the field types: 4 for s32 and float, 1 for bool, 8 for
    // the two floats of the velocity.
    visitor.Add_Deterministic(state_id, &m_state, 4);
    visitor.Add_Deterministic(inside_id, &m_inside_geometry, 1);
    visitor.Add_Deterministic(ang_vel_id, &m_ang_vel, 4);
    visitor.Add_Deterministic(physics_break_id, &m_physics_break, 1);
    visitor.Add_Deterministic(vel_id, &m_velocity, 8);
    visitor.Add_Deterministic(impact_break_id, &m_impact_break, 1);
    static const u32 random_id = Generate_MiniMD5("m_random");
    visitor.Add_Random(random_id, m_random);
}

// Boulder_Obj ---------------------------------------------------------------------------------

namespace {

// The three scenes and their break sounds; the sound ids are made once, at program start.
const u32 g_boulder_scenes[3] = {Generate_MiniMD5("level_objects.boulder_a"),
                                 Generate_MiniMD5("level_objects.boulder_b"),
                                 Generate_MiniMD5("level_objects.boulder_c")};
const u32 g_boulder_sounds[3] = {Generate_MiniMD5("enemy_boss02_rockhit_light"),
                                 Generate_MiniMD5("enemy_boss02_rockhit_light"),
                                 Generate_MiniMD5("enemy_boss02_rockhit_heavy")};

} // namespace

Boulder_Obj::Boulder_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Physics_Rock_Obj(obj_id, position, rotation)
{
    m_met = Player_Meeting_Log("boulder");
    Fast_Random random(obj_id);
    m_view_radius = 20.0f;
    m_entity_align = entity_align_enemies;
    m_break_particle_id = break_particle;
    // Maps the first draw, 0 to 1, to a spin from -10 to 10: a draw of 0.75 gives 5.
    m_ang_vel = random.Next_Float() * 20.0f - 10.0f;
}

void Boulder_Obj::Initialize()
{
    // The same sequence as the constructor's, from its start.
    Fast_Random random(m_obj_id);
    // This repeats the draw that gave the spin, so scene and spin go together: 0.5 gives scene 1
    // and spin 0. The clamp keeps a draw of 1.0 from giving index 3.
    const s32 k = std::clamp(static_cast<s32>(random.Next_Float() * 3.0f), 0, 2);
    m_protoscene_name = g_boulder_scenes[k];
    m_protoscene_global = false;
    m_break_sound_id = g_boulder_sounds[k];
    // The second draw sets the size between 0.65 and 0.735; a draw of 0.5 gives 0.6925.
    const float size = 0.65f + std::clamp(random.Next_Float(), 0.0f, 1.0f) * (0.735f - 0.65f);
    m_scale = {size, size};
    Physics_Rock_Obj::Initialize();
}
