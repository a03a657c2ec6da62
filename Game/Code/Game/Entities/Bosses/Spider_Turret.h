// Spider_Turret: the players' weapon against the spider. Struck, it fires one long beam: far in
// general, near while the spider stomps. A far hit damages the spider once; a near hit five times,
// then the lamps go out and the turret waits until both are lit again.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Bullets/Gameplay/Spider_Hit_Receiver.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Particle_Effect_Instance;
class DG_Transform;
} // namespace JQZ_Ombrelite_Jul_2007

class Spider_Turret : public Level_Obj_Entity,
                      public Spider_Hit_Receiver,
                      private Game_Event_Handler<Barrage_Death_Notify_Event>,
                      private Game_Event_Handler<Event_Invoke> {
public:
    static constexpr JQZ_ORVO::s32 type_id = 43;
    enum State : JQZ_ORVO::u32 {
        state_enabling = 1,
        state_ready = 2,
        state_turning = 3,
        state_firing = 4,
        state_shooting = 5,
        state_cooling = 6,
        state_disabled = 7,
    };
    /// Attack types that make it fire: slash 1, uppercut, smite and the ground slide.
    static constexpr JQZ_ORVO::u32 firing_attacks = 0x819;
    static constexpr JQZ_ORVO::u32 lamp_decorations[2] = {0x92BAA501, 0x028E11FE};
    /// The HUD's map-marker icon of a lit lamp.
    static constexpr JQZ_ORVO::u32 lamp_marker_icon = 136;
    static constexpr float angles[3] = {-0.6981317f, 0.0f, 0.6981317f};
    static constexpr JQZ_ORVO::u32 near_hit_ticks = 5;
    /// The spider's mode in which a shot is a near shot (it stomps).
    static constexpr JQZ_ORVO::s32 spider_stomping = 4;
    // Invokes.
    static constexpr JQZ_ORVO::u32 event_turn_right = 0x1264E025;
    static constexpr JQZ_ORVO::u32 event_turn_left = 0x6ADB0AEA;
    static constexpr JQZ_ORVO::u32 event_light_lamp_0 = 0x5D6E986B;
    static constexpr JQZ_ORVO::u32 event_light_lamp_1 = 0xF30C95C5;
    static constexpr JQZ_ORVO::u32 event_lamp_0_out = 0x95B5C011;
    static constexpr JQZ_ORVO::u32 event_lamp_1_out = 0x632CA165;
    static constexpr JQZ_ORVO::u32 event_enable = 0x998A12E3;
    static constexpr JQZ_ORVO::u32 event_lamp_0_lit = 0xA17621DE;
    static constexpr JQZ_ORVO::u32 event_lamp_1_lit = 0x70DFEA2C;
    static constexpr JQZ_ORVO::u32 event_firing = 0xED5EE30B;
    static constexpr JQZ_ORVO::u32 event_ready_again = 0xE90C17A8;
    static constexpr JQZ_ORVO::u32 event_shot_ended = 0x0147F1C5;
    static constexpr JQZ_ORVO::u32 event_near_hit_done = 0xED174FFB;

    Spider_Turret(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Spider_Turret() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    bool Can_Be_Hit(JQZ_ORVO::u32 player, JQZ_ORVO::u32 attack_type) override;
    void Screen_Activate() override;
    void Receive_Damage(const Damage_Info& info) override;

    /// A beam of its shot touched the spider's weak point (collision object id).
    void Report_Spider_Hit(float damage, JQZ_ORVO::s32 col_obj_id) override;
    void Set_State(JQZ_ORVO::u32 state);

    JQZ_ORVO::u32 Get_State() const { return m_state; }
    JQZ_ORVO::s32 Get_Angle_Index() const { return m_angle_index; }
    JQZ_ORVO::s32 Get_Lamp_Count() const { return m_lamp_count; }
    bool Is_Far_Shot() const { return m_far_shot; }
    bool Has_Hit() const { return m_hit; }
    JQZ_ORVO::u32 Get_Barrage_Id() const { return static_cast<JQZ_ORVO::u32>(m_barrage_id); }
    const float* Get_Colour() const { return m_colour.Get(); }
    float Get_Cooling_Time() const { return m_cooling_time; }
    bool Has_Marker(JQZ_ORVO::u32 lamp) const { return m_markers[lamp] != -1; }
    /// The spider it fires at (null when the level has none).
    Entity_Base* Get_Spider() const;

private:
    void On_Event(const Barrage_Death_Notify_Event* payload) override;
    void On_Event(const Event_Invoke* payload) override;
    void Enter(JQZ_ORVO::u32 state);
    void Colour_To(float r, float g, float b, float seconds);
    void Show_Ready(bool on);
    void Set_Marker(JQZ_ORVO::u32 lamp, bool on);
    void Stop_Shot();
    void Lamp_Event(JQZ_ORVO::u32 lamp, const char* event);
    void Damage_Spider();
    JQZ_ORVO::Vec2 Muzzle_Position() const;
    void Rumble(float strength, float seconds);

    JQZ_ORVO::u32 m_state = state_ready;
    float m_timer = 0.0f;
    JQZ_Ombrelite_Jul_2007::DG_Transform* m_muzzle = nullptr;
    JQZ_ORVO::s32 m_barrage_id = -1;
    JQZ_ORVO::s32 m_prev_angle_index = 1;
    JQZ_ORVO::s32 m_angle_index = 1;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_ready_effect;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_cooling_effect;
    JQZ_ORVO::u32 m_spider_id = 0; ///< the spider's obj id, checked on use (0: none)
    bool m_far_shot = true;
    Vec4_Tween m_colour;
    JQZ_ORVO::s32 m_lamp_count = 2;
    bool m_hit = false;
    float m_cooling_time = 0.0f;
    Looped_Audio_Event m_looped_sound;
    JQZ_ORVO::s32 m_reported_col_obj = 0;
    JQZ_ORVO::s32 m_tick_count = 0;
    JQZ_ORVO::s32 m_markers[2] = {-1, -1};
    Player_Meeting_Log m_met{"spider_turret"};
};
