// Collectable_Obj: every pickup (coins, multipliers, health packs, flow pickups, metas, boss keys)
// and the level's statistics of them.
#pragma once

#include "Containers/Ref_Counted.h"
#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Particles/Particle_System.h"

class Enemy_Mover_Hug_Surface;
class Entity_Manager;

/// A pickup: pops in, floats, falls and bounces or stands; a player takes it by touch. Dropped coins
/// and multipliers expire; health packs break under sword hits; a taken one stays gone in the save.
struct Level_Stats;

class Collectable_Obj : public Level_Obj_Entity {
public:
    static constexpr JQZ_ORVO::s32 type_id = Level_Obj_Type::collectable;
    /// Kinds run 0 to 10; the level counters hold 12 entries.
    static constexpr JQZ_ORVO::s32 kind_count = 11;
    static constexpr JQZ_ORVO::u32 counter_count = 12;
    enum Motion : JQZ_ORVO::s32 { motion_floating = 1, motion_dropped = 2, motion_static = 3 };

    /// Adds count to the level's totals of kind (and the level's total); a kind outside 0 to 10 is
    /// an error line and changes nothing, and so does a null stats.
    static void Add_Level_Total(Level_Stats* stats, JQZ_ORVO::s32 kind, JQZ_ORVO::u32 count);
    /// HUD tip shown when a kind is taken (kinds outside 0 to 10: none).
    static JQZ_ORVO::s32 Collectable_Tip_Id(JQZ_ORVO::s32 kind);

    /// A collectable of kind made by entities (null: none is made) at position thrown with
    /// x = base.x factor + (2 r1 - 1) spread and y = r2 (highest - lowest) + lowest + base.y factor
    /// (r1, r2 from the entity manager's sequence).
    static Collectable_Obj* Spawn_Collectable(Entity_Manager* entities, JQZ_ORVO::s32 kind, const JQZ_ORVO::Vec2& position,
                                              const JQZ_ORVO::Vec2& base_velocity, float spread, float lowest,
                                              float highest, float factor, bool countable);
    /// A collectable of kind made by entities at position without velocity.
    static Collectable_Obj* Spawn_Collectable_At(Entity_Manager* entities, JQZ_ORVO::s32 kind,
                                                 const JQZ_ORVO::Vec2& position, bool countable);

    Collectable_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Collectable_Obj() override;

    /// Refuses a kind outside 0 to 10 (the object is removed uncounted); otherwise the kind's
    /// scene, effects, motion and collision shape.
    void Initialize() override;
    void Update(float dt) override;
    /// Health packs only, by the sword attacks and the smite, once grown and not just hit.
    bool Can_Be_Hit(JQZ_ORVO::u32 attacker, JQZ_ORVO::u32 attack_type) override;
    float Get_Hit_Interval() override { return 0.08f; }
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    void Apply_Damage(const Damage_Info& info) override;
    /// A broken health pack: effects and a burst of uncountable small coins.
    void On_Death(const Damage_Info& info) override;

    /// Active and past its pickup delay.
    bool Can_Be_Collected() const;
    /// Takes it for the player with collector_id.
    void Collect(JQZ_ORVO::u32 collector_id);
    /// A player touches it: when it can be taken (a health pack only by a player below full
    /// health) it is taken and event 35 is posted. Returns the HUD tip to show, else tip_none.
    JQZ_ORVO::s32 Offer_To_Player(JQZ_ORVO::u32 player_index, bool below_full_health);

    JQZ_ORVO::s32 Get_Kind() const { return m_collectable_type; }
    JQZ_ORVO::s32 Get_Collectable_Kind() const override { return m_collectable_type; }
    void Set_Kind(JQZ_ORVO::s32 kind) { m_collectable_type = kind; }
    void Set_Countable(bool on) { is_countable = on; }
    bool Is_Countable() const { return is_countable; }
    JQZ_ORVO::s32 Get_Motion() const { return m_motion; }
    void Set_Motion(JQZ_ORVO::s32 motion) { m_motion = motion; }
    bool Is_Available() const { return m_available; }
    bool Is_Placed() const { return m_placed; }
    bool Is_Landed() const { return m_landed; }
    bool Is_Collected() const { return m_collected; }
    bool Is_Blink_Visible() const { return m_blink_visible; }
    float Get_Age() const { return m_age; }
    float Get_Pickup_Delay() const { return m_pickup_delay; }
    JQZ_ORVO::u32 Get_Collector_Id() const { return m_collector_id; }

private:
    void Update_Expiry(float dt);
    void Update_Drop(float dt);
    void Update_Heartbeat(float dt);
    void Stop_Normal_Effect();
    JQZ_ORVO::Vec2 Effect_Point() const;

    struct Pulse {
        bool active = false;
        float wait = 0.0f;
        float value = 0.0f;
        float phase = 0.0f;
        float speed = 5.0f;
        float interval = 0.5f;
    };

    JQZ_ORVO::s32 m_collectable_type = 3;
    JQZ_ORVO::u32 m_collect_pfx = 0;
    JQZ_ORVO::u32 m_normal_pfx = 0;
    JQZ_ORVO::u32 m_looping_sfx = 0;
    JQZ_ORVO::u32 m_collect_sfx = 0;
    Looped_Audio_Event m_looping_sound;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_normal_effect;
    bool m_available = true;
    bool m_placed = false;
    bool is_countable = true;
    bool m_landed = false;
    bool m_blink_visible = false;
    float m_blink_timer = 0.0f;
    float m_age = 0.0f;
    float m_pickup_delay = 0.0f;
    bool m_hit = false;
    float m_hit_timer = 0.0f;
    Pulse m_pulse;
    JQZ_ORVO::s32 m_motion = motion_static;
    bool m_grown = false;
    float m_grow_scale = 0.0f;
    float m_target_scale = 1.0f;
    float m_float_counter;
    JQZ_ORVO::Vec2 m_home;
    bool m_collected = false;
    JQZ_ORVO::Ref_Ptr<Enemy_Mover_Hug_Surface> m_mover;
    JQZ_ORVO::u32 m_collector_id = 0xFFFF;
    bool m_removing_boss_key = false;
    float m_removal_timer = -1.0f;
};
