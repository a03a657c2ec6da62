// The update-rate control of the runner.
#include "Engine/Game_Runner_Control.h"

#include "Display/Display_Control.h"

#include <cfloat>

namespace JQZ_Ombrelite_Jul_2007 {

Game_Runner_Control_Impl::Game_Runner_Control_Impl()
    : m_update_rate(FLT_MIN), m_step(1.0f / FLT_MIN), m_frame_cap(FLT_MIN), m_min_frame_time(0.0f)
{
    Set_Frame_Cap(FLT_MIN);
}

void Game_Runner_Control_Impl::Set_Update_Rate(float rate)
{
    m_update_rate = rate;
    m_step = 1.0f / rate;
    Set_Frame_Cap(rate);
}

void Game_Runner_Control_Impl::Set_Frame_Cap(float cap)
{
    m_frame_cap = cap;
    // An unset (or meaningless) cap means no waiting: its reciprocal would make the cycler wait for ever.
    m_min_frame_time = (cap == FLT_MIN || !(cap > 0.0f)) ? 0.0f : 1.0f / cap;
    if (cap != FLT_MIN)
        if (Display_Control* display = Display_Control::Instance())
            display->Set_Frame_Cap(cap);
}

} // namespace JQZ_Ombrelite_Jul_2007
