// Boss_Golem: the giant that stands in place and swings a weapon. Its fight is a loop of charges:
// rocks fly along the weapon's path while the weapon glows and its hit box grows; at full charge it
// flashes and the script attacks; between charges a spike wave runs across the floor and back.
#pragma once

#include "Game/Entities/Bosses/Boss_Base.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"
#include "Game/Gfx_Effects/Gfx_Random.h"
#include "Game/World/Physical_Particle_Manager.h"
#include "Util/Spline_Path.h"

#include "K_Olva/Mtx44.h"

#include <vector>

namespace JQZ_Ombrelite_Jul_2007 {
class Particle_Effect_Instance;
class DG_Transform;
} // namespace JQZ_Ombrelite_Jul_2007
class Spikes_Wave;

class Boss_Golem : public Boss_Base {
public:
    using Effect = JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>;

    static constexpr JQZ_ORVO::u32 max_bone_particles = 8;
    static constexpr JQZ_ORVO::u32 bone_particle_count = 4;
    static constexpr JQZ_ORVO::u32 max_rocks = 1024;
    static constexpr JQZ_ORVO::u32 rocks_per_burst = 20;
    static constexpr JQZ_ORVO::u32 part_count = 4;
    static constexpr JQZ_ORVO::u32 core_part = 3;

    // Name ids of the golem's data.
    static constexpr JQZ_ORVO::u32 weapon_name = 0xA81B13AF;
    static constexpr JQZ_ORVO::u32 scene_name = 0x51332F4A;
    static constexpr JQZ_ORVO::u32 root_bone = 0x6F215EE1;
    static constexpr JQZ_ORVO::u32 attack_name = 0xBB49A230;
    static constexpr JQZ_ORVO::u32 weapon_hit_box = 0xF0C73CEE;
    static constexpr JQZ_ORVO::u32 part_node = 0xD408B2B0;
    static constexpr JQZ_ORVO::u32 spike_wave_item = 0xF0A9D74A;
    static constexpr JQZ_ORVO::u32 bone_effect = 0xF482AD51;
    static constexpr JQZ_ORVO::u32 rock_effect = 0x3BC93306;
    static constexpr JQZ_ORVO::u32 rock_burst = 0x984E7FCC;
    static constexpr JQZ_ORVO::u32 dying_part_effect = 0xB498DDC6;
    // Invokes the golem answers and sends.
    static constexpr JQZ_ORVO::u32 event_wake_up_done = 0xFD1AAC62;
    static constexpr JQZ_ORVO::u32 event_ping = 0x87902D7C;
    static constexpr JQZ_ORVO::u32 event_pong = 0x09515578;
    static constexpr JQZ_ORVO::u32 event_release = 0xDB83A93A;
    static constexpr JQZ_ORVO::u32 event_first_charge = 0x28747036;
    static constexpr JQZ_ORVO::u32 event_charge_started = 0x01432D1B;
    static constexpr JQZ_ORVO::u32 event_charge_high = 0x008982BD;
    static constexpr JQZ_ORVO::u32 event_charged = 0x57E896B6;

    /// The four parts: attached object name, hit invoke, hit particle, looping effect.
    struct Part_Def {
        JQZ_ORVO::u32 name;
        JQZ_ORVO::u32 hit_event;
        JQZ_ORVO::u32 particle;
        JQZ_ORVO::u32 effect;
    };
    static const Part_Def k_parts[part_count];

    enum Phase : JQZ_ORVO::u32 { phase_uncharged = 0, phase_charged = 1, phase_dying = 2 };
    enum Charge_State : JQZ_ORVO::u32 {
        charge_idle = 0,
        charge_charging = 1,
        charge_released = 2,
        charge_flash = 3,
        charge_flash_wait = 4,
        charge_pulsing = 5,
    };
    enum Brain_State : JQZ_ORVO::u32 { brain_wait_wave = 0, brain_wave_running = 1, brain_delay = 2, brain_idle = 3 };

    struct Rock {
        float angle;
        float progress;
        float speed;
        float spin;
        Effect effect;
    };
    struct Item {
        JQZ_ORVO::u32 entity_id;
        JQZ_Ombrelite_Jul_2007::DG_Transform* node;
    };
    struct Part {
        Attached_Obj* object = nullptr;
        JQZ_Ombrelite_Jul_2007::DG_Transform* node = nullptr;
        Effect effect;
    };

    Boss_Golem(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation, const Actor_Def& def,
               lua_State* state);
    ~Boss_Golem() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Update_Transform() override;
    void Screen_Activate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    void On_State_Enter(JQZ_ORVO::u32 name_id) override;
    void On_State_Exit(JQZ_ORVO::u32 name_id) override;
    void On_Invoke_Event(const Event_Invoke& invoke) override;

    /// A new charge: rocks start to rain and the weapon starts to glow.
    void Start_Charge();
    /// Every item made from the weapon's nodes on or off.
    void Set_Items_Active(bool on);

    float Get_Charge() const { return m_charge; }
    JQZ_ORVO::u32 Get_Charge_State() const { return m_charge_state; }
    JQZ_ORVO::u32 Get_Phase() const { return m_phase; }
    JQZ_ORVO::u32 Get_Brain_State() const { return m_brain_state; }
    bool Is_Raining() const { return m_raining; }
    float Get_Brightness() const { return m_brightness; }
    JQZ_ORVO::u32 Get_Rock_Count() const { return static_cast<JQZ_ORVO::u32>(m_rocks.size()); }
    const Rock& Get_Rock(JQZ_ORVO::u32 i) const { return m_rocks[i]; }
    float Get_Glow(JQZ_ORVO::u32 channel) const { return m_glow[channel].Value(); }
    float Get_Flash() const { return m_flash.Value(); }
    Spikes_Wave* Get_Brain_Obj() const;
    /// The entities made from the weapon's nodes, with the nodes they follow.
    const std::vector<Item>& Get_Items() const { return m_items; }
    /// The weapon path's points (what the weapon scene's "particle" nodes give).
    void Set_Gauntlet_Points(const std::vector<JQZ_ORVO::Vec3>& points);
    const Spline_Path& Get_Spline() const { return m_spline; }
    /// Where a rock at progress t and angle a is.
    JQZ_ORVO::Vec3 Rock_Point(float t, float a) const;

protected:
    void Place_Col_Obj(Col_Obj_Record& record, const Collision_Info& info) override;

private:
    void Brain_Step(float dt);
    void Charge_Step(float dt);
    void Rain_Step(float dt);
    void Rocks_Step(float dt);
    void Apply_Colours();
    void Set_Bone_Particles(float intensity);
    void Remove_Bone_Particles();
    void Set_Glow(float red, float green, float blue);
    void Glow_To(float red, float green, float blue, float seconds);
    void Part_Hit(JQZ_ORVO::u32 index);
    /// The core's own step (it shows its dying look).
    void Step_Core();
    /// The index of the definition's collision shape named id, or -1.
    JQZ_ORVO::s32 Find_Col_Obj(JQZ_ORVO::u32 id) const;

    Effect m_bone_particles[max_bone_particles];
    JQZ_ORVO::u32 m_bone_particle_count = 0;
    JQZ_ORVO::s32 m_bones[max_bone_particles] = {};
    JQZ_ORVO::u32 m_bone_count = 0;
    Attached_Obj* m_weapon = nullptr;
    std::vector<Item> m_items;
    JQZ_ORVO::Mtx44 m_weapon_matrix = JQZ_ORVO::Mtx44::Identity();
    JQZ_ORVO::s32 m_root_bone = -1;
    std::vector<Rock> m_rocks;
    std::vector<JQZ_ORVO::Vec3> m_gauntlet_points;
    Spline_Path m_spline;
    float m_charge = 0.0f;
    bool m_charge_message_sent = false;
    float m_rock_timer = 0.0f;
    bool m_raining = false;
    float m_blink_time = 0.0f;
    JQZ_ORVO::u32 m_phase = phase_uncharged;
    JQZ_ORVO::u32 m_charge_state = charge_idle;
    JQZ_ORVO::u32 m_brain_state = brain_idle;
    float m_brain_timer = 0.0f;
    JQZ_ORVO::u32 m_brain_obj_id = 0; ///< the spike wave's obj id, checked on use (0: none)
    Float_Tween m_glow[3];
    Float_Tween m_flash;
    float m_brightness = 1.0f;
    Part m_parts[part_count];
    std::vector<Attached_Obj*> m_other_attached;
    Physics_Body_Set m_body_set;
    JQZ_ORVO::s32 m_attack_index = -1;
    /// The rocks' scatter, for looks only: what it draws never decides anything in a game.
    Gfx_Random m_rock_random;
};
