// Sub_Category_Mixer: the long-running music and ambience tracks, started and stopped with fades.
#pragma once

#include "Audio/Audio_Event_Control.h"
#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Core/MiniMD5.h"
#include "System/Audio/Audio_Slot_Pool.h"
#include "System/Game_Context.h"

/// Music modes: which fixed track plays in the menus and cinematics.
enum Music_Mode : JQZ_ORVO::s32 {
    Music_Mode_None = 0,         ///< no track
    Music_Mode_Loading = 1,      ///< "fx_loading_loop"
    Music_Mode_Title = 2,        ///< "music_menu_title"
    Music_Mode_Introduction = 3, ///< "music_game_introduction"
    Music_Mode_Level = 4,        ///< none: the level script chooses
    Music_Mode_Credits = 5,      ///< "music_credits"
};

/// The game's mixer (reached through Instance(): the current game context's); main thread only.
class Sub_Category_Mixer {
public:
    /// The current game context's mixer (null when none exists).
    static Sub_Category_Mixer* Instance() { return Current_Game_Context().m_mixer; }

    virtual ~Sub_Category_Mixer() = default;

    /// Fades every track out and starts the mode's track; nothing when mode is current and not forced.
    virtual void Set_Music_Mode(JQZ_ORVO::s32 mode, bool force) = 0;
    /// The current music mode (0 at the start).
    virtual JQZ_ORVO::s32 Get_Music_Mode() = 0;
    /// Advances the fades by dt seconds and lets go of tracks faded to silence.
    virtual void Update(float dt) = 0;
    /// Fades every track out.
    virtual void Stop_All_Tracks() = 0;
    /// Fades in the game audio event with that minimd5 id; its track slot, or -1.
    virtual JQZ_ORVO::s32 Play_Track(JQZ_Core_Dec_2005::MiniMD5_Id id) = 0;
    /// Fades a track out (a negative slot: nothing).
    virtual void Stop_Track(JQZ_ORVO::s32 slot) = 0;
    /// Makes the event with that id the current music track, fading the previous one out.
    virtual void Set_Music_Track(JQZ_Core_Dec_2005::MiniMD5_Id id) = 0;
    /// Fades the current music track out.
    virtual void Stop_Music_Track() = 0;

private:
    // Registers in the game context current at construction; leaves it as it goes.
    Game_Context_Entry<Sub_Category_Mixer> m_context_entry{&Game_Context::m_mixer, this};
};

/// One playing track.
struct Mixer_Track {
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_control; ///< the event instance
    bool m_stop_when_silent = false; ///< let go once the volume is 0.001 or below
    bool m_fading = false;           ///< a fade runs
    float m_fade_duration = 0.0f;    ///< seconds
    float m_fade_elapsed = 0.0f;     ///< seconds
    float m_fade_start = 0.0f;       ///< volume at the fade's start
    float m_fade_target = 0.0f;      ///< volume at its end
};

/// The mixer of this game: 16 track slots.
class Sub_Category_Mixer_Impl final : public Sub_Category_Mixer {
public:
    /// Tracks that can play at once.
    static constexpr JQZ_ORVO::u32 Track_Count = 16;
    /// Seconds of every fade.
    static constexpr float Fade_Seconds = 1.0f;

    /// Leaves the tracks' events playing: the audio system's destruction stops them.
    ~Sub_Category_Mixer_Impl() override = default;

    void Set_Music_Mode(JQZ_ORVO::s32 mode, bool force) override;
    JQZ_ORVO::s32 Get_Music_Mode() override { return m_music_mode; }
    void Update(float dt) override;
    void Stop_All_Tracks() override;
    JQZ_ORVO::s32 Play_Track(JQZ_Core_Dec_2005::MiniMD5_Id id) override;
    void Stop_Track(JQZ_ORVO::s32 slot) override;
    void Set_Music_Track(JQZ_Core_Dec_2005::MiniMD5_Id id) override;
    void Stop_Music_Track() override;

    /// Fades in the game audio event of that index; its track slot, or -1.
    JQZ_ORVO::s32 Play_Track_Index(JQZ_ORVO::s32 index);
    /// Fades a track in use out and lets go of it once silent.
    void Fade_Out_Track(JQZ_ORVO::s32 slot);
    /// Stops a track's event and returns its slot.
    void Release_Track(JQZ_ORVO::s32 slot);

    /// A track in use, or null.
    const Mixer_Track* Get_Track(JQZ_ORVO::s32 slot) const { return m_tracks.Is_Used(slot) ? &m_tracks[slot] : nullptr; }
    /// The current music track's slot (-1: none).
    JQZ_ORVO::s32 Get_Music_Track_Slot() const { return m_music_track_slot; }

private:
    JQZ_ORVO::s32 m_music_track_slot = -1;
    JQZ_Core_Dec_2005::MiniMD5_Id m_music_track_id = 0;
    Audio_Slot_Pool<Mixer_Track, Track_Count> m_tracks;
    JQZ_ORVO::s32 m_music_mode = Music_Mode_None;
};

/// Makes the mixer into out; it becomes the current game context's.
void Create_Sub_Category_Mixer(JQZ_ORVO::Owner_Ptr<Sub_Category_Mixer>& out);
