// Rain_Obj: boulders rain through its area: an invoke starts a warning along the edge they will
// hit, 1.2 s later bursts of "boulder" entities fall at random points until another invoke stops it.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Util/Fast_Random.h"

class Rain_Obj : public Level_Obj_Entity, protected Game_Event_Handler<Event_Invoke> {
public:
    static constexpr JQZ_ORVO::s32 type_id = 33;
    enum State : JQZ_ORVO::s32 { state_idle = 0, state_warning = 1, state_raining = 2 };
    enum Direction : JQZ_ORVO::s32 { dir_down = 0, dir_left = 1, dir_right = 2 };

    Rain_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);

    void Update(float dt) override;
    void Visit_State(Entity_State_Visitor& visitor) override;

    /// The way the boulders fall: down, left or right (any other value falls down).
    JQZ_ORVO::Vec2 Get_Direction() const;
    JQZ_ORVO::s32 Get_State() const { return m_state; }
    float Get_Rain_Timer() const { return m_rain_timer; }
    /// Warning effects placed by the last start.
    JQZ_ORVO::u32 Get_Warning_Count() const { return m_warning_count; }

protected:
    void On_Event(const Event_Invoke* invoke) override;

private:
    void Burst();

    JQZ_ORVO::s32 m_state = state_idle;
    JQZ_ORVO::s32 m_dir = dir_down;
    JQZ_ORVO::u32 m_warning_event_id = 0;
    JQZ_ORVO::u32 m_start_event_id = 0;
    JQZ_ORVO::u32 m_stop_event_id = 0;
    float m_rain_timer = 0.0f;
    JQZ_ORVO::s32 m_emit_count = 5;
    float m_emit_frequency = 0.15f;
    Fast_Random m_random;
    JQZ_ORVO::u32 m_warning_count = 0;
};
