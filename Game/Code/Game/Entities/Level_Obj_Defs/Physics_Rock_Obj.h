// Physics_Rock_Obj and Boulder_Obj: a flying rock that hurts on touch and shatters where it hits,
// and the randomised boulder that falls in rock rain.
#pragma once

#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/World/Physical_Particle_Manager.h"
#include "Util/Fast_Random.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

#include <memory>

/// Flies along its velocity (spinning, or facing where it flies), breaks when it enters level
/// geometry or after 5 s, damages itself once and, with pieces, dies when their flight is over.
class Physics_Rock_Obj : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 type_id = 34;
    /// The definition's class id.
    static constexpr JQZ_ORVO::u32 class_id = 0xB7CADC46u;
    enum State : JQZ_ORVO::s32 { state_flying = 0, state_damaged = 1, state_pieces = 2, state_dead = 3 };
    static constexpr float life_time = 5.0f;

    Physics_Rock_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    void On_Player_Touch(JQZ_ORVO::u32 player) override { m_met.Met(m_obj_id, player, "touches it"); }
    ~Physics_Rock_Obj() override;

    void Initialize() override;
    void Update(float dt) override;
    /// Its event (kind on) wakes a rock that waited for it.
    void On_Invoke(const Event_Invoke& invoke) override;
    /// Only the first damage of a flying rock is posted: it breaks once.
    void Post_Damage(const Damage_Info& info) override;
    /// The players' own rocks cannot be hit.
    bool Can_Be_Hit(JQZ_ORVO::u32 attacker, JQZ_ORVO::u32 attack_type) override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    /// With pieces: they fly 1.5 to 2.5 s and the rock dies after them; without, at once.
    void On_Death(const Damage_Info& info) override;

    /// The pieces the rock breaks into (Initialize builds them from its scene when "physics_break").
    void Set_Body_Set(std::unique_ptr<Physics_Body_Set> set) { m_body_set = std::move(set); }
    JQZ_ORVO::s32 Get_State() const { return m_state; }
    bool Is_Inside_Geometry() const { return m_inside_geometry; }
    float Get_Ang_Vel() const { return m_ang_vel; }
    JQZ_ORVO::u32 Get_Break_Particle_Id() const { return m_break_particle_id; }
    JQZ_ORVO::u32 Get_Break_Sound_Id() const { return m_break_sound_id; }

protected:
    JQZ_ORVO::u32 m_trail_particle_id = 0;
    JQZ_ORVO::u32 m_break_particle_id = 0;
    JQZ_ORVO::u32 m_break_sound_id = 0;
    float m_life_timer = 0.0f;
    JQZ_ORVO::s32 m_state = state_flying;
    bool m_inside_geometry = false;
    float m_ang_vel = 0.0f;
    bool m_physics_break = false;
    float m_speed = 0.0f;
    bool m_impact_break = true;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_trail;
    std::unique_ptr<Physics_Body_Set> m_body_set;

private:
    bool Overlaps_Geometry() const;
    void Post_Self_Damage();
    void Stop_Trail();

    /// Time left in the pieces' flight: the rock's death waits for it. Counted here, in the
    /// gameplay step, so that both machines of a co-op game end the rock alike.
    float m_pieces_timer = 0.0f;
    Fast_Random m_random;

protected:
    /// A subclass names its own kind.
    Player_Meeting_Log m_met{"projectile"};
};

/// A rock of rain: one of three scenes, a size and a spin drawn from its object id; hurts players.
class Boulder_Obj : public Physics_Rock_Obj {
public:
    static constexpr JQZ_ORVO::u32 break_particle = 0x824FF279u;

    Boulder_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    void Initialize() override;
};
