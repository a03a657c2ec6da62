// Boss_Dragon: the flying boss. In the chase it flies behind the players through a collapsing
// level, destroying what it passes, striking ahead with beams and carrying fallen players forward;
// in the battle it hovers beside a lift while its hit nodes light up, then falls and burns out.
#pragma once

#include "Game/Entities/Bosses/Boss_Base.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"

#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"

#include <memory>
#include <vector>

class Collision_Body;
class Collision_Skeleton;
namespace JQZ_Ombrelite_Jul_2007 {
class Particle_Effect_Instance;
}

class Boss_Dragon : public Boss_Base, private Game_Event_Handler<Entity_Remove_Event> {
public:
    /// The dragon's own steps.
    enum State : JQZ_ORVO::u32 {
        state_none = 0,
        state_intro = 1,
        state_intro_done = 2,
        state_chase_start = 3,
        state_chase_paused = 4,
        state_chase = 5,
        state_wait_platform = 6,
        state_platform_moving = 7,
        state_battle_prepare = 8,
        state_battle_fly_up = 9,
        state_battle = 10,
        state_exploding = 11,
        state_exploded = 12,
        state_falling = 13,
        state_dead = 14,
    };
    /// A player's carry forward: idle, moving to the target, waiting beside the dragon, cooling down.
    enum Teleport_State : JQZ_ORVO::u32 { teleport_idle = 0, teleport_moving = 1, teleport_waiting = 2, teleport_cooldown = 3 };
    /// A beam slot: off, ready to fire, firing.
    enum Beam_State : JQZ_ORVO::u32 { beam_off = 0, beam_ready = 1, abs_active = 2 };

    struct Teleport {
        JQZ_ORVO::u32 state = teleport_idle;
        float timer = 0.0f;
        JQZ_ORVO::Vec2 target = {0.0f, 0.0f};
        JQZ_ORVO::Vec2 start = {0.0f, 0.0f};
        JQZ_ORVO::Vec2 current = {0.0f, 0.0f};
        JQZ_ORVO::Vec2 offset = {0.0f, 0.0f};
        float duration = 0.0f;
    };
    struct Beam_Slot {
        JQZ_ORVO::u32 state = beam_off;
        float timer = 0.0f;
        JQZ_ORVO::u32 attack_index = 0;
        JQZ_ORVO::Vec2 target = {0.0f, 0.0f};
    };
    struct Hit_Node {
        JQZ_ORVO::u32 enable_event = 0;
        JQZ_ORVO::u32 disable_event = 0;
        JQZ_ORVO::u32 mode = 3; ///< 1 on, 3 off
        Float_Tween glow;
        JQZ_ORVO::u32 object_name = 0;
    };

    static constexpr float chase_speed = 11.0f;
    static constexpr JQZ_ORVO::u32 max_doomed = 1024;
    static constexpr JQZ_ORVO::u32 max_explosions = 32;
    static constexpr JQZ_ORVO::u32 max_spine_bones = 32;
    static constexpr JQZ_ORVO::u32 max_locators = 64;

    Boss_Dragon(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation, const Actor_Def& def,
                lua_State* state);
    ~Boss_Dragon() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Screen_Activate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    void On_State_Enter(JQZ_ORVO::u32 state_id) override;
    void On_State_Exit(JQZ_ORVO::u32 state_id) override;
    JQZ_ORVO::Vec2 Get_Checkpoint_Pos(JQZ_ORVO::u32 checkpoint_id) override;
    void Get_Attack_Transform(JQZ_ORVO::u32 bone, const Attack_Info& attack, JQZ_ORVO::Vec2& position,
                              float& angle) override;
    bool Get_Beam_Transform(const Attack_Info& attack, JQZ_ORVO::Mtx44& out) override;
    /// After the queue (the script sees every event): the dragon's own reaction.
    void On_Invoke_Queued(const Event_Invoke& invoke) override;
    using Boss_Base::On_Event;
    /// A removed breakable block leaves the list of blocks the chase breaks.
    void On_Event(const Entity_Remove_Event* payload) override;

    JQZ_ORVO::u32 Get_State() const { return m_state; }
    const Teleport& Get_Teleport(JQZ_ORVO::u32 player) const { return m_teleports[player]; }
    const Beam_Slot& Get_Beam_Slot(JQZ_ORVO::u32 i) const { return m_attacks[i]; }
    const Hit_Node& Get_Hit_Node(JQZ_ORVO::u32 i) const { return m_hit_nodes[i]; }
    JQZ_ORVO::u32 Get_Beam_Point_Count() const { return static_cast<JQZ_ORVO::u32>(m_beam_points.size()); }
    JQZ_ORVO::u32 Get_Doomed_Count() const { return static_cast<JQZ_ORVO::u32>(m_doomed.size()); }
    JQZ_ORVO::u32 Get_Block_Count() const { return static_cast<JQZ_ORVO::u32>(m_block_ids.size()); }
    JQZ_ORVO::u32 Get_Explosion_Count() const { return m_explosion_count; }
    bool Has_Speedlines() const { return m_speedlines_on; }
    float Get_Rate() const { return m_rate_tween.Value(); }
    /// The orbit point the chase beam aims at.
    JQZ_ORVO::Vec2 Get_Orbit_Point() const;

private:
    void Read_Locators(const char* format, std::vector<JQZ_ORVO::Vec2>& out) const;
    JQZ_ORVO::Vec2 Path_Point(JQZ_ORVO::u32 index);
    void Place_At(const JQZ_ORVO::Vec2& position);
    void Place_At_Path_Point(JQZ_ORVO::u32 index);
    void Cleanup(float x, bool silent);
    void Update_Beams(float dt);
    void Update_Teleports(float dt);
    void Start_Teleport(JQZ_ORVO::u32 player);
    void Aim_Cameras();
    void Apply_Decoration_Rate();
    void Start_Speedlines();
    void Stop_Speedlines();
    void Set_Fixed_Cameras(bool on);
    void Set_Players_Input(bool on);
    void Set_Players_Awesome(bool on);
    float Fall_Height() const;
    JQZ_ORVO::Vec2 Aim_From_Bone(JQZ_ORVO::s32 bone, const JQZ_ORVO::Vec2& at, float& angle) const;
    JQZ_ORVO::s32 Attack_Index(JQZ_ORVO::u32 name) const;

    JQZ_ORVO::Vec2 m_segment_dir = {0.0f, 0.0f};
    float m_segment_length = 0.0f;
    JQZ_ORVO::u32 m_state = state_none;
    float m_orbit_angle = 0.0f;
    float m_flight_speed = 0.0f;
    bool m_flown_off = false;
    bool m_first_pass = true;
    Teleport m_teleports[2];
    JQZ_ORVO::Vec2 m_middle_point = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_end_point = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_fall_point_a = {0.0f, 0.0f};
    JQZ_ORVO::Vec2 m_fall_point_b = {0.0f, 0.0f};
    float m_state_timer = 0.0f;
    /// The lift and its door, by id: players can break what the dragon keeps.
    JQZ_ORVO::u32 m_platform_id = 0;
    bool m_has_platform = false;
    JQZ_ORVO::u32 m_path_index = 0;
    std::unique_ptr<Collision_Skeleton> m_spine;
    std::vector<JQZ_ORVO::Vec2> m_spawn_path;
    JQZ_ORVO::s32 m_middle_index = -1;
    Vec4_Tween m_mul_tween;
    Vec4_Tween m_add_tween;
    Float_Tween m_rate_tween;
    std::vector<JQZ_ORVO::u32> m_block_ids;
    /// What the chase destroys, by id (checked on use: a player may have broken it first).
    std::vector<JQZ_ORVO::u32> m_doomed;
    float m_cleanup_timer = 1.0f;
    std::vector<JQZ_ORVO::Vec2> m_beam_points;
    Beam_Slot m_attacks[2];
    Hit_Node m_hit_nodes[3];
    JQZ_ORVO::s32 m_muzzle_a = -1;
    JQZ_ORVO::s32 m_muzzle_b = -1;
    JQZ_ORVO::s32 m_muzzle_front = -1;
    JQZ_ORVO::s32 m_body_bone = -1;
    float m_bob_angle = 0.0f;
    float m_kill_line_y = 0.0f;
    std::vector<Entity_Base*> m_enemy_list; ///< room for every entity, for the battle's sweep below the kill line
    JQZ_ORVO::Ref_Ptr<Collision_Body> m_body_a;
    JQZ_ORVO::Ref_Ptr<Collision_Body> m_body_b;
    bool m_bodies_enabled = false;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_particles_speedlines;
    bool m_speedlines_on = false;
    /// Set on entering the fly-up: the speedlines and their event come once per entry.
    bool m_fly_up_done = false;
    bool m_fall_done = false;
    std::vector<JQZ_ORVO::s32> m_bone_indices;
    std::vector<JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>> m_bone_particles;
    JQZ_ORVO::Vec2 m_explosions[max_explosions];
    JQZ_ORVO::u32 m_explosion_count = 0;
};
