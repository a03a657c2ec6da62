// The test hooks, reaching into the OpenAL event system.
#include "Loopback_Test_Hooks.h"

#include "AL_Event_System.h"

namespace JQZ_Sound_AL {

// Lets tests pick a loopback output and look inside a running event system. Apart from
// Use_Manual_Loopback, each call casts the FMOD::EventSystem pointer down to Event_System_AL
// without a check, so it must point to one.
void Use_Manual_Loopback(int rate)
{
    Set_Manual_Loopback_Rate(rate);
}

bool Render_Loopback(FMOD::EventSystem* system, float* out, int frames)
{
    return static_cast<Event_System_AL*>(system)->output.Render(out, frames);
}

void Hold_Background_Loader(FMOD::EventSystem* system, bool hold)
{
    static_cast<Event_System_AL*>(system)->loader.Set_Held(hold);
}

bool Has_Output_Device(FMOD::EventSystem* system)
{
    return static_cast<Event_System_AL*>(system)->output.Get_Kind() == OUTPUT_DEVICE;
}

std::vector<FMOD_VECTOR> Playing_Positions(FMOD::EventSystem* system, int system_id)
{
    std::vector<FMOD_VECTOR> positions;
    Event_System_AL* events = static_cast<Event_System_AL*>(system);
    // System ids index the events vector; an id outside it yields the empty list.
    if (system_id < 0 || static_cast<size_t>(system_id) >= events->events.size())
        return positions;
    for (const Event_Instance& instance : events->events[static_cast<size_t>(system_id)]->pool)
        if (instance.state == INSTANCE_PLAYING)
            positions.push_back(instance.position);
    return positions;
}

} // namespace JQZ_Sound_AL
