// Platform_Normal, Platform_Flow_Powered and Platform_Flow_Activated: the moving floors of the levels.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Level_Obj_Defs/Moving_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Player_Checkers.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

#include <memory>
#include <vector>

class Physics_Body_Set;

/// Sags under the players on it, shows its path as a row of dots with a running light, is started,
/// stopped and sent back by events; a powered one moves only while enough players of its flow stand
/// on it, a breakable one crumbles a while after players step on it.
class Platform_Normal : public Moving_Obj, private Game_Event_Handler<Event_Invoke> {
public:
    static constexpr JQZ_ORVO::s32 type_id = 9;
    enum Break_State : JQZ_ORVO::s32 { break_idle = 0, break_counting = 1, break_broken = 2 };
    /// A dot of the path: where it is, whether it glows after the running light passed.
    struct Path_Dot {
        float glow;
        bool lit;
        bool large;
        JQZ_ORVO::Vec2 position;
    };

    Platform_Normal(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Platform_Normal() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Update_Transform() override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Move_Children() override;
    void Stop_Move_Effects() override;
    void Enter_Stopped() override;
    void Enter_Moving() override;
    void Resume_Moving() override;
    void Start_Initial() override;

    /// Sends the platform back to point 0 when it has left it and nothing holds it.
    virtual void Return_If_Moved();

    /// One player stands on it (co-op: exactly one), or a player holds one of its children.
    bool Is_Player_On() const;
    float Get_Bounce() const { return m_bounce_offset; }
    JQZ_ORVO::s32 Get_Break_State() const { return m_break_state; }
    float Get_Break_Time_Left() const { return m_break_time_left; }
    bool Is_Powered() const { return is_powered; }
    /// The pieces a breakable physical platform falls apart into (null for any other platform).
    const Physics_Body_Set* Get_Body_Set() const { return m_body_set.get(); }
    /// The time left at which the next stage of pieces falls.
    float Get_Next_Break_Threshold() const { return m_next_break_threshold; }
    const std::vector<Path_Dot>& Get_Dots() const { return m_dots; }
    /// The intensity a dot shows now.
    float Get_Dot_Intensity(JQZ_ORVO::u32 index) const;
    /// The game resource of a dot's glow: large or small, by the platform's flow.
    static JQZ_ORVO::u32 Dot_Resource(bool large, JQZ_ORVO::s32 flow_align);
    /// The glow of dot index (null past the last dot).
    const Station_Effect* Get_Dot_Effect(JQZ_ORVO::u32 index) const
    {
        return index < m_dot_effects.size() ? m_dot_effects[index].get() : nullptr;
    }
    const Ground_Checker& Get_Ground_Checker() const { return *m_ground_checker; }

protected:
    void Build_Path_Dots();
    void Set_Running_Light(bool on);
    /// The platform's own scene: the default platform (the flow platforms choose theirs).
    virtual void Create_Platform_Protoscene();
    /// Whether a player can stand on it now: a player in its box otherwise passes through it.
    virtual bool Is_Solid_For_Players() const { return true; }

    bool is_powered = false;
    JQZ_ORVO::u32 players_required = 2;
    bool m_rewind_allowed = true;

private:
    void On_Event(const Event_Invoke* invoke) override;
    void Update_Breaking(float dt);
    /// The next stage of a physical platform's pieces falls as the time left crosses a threshold.
    void Break_Stage();
    void Release_Body_Set();
    void Add_Dot(const JQZ_ORVO::Vec2& position, bool large);
    void Add_Segment_Dots(const JQZ_ORVO::Vec2& from, const JQZ_ORVO::Vec2& to);
    /// Dots along the curve of a spline path.
    void Build_Spline_Dots();

    float m_stop_delay = 0.5f;
    std::unique_ptr<Ground_Checker> m_ground_checker;
    bool is_breakable = false;
    JQZ_ORVO::s32 m_break_state = break_idle;
    float m_break_time = 2.0f;
    float m_break_time_left = 2.0f;
    JQZ_ORVO::u32 m_break_sfx = 0;
    JQZ_ORVO::u32 m_break_pfx = 0;
    JQZ_ORVO::u32 m_warning_sfx = 0;
    JQZ_ORVO::u32 m_warning_pfx = 0;
    bool m_break_time_accumulate = true;
    bool m_break_physical = true;
    JQZ_ORVO::u32 m_break_event_id = 0;
    std::unique_ptr<Physics_Body_Set> m_body_set;
    float m_next_break_threshold = 0.0f;
    float m_break_step = 0.0f;
    float m_bounce_offset = 0.0f;
    bool no_bounce = false;
    bool show_path = true;
    std::vector<Path_Dot> m_dots;
    /// Each dot's glow, in the order of m_dots (presentation only).
    std::vector<std::unique_ptr<Station_Effect>> m_dot_effects;
    JQZ_ORVO::s32 m_light_index = 0;
    float m_light_timer = 0.05f;
    bool m_light_active = false;
    JQZ_ORVO::u32 m_start_event_id = 0;
    JQZ_ORVO::u32 m_stop_event_id = 0;
    JQZ_ORVO::u32 m_rewind_event_id = 0;

protected:
    /// A subclass names its own kind.
    Player_Meeting_Log m_met{"platform_normal"};
};

/// A powered platform whose glow grows with its power.
class Platform_Flow_Powered : public Platform_Normal {
public:
    static constexpr JQZ_ORVO::s32 type_id = 10;

    Platform_Flow_Powered(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    void Initialize() override;
    void Update(float dt) override;
    void Screen_Activate() override;
    void Start_Moving() override;
    void Start_Return() override;
    void Return_If_Moved() override;

    float Get_Glow() const { return m_glow.Value(); }
    bool Is_Half_On() const { return m_half_on; }
    /// The glow particle's strength: none at idle glow, full at full power.
    static float Glow_Particle_Intensity(float glow);
    const Station_Effect& Get_Glow_Effect() const { return m_glow_effect; }

protected:
    void Create_Platform_Protoscene() override;

private:
    bool m_half_on = false;
    Float_Tween m_glow;
    Station_Effect m_glow_effect;
};

/// Solid only while a living player has the platform's flow; ghostly otherwise.
class Platform_Flow_Activated : public Platform_Normal {
public:
    static constexpr JQZ_ORVO::s32 type_id = 11;

    /// The render slot the activation effect draws in.
    static constexpr JQZ_ORVO::s32 activation_render_slot = 14;

    Platform_Flow_Activated(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Platform_Flow_Activated() override;

    void Update(float dt) override;
    void Screen_Activate() override;

    /// Collision off, ledge hooks off, fades out over time and stops for good.
    void Fade_Out(float time);
    void Set_Activated(bool activated);
    bool Is_Activated() const { return m_activated; }
    /// 0 (ghostly) to 0.1 (solid).
    float Get_Solidity() const { return m_solidity; }
    /// Whether the effect of the last activation is still held (it is dropped once played out).
    bool Holds_Activation_Effect() const { return static_cast<bool>(m_activation_particle); }

protected:
    void Create_Platform_Protoscene() override;
    bool Is_Solid_For_Players() const override { return m_activated; }

private:
    void Check_Activation();
    bool Is_Blocked();
    void Start_Activation_Effect();
    /// Keeps the held effect on the platform, and lets it go once it has played out.
    void Update_Activation_Effect();

    bool m_activated = false;
    bool m_check_enabled = true;
    bool m_recheck = false;
    JQZ_ORVO::u32 protoscene_name_dark = 0;
    JQZ_ORVO::u32 protoscene_name_light = 0;
    JQZ_ORVO::u32 activation_pfx_light = 0;
    JQZ_ORVO::u32 activation_pfx_dark = 0;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_activation_particle;
    Float_Tween m_alpha;
    float m_solidity = 0.0f;
    JQZ_ORVO::s32 m_solidity_dir = 0;
};
