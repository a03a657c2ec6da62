// The tracker's 32 slots: start, pause, move, stop, and letting go by lifetime or end of play.
#include "System/Audio/Audio_Tracker.h"

#include "Core/Log.h"
#include "System/Audio/Audio_Event.h"
#include "System/Audio/Audio_Slot_Pool.h"

using namespace JQZ_ORVO;
using JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control;

namespace {

// Keeps the controls of started sounds in a pool of 32 slots so that they can be paused, moved or
// stopped later. The play calls start an event through Audio_Event and pass its control to Track,
// which returns the slot number as the caller's handle. Slots come free through Stop, or through
// Update, which has to be called regularly to let finished sounds go. A freed slot is the next one
// handed out, so a caller must drop a number once its sound is done.
struct Tracked_Sound {
    Audio_Event_Control m_control;
    float m_lifetime = 0.0f; // seconds left; 0 or less: until the event stops playing
};

class Audio_Tracker_Impl final : public Audio_Tracker {
public:
    static constexpr u32 Slot_Count = 32;

    // Runs while m_sounds still exists, since members are destroyed after this body.
    ~Audio_Tracker_Impl() override { Stop_All(); }

    void Stop_All() override
    {
        for (s32 slot = 0; slot < static_cast<s32>(Slot_Count); ++slot)
            Stop(slot);
    }

    void Set_Paused(bool paused) override
    {
        m_paused = paused;
        for (s32 slot = 0; slot < static_cast<s32>(Slot_Count); ++slot)
            if (m_sounds.Is_Used(slot))
                m_sounds[slot].m_control.Set_Paused(paused);
    }

    // An unknown id becomes index -1 and an empty control, which still takes a slot until the next
    // unpaused Update.
    s32 Play(JQZ_Core_Dec_2005::MiniMD5_Id id, float lifetime) override
    {
        return Play_Index(Audio_Event::Find_By_Id(id), lifetime);
    }

    s32 Play_3D(JQZ_Core_Dec_2005::MiniMD5_Id id, const Vec3& position, float lifetime) override
    {
        return Play_Index_3D(Audio_Event::Find_By_Id(id), position, lifetime);
    }

    s32 Play_Index(s32 index, float lifetime) override { return Track(Audio_Event::Play(index), lifetime); }

    s32 Play_Index_3D(s32 index, const Vec3& position, float lifetime) override
    {
        return Track(Audio_Event::Play_3D(index, position), lifetime);
    }

    void Set_Position(s32 slot, const Vec3& position) override
    {
        if (m_sounds.Is_Used(slot))
            m_sounds[slot].m_control.Set_3D_Attributes(position, Vec3{0.0f, 0.0f, 0.0f});
    }

    void Stop(s32 slot) override
    {
        if (!m_sounds.Is_Used(slot))
            return;
        m_sounds[slot].m_control.Stop();
        m_sounds.Release(slot);
    }

    void Update(float dt) override
    {
        // Lifetimes stand still during a pause, and a paused sound cannot be mistaken for a
        // finished one.
        if (m_paused)
            return;
        for (s32 slot = 0; slot < static_cast<s32>(Slot_Count); ++slot) {
            if (!m_sounds.Is_Used(slot))
                continue;
            Tracked_Sound& sound = m_sounds[slot];
            if (sound.m_control.Is_Empty()) {
                // Nothing was played (no such event, sounds switched down, the playback limit):
                // the slot is not held for a lifetime.
                Stop(slot);
            } else if (sound.m_lifetime > 0.0f) {
                // With a lifetime of 0.5 and steps of 0.2, 0.3 and then 0.1 remain, and the third
                // update stops the sound. A timed sound that ends early keeps its slot until its
                // time is up.
                sound.m_lifetime -= dt;
                // Stopping in the same update that reaches 0 matters: otherwise the sound would
                // count as untimed from the next update on and play to its end.
                if (sound.m_lifetime <= 0.0f)
                    Stop(slot);
            } else if (!sound.m_control.Is_Playing()) {
                Stop(slot);
            }
        }
    }

private:
    // Shared end of the play calls: stores the control and lifetime in a free slot, or returns -1
    // when none is left.
    s32 Track(const Audio_Event_Control& control, float lifetime)
    {
        const s32 slot = m_sounds.Take();
        if (slot < 0) {
            JQZ_LOG_ERROR("Audio tracker is full.");
            return -1;
        }
        Tracked_Sound& sound = m_sounds[slot];
        sound.m_control = control;
        sound.m_control.Start();
        sound.m_lifetime = lifetime;
        return slot;
    }

    Audio_Slot_Pool<Tracked_Sound, Slot_Count> m_sounds;
    bool m_paused = false;
};

} // namespace

void Create_Audio_Tracker(Owner_Ptr<Audio_Tracker>& out)
{
    out.Reset(new Audio_Tracker_Impl);
}
