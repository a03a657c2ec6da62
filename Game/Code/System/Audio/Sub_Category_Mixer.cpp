// The mixer's tracks: fade in on start, fade out on stop, let go once silent; the music modes.
#include "System/Audio/Sub_Category_Mixer.h"

#include "Core/Log.h"
#include "System/Audio/Audio_Event.h"

using namespace JQZ_ORVO;

namespace {

// A track faded to this volume or below is silent.
constexpr float Silent_Volume = 0.001f;

// The game audio event each music mode starts, -1 for none.
s32 Mode_Track_Index(s32 mode)
{
    switch (mode) {
    case Music_Mode_Loading: return Audio_Event::Fx_Loading_Loop;
    case Music_Mode_Title: return Audio_Event::Music_Menu_Title;
    case Music_Mode_Introduction: return Audio_Event::Music_Game_Introduction;
    case Music_Mode_Credits: return Audio_Event::Music_Credits;
    // Other modes have no track, so Set_Music_Mode only fades out what is playing.
    default: return -1;
    }
}

} // namespace

// Starts the event at volume 0 and leaves the fade to Update. The volume is set before Start, so
// the track is not heard at full level first. m_stop_when_silent must be down in a newly taken
// slot, or Update would release the track while it is still near silence.
s32 Sub_Category_Mixer_Impl::Play_Track_Index(s32 index)
{
    const s32 slot = m_tracks.Take();
    if (slot < 0) {
        JQZ_LOG_ERROR("Max playing ambient/music audio tracks reached (current max: %d), ignoring play request.",
                      static_cast<int>(Track_Count));
        return -1;
    }
    Mixer_Track& track = m_tracks[slot];
    track.m_control = Audio_Event::Get_Control(index);
    track.m_control.Set_Volume(0.0f);
    track.m_control.Start();
    track.m_fading = true;
    track.m_fade_elapsed = 0.0f;
    track.m_fade_duration = Fade_Seconds;
    track.m_fade_start = track.m_control.Get_Volume();
    track.m_fade_target = 1.0f;
    return slot;
}

// An unknown id returns before a slot is taken.
s32 Sub_Category_Mixer_Impl::Play_Track(JQZ_Core_Dec_2005::MiniMD5_Id id)
{
    const s32 index = Audio_Event::Find_By_Id(id);
    if (index == -1)
        return -1;
    return Play_Track_Index(index);
}

void Sub_Category_Mixer_Impl::Fade_Out_Track(s32 slot)
{
    // Slots come back from scripts and decorations: one not in use is left alone.
    if (!m_tracks.Is_Used(slot))
        return;
    // Forgetting the music track here lets Set_Music_Track start the same id again while the old
    // one is still fading.
    if (slot == m_music_track_slot) {
        m_music_track_slot = -1;
        m_music_track_id = 0;
    }
    Mixer_Track& track = m_tracks[slot];
    track.m_fading = true;
    track.m_fade_elapsed = 0.0f;
    track.m_fade_duration = Fade_Seconds;
    // Fading from the present volume avoids a jump: a track still coming in at 0.4 goes down from
    // 0.4. The slot stays in use until Update finds it silent.
    track.m_fade_start = track.m_control.Get_Volume();
    track.m_fade_target = 0.0f;
    track.m_stop_when_silent = true;
}

// Stops at once, without a fade; Update calls it when a stopped track has become silent.
void Sub_Category_Mixer_Impl::Release_Track(s32 slot)
{
    if (!m_tracks.Is_Used(slot))
        return;
    if (slot == m_music_track_slot) {
        m_music_track_slot = -1;
        m_music_track_id = 0;
    }
    m_tracks[slot].m_control.Stop();
    m_tracks.Release(slot);
}

void Sub_Category_Mixer_Impl::Stop_Track(s32 slot)
{
    if (slot >= 0)
        Fade_Out_Track(slot);
}

void Sub_Category_Mixer_Impl::Stop_All_Tracks()
{
    for (s32 slot = 0; slot < static_cast<s32>(Track_Count); ++slot)
        if (m_tracks.Is_Used(slot))
            Fade_Out_Track(slot);
}

// Asking for the current id does not restart it. Otherwise the old track fades out while the new
// one fades in, so both hold a slot for a time.
void Sub_Category_Mixer_Impl::Set_Music_Track(JQZ_Core_Dec_2005::MiniMD5_Id id)
{
    if (id == m_music_track_id)
        return;
    Stop_Track(m_music_track_slot);
    m_music_track_slot = Play_Track(id);
    // Must come after Stop_Track, which sets the id to 0 when it fades the old music track.
    m_music_track_id = id;
}

void Sub_Category_Mixer_Impl::Stop_Music_Track()
{
    Stop_Track(m_music_track_slot);
    m_music_track_slot = -1;
}

// Fades out every track, not just the music. The mode's own track is not recorded as the music
// track, so Stop_Music_Track does not reach it; a later mode change or Stop_All_Tracks does. With
// force, the same mode starts over.
void Sub_Category_Mixer_Impl::Set_Music_Mode(s32 mode, bool force)
{
    if (mode == m_music_mode && !force)
        return;
    Stop_All_Tracks();
    m_music_mode = mode;
    m_music_track_slot = -1;
    m_music_track_id = 0;
    const s32 index = Mode_Track_Index(mode);
    if (index >= 0)
        Play_Track_Index(index);
}

void Sub_Category_Mixer_Impl::Update(float dt)
{
    for (s32 slot = 0; slot < static_cast<s32>(Track_Count); ++slot) {
        if (!m_tracks.Is_Used(slot))
            continue;
        Mixer_Track& track = m_tracks[slot];
        if (track.m_fading) {
            track.m_fade_elapsed += dt;
            // A duration of 0 or less finishes the fade at once.
            float f = track.m_fade_duration > 0.0f ? track.m_fade_elapsed / track.m_fade_duration : 1.0f;
            f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
            // Halfway through a fade from 0.4 to 0 this gives 0.4 + (0 - 0.4) x 0.5 = 0.2. Because
            // f is clamped to 1, a long frame cannot carry the volume past its target.
            track.m_control.Set_Volume(track.m_fade_start + (track.m_fade_target - track.m_fade_start) * f);
            if (f >= 1.0f)
                track.m_fading = false;
        }
        // The flag tells a track on its way out from one that has just started and is equally
        // quiet.
        if (track.m_stop_when_silent && track.m_control.Get_Volume() <= Silent_Volume)
            Release_Track(slot);
    }
}

void Create_Sub_Category_Mixer(Owner_Ptr<Sub_Category_Mixer>& out)
{
    out.Reset(new Sub_Category_Mixer_Impl);
}
