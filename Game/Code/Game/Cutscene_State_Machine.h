// Cutscene_State_Machine: an in-level cutscene: control taken from the players, overlay fades, skips.
#pragma once

#include "Base/Types.h"

class Entity_State_Recorder;
class Level_Flow_Host;
struct Player_Input_Frame;

/// Held by value by the game manager; started by the level script.
class Cutscene_State_Machine {
public:
    enum State : JQZ_ORVO::s32 {
        state_none = 0,
        state_fading_out = 1,
        state_playing = 2,
        state_skip_requested = 3,
        state_fading_back = 4,
        state_ended = 5,
    };
    /// The action that asks to skip.
    static constexpr JQZ_ORVO::u32 action_skip = 17;

    explicit Cutscene_State_Machine(Level_Flow_Host& host) : m_host(host) {}

    /// Takes control and fades out; ignored while the death conditions hold.
    void Start(JQZ_ORVO::u32 cutscene_id, bool use_overlay, bool keep_control);
    /// In states 2 and 3: ends (keep control) or fades back.
    void Skip();
    /// State 0 at once.
    void End() { Set_State(state_none); }
    bool Is_Active() const { return m_state != state_none; }
    /// Once per gameplay step (frame_2 null in a game of one player).
    void Update(float dt, const Player_Input_Frame& frame_1, const Player_Input_Frame* frame_2);
    void On_Level_Destroy();
    void On_Level_Enter();
    void On_Level_Start();

    JQZ_ORVO::s32 Get_State() const { return m_state; }
    JQZ_ORVO::u32 Get_Cutscene_Id() const { return m_cutscene_id; }
    /// Offers the deterministic members to recorder under owner_id (the step hash).
    void Record_State(Entity_State_Recorder& recorder, JQZ_ORVO::u32 owner_id) const;
    /// The entry actions of state, only when it differs from the current one.
    void Set_State(JQZ_ORVO::s32 state);

private:
    void Post(JQZ_ORVO::u32 event_id) const;
    float Start_Overlay(int effect, bool reversed, bool instant) const;

    Level_Flow_Host& m_host;
    JQZ_ORVO::u32 m_cutscene_id = 0;
    bool m_skip_1 = false;
    bool m_skip_2 = false;
    float m_timer = 0.0f;
    float m_duration = 0.0f;
    JQZ_ORVO::s32 m_state = state_none;
    bool m_keep_control = false;
    bool m_use_overlay = false;
    bool m_restore_hud = false;
    bool m_was_active_on_destroy = false;
};
