// The update-rate control: the logic step and the frame cap, one process-wide object.
#pragma once

#include "Containers/Global_Singleton.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Reached through its global pointer by the game logic, which sets the rate once.
class Game_Runner_Control : public JQZ_ORVO::Global_Singleton<Game_Runner_Control> {
public:
    /// Logic steps per second (FLT_MIN while unset).
    virtual float Get_Update_Rate() = 0;
    /// Sets the logic rate; also caps the frame rate at the same value.
    virtual void Set_Update_Rate(float rate) = 0;
    /// Frames per second at most (FLT_MIN while unset).
    virtual float Get_Frame_Cap() = 0;
    /// Caps the frame rate.
    virtual void Set_Frame_Cap(float cap) = 0;
};

/// The runner's control: rate, step = 1 / rate, cap and minimum frame time = 1 / cap.
class Game_Runner_Control_Impl : public Game_Runner_Control {
public:
    /// Rate and cap unset (FLT_MIN), step 2^126.
    Game_Runner_Control_Impl();

    float Get_Update_Rate() override { return m_update_rate; }
    void Set_Update_Rate(float rate) override;
    float Get_Frame_Cap() override { return m_frame_cap; }
    void Set_Frame_Cap(float cap) override;

    /// Seconds of one logic step.
    float Get_Step() const { return m_step; }
    /// Seconds a frame lasts at least (0 when no cap is set).
    float Get_Min_Frame_Time() const { return m_min_frame_time; }

private:
    float m_update_rate;
    float m_step;
    float m_frame_cap;
    float m_min_frame_time;
};

} // namespace JQZ_Ombrelite_Jul_2007
