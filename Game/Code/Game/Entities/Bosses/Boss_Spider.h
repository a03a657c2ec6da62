// Boss_Spider: the spider that shows itself at points of its path, fires beams from its eye at a
// player, carries bodies the players can stand on while it climbs and drops, and takes its damage
// from the players' turret. Two glowing decorations of the arena follow the turret's lamps.
#pragma once

#include "Game/Entities/Bosses/Boss_Base.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"

#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec3.h"

class Decoration_Manager;
class Player_Manager;

/// One glowing decoration of the spider's arena.
struct Spider_Glow {
    Spider_Glow();
    void Light();
    void Dim();
    void Pulse();
    void Steady();
    /// One step; the glow shows through decorations (null: nothing shown).
    void Update(float dt, Decoration_Manager* decorations);

    Float_Tween intensity;
    Vec4_Tween colour;
    JQZ_ORVO::u32 decoration = 0;
    bool lit = false;
    bool pulsing = false;
};

class Boss_Spider : public Boss_Base {
public:
    enum Mode : JQZ_ORVO::s32 { mode_intro = 0, mode_climbing = 2, mode_stomping = 4, mode_other = 5 };
    static constexpr JQZ_ORVO::u32 eye_beam_bone = 0x2DD1A2EA;
    static constexpr JQZ_ORVO::u32 head_name = 0x6F215EE1;
    static constexpr JQZ_ORVO::u32 eyeball_bone = 0x2099FF3E;
    static constexpr JQZ_ORVO::u32 turret_item = 0x9ECCEF96;
    static constexpr JQZ_ORVO::u32 event_met_again = 0xF28F505D;

    Boss_Spider(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation, const Actor_Def& def,
                lua_State* state);
    ~Boss_Spider() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Screen_Activate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    void On_State_Enter(JQZ_ORVO::u32 name_id) override;
    void On_State_Exit(JQZ_ORVO::u32 name_id) override;
    void On_Invoke_Event(const Event_Invoke& invoke) override;
    JQZ_ORVO::Vec2 Get_Checkpoint_Pos(JQZ_ORVO::u32 checkpoint_id) override;
    /// The eye beam's frame for attack: false unless alive and the attack leaves from the eye.
    bool Get_Beam_Transform(const Attack_Info& attack, JQZ_ORVO::Mtx44& out) override;
    /// The eye beam's frame for the beam's emitter (the attached object named eye_beam_bone): the
    /// emitter looks where the beam goes. False for any other object, or once the spider is dead.
    bool Get_Attached_Transform(const Attached_Obj& object, JQZ_ORVO::Mtx44& out) override;

    /// The player the eye aims at: the nearest living one, the lower index on a tie (the same on
    /// every machine of a co-op game); null when none lives.
    static const Entity_Base* Choose_Beam_Target(const Player_Manager* players, const JQZ_ORVO::Vec3& eye);

    JQZ_ORVO::s32 Get_Mode() const { return m_mode; }
    JQZ_ORVO::s32 Get_Appear_Point() const { return m_appear_point; }
    bool Is_Battle_Prepared() const { return m_battle_prepared; }
    const Spider_Glow& Get_Glow(JQZ_ORVO::u32 i) const { return i == 0 ? m_glow_1 : m_glow_2; }
    const float* Get_Body_Colour() const { return m_body_colour.Get(); }
    Collision_Body* Get_Carried_Body() const { return m_carried_body.Get(); }
    Collision_Body* Get_Body(JQZ_ORVO::u32 i) const { return i == 0 ? m_body_a.Get() : m_body_b.Get(); }

private:
    /// The frame from the eye towards the nearest living player (scaled by the spider's scale).
    JQZ_ORVO::Mtx44 Eye_Beam_Frame() const;
    void Start_Body_Pulse();
    void Move_To_Path_Point(JQZ_ORVO::u32 index);
    void Carry(JQZ_ORVO::Ref_Ptr<Collision_Body>& body, JQZ_ORVO::s32 bone);
    void Drop(JQZ_ORVO::Ref_Ptr<Collision_Body>& body);
    /// Calls what on every live flow-activated platform.
    template <class Fn> void For_Each_Platform(Fn&& what);

    JQZ_ORVO::s32 m_mode = mode_other;
    JQZ_ORVO::s32 m_bone_a = 0;
    JQZ_ORVO::s32 m_bone_b = 0;
    JQZ_ORVO::s32 m_appear_point = 2;
    JQZ_ORVO::u32 m_turret_id = 0; ///< obj id, checked on use (0: none)
    Attached_Obj* m_head = nullptr;
    JQZ_ORVO::s32 m_eyeball_bone = -1;
    Vec4_Tween m_body_colour;
    Spider_Glow m_glow_1;
    Spider_Glow m_glow_2;
    bool m_battle_prepared = false;
    JQZ_ORVO::Ref_Ptr<Collision_Body> m_body_a;
    JQZ_ORVO::Ref_Ptr<Collision_Body> m_body_b;
    JQZ_ORVO::Ref_Ptr<Collision_Body> m_carried_body;
    JQZ_ORVO::s32 m_carried_bone = -1;
    Protoscene_Helper* m_beam_scene = nullptr;
    Vec4_Tween m_beam_colour;
};

/// A frame at eye whose z axis points at target, its x axis across up (rows act on row vectors).
JQZ_ORVO::Mtx44 Make_Look_At(const JQZ_ORVO::Vec3& eye, const JQZ_ORVO::Vec3& target, const JQZ_ORVO::Vec3& up);
