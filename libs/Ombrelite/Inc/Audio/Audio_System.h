// Audio_System: the engine's sound service (event projects, categories, listener, reverb, streams).
#pragma once

#include "Audio/Audio_Event_Control.h"
#include "Audio/Audio_Event_Name_Map.h"
#include "Base/Types.h"
#include "Containers/Global_Singleton.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec3.h"
#include "String/String.h"

namespace JQZ_PLAT_Audio_Oct_2004 {

/// What the update reads back from the sound layer; all zero until the first update.
struct Audio_Statistics {
    JQZ_ORVO::s32 m_channels_playing = 0;  ///< voices sounding
    JQZ_ORVO::s32 m_virtual_channels = 0;  ///< virtual voices among voices 0 to 63
    float m_dsp_usage = 0.0f;              ///< processor use of the mixer, percent
    float m_stream_usage = 0.0f;           ///< processor use of streaming, percent
    float m_update_usage = 0.0f;           ///< processor use of the update, percent
    float m_total_usage = 0.0f;            ///< processor use in all, percent
    JQZ_ORVO::u32 m_dsp_buffer_length = 0; ///< mixing block length in samples
    JQZ_ORVO::s32 m_dsp_buffer_count = 0;  ///< mixing blocks
    JQZ_ORVO::s32 m_hardware_channels[3] = {0, 0, 0}; ///< hardware voices (the same value three times)
    JQZ_ORVO::s32 m_software_channels = 0; ///< software voices
    JQZ_ORVO::u32 m_version = 0;           ///< the sound layer's version
    JQZ_ORVO::s32 m_unused_1 = 0;          ///< not filled
    JQZ_ORVO::s32 m_unused_2 = 0;          ///< not filled
    const char* m_unused_text_1 = "";      ///< not filled
    const char* m_unused_text_2 = "";      ///< not filled
    JQZ_ORVO::s32 m_unused_3 = 0;          ///< not filled
    const char* m_unused_text_3 = "";      ///< not filled
};

static_assert(sizeof(Audio_Statistics) == JQZ_ORVO::By_Pointer_Size(76, 96), "sixteen 32-bit fields and three texts");

/// A shared sound (a stream made by Create_Stream).
class Audio_Sound : public JQZ_ORVO::Ref_Counted {};

/// A shared handle to a sound playing on a voice.
class Audio_Channel : public JQZ_ORVO::Ref_Counted {
public:
    /// Stops the sound.
    virtual void Stop() = 0;
    /// Repeats the sound until stopped (true) or lets it end (false).
    virtual void Set_Looping(bool looping) = 0;
    /// Volume, clamped to 0 .. 1.
    virtual void Set_Volume(float volume) = 0;
    /// Importance: a higher value is a more important sound (0 .. 1 is the useful range).
    virtual void Set_Priority(float priority) = 0;
    /// True while the sound plays.
    virtual bool Is_Playing() = 0;
};

/// The one sound service: the only instance is reached through Instance() / Get().
class Audio_System : public JQZ_ORVO::Global_Singleton<Audio_System> {
public:
    ~Audio_System() override = default;

    /// Two start-up values, kept; only before Init.
    virtual void Set_Startup_Values(JQZ_ORVO::s32 first, JQZ_ORVO::s32 second) = 0;
    /// Opens the sound layer; media_path (may be empty) prefixes every event file and sound.
    virtual void Init(const char* media_path) = 0;
    /// True once Init has made the event system.
    virtual bool Is_Initialized() = 0;
    /// True while an event project loaded in the background still loads.
    virtual bool Is_Loading() = 0;
    /// The statistics of the last update.
    virtual const Audio_Statistics& Get_Statistics() = 0;
    /// Once per logic step.
    virtual void Update() = 0;
    /// A looping 2-D stream of a sound file; null on failure.
    virtual JQZ_ORVO::Ref_Ptr<Audio_Sound> Create_Stream(const char* file_name) = 0;
    /// Loads an event project file once; in the background when asked.
    virtual void Load_Event_File(const char* file_name, bool load_in_background) = 0;
    /// Plays sound on the sounds channel group (a do-nothing channel on failure).
    virtual JQZ_ORVO::Ref_Ptr<Audio_Channel> Play_Sound(const JQZ_ORVO::Ref_Ptr<Audio_Sound>& sound) = 0;
    /// Plays sound on the music channel group (a do-nothing channel on failure).
    virtual JQZ_ORVO::Ref_Ptr<Audio_Channel> Play_Music(const JQZ_ORVO::Ref_Ptr<Audio_Sound>& sound) = 0;
    /// Volume of a top-level category or (sub_category not null) of one of its sub-categories.
    virtual void Set_Category_Volume(const char* category, const char* sub_category, float volume) = 0;

    // Slots 12 to 18 have no caller; they are kept so that the order of the later slots holds.
    /// Always true.
    virtual bool Reserved_Query_1() = 0;
    /// Always true.
    virtual bool Reserved_Query_2() = 0;
    /// Does nothing.
    virtual void Reserved_Action_1() = 0;
    /// Does nothing.
    virtual void Reserved_Action_2() = 0;
    /// Always null.
    virtual void* Reserved_Handle() = 0;
    /// Does nothing.
    virtual void Reserved_Ignore_Value(JQZ_ORVO::s32 value) = 0;
    /// Keeps value (nothing reads it).
    virtual void Reserved_Keep_Value(JQZ_ORVO::s32 value) = 0;

    /// A copy of the event name map.
    virtual Audio_Event_Name_Map Get_Event_Names() = 0;
    /// The system event id of a loaded event's name; -1 when unknown or null.
    virtual JQZ_ORVO::s32 Get_Event_Id(const char* name) = 0;
    /// Get_Event, then started.
    virtual Audio_Event_Control Start_Event(const char* name) = 0;
    /// Get_Event_By_Id, then started.
    virtual Audio_Event_Control Start_Event_By_Id(JQZ_ORVO::s32 id) = 0;
    /// A new instance of the named event, not started; empty when unknown or refused.
    virtual Audio_Event_Control Get_Event(const char* name) = 0;
    /// A new instance of an event, not started; empty for -1, an unknown id, or past the event's
    /// playback limit in this update.
    virtual Audio_Event_Control Get_Event_By_Id(JQZ_ORVO::s32 id) = 0;
    /// The name of an event: "None" for a negative id.
    virtual JQZ_ORVO::String Get_Event_Name(JQZ_ORVO::s32 id) = 0;
    /// Stops every event instance.
    virtual void Stop_All_Events() = 0;
    /// The listener: position from the translation row, forward the z row, up the y row.
    virtual void Set_Listener(const JQZ_ORVO::Mtx44& transform, const JQZ_ORVO::Vec3& velocity) = 0;
    /// Reverb presets of the loaded projects.
    virtual JQZ_ORVO::s32 Get_Reverb_Preset_Count() = 0;
    /// A preset's name; null for an index out of range.
    virtual const char* Get_Reverb_Preset_Name(JQZ_ORVO::s32 index) = 0;
    /// Sets a preset as the reverb of 3-D events; a negative index turns reverb off.
    virtual void Set_Reverb_Preset(JQZ_ORVO::s32 index) = 0;
    /// While muted every volume is applied as 0; the stored volumes stay.
    virtual void Set_Muted(bool muted) = 0;
    /// The muted switch.
    virtual bool Is_Muted() = 0;
    /// Master volume (master channel group and "master" category), applied at once.
    virtual void Set_Master_Volume(float volume) = 0;
    /// The stored master volume.
    virtual float Get_Master_Volume() = 0;
    /// Sound effects volume (sounds channel group and "sfx" category), applied at once.
    virtual void Set_Sounds_Volume(float volume) = 0;
    /// The stored sounds volume.
    virtual float Get_Sounds_Volume() = 0;
    /// Music volume (music channel group and "music" category), applied at once.
    virtual void Set_Music_Volume(float volume) = 0;
    /// The stored music volume.
    virtual float Get_Music_Volume() = 0;
};

/// Makes the audio system (not initialised) into out; it becomes the global instance.
void Create_Audio_System(JQZ_ORVO::Owner_Ptr<Audio_System>& out);

} // namespace JQZ_PLAT_Audio_Oct_2004
