// The save host's default consumers of the audio options: the audio system and the command line.
#include "System/Save.h"

#include "Audio/Audio_System.h"
#include "System/Command_Line_Options.h"

using JQZ_PLAT_Audio_Oct_2004::Audio_System;

void Save_Host::Set_Music_Volume(float volume)
{
    if (Audio_System* audio = Audio_System::Instance())
        audio->Set_Music_Volume(volume);
}

void Save_Host::Set_Sound_Volume(float volume)
{
    if (Audio_System* audio = Audio_System::Instance())
        audio->Set_Sounds_Volume(volume);
}

bool Save_Host::Is_Music_Off()
{
    return Get_No_Music_Option();
}

bool Save_Host::Is_Sound_Off()
{
    return Get_No_Sound_Option();
}
