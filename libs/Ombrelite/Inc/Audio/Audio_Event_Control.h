// Audio_Event_Control: the handle through which game code steers one sound event instance.
#pragma once

#include "K_Olva/Vec3.h"

namespace FMOD {
class Event;
}

namespace JQZ_PLAT_Audio_Oct_2004 {

/// A plain value holding one event instance of the sound layer, or nothing. Copies steer the same
/// instance; destroying a handle leaves the instance alone (the sound layer owns it). Every
/// operation on an empty handle does nothing and answers false or 0. An instance that has ended
/// behind the handle refuses every call, so a kept handle never reaches a later sound.
class Audio_Event_Control {
public:
    /// An empty handle.
    Audio_Event_Control() noexcept = default;
    /// A handle to event (null: empty).
    explicit Audio_Event_Control(FMOD::Event* event) noexcept : m_event(event) {}

    /// Starts the instance.
    void Start();
    /// Stops the instance, letting its authored release play out; the handle becomes empty.
    void Stop();
    /// The instance's own volume factor, passed on unclamped.
    void Set_Volume(float volume);
    /// The instance's own volume factor; 0 when empty or when the instance has ended.
    float Get_Volume() const;
    /// Pauses or resumes the instance.
    void Set_Paused(bool paused);
    /// Position and velocity of a 3-D instance (left-handed: x right, y up, z into the screen).
    void Set_3D_Attributes(const JQZ_ORVO::Vec3& position, const JQZ_ORVO::Vec3& velocity);
    /// True while the instance plays (a paused one and one fading out included).
    bool Is_Playing() const;
    /// True while a voice sounds for the instance.
    bool Has_Active_Channels() const;

    /// True when the handle holds no instance.
    bool Is_Empty() const noexcept { return m_event == nullptr; }
    /// The instance held (null when empty).
    FMOD::Event* Get_Event() const noexcept { return m_event; }

private:
    FMOD::Event* m_event = nullptr;
};

static_assert(sizeof(Audio_Event_Control) == sizeof(void*), "an event handle is one pointer");

} // namespace JQZ_PLAT_Audio_Oct_2004
