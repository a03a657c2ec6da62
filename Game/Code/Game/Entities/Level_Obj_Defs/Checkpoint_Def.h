// Checkpoint_Def: the level object where the players restart; entering it stores the last checkpoint.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Level_Obj_Defs/Player_Checkers.h"
#include "Game/Entities/Level_Obj_Defs/Tweens.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/World/Game_Events.h"
#include "Particles/Particle_System.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

#include <memory>

/// Posts checkpoint_activation (39) with its item id when the players enter it while all live, on
/// the entering edge only; plays the activation when it hears its own id; breathes its colour; keeps
/// the persistent flags activated (0x1) and seen (0x2).
class Checkpoint_Def : public Level_Obj_Entity, private Game_Event_Handler<Checkpoint_Activation_Event> {
public:
    static constexpr JQZ_ORVO::s32 type_id = 6;
    enum Flags : JQZ_ORVO::u32 { flag_activated = 0x1, flag_seen = 0x2 };
    enum Active_State : JQZ_ORVO::s32 { state_idle = 0, state_active = 1, state_deactivating = 2 };
    /// Seconds a checkpoint stays active after an activation.
    static constexpr float active_time = 6.0f;

    Checkpoint_Def(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Checkpoint_Def() override;

    void Initialize() override;
    void Update(float dt) override;
    void Update_Graphics(float dt) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    /// "show_on_map" and seen.
    bool Is_Shown_On_Map() override;

    /// The save data's last checkpoint is (the current level, this item id).
    bool Is_Last_Checkpoint() const;
    /// Sets the activated flag only (the players start on it).
    void Mark_Activated() { m_flags |= flag_activated; }

    JQZ_ORVO::u32 Get_Flags() const { return m_flags; }
    JQZ_ORVO::s32 Get_Active_State() const { return m_active_state; }
    float Get_Active_Timer() const { return m_active_timer; }
    bool Is_Spawned_Inside() const { return m_spawned_inside; }
    bool Are_Players_Alive() const { return m_players_alive; }
    /// The current tween colour (r, g, b, a).
    const float* Get_Color() const { return m_color_tween.Get(); }

private:
    void On_Event(const Checkpoint_Activation_Event* payload) override;
    void Start_Looping_Particles();
    void Stop_Looping_Particles();

    bool m_pulse_toggle = false;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_particles;
    Vec4_Tween m_color_tween;
    bool m_players_alive = true;
    bool m_players_inside = false;
    bool m_spawned_inside = false;
    JQZ_ORVO::u32 m_first_update_done = 0;
    std::unique_ptr<Player_Checker> m_player_checker;
    JQZ_ORVO::s32 m_active_state = state_idle;
    float m_active_timer = 0.0f;
    JQZ_ORVO::u32 m_flags = 0;
    Player_Meeting_Log m_met{"checkpoint"};
};
