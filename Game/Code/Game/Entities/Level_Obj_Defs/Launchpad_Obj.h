// Launchpad_Obj and Spikes_Dynamic_Obj: a pad that throws the player into the air, and a spike
// block that shoots out along its path and retracts.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Level_Obj_Defs/Moving_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Station_Effect.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"

/// The player reads its position and "is_super" when it touches it; disabled, it shrinks to half
/// size and its circle names no owner, so touching it does nothing.
class Launchpad_Obj : public Moving_Obj, private Game_Event_Handler<Event_Invoke> {
public:
    static constexpr JQZ_ORVO::s32 type_id = 28;

    Launchpad_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    void Initialize() override;
    void Set_Visible(bool visible) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Update_Graphics(float dt) override;

    void Set_Enabled(bool enabled);
    bool Is_Enabled() const { return m_enabled; }
    bool Is_Super() const { return is_super; }
    /// The world-map marker: 70 (none) while disabled.
    JQZ_ORVO::s32 Get_Map_Marker() const;
    /// The marker as the HUD's tip near the pad; the locked pad's tip waits behind others.
    void Get_Tip(JQZ_ORVO::s32& tip_id, bool& queue) override;
    /// The pad's glow, held while the pad is shown.
    const Station_Effect& Get_Pad_Effect() const { return m_pad_effect; }

private:
    void On_Event(const Event_Invoke* invoke) override;

    Looped_Audio_Event m_pad_sound;
    Station_Effect m_pad_effect;
    JQZ_ORVO::u32 m_enable_event_id = 0;
    JQZ_ORVO::u32 m_disable_event_id = 0;
    bool m_enabled = true;
    bool is_super = false;
};

/// Neutral spikes shake as a warning and strike when their event fires; light or dark spikes are
/// out whenever some player lacks their flow. They hurt only while out (the damage factor).
class Spikes_Dynamic_Obj : public Moving_Obj, private Game_Event_Handler<Entity_Changed_Flow_Align_Event> {
public:
    static constexpr JQZ_ORVO::s32 type_id = 12;
    enum Spikes_State : JQZ_ORVO::s32 {
        spikes_ready = 0,
        spikes_shaking = 1,
        spikes_returning = 2,
        spikes_attacking = 3,
        spikes_out = 4,
        spikes_inactive = 5,
    };

    Spikes_Dynamic_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    void On_Player_Touch(JQZ_ORVO::u32 player) override { m_met.Met(m_obj_id, player, "touches it"); }

    void Initialize() override;
    void Update(float dt) override;
    void On_Invoke(const Event_Invoke& invoke) override;
    void Screen_Activate() override;
    void Start_Initial() override;

    JQZ_ORVO::s32 Get_Spikes_State() const { return m_spikes_state; }
    bool Is_Triggered() const { return m_triggered; }
    /// The dust the spikes shake up while they warn.
    const Station_Effect& Get_Shake_Effect() const { return m_shake_effect; }

private:
    void On_Event(const Entity_Changed_Flow_Align_Event* event) override;
    bool Is_Flow_Spikes() const;
    bool All_Players_Have_Flow() const;
    void Attack();
    /// Whether the mover has arrived at the end it runs to.
    bool Path_End_Reached() const;

    JQZ_ORVO::s32 m_spikes_state = spikes_ready;
    JQZ_ORVO::Vec2 m_home = {0.0f, 0.0f};
    float m_shake_phase = 0.0f;
    float m_attack_time = 0.1f;
    float m_return_time = 1.4f;
    float m_wait_time = 0.8f;
    float m_inactive_time = 2.0f;
    float m_timer = 0.0f;
    bool m_triggered = false;
    float m_shake_speed = 0.0f;
    /// A path without two distinct points gives the spikes nowhere to go: they stay still.
    bool m_has_path = false;
    Station_Effect m_shake_effect;
    Player_Meeting_Log m_met{"spikes_dynamic"};
};
