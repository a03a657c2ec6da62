// The published step and frame schedulers.
#include "Engine/Published_Schedulers.h"

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Holds two process-wide scheduler pointers that System_Cycler publishes once both schedulers
// exist and withdraws before it deletes them. The getters return null outside that span, and
// nothing here owns the schedulers.
JQZ_Core_Dec_2005::Scheduler* g_step_scheduler = nullptr;
JQZ_Core_Dec_2005::Scheduler* g_frame_scheduler = nullptr;

} // namespace

JQZ_Core_Dec_2005::Scheduler* Get_Step_Scheduler()
{
    return g_step_scheduler;
}

JQZ_Core_Dec_2005::Scheduler* Get_Frame_Scheduler()
{
    return g_frame_scheduler;
}

void Publish_Schedulers(JQZ_Core_Dec_2005::Scheduler* step, JQZ_Core_Dec_2005::Scheduler* frame)
{
    g_step_scheduler = step;
    g_frame_scheduler = frame;
}

} // namespace JQZ_Ombrelite_Jul_2007
