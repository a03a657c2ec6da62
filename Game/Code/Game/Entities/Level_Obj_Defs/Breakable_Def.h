// Breakable_Def: walls, floors and vases that break into physics pieces and drop their rewards.
#pragma once

#include "Game/Entities/Level_Obj_Defs/Player_Checkers.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/World/Physical_Particle_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

#include <memory>

/// How a break throws the pieces: from an origin, along (or, radial, away from it with the
/// length of) the direction.
struct Hit_Record {
    JQZ_ORVO::Vec2 origin;
    JQZ_ORVO::Vec2 direction;
    bool radial;
    /// Origin the attacker, direction its impulse, radial for a hit from the player's position.
    static Hit_Record From_Damage(const Damage_Info& info);
};

/// A breakable: takes hits by its accepted attack mask, throws pieces off as its health falls
/// and all of them when it breaks; then drops its reward. Its kind ("breakable_type") sets its
/// entity type 20 to 25. Broken is persistent.
class Breakable_Def : public Level_Obj_Entity {
public:
    /// ENUM_reward: the collectable kinds 0 to 10, then these.
    enum Reward : JQZ_ORVO::s32 { reward_vase_goodies_drop = 11, reward_none = 12 };
    enum Kind_Type : JQZ_ORVO::s32 {
        type_plain = Level_Obj_Type::breakable_plain,
        type_shatter = Level_Obj_Type::breakable_shatter,
        type_floor = Level_Obj_Type::breakable_floor,
        type_wall_charge = Level_Obj_Type::breakable_wall_charge,
        type_wall_bomb = Level_Obj_Type::breakable_wall_bomb,
        type_floor_bomb = Level_Obj_Type::breakable_floor_bomb,
    };
    /// World-map markers.
    enum Map_Marker : JQZ_ORVO::s32 {
        marker_wall_bomb = 30,
        marker_floor_bomb = 31,
        marker_wall_charge_open = 32,
        marker_wall_charge = 37,
        marker_none = 70,
    };
    /// The attack type of a hit from the player's position (HIT_POS_PLAYER): pieces fly radially.
    static constexpr JQZ_ORVO::s32 attack_hit_pos_player = 0xFFFE;


    Breakable_Def(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Breakable_Def() override;

    void Initialize() override;
    void Update_Graphics(float dt) override;
    void On_Invoke(const Event_Invoke& invoke) override;
    /// attacker: a player's index, 255 for none; attack_type: attack type bits.
    bool Can_Be_Hit(JQZ_ORVO::u32 attacker, JQZ_ORVO::u32 attack_type) override;
    float Get_Hit_Interval() override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    /// A flow-aligned breakable takes no damage from a player of the other flow.
    void Receive_Damage(const Damage_Info& info) override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    void Apply_Damage(const Damage_Info& info) override;
    void On_Death(const Damage_Info& info) override;
    /// Shown while not broken.
    bool Is_Shown_On_Map() override { return !m_broken; }
    /// The world-map marker: none once broken. A charge wall is reported the second way (second
    /// set) and shows as one the local player can open once it has the charge attack.
    JQZ_ORVO::s32 Get_Map_Marker(bool& second) const;
    /// The marker as the HUD's tip near the wall or floor.
    void Get_Tip(JQZ_ORVO::s32& tip_id, bool& queue) override;

    /// The reward is the vase goodies.
    bool Is_Vase() const { return m_reward == reward_vase_goodies_drop; }
    /// Breaks it for attacker (a player's index, 0xFFFF none): pieces, effects, reward, event.
    void Break(JQZ_ORVO::u32 attacker, const Hit_Record& hit);

    bool Is_Broken() const { return m_broken; }
    JQZ_ORVO::s32 Get_Reward() const { return m_reward; }
    JQZ_ORVO::s32 Get_Reward_Count() const { return m_reward_count; }
    JQZ_ORVO::u32 Get_Accepted_Attack_Mask() const { return m_accepted_attack_mask; }
    float Get_Hit_Cooldown() const { return m_hit_cooldown; }
    Physics_Body_Set* Get_Body_Set() const { return m_body_set.get(); }
    /// Which players stand on a breakable floor (null for the other kinds).
    const Ground_Checker* Get_Floor_Checker() const { return m_floor_checker.get(); }

private:
    void Throw_Pieces(const Hit_Record& hit, JQZ_ORVO::s32 mode);
    void Drop_Reward(JQZ_ORVO::u32 attacker);
    /// The crumbling floor's dust while a player stands on it.
    void Update_Rubble();
    void Stop_Rubble();

    JQZ_ORVO::s32 m_reward = reward_none;
    JQZ_ORVO::s32 m_reward_count = 1;
    bool m_collision_enabled = true;
    bool m_disappear_on_exit = false;
    bool m_disappear_on_death = false;
    JQZ_ORVO::u32 m_breakable_type = 0;
    float m_hit_cooldown = -1.0f;
    bool m_player_breakable = true;
    JQZ_ORVO::u32 m_accepted_attack_mask = 1;
    JQZ_ORVO::s32 m_map_marker = marker_none;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_pulse_particle;
    std::unique_ptr<Ground_Checker> m_floor_checker;
    std::unique_ptr<Physics_Body_Set> m_body_set;
    JQZ_ORVO::u32 m_break_event_id = 0;
    JQZ_ORVO::Vec2 m_dyn_col_mul = {1.0f, 1.0f};
    JQZ_ORVO::Vec2 m_col_mul = {1.0f, 1.0f};
    float m_delayed_break_time = 0.0f;
    Damage_Info m_stored_damage;
    bool m_broken = false;
    JQZ_ORVO::u32 m_break_sfx = 0;
    JQZ_ORVO::u32 m_break_pfx = 0;
    JQZ_ORVO::u32 m_hit_sfx = 0;
    JQZ_ORVO::u32 m_hit_pfx = 0;
    Player_Meeting_Log m_met{"breakable"};
};
