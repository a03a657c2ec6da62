// The event handle's calls into the sound layer; failures answer from the presets.
#include "Audio/Audio_Event_Control.h"

#include "Sound/FMOD_Layer.h"

namespace JQZ_PLAT_Audio_Oct_2004 {

void Audio_Event_Control::Start()
{
    if (m_event)
        m_event->start();
}

void Audio_Event_Control::Stop()
{
    if (!m_event)
        return;
    m_event->stop(false);
    m_event = nullptr;
}

void Audio_Event_Control::Set_Volume(float volume)
{
    if (m_event)
        m_event->setVolume(volume);
}

float Audio_Event_Control::Get_Volume() const
{
    float volume = 0.0f;
    if (m_event)
        m_event->getVolume(&volume);
    return volume;
}

void Audio_Event_Control::Set_Paused(bool paused)
{
    if (m_event)
        m_event->setPaused(paused);
}

void Audio_Event_Control::Set_3D_Attributes(const JQZ_ORVO::Vec3& position, const JQZ_ORVO::Vec3& velocity)
{
    if (!m_event)
        return;
    const FMOD_VECTOR pos{position.x, position.y, position.z};
    const FMOD_VECTOR vel{velocity.x, velocity.y, velocity.z};
    // An instance the layer has taken back answers FMOD_ERR_INVALID_HANDLE; like every other
    // failure here it is not reported.
    m_event->set3DAttributes(&pos, &vel, nullptr);
}

bool Audio_Event_Control::Is_Playing() const
{
    FMOD_EVENT_STATE state = 0;
    if (m_event)
        m_event->getState(&state);
    return (state & FMOD_EVENT_STATE_PLAYING) != 0;
}

bool Audio_Event_Control::Has_Active_Channels() const
{
    FMOD_EVENT_STATE state = 0;
    if (m_event)
        m_event->getState(&state);
    return (state & FMOD_EVENT_STATE_CHANNELSACTIVE) != 0;
}

} // namespace JQZ_PLAT_Audio_Oct_2004
