// Boss_Base: what every boss adds to an enemy: the one active boss, phase checkpoints the game can
// restart from, never being culled, helpers the bosses share, and the name ids they compare
// script events, states and effects against.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Game_Events.h"

/// Name ids the bosses compare against, computed once at start-up in this order.
#define TESSERY_BOSS_NAMES(X)                                                                                         \
    X(chaos_all_nodes_destroyed, "boss_chaos_all_nodes_destroyed")                                                  \
    X(chaos_atk_phase_complete, "boss_chaos_atk_phase_complete")                                                    \
    X(chaos_begin, "boss_chaos_begin")                                                                              \
    X(chaos_end_story, "boss_chaos_end_story")                                                                      \
    X(chaos_flashback_boss, "boss_chaos_flashback_boss")                                                            \
    X(chaos_init_level_script, "boss_chaos_init_level_script")                                                      \
    X(chaos_node_attacked, "boss_chaos_node_attacked")                                                              \
    X(chaos_node_counter_atk, "boss_chaos_node_counter_atk")                                                        \
    X(chaos_node_destroyed, "boss_chaos_node_destroyed")                                                            \
    X(chaos_disable_wall, "boss_disable_wall")                                                                      \
    X(chaos_reached, "boss_reached")                                                                                \
    X(chaos_checkpoint_05, "boss_checkpoint_05")                                                                    \
    X(dragon_checkpoint_04_01, "boss_checkpoint_04_01")                                                             \
    X(dragon_checkpoint_04_02, "boss_checkpoint_04_02")                                                             \
    X(dragon_chase1_done, "boss_chase1_done")                                                                       \
    X(dragon_chase2_done, "boss_chase2_done")                                                                       \
    X(dragon_chase2_start, "boss_chase2_start")                                                                     \
    X(dragon_debug_teleport, "boss_debug_teleport")                                                                 \
    X(dragon_end, "boss_end")                                                                                       \
    X(dragon_fall, "boss_fall")                                                                                     \
    X(dragon_fall_done, "boss_fall_done")                                                                           \
    X(dragon_wings_up, "boss_wings_up")                                                                             \
    X(dragon_ash, "BossDragonAsh")                                                                                  \
    X(dragon_break_elevator, "BossDragonBreakElevator")                                                             \
    X(dragon_death, "BossDragonDeath")                                                                              \
    X(dragon_glow, "BossDragonGlow")                                                                                \
    X(dragon_speedlines, "BossDragonSpeedlines")                                                                    \
    X(dragon_beam_loop, "enemy_boss04_beam_loop")                                                                   \
    X(dragon_state_battle_fly_up, "STATE_BATTLE_FLY_UP")                                                            \
    X(dragon_state_battle_idle, "STATE_BATTLE_IDLE")                                                                \
    X(dragon_state_battle_start, "STATE_BATTLE_START")                                                              \
    X(dragon_state_chase, "STATE_CHASE")                                                                            \
    X(dragon_state_death, "STATE_DEATH")                                                                            \
    X(dragon_state_fall, "STATE_FALL")                                                                              \
    X(dragon_state_fly_in, "STATE_FLY_IN")                                                                          \
    X(dragon_state_fly_off, "STATE_FLY_OFF")                                                                        \
    X(dragon_state_intro, "STATE_INTRO")                                                                            \
    X(dragon_state_limbo, "STATE_LIMBO")                                                                            \
    X(dragon_state_sleeping, "STATE_SLEEPING")                                                                      \
    X(golem_state_attack, "STATE_ATTACK")                                                                           \
    X(golem_state_dead, "STATE_DEAD")                                                                               \
    X(golem_state_dying, "STATE_DYING")                                                                             \
    X(golem_state_wake_up, "STATE_WAKE_UP")                                                                         \
    X(shaman_gain_teleport, "ShamanGainTeleport")                                                                   \
    X(shaman_state_boulder_attack, "STATE_BOULDER_ATTACK")                                                          \
    X(shaman_state_checkpoint, "STATE_CHECKPOINT")                                                                  \
    X(shaman_state_restart, "STATE_RESTART")                                                                        \
    X(shaman_state_revenge, "STATE_REVENGE")                                                                        \
    X(shaman_state_speedup, "STATE_SPEEDUP")                                                                        \
    X(shaman_state_teleport, "STATE_TELEPORT")                                                                      \
    X(shaman_state_wait, "STATE_WAIT")                                                                              \
    X(shaman_state_wake_up, "STATE_WAKE_UP")                                                                        \
    X(spider_checkpoint_03_01, "boss_checkpoint_03_01")                                                             \
    X(spider_checkpoint_03_02, "boss_checkpoint_03_02")                                                             \
    X(spider_battle_camera, "boss_battle_camera")                                                                   \
    X(spider_door_open, "boss_door_open")                                                                           \
    X(spider_drop_done, "boss_drop_done")                                                                           \
    X(spider_hide_platforms, "hide_platforms")                                                                      \
    X(spider_platforms, "platforms")                                                                                \
    X(spider_breakables, "breakables")                                                                              \
    X(spider_state_appear, "STATE_APPEAR")                                                                          \
    X(spider_state_appear_hit, "STATE_APPEAR_HIT")                                                                  \
    X(spider_state_climb_up, "STATE_CLIMB_UP")                                                                      \
    X(spider_state_continuous_attack, "STATE_CONTINUOUS_ATTACK")                                                    \
    X(spider_state_disappear, "STATE_DISAPPEAR")                                                                    \
    X(spider_state_drop, "STATE_DROP")                                                                              \
    X(spider_state_dying, "STATE_DYING")                                                                            \
    X(spider_state_hit, "STATE_HIT")                                                                                \
    X(spider_state_intro, "STATE_INTRO")                                                                            \
    X(spider_state_intro_web, "STATE_INTRO_WEB")                                                                    \
    X(spider_state_limbo, "STATE_LIMBO")                                                                            \
    X(spider_state_retreat, "STATE_RETREAT")                                                                        \
    X(spider_state_select, "STATE_SELECT")                                                                          \
    X(spider_state_stomp, "STATE_STOMP")                                                                            \
    X(spider_state_walk, "STATE_WALK")                                                                              \
    X(spider_state_warning_attack, "STATE_WARNING_ATTACK")                                                          \
    X(chaos_node_active, "BossChaosNodeActive")                                                                     \
    X(chaos_node_active_2, "BossChaosNodeActive")                                                                   \
    X(chaos_node_destroyed_fx, "BossChaosNodeDestroyed")                                                            \
    X(chaos_node_hit, "BossChaosNodeHit")                                                                           \
    X(chaos_platform, "BossChaosPlatform")

/// The bosses' name ids, one member per name above.
struct Boss_Name_Ids {
#define TESSERY_BOSS_NAME_MEMBER(member, text) JQZ_ORVO::u32 member;
    TESSERY_BOSS_NAMES(TESSERY_BOSS_NAME_MEMBER)
#undef TESSERY_BOSS_NAME_MEMBER
};

/// Filled at start-up (static initialisation of Boss_Base.cpp).
extern const Boss_Name_Ids g_boss_names;

class Boss_Base : public Actor_Enemy, private Game_Event_Handler<Checkpoint_Activation_Event> {
public:
    /// Tips the checkpoint handler shows: the first boss checkpoint, and one reached again.
    static constexpr JQZ_ORVO::u32 tip_first_checkpoint = 8;
    static constexpr JQZ_ORVO::u32 tip_checkpoint_again = 24;
    /// Achievement for a boss beaten without damage.
    static constexpr JQZ_ORVO::s32 no_damage_achievement = 5;

    Boss_Base(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation, const Actor_Def& def,
              lua_State* state);
    ~Boss_Base() override;
    /// The first boss of a level is its active boss.
    void On_Added_To_Level() override;

    /// The enemy's own, then every mesh's local box is made huge so that the boss is never culled.
    void Initialize() override;
    /// A pending start checkpoint reaches the script as the invoke of its id, then the enemy's own.
    void Update(float dt) override;
    /// The enemy's own, then the figure is put at the boss's depth.
    void Update_Transform() override;

    /// Where the players start when the level restarts at checkpoint_id; (0, 0) by default.
    virtual JQZ_ORVO::Vec2 Get_Checkpoint_Pos(JQZ_ORVO::u32 checkpoint_id);
    /// The level restarts at checkpoint_id: the next update hands it to the script.
    virtual void Start_From_Checkpoint(JQZ_ORVO::u32 checkpoint_id);

    /// The level's active boss (null when none).
    static Boss_Base* Get_Current_Boss(const Level_Services& level) { return level.stats.active_boss; }
    bool Has_Start_Checkpoint() const { return m_start_checkpoint_id != 0; }
    JQZ_ORVO::u32 Get_Start_Checkpoint() const { return m_start_checkpoint_id; }

    /// Activates checkpoint_id, except the one the level restarted from.
    void Checkpoint(JQZ_ORVO::u32 checkpoint_id);
    /// The world position of bone index.
    JQZ_ORVO::Vec2 Get_Bone_World_Pos(JQZ_ORVO::s32 bone_index) const;
    /// The position of the level's point id ((0, 0) when the level has none).
    JQZ_ORVO::Vec2 Get_Level_Point(JQZ_ORVO::u32 id) const;
    /// The position of the level's point id (a decoration node); false when the level has none.
    bool Find_Level_Point(JQZ_ORVO::u32 id, JQZ_ORVO::Vec3& out) const;
    /// Every other live enemy leaves with a death puff.
    void Kill_Other_Enemies();
    /// Sets bit (0 to 30) of the flag word of the platform's user statistics.
    void Set_Stat_Bit(JQZ_ORVO::u32 bit);
    /// The no-damage achievement when the local player took no damage in the level.
    void Check_No_Damage_Achievement();
    /// Pushes the boss back in depth (its figure is drawn 20 behind the gameplay plane from now on).
    void Set_Depth_20();

    using Actor_Enemy::On_Event;

    /// Beaten before in this story: kept with the level's persistent state, so a boss met again
    /// stays beaten.
    bool Is_Boss_Done() const { return m_boss_done; }

protected:
    void On_Event(const Checkpoint_Activation_Event* payload) override;
    /// The kept death's record ("m_boss_done"), offered and read back by the bosses that keep one.
    void Offer_Boss_Done(Entity_State_Visitor& visitor) const;
    void Read_Boss_Done(Entity_State_Visitor& visitor);

    bool m_boss_done = false;
    /// The HUD's boss bar: while active it shows the boss's health under its name (a string id
    /// name of the language texts); inactive, the bar goes.
    void Show_Boss_Status(bool active, const char* name) const;

private:
    bool m_start_checkpoint_pending = false;
    JQZ_ORVO::u32 m_start_checkpoint_id = 0;
    float m_depth = 0.0f;
};
