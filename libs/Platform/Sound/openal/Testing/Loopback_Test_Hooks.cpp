// The test hooks, reaching into the OpenAL event system.
#include "Loopback_Test_Hooks.h"

#include "AL_Event_System.h"

namespace JQZ_Sound_AL {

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

} // namespace JQZ_Sound_AL
