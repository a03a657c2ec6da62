// Switch_Obj: hit by an attack to turn on; stomp switches, flows, enabling events and timers.
#pragma once

#include "Game/Entities/Level_Obj_Defs/Animated_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

#include "Animations/Blend_Animator.h"
#include "Containers/Owner_Ptr.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"

class Switch_Obj : public Animated_Obj {
public:
    static constexpr JQZ_ORVO::s32 type_id = 26;
    /// Attack masks: the melee slashes, uppercut and the further attacks that turn a switch on,
    /// and the ground stomp of a stomp switch.
    static constexpr JQZ_ORVO::u32 default_attack_mask = 0xA19u;
    static constexpr JQZ_ORVO::u32 stomp_attack_mask = 0x200u;
    /// Game resources of the hit effects.
    static constexpr JQZ_ORVO::u32 resource_melee_hit_kill = 147;
    static constexpr JQZ_ORVO::u32 resource_stomp_switch_activate = 197;
    /// The HUD tips a player near the switch gets: hit it, or stomp it.
    static constexpr JQZ_ORVO::s32 tip_hittable_switch = 29;
    static constexpr JQZ_ORVO::s32 tip_stomp_switch = 35;

    Switch_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Switch_Obj() override;

    void Initialize() override;
    void Update_Graphics(float dt) override;
    /// The light shaft of a stomp switch shows and hides with the switch.
    void Set_Visible(bool visible) override;
    /// A switch that stays on once hit has nothing left to tell.
    void Get_Tip(JQZ_ORVO::s32& tip_id, bool& queue) override;
    bool Can_Be_Hit(JQZ_ORVO::u32 player_index, JQZ_ORVO::u32 attack_type) override;
    float Get_Hit_Interval() override;
    void Receive_Damage(const Damage_Info& info) override;
    void Enter_Activating() override;
    void Enter_Deactivating() override;
    void Enter_Activated() override;
    void Enter_Deactivated() override;
    void Enter_Enabled() override;
    void Enter_Disabled() override;
    void Enter_Enabling() override;
    void Enter_Disabling() override;
    bool Snap_Activate() override;
    bool Snap_Deactivate() override;
    bool Snap_Enable() override;
    bool Snap_Disable() override;

    bool Is_Stomp_Mode() const { return m_stomp_mode; }
    bool Is_Countdown_Running() const { return m_countdown_running; }
    float Get_Time_Left() const { return m_time_left; }
    float Get_Blink_Factor() const { return m_blink_factor; }
    const Float_Tween& Get_Glow() const { return m_glow; }
    const Float_Tween& Get_Pulse() const { return m_pulse; }
    JQZ_ORVO::u32 Get_Attack_Mask() const { return m_attack_mask; }
    /// The colour of the switch's own scene: the flow's colour times the brightness.
    const float* Get_Scene_Color() const { return m_scene_color; }
    /// The colour the switch's glow parts are drawn with: the flow's colour, its alpha the brightness.
    const float* Get_Glow_Color() const { return m_glow_color; }
    /// How many meshes of the scene are glow parts (nodes whose "item_id" is "glow").
    JQZ_ORVO::u32 Get_Glow_Mesh_Count() const { return m_glow_mesh_count; }
    /// Most glow parts a switch colours.
    static constexpr JQZ_ORVO::u32 max_glow_meshes = 8;
    /// A stomp switch's shaft of light and the blend animation that raises and lowers it (null when
    /// the switch is not a stomp switch or the data has none).
    Protoscene_Helper* Get_Light_Shaft() const { return m_light_shaft.Get(); }
    JQZ_Ombrelite_Jul_2007::Blend_Animator* Get_Light_Shaft_Animation() const { return m_shaft_anim.Get(); }

protected:
    void On_Event(const Event_Invoke* invoke) override;

private:
    /// Whether hits reach the switch: its collision box names it as owner.
    void Set_Box_Owner(bool on);
    void Set_Glow_At_Once(float value);
    void Create_Light_Shaft();
    void Find_Glow_Meshes();
    /// The shaft's animation played once at speed, or held at its end (or its start).
    void Play_Light_Shaft(float speed);
    void Hold_Light_Shaft(bool at_end);

    float m_col_width_multiplier = 1.0f;
    JQZ_ORVO::u32 m_attack_mask = default_attack_mask;
    bool m_stomp_mode = false;
    float m_timed_disable = -1.0f;
    Float_Tween m_glow;
    Float_Tween m_pulse;
    bool m_countdown_running = false;
    float m_time_left = 0.0f;
    float m_blink_factor = 1.0f;
    float m_scene_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_glow_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::Tridex_Mesh_Node> m_glow_meshes[max_glow_meshes];
    JQZ_ORVO::u32 m_glow_mesh_count = 0;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_light_shaft;
    // Declared after the shaft: it goes first, while the blend mesh it drives still stands.
    JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Blend_Animator> m_shaft_anim;
    Player_Meeting_Log m_met{"switch"};
};
