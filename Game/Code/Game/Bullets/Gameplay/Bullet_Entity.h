// Bullet_Entity and Bullet_Frequent_Data: one bullet or beam, its hot state apart from the rest.
#pragma once

#include "Game/Bullets/Resources/Bullet_Type.h"
#include "Game/Bullets/Gameplay/Bullet_Effects.h"

#include "Audio/Audio_Event_Control.h"
#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec2.h"

class Bullet_Absorber;
class Collision_Object;
class Bullet_Gfx_Manager;
class Bullet_Manager;
class Cast_Helper;

/// How a bullet ended (bits 0-3 of its flags).
namespace Bullet_Status {
enum : JQZ_ORVO::u32 {
    alive = 0,
    removed = 1,
    hit_level = 2,
    killed = 3,
    hit_player = 4,
    absorbed_shield = 5,
    absorbed_player = 6,
};
} // namespace Bullet_Status

/// The values a new bullet starts from (the barrage's template).
struct Bullet_Template {
    JQZ_ORVO::Vec2 m_position{0.0f, 0.0f};
    float m_direction = 0.0f; ///< radians, 0 up
    bool m_follow_position = false;
    bool m_follow_angle = false;
    bool m_ignore_collisions = false;
    JQZ_ORVO::s32 m_type = 0;
    JQZ_ORVO::s32 m_owner_side = 0;
    JQZ_ORVO::s32 m_alignment = 0;
    float m_lifetime = 1.0f;
    float m_ang_vel = 0.0f;
    float m_ang_vel_rate = 0.0f;
    float m_move_speed = 0.0f;
    float m_accel = 0.0f;
    float m_start_delay = 0.0f;
    JQZ_ORVO::Vec2 m_gravity{0.0f, 0.0f};
    JQZ_ORVO::u32 m_owner_id = 0;
};

/// The part of a bullet that every step touches: one cache line (64 bytes on every machine). What
/// a step reads and writes lies here; the rest of a bullet (its gravity, behind a flag, changes in
/// progress, beam state) is in its entity.
struct Bullet_Frequent_Data {
    enum Flags : JQZ_ORVO::u16 {
        kill_mask = 0xF,
        side_shift = 4,
        started = 0x40,
        collides = 0x80,
        has_modifiers = 0x100,
        caught = 0x200,
        follow_position = 0x400,
        follow_angle = 0x800,
        been_outside = 0x1000,
        has_gravity = 0x2000,  ///< the entity holds a gravity other than +0
    };

    JQZ_ORVO::u16 m_flags = 0x81;
    /// The type's row of the program-wide table (Bullet_Type::Get_Rows).
    JQZ_ORVO::u16 m_info_row = Bullet_Type::Row_Of(Bullet_Type::undefined, 0);
    float m_start_delay = 0.0f;
    float m_age = 0.0f;
    float m_event_timer = 0.0f;
    float m_lifetime = 0.0f;  ///< 0 or less: a bullet never expires (and is drawn only until it starts); a beam ends at once
    JQZ_ORVO::Vec2 m_position{0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_dir_vec{0.0f, 1.0f};
    float m_move_speed = 0.0f;
    float m_accel = 0.0f;
    float m_angle = 0.0f;
    float m_ang_vel = 0.0f;
    float m_ang_vel_rate = 0.0f;
    JQZ_ORVO::Vec2 m_extra_vel{0.0f, 0.0f};

    JQZ_ORVO::u32 Get_Kill_Type() const { return m_flags & kill_mask; }
    bool Is_Alive() const { return Get_Kill_Type() == Bullet_Status::alive; }
    bool Is_Waiting() const { return m_start_delay > m_age; }
    bool Has(JQZ_ORVO::u32 flag) const { return (m_flags & flag) != 0; }
    void Set(JQZ_ORVO::u32 flag) { m_flags = static_cast<JQZ_ORVO::u16>(m_flags | flag); }
    void Clear(JQZ_ORVO::u32 flag) { m_flags = static_cast<JQZ_ORVO::u16>(m_flags & ~flag); }
    void Set_Kill_Type(JQZ_ORVO::u32 kill_type)
    {
        m_flags = static_cast<JQZ_ORVO::u16>((m_flags & ~JQZ_ORVO::u32(kill_mask)) | (kill_type & kill_mask));
    }
    bool Is_Beam() const { return Bullet_Type::Is_Beam_Row(m_info_row); }
    const Bullet_Info& Get_Info() const { return Bullet_Type::Get_Rows()[m_info_row]; }
};
static_assert(sizeof(Bullet_Frequent_Data) == 64 && alignof(Bullet_Frequent_Data) == 4,
              "a bullet's hot data is one cache line of 4-byte words, alike on every machine");

class Bullet_Entity;

/// A bullet as the barrages hold it.
struct Bullet_Ref {
    Bullet_Entity* m_entity;
    Bullet_Frequent_Data* m_data;
};

/// One bullet or beam; its hot data lives in the data pool.
class Bullet_Entity {
public:
    static constexpr JQZ_ORVO::u32 max_modifiers = 4;
    enum Modifier_Kind : JQZ_ORVO::s32 { modifier_turn = 0, modifier_ang_vel = 1, modifier_speed = 2, modifier_velocity = 3 };
    struct Modifier {
        JQZ_ORVO::s32 m_kind;
        float m_elapsed;
        float m_duration;
        float m_rate;
        float m_rate_2;
        float m_target;
        float m_target_2;
    };

    /// A new bullet from the template; level_collision is the manager's switch.
    void Init(const Bullet_Template& tmpl, Bullet_Gfx_Manager& gfx, bool level_collision, bool spawned_outside);
    /// Ends the bullet: its sound and effects (the death effect for kill types 3 and 4 once it has
    /// started), its beam graphics and collision object.
    void Kill(JQZ_ORVO::u32 kill_type, Bullet_Manager& manager);
    /// One step: start delay, movement and turning, the level, the lifetime and the step's render
    /// entry. level holds the shapes around the barrage (null: no level test). A bullet in flight
    /// is stepped through its hot data alone. Defined in Bullet_Step.h, inline in the barrage's loop.
    static void Step(const Bullet_Ref& bullet, float dt, const Cast_Helper* level, Bullet_Manager& manager);
    /// A live beam after walls and players have shortened it: its drawing, its active and edge
    /// effects and its loop sound.
    void Finish_Beam(Bullet_Manager& manager);
    /// A hit cut the beam at its current length: the next Finish_Beam puts the edge there.
    void Mark_Beam_Stopped() { m_beam_stopped = true; }
    /// A player's beam hit something: its edge effect goes out.
    void Zero_Beam_Edge();

    void Turn_To(float target, float seconds, bool relative);
    void Set_Ang_Vel(float value, float seconds);
    void Change_Speed(float value, float seconds);
    void Change_Velocity(float x, float y, float seconds);
    /// The source moved: follow its position and angle as the flags say.
    void Set_Target(const JQZ_ORVO::Vec2& position, float angle);
    /// Catches the bullet when it is in reach of absorber.
    bool Try_Absorb(Bullet_Absorber& absorber);
    bool Is_Beam() const { return m_data->Is_Beam(); }
    bool Is_Caught() const { return m_data->Has(Bullet_Frequent_Data::caught); }
    /// 0 enemy, 1 player, 2 neutral.
    JQZ_ORVO::u32 Get_Owner_Side() const { return (m_data->m_flags >> Bullet_Frequent_Data::side_shift) & 3u; }
    /// A beam's box in the beam group (its id the owner's object id); null for a bullet.
    Collision_Object* Get_Collision_Object() const { return m_col_obj.Get(); }
    void Set_Collision_Object(Collision_Object* object);
    JQZ_ORVO::u32 Get_Modifier_Count() const { return m_modifier_count; }

    Bullet_Frequent_Data* m_data = nullptr;
    Bullet_Absorber* m_absorber = nullptr;
    float m_damage = 0.0f;
    float m_beam_length = 0.0f;
    JQZ_ORVO::s32 m_next_event = -1;
    JQZ_ORVO::s32 m_alignment = 0;
    float m_time_caught = 0.0f;
    JQZ_ORVO::s32 m_beam_gfx = -1;
    /// Read by the step only when the data's has_gravity flag is set.
    JQZ_ORVO::Vec2 m_gravity{0.0f, 0.0f};
    Bullet_Effects::Effect_Ref m_beam_active_effect;
    Bullet_Effects::Effect_Ref m_beam_edge_effect;
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_beam_loop;

private:
    bool Add_Modifier(const Modifier& modifier);
    // Advances the changes in progress; true while a turn runs.
    bool Advance_Modifiers(float dt);
    void Set_Angle(float angle);
    void Beam_Step(float dt, Bullet_Manager& manager);
    /// A bullet that has been outside the walls, after its move from from: inside a wall it hits
    /// the level; outside, one that hurts no players may strike the spider boss. True when it died.
    bool Leave_Or_Hit_Level(const JQZ_ORVO::Vec2& from, bool inside, Bullet_Manager& manager);
    void Absorbed_Flight(float dt, Bullet_Manager& manager);

    JQZ_ORVO::Ref_Ptr<Collision_Object> m_col_obj;
    Modifier m_modifiers[max_modifiers] = {};
    JQZ_ORVO::u32 m_modifier_count = 0;
    bool m_beam_stopped = false;
    bool m_beam_edge_off = false;
};

