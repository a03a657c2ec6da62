// State_Obj: the level object that is switched on and off through a small queue of requests.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Level_Object_Base.h"

/// Settled states (activated, deactivated, disabled), the passing enabled state and four
/// transition states whose ids are also the requests that lead into them. Requests are queued,
/// one is taken per update, and a transition lasts until the subclass reports it done.
class State_Obj : public Level_Obj_Entity, protected Game_Event_Handler<Event_Invoke> {
public:
    enum State : JQZ_ORVO::s32 {
        state_activated = 0,
        state_deactivated = 1,
        state_enabled = 2,
        state_disabled = 3,
        state_unused = 4,
        state_activating = 5,
        state_deactivating = 6,
        state_enabling = 7,
        state_disabling = 8,
    };
    enum Deactivation_Mode : JQZ_ORVO::s32 { deactivate_never = 0, deactivate_timed = 1, deactivate_by_event = 2, deactivate_at_once = 3 };
    /// Bits of the persistent state word.
    static constexpr JQZ_ORVO::u32 ps_enabled = 0x2;
    static constexpr JQZ_ORVO::u32 ps_activated = 0x4;
    static constexpr JQZ_ORVO::u32 ps_seen = 0x8;
    /// Requests the queue holds.
    static constexpr JQZ_ORVO::u32 max_requests = 8;

    State_Obj(JQZ_ORVO::s32 obj_type, JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~State_Obj() override;

    void Update(float dt) override;
    void Screen_Activate() override;
    void Screen_Deactivate() override;
    void Visit_State(Entity_State_Visitor& visitor) override;
    void Restore_State(Entity_State_Visitor& visitor) override;
    /// Only with "show_on_map" once the object has been seen.
    bool Is_Shown_On_Map() override;

    // Operations added by state objects.
    virtual void Activate();
    virtual void Deactivate();
    virtual void Enable();
    virtual void Disable();
    virtual void Update_Activating();
    virtual void Update_Deactivating();
    virtual void Enter_Activating();
    virtual void Enter_Deactivating();
    virtual void Enter_Activated();
    virtual void Enter_Deactivated();
    virtual void Enter_Enabling();
    virtual void Enter_Disabling();
    virtual void Enter_Enabled();
    virtual void Enter_Disabled();
    virtual void Update_Enabling();
    virtual void Update_Disabling();
    /// target: 0 activated, 1 deactivated, 2 enabled, 3 disabled.
    virtual bool Is_Transition_Done(JQZ_ORVO::s32 target);
    /// The condition of deactivation modes 1 and 3.
    virtual bool Can_Deactivate();
    virtual bool Snap_Activate();
    virtual bool Snap_Deactivate();
    virtual bool Snap_Enable();
    virtual bool Snap_Disable();

    /// With requests queued: whether the last is the activate request; else the activated flag.
    bool Is_Activated() const;
    /// With requests queued: whether the last is not the disable request; else not disabling or disabled.
    bool Is_Enabled() const;
    /// Stores the state and enters it.
    void Set_State(JQZ_ORVO::s32 state);
    /// Jumps to activated or deactivated without transition when the subclass can; else requests it.
    void Snap(bool activated);
    /// Rebuilds the persistent word from Is_Enabled and Is_Activated, keeping the seen bit.
    bool Update_Persistent_State();

    JQZ_ORVO::s32 Get_State() const { return m_state; }
    bool Is_Activated_Flag() const { return m_activated; }
    JQZ_ORVO::u32 Get_Persistent_State() const { return m_persistent_state; }
    JQZ_ORVO::u32 Get_Request_Count() const { return m_request_count; }
    JQZ_ORVO::s32 Get_Request(JQZ_ORVO::u32 i) const { return i < m_request_count ? m_requests[i] : -1; }
    JQZ_ORVO::s32 Get_Deactivation_Mode() const { return m_deactivation_mode; }
    void Set_Deactivation_Mode(JQZ_ORVO::s32 mode) { m_deactivation_mode = mode; }

protected:
    /// The invoke handler: the own event id activates; mode 2 deactivates by its id or by kind 0.
    void On_Event(const Event_Invoke* invoke) override;
    /// Merges, replaces or appends a request; a full queue refuses it with an error line.
    void Push_Request(JQZ_ORVO::s32 request);
    /// Takes request when it stands first.
    bool Pop_Request(JQZ_ORVO::s32 request);
    void Clear_Requests() { m_request_count = 0; }

    JQZ_ORVO::s32 m_deactivation_mode = deactivate_by_event;
    float m_deactivation_time = 1.0f;
    JQZ_ORVO::u32 m_deactivate_event_id = 0;
    JQZ_ORVO::u32 m_enable_event_id = 0;
    JQZ_ORVO::u32 m_disable_event_id = 0;
    JQZ_ORVO::s32 m_state = state_deactivated;
    bool m_timer_running = false;
    float m_timer = 0.0f;
    JQZ_ORVO::s32 m_requests[max_requests] = {};
    JQZ_ORVO::u32 m_request_count = 0;
    bool m_activated = false;
    JQZ_ORVO::u32 m_persistent_state = ps_enabled;
};
