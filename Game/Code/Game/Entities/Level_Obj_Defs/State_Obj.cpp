// State_Obj: the request queue, the update by state, the invoke handler and the persistent word.
#include "Game/Entities/Level_Obj_Defs/State_Obj.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"

#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Switches an object between settled states through queued requests. Update takes the first
// request if the current state accepts it, Set_State stores the new state and runs its Enter hook,
// and a transition lasts until Is_Transition_Done agrees. Activate, Deactivate, Enable and Disable
// judge by the last queued request rather than the current state, so successive calls build on
// each other. The persistent word records the wanted condition, and Screen_Activate brings the
// object back to it. Requests that undo each other, as tested here, replace one another in
// Push_Request instead of both being queued.
bool Opposite(s32 a, s32 b)
{
    return (a == State_Obj::state_activating && b == State_Obj::state_deactivating) ||
           (a == State_Obj::state_deactivating && b == State_Obj::state_activating) ||
           (a == State_Obj::state_enabling && b == State_Obj::state_disabling) ||
           (a == State_Obj::state_disabling && b == State_Obj::state_enabling);
}

} // namespace

State_Obj::State_Obj(s32 obj_type, u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(obj_type, obj_id, position, rotation, 0)
{
    static const u32 deactivation_mode_id = Generate_MiniMD5("deactivation_mode");
    static const u32 deactivation_time_id = Generate_MiniMD5("deactivation_time");
    static const u32 deactivate_event_id = Generate_MiniMD5("deactivate_event_id");
    static const u32 activate_event_id = Generate_MiniMD5("activate_event_id");
    m_accessor.Add_Int(deactivation_mode_id, &m_deactivation_mode);
    m_accessor.Add_Float(deactivation_time_id, &m_deactivation_time);
    m_accessor.Add_Id(deactivate_event_id, &m_deactivate_event_id);
    // The activation id goes into the inherited m_event_id, which On_Event compares with.
    m_accessor.Add_Id(activate_event_id, &m_event_id);
}

State_Obj::~State_Obj()
{
    Clear_Requests();
}

// Requests ------------------------------------------------------------------------------------

void State_Obj::Push_Request(s32 request)
{
    // Merging comes before the capacity test, so a full queue can still absorb a repeat or turn
    // its last request round. With deactivating last, a new activating overwrites it and the count
    // stays the same.
    if (m_request_count > 0) {
        s32& last = m_requests[m_request_count - 1];
        if (last == request)
            return;
        if (Opposite(last, request)) {
            last = request;
            return;
        }
    }
    if (m_request_count >= max_requests) {
        JQZ_LOG_ERROR("State_Obj %08X: request queue full (%u requests); request %d dropped", m_obj_id,
                      max_requests, request);
        return;
    }
    m_requests[m_request_count++] = request;
}

bool State_Obj::Pop_Request(s32 request)
{
    // Only the first request is looked at and a mismatch changes nothing, so a caller can try
    // several kinds in a row.
    if (m_request_count == 0 || m_requests[0] != request)
        return false;
    m_requests[0] = m_requests[m_request_count - 1];
    --m_request_count;
    // Runs after the request has left the queue, so an Enter hook that asks Is_Activated or
    // Is_Enabled no longer sees it.
    Set_State(request);
    return true;
}

bool State_Obj::Is_Activated() const
{
    // The last request tells where the object will end up. With deactivating and disabling queued
    // it already counts as neither activated nor enabled, though its state has not changed yet.
    if (m_request_count > 0)
        return m_requests[m_request_count - 1] == state_activating;
    return m_activated;
}

bool State_Obj::Is_Enabled() const
{
    if (m_request_count > 0)
        return m_requests[m_request_count - 1] != state_disabling;
    return m_state != state_disabling && m_state != state_disabled;
}

void State_Obj::Activate()
{
    // A queued enable request is enough here, so Enable followed by Activate works on a disabled
    // object.
    if (Is_Enabled() && !Is_Activated())
        Push_Request(state_activating);
}

void State_Obj::Deactivate()
{
    if (Is_Activated())
        Push_Request(state_deactivating);
}

void State_Obj::Enable()
{
    if (!Is_Enabled())
        Push_Request(state_enabling);
}

void State_Obj::Disable()
{
    if (!Is_Enabled())
        return;
    // An activated object takes no disable request directly: Update accepts one only in the
    // deactivated state, so the deactivation has to be queued first.
    if (m_activated)
        Push_Request(state_deactivating);
    Push_Request(state_disabling);
}

// States --------------------------------------------------------------------------------------

void State_Obj::Set_State(s32 state)
{
    // Stored before the hook runs, because a hook may replace it, as Enter_Enabled does.
    m_state = state;
    switch (state) {
    case state_activated: Enter_Activated(); break;
    case state_deactivated: Enter_Deactivated(); break;
    case state_enabled: Enter_Enabled(); break;
    case state_disabled: Enter_Disabled(); break;
    case state_activating: Enter_Activating(); break;
    case state_deactivating: Enter_Deactivating(); break;
    case state_enabling: Enter_Enabling(); break;
    case state_disabling: Enter_Disabling(); break;
    default: break;
    }
}

void State_Obj::Update_Activating()
{
    if (Is_Transition_Done(state_activated))
        Set_State(state_activated);
}

void State_Obj::Update_Deactivating()
{
    if (Is_Transition_Done(state_deactivated))
        Set_State(state_deactivated);
}

void State_Obj::Update_Enabling()
{
    if (Is_Transition_Done(state_enabled))
        Set_State(state_enabled);
}

void State_Obj::Update_Disabling()
{
    if (Is_Transition_Done(state_disabled))
        Set_State(state_disabled);
}

// The flag changes when a transition begins, not when it ends: an object still activating already
// counts as activated once its queue is empty.
void State_Obj::Enter_Activating() { m_activated = true; }
void State_Obj::Enter_Deactivating() { m_activated = false; }
// Makes timed deactivation arm afresh for each activation.
void State_Obj::Enter_Activated() { m_timer_running = false; }
void State_Obj::Enter_Deactivated() {}
void State_Obj::Enter_Enabling() {}
void State_Obj::Enter_Disabling() {}
// Enabled is only passed through: the object settles at once as activated or deactivated,
// according to the flag.
void State_Obj::Enter_Enabled() { m_state = m_activated ? state_activated : state_deactivated; }
void State_Obj::Enter_Disabled() {}
// By default a transition ends in the update after its request was taken; a subclass returns false
// for as long as its animation or movement needs.
bool State_Obj::Is_Transition_Done(s32) { return true; }
bool State_Obj::Can_Deactivate() { return true; }
// False means the subclass cannot jump to the state, so Snap and Screen_Activate fall back to
// requests.
bool State_Obj::Snap_Activate() { return false; }
bool State_Obj::Snap_Deactivate() { return false; }
bool State_Obj::Snap_Enable() { return false; }
bool State_Obj::Snap_Disable() { return false; }

void State_Obj::Snap(bool activated)
{
    if (activated) {
        if (Snap_Activate()) {
            // Older requests would otherwise still be carried out after the jump. No Enter hook
            // runs on this path, so the subclass's snap has to do all the visible work itself.
            Clear_Requests();
            m_activated = true;
            m_state = state_activated;
        } else {
            Activate();
        }
    } else {
        if (Snap_Deactivate()) {
            Clear_Requests();
            m_activated = false;
            m_state = state_deactivated;
        } else {
            Deactivate();
        }
    }
}

bool State_Obj::Update_Persistent_State()
{
    const bool activated = Is_Activated();
    // An enabled, activated object that has been seen gives 0x2 | 0x4 | 0x8 = 0xE. The seen bit is
    // carried over because nothing else here could rebuild it.
    m_persistent_state = (Is_Enabled() ? ps_enabled : 0u) | (activated ? ps_activated : 0u) | (m_persistent_state & ps_seen);
    return activated;
}

// Entity operations ---------------------------------------------------------------------------

void State_Obj::Update(float dt)
{
    switch (m_state) {
    case state_activated:
        // A waiting request goes before the automatic modes below.
        if (Pop_Request(state_deactivating))
            break;
        if (m_deactivation_mode == deactivate_timed) {
            // The first update in which Can_Deactivate agrees only arms the timer; it is not asked
            // again during the countdown. With a time of 1.0 and steps of 0.25 the timer reads 0
            // after four further updates and fires on the fifth, since it must fall below zero.
            if (m_timer_running) {
                m_timer -= dt;
                if (m_timer < 0.0f) {
                    m_timer_running = false;
                    Deactivate();
                }
            } else if (Can_Deactivate()) {
                m_timer_running = true;
                m_timer = m_deactivation_time;
            }
        } else if (m_deactivation_mode == deactivate_at_once) {
            if (Can_Deactivate())
                Deactivate();
        }
        break;
    case state_deactivated:
        // At most one request is taken per update. The order of the tests sets no priority, as
        // each looks at the same first entry.
        if (!Pop_Request(state_activating) && !Pop_Request(state_enabling))
            Pop_Request(state_disabling);
        break;
    case state_disabled:
        Pop_Request(state_enabling);
        break;
    case state_activating: Update_Activating(); break;
    case state_deactivating: Update_Deactivating(); break;
    case state_enabling: Update_Enabling(); break;
    case state_disabling: Update_Disabling(); break;
    default: break;
    }
    // The ids up to state_unused are the settled ones and transitions lie above, so the word is
    // rebuilt here only once the object has come to rest with nothing queued.
    if (m_request_count == 0 && m_state <= state_unused)
        Update_Persistent_State();
    Level_Obj_Entity::Update(dt);
}

void State_Obj::On_Event(const Event_Invoke* invoke)
{
    const u32 event_id = static_cast<u32>(invoke->m_event_id);
    // An id of 0 is no id: it neither names this object nor stands for an unset one.
    if (event_id == 0)
        return;
    // Only the low byte of the kind tells on from off.
    const bool on = (invoke->m_kind & 0xFF) != 0;
    if (on && event_id == m_event_id) {
        Activate();
        // Recorded at once: the queued request already counts, so the word holds the wanted state
        // before the transition has begun.
        Update_Persistent_State();
        return;
    }
    if (m_deactivation_mode != deactivate_by_event)
        return;
    // Without a deactivation id of its own the object follows its activation id both ways: kind 1
    // switches it on and kind 0 off. With one set, only an "on" invoke of that id deactivates.
    if ((on && event_id == m_deactivate_event_id) || (!on && m_deactivate_event_id == 0 && event_id == m_event_id)) {
        Deactivate();
        Update_Persistent_State();
    }
}

void State_Obj::Screen_Activate()
{
    Level_Obj_Entity::Screen_Activate();
    const u32 ps = m_persistent_state;
    if (ps & ps_enabled) {
        if (Is_Enabled() || Snap_Enable()) {
            Snap((ps & ps_activated) != 0);
        } else {
            // The order matters, because Activate is refused until the enable request stands in
            // the queue.
            Enable();
            if (ps & ps_activated)
                Activate();
        }
    } else if (Is_Enabled()) {
        if (Snap_Disable()) {
            m_state = state_disabled;
            m_activated = false;
            Clear_Requests();
        } else {
            Disable();
        }
    }
    // Set only here; from now on the object may appear on the map, and rebuilding the word keeps
    // the bit.
    m_persistent_state |= ps_seen;
}

void State_Obj::Screen_Deactivate()
{
    Level_Obj_Entity::Screen_Deactivate();
    // Done even in the middle of a transition; the word then holds the state being headed for, not
    // the one being left.
    Update_Persistent_State();
}

void State_Obj::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    // Where the recorder takes the values in place (the step hash, every trigger each hashed step):
    // the same four bytes as offered below.
    if (u8* at = visitor.Extend_In_Place(4)) {
        std::memcpy(at, &m_persistent_state, 4);
        return;
    }
    static const u32 name_id = Generate_MiniMD5("m_persistent_state");
    Level_Obj_Support::Offer_Persistent(visitor, name_id, m_persistent_state);
}

void State_Obj::Restore_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Restore_State(visitor);
    // Brings back only the word. State and queue stay as they are until Screen_Activate compares
    // them with it.
    Level_Obj_Support::Read_Persistent(visitor, m_persistent_state);
}

bool State_Obj::Is_Shown_On_Map()
{
    return m_show_on_map && (m_persistent_state & ps_seen) != 0;
}
