// Player_Beam_Attack: the focus beam special: aimed while it charges, then fired as a barrage that
// sweeps after the stick for a fixed time.
#pragma once

#include "Audio/Audio_Event_Control.h"
#include "Base/Types.h"
#include "Game/Entities/Player/Combat_Effects.h"
#include "K_Olva/Vec2.h"

class Entity_State_Visitor;
class Player_Actor;

/// What the character and its beam state see of the beam.
class Player_Beam_Attack {
public:
    struct State {
        float angle;
        bool firing;
    };
    virtual ~Player_Beam_Attack() = default;
    virtual void Set_Owner(Player_Actor* player) = 0;
    virtual void Start(const JQZ_ORVO::Vec2& aim) = 0;
    virtual void Update(const JQZ_ORVO::Vec2& aim, float dt) = 0;
    virtual void Place(float angle, bool firing) = 0;
    virtual float Get_Angle_Degrees() const = 0;
    virtual bool Is_Firing() const = 0;
    virtual bool Is_Finished() const = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual State Get_State() const = 0;
    /// Offers the beam's deterministic members (the owner's visitor); a beam without any offers none.
    virtual void Visit_State(Entity_State_Visitor&) const {}
};

/// The beam of one character. The barrage is held by its id and looked up on use.
class Player_Beam_Attack_Impl final : public Player_Beam_Attack {
public:
    Player_Beam_Attack_Impl() = default;
    ~Player_Beam_Attack_Impl() override;

    void Set_Owner(Player_Actor* player) override { m_owner = player; }
    void Start(const JQZ_ORVO::Vec2& aim) override;
    void Update(const JQZ_ORVO::Vec2& aim, float dt) override;
    void Place(float angle, bool firing) override;
    float Get_Angle_Degrees() const override;
    bool Is_Firing() const override { return m_firing != 0; }
    bool Is_Finished() const override { return m_active == 0; }
    void Stop() override;
    void Pause() override;
    void Resume() override;
    State Get_State() const override { return {m_angle, m_firing != 0}; }
    void Visit_State(Entity_State_Visitor& visitor) const override;

    /// The direction the beam starts in: eight directions, the facing when the stick is centred.
    static JQZ_ORVO::Vec2 Snap_Aim(const JQZ_ORVO::Vec2& aim, float facing);
    float Get_Angle() const { return m_angle; }
    float Get_Angular_Velocity() const { return m_angular_velocity; }
    const JQZ_ORVO::Vec2& Get_Origin() const { return m_origin; }
    /// The firing barrage's id (Bullet_Manager::no_barrage when none).
    JQZ_ORVO::u32 Get_Barrage_Id() const { return m_barrage; }

private:
    void Fire();

    JQZ_ORVO::u8 m_active = 0;
    JQZ_ORVO::u8 m_firing = 0;
    float m_time = 0.0f;
    JQZ_ORVO::Vec2 m_origin = {0.0f, 0.0f};
    float m_angle = 0.0f;
    float m_angular_velocity = 0.0f;
    Player_Actor* m_owner = nullptr;
    JQZ_ORVO::u32 m_barrage = 0xFFFFFFFFu;
    Combat_Effects::Effect_Ref m_charge_effect;
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_sound;
};
