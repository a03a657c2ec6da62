// Audio decorations: starting and stopping their sound or track.
#include "Game/Entities/Decor/Audio_Decorations.h"

#include "System/Audio/Audio_Event.h"
#include "System/Audio/Sub_Category_Mixer.h"

using namespace JQZ_ORVO;

// Both decorations start their audio in Activate and end it in Deactivate or on destruction. The
// point kind keeps a control for its sound, the area kind a mixer slot that is -1 while it holds
// no track.
Audio_Point_Decoration::~Audio_Point_Decoration() { m_control.Stop(); }

void Audio_Point_Decoration::Activate()
{
    m_control = Audio_Event::Play_3D(Audio_Event::Find_By_Id(m_def.asset_md5), m_def.Get_Position());
    m_active = true;
}

void Audio_Point_Decoration::Deactivate()
{
    m_control.Stop();
    m_active = false;
}

Audio_Area_Decoration::Audio_Area_Decoration(const Decoration_Def& def) : Decoration(def), m_area(Decoration_Area(def))
{
}

Audio_Area_Decoration::~Audio_Area_Decoration()
{
    // Skips the stop when Deactivate has already run or nothing was activated.
    if (m_playing)
        Deactivate();
}

void Audio_Area_Decoration::Activate()
{
    Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance();
    m_slot = mixer != nullptr ? mixer->Play_Track(m_def.asset_md5) : -1;
    m_playing = true;
}

void Audio_Area_Decoration::Deactivate()
{
    // The mixer is looked up again here, as Instance may return null.
    if (Sub_Category_Mixer* mixer = Sub_Category_Mixer::Instance())
        mixer->Stop_Track(m_slot);
    m_slot = -1;
    m_playing = false;
}
