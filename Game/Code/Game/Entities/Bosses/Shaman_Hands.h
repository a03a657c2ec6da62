// Shaman_Hand, Shaman_Left_Hand and Shaman_Right_Hand: the shaman's giant hands. They are no
// entities: the boss owns them and updates them in the fall. The crushing hand follows a platform
// that carries a player and smashes it; the two barrage hands rise above fixed points and each
// fire six beams.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"

#include "Containers/Ref_Counted.h"

#include <memory>

class Boss_Shaman;
class Gfx_Skeleton;
class Level_Skeleton_Particles;
class Platform_Normal;
class Protoscene_Helper;
namespace JQZ_Ombrelite_Jul_2007 {
class Particle_Effect_Instance;
}

class Shaman_Hand {
public:
    using Effect_Ref = JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>;

    Shaman_Hand(Boss_Shaman& owner, bool mirrored, JQZ_ORVO::u32 protoscene_id);
    virtual ~Shaman_Hand();
    Shaman_Hand(const Shaman_Hand&) = delete;
    Shaman_Hand& operator=(const Shaman_Hand&) = delete;

    /// Appears at position: fades in over time, grows to 1.3 in half of it.
    void Show(const JQZ_ORVO::Vec2& position, float time);
    /// Fades out over time.
    void Hide(float time);
    void Hide_Now();
    /// Advances the fades and places the scene.
    void Update_Hand(float dt);

    const JQZ_ORVO::Vec2& Get_Position() const { return m_position; }
    float Get_Alpha() const { return m_alpha.Value(); }
    float Get_Scale() const { return m_scale.Value(); }
    bool Is_Fading() const { return m_alpha.Is_Active(); }
    bool Is_Right_Of_Centre() const { return m_right_of_centre; }
    /// The glow strung along the hand's bones (null when its scene has no skeleton).
    const Gfx_Skeleton* Get_Glow() const { return m_glow.get(); }
    float Get_Facing_Angle() const { return m_facing_angle; }

protected:
    /// The hand's animation script emitted event_id in its last update.
    virtual bool Script_Emitted(JQZ_ORVO::u32 event_id) const;
    /// Sets the animation script's "actor_state" input.
    void Set_Actor_State(const char* symbol);

    JQZ_ORVO::Vec2 m_position = {0.0f, 0.0f};
    Float_Tween m_scale;
    Float_Tween m_alpha;
    float m_facing_angle = 0.0f;
    bool m_right_of_centre = false;
    bool m_mirrored;
    Boss_Shaman& m_owner;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_proto;
    JQZ_ORVO::s32 m_alignment = 0;
    // The particles before the glow that holds handles of them.
    std::unique_ptr<Level_Skeleton_Particles> m_glow_particles;
    std::unique_ptr<Gfx_Skeleton> m_glow;
};

class Shaman_Left_Hand : public Shaman_Hand {
public:
    enum State : JQZ_ORVO::s32 {
        state_idle = 0,
        state_searching = 1,
        state_preparing = 2,
        state_waiting = 3,
        state_crushing = 4,
        state_retracting = 5,
    };
    // The animation script's cues.
    static constexpr JQZ_ORVO::u32 event_prepared = 0x01DC8663u;
    static constexpr JQZ_ORVO::u32 event_impact = 0x4D1A0BB3u;
    static constexpr JQZ_ORVO::u32 event_crush_done = 0x44F804C6u;

    using Shaman_Hand::Shaman_Hand;

    void Start();
    void Stop();
    void Retract();
    void Update(float dt, float view_bottom);

    JQZ_ORVO::s32 Get_State() const { return m_state; }
    JQZ_ORVO::u32 Get_Platform() const { return m_platform; }
    float Get_Timer() const { return m_timer; }
    bool Is_Active() const { return m_active; }

protected:
    /// A player stands on the platform.
    virtual bool Has_Player_On(const Platform_Normal& platform) const;

private:
    JQZ_ORVO::s32 m_state = state_idle;
    JQZ_ORVO::u32 m_platform = 0xFFFFFFFFu;
    float m_timer = 2.0f;
    bool m_active = false;
};

class Shaman_Right_Hand : public Shaman_Hand, private Game_Event_Handler<Barrage_Death_Notify_Event> {
public:
    enum State : JQZ_ORVO::s32 {
        state_idle = 0,
        state_appearing = 1,
        state_charging = 2,
        state_attacking = 3,
        state_waiting = 4,
        state_retracting = 5,
    };
    static constexpr JQZ_ORVO::u32 max_barrages = 10;
    static constexpr JQZ_ORVO::u32 shots = 6;
    static constexpr JQZ_ORVO::u32 event_charge = 0x9D4DCB76u;
    static constexpr JQZ_ORVO::u32 event_fire = 0x4D1A0BB3u;

    Shaman_Right_Hand(Boss_Shaman& owner, bool mirrored, JQZ_ORVO::u32 protoscene_id);
    ~Shaman_Right_Hand() override;

    void Start(const JQZ_ORVO::Vec2& point);
    void Stop();
    virtual void Retract();
    void Kill_Barrages();
    void Update(float dt);

    JQZ_ORVO::s32 Get_State() const { return m_state; }
    JQZ_ORVO::u32 Get_Barrage_Count() const { return m_barrage_count; }

protected:
    void On_Event(const Barrage_Death_Notify_Event* payload) override;
    /// Starts one beam barrage; its id, or the bullet manager's no_barrage.
    virtual JQZ_ORVO::u32 Spawn_Beam(const JQZ_ORVO::Vec2& position, JQZ_ORVO::u32 definition);

private:
    void Fire();
    void Release_Effects();

    JQZ_ORVO::u32 m_barrages[max_barrages] = {};
    JQZ_ORVO::u32 m_barrage_count = 0;
    JQZ_ORVO::s32 m_state = state_idle;
    Effect_Ref m_shot_effect;
    Effect_Ref m_charge_effects[3];
    JQZ_ORVO::u32 m_charge_count = 0;
    float m_timer = 0.0f;
    JQZ_ORVO::s32 m_bone_index = -1;
};
