// Sounds and channels over the sound layer.
#include "Audio_Channel_Impl.h"

#include "Sound/FMOD_Layer.h"

namespace JQZ_PLAT_Audio_Oct_2004 {

Audio_Sound_Impl::~Audio_Sound_Impl()
{
    if (m_sound && m_owns_sound)
        m_sound->release();
    m_sound = nullptr;
}

void Audio_Channel_Impl::Stop()
{
    if (m_channel)
        m_channel->stop();
}

void Audio_Channel_Impl::Set_Looping(bool looping)
{
    if (m_channel)
        m_channel->setMode(looping ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
}

void Audio_Channel_Impl::Set_Volume(float volume)
{
    if (!m_channel)
        return;
    // Written so that NaN ends up at 0.
    const float clamped = volume > 1.0f ? 1.0f : (volume > 0.0f ? volume : 0.0f);
    m_channel->setVolume(clamped);
}

int Audio_Channel_Impl::Layer_Priority(float priority)
{
    // Clamped before the conversion: a float outside int's range must not reach it.
    const float scaled = priority * 256.0f;
    const int p = scaled >= 256.0f ? 256 : (scaled > 0.0f ? static_cast<int>(scaled) : 0);
    return 256 - p;
}

void Audio_Channel_Impl::Set_Priority(float priority)
{
    if (m_channel)
        m_channel->setPriority(Layer_Priority(priority));
}

bool Audio_Channel_Impl::Is_Playing()
{
    if (!m_channel)
        return false;
    bool playing = false;
    if (m_channel->isPlaying(&playing) != FMOD_OK)
        return false;
    return playing;
}

} // namespace JQZ_PLAT_Audio_Oct_2004
