// The sound layer's sounds and channels behind Audio_Sound and Audio_Channel, and the do-nothing channel.
#pragma once

#include "Audio/Audio_System.h"

namespace FMOD {
class Sound;
class Channel;
} // namespace FMOD

namespace JQZ_PLAT_Audio_Oct_2004 {

/// A sound of the sound layer; releases it when owning it.
class Audio_Sound_Impl final : public Audio_Sound {
public:
    Audio_Sound_Impl(FMOD::Sound* sound, bool owns_sound) : m_sound(sound), m_owns_sound(owns_sound ? 1 : 0) {}
    ~Audio_Sound_Impl() override;

    /// The layer's sound (null once released).
    FMOD::Sound* Get_FMod_Sound() const { return m_sound; }

private:
    FMOD::Sound* m_sound;
    JQZ_ORVO::s32 m_owns_sound;
};

/// A channel of the sound layer; keeps the sound it plays alive.
class Audio_Channel_Impl final : public Audio_Channel {
public:
    Audio_Channel_Impl(FMOD::Channel* channel, const JQZ_ORVO::Ref_Ptr<Audio_Sound>& sound)
        : m_channel(channel), m_sound(sound) {}

    void Stop() override;
    void Set_Looping(bool looping) override;
    void Set_Volume(float volume) override;
    void Set_Priority(float priority) override;
    bool Is_Playing() override;

    /// The layer's priority for an importance: 256 - clamp(trunc(priority * 256), 0, 256).
    static int Layer_Priority(float priority);

private:
    FMOD::Channel* m_channel;
    JQZ_ORVO::Ref_Ptr<Audio_Sound> m_sound;
};

/// Handed out when nothing could be played: does nothing and never plays.
class Dummy_Audio_Channel final : public Audio_Channel {
public:
    void Stop() override {}
    void Set_Looping(bool) override {}
    void Set_Volume(float) override {}
    void Set_Priority(float) override {}
    bool Is_Playing() override { return false; }
};

} // namespace JQZ_PLAT_Audio_Oct_2004
