// Audio_System_Impl: the audio system over the sound layer's event system.
#pragma once

#include "Audio/Audio_System.h"
#include "Containers/Vector.h"

namespace FMOD {
class EventSystem;
class EventProject;
class System;
class ChannelGroup;
} // namespace FMOD

namespace JQZ_PLAT_Audio_Oct_2004 {

/// The one audio system: event projects, the name map, per-update playback limits, category and
/// group volumes, listener, reverb and streams.
class Audio_System_Impl final : public Audio_System {
public:
    Audio_System_Impl();
    ~Audio_System_Impl() override;

    void Set_Startup_Values(JQZ_ORVO::s32 first, JQZ_ORVO::s32 second) override;
    void Init(const char* media_path) override;
    bool Is_Initialized() override { return m_event_system != nullptr; }
    bool Is_Loading() override { return !m_pending_projects.Is_Empty(); }
    const Audio_Statistics& Get_Statistics() override { return m_statistics; }
    void Update() override;
    JQZ_ORVO::Ref_Ptr<Audio_Sound> Create_Stream(const char* file_name) override;
    void Load_Event_File(const char* file_name, bool load_in_background) override;
    JQZ_ORVO::Ref_Ptr<Audio_Channel> Play_Sound(const JQZ_ORVO::Ref_Ptr<Audio_Sound>& sound) override;
    JQZ_ORVO::Ref_Ptr<Audio_Channel> Play_Music(const JQZ_ORVO::Ref_Ptr<Audio_Sound>& sound) override;
    void Set_Category_Volume(const char* category, const char* sub_category, float volume) override;

    bool Reserved_Query_1() override { return true; }
    bool Reserved_Query_2() override { return true; }
    void Reserved_Action_1() override {}
    void Reserved_Action_2() override {}
    void* Reserved_Handle() override { return nullptr; }
    void Reserved_Ignore_Value(JQZ_ORVO::s32) override {}
    void Reserved_Keep_Value(JQZ_ORVO::s32 value) override { m_kept_value = value; }

    Audio_Event_Name_Map Get_Event_Names() override { return m_event_names; }
    JQZ_ORVO::s32 Get_Event_Id(const char* name) override;
    Audio_Event_Control Start_Event(const char* name) override;
    Audio_Event_Control Start_Event_By_Id(JQZ_ORVO::s32 id) override;
    Audio_Event_Control Get_Event(const char* name) override;
    Audio_Event_Control Get_Event_By_Id(JQZ_ORVO::s32 id) override;
    JQZ_ORVO::String Get_Event_Name(JQZ_ORVO::s32 id) override;
    void Stop_All_Events() override;
    void Set_Listener(const JQZ_ORVO::Mtx44& transform, const JQZ_ORVO::Vec3& velocity) override;
    JQZ_ORVO::s32 Get_Reverb_Preset_Count() override;
    const char* Get_Reverb_Preset_Name(JQZ_ORVO::s32 index) override;
    void Set_Reverb_Preset(JQZ_ORVO::s32 index) override;
    void Set_Muted(bool muted) override;
    bool Is_Muted() override { return m_muted; }
    void Set_Master_Volume(float volume) override;
    float Get_Master_Volume() override { return m_master_volume; }
    void Set_Sounds_Volume(float volume) override;
    float Get_Sounds_Volume() override { return m_sounds_volume; }
    void Set_Music_Volume(float volume) override;
    float Get_Music_Volume() override { return m_music_volume; }

    /// The sound layer's event system (null before Init); for the output's tests.
    FMOD::EventSystem* Get_Event_System() const { return m_event_system; }

private:
    /// Indexes a project's event names and limits; false (nothing indexed) while any still loads.
    bool Index_Project_Events(FMOD::EventProject* project);
    /// Hands the effective master, sounds and music volumes to the groups and categories.
    void Apply_Volumes();
    /// Plays sound on a voice moved into group.
    JQZ_ORVO::Ref_Ptr<Audio_Channel> Play_On_Group(const JQZ_ORVO::Ref_Ptr<Audio_Sound>& sound,
                                                   FMOD::ChannelGroup* group);

    Audio_Statistics m_statistics;
    JQZ_ORVO::s32 m_startup_values[2] = {0, 0};
    FMOD::EventSystem* m_event_system = nullptr;
    FMOD::System* m_fmod = nullptr;
    FMOD::ChannelGroup* m_group_sounds = nullptr;
    FMOD::ChannelGroup* m_group_music = nullptr;
    JQZ_ORVO::s32 m_kept_value = 0;
    JQZ_ORVO::Vector<FMOD::EventProject*> m_pending_projects;
    JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Audio_Sound>> m_streams;
    JQZ_ORVO::Vector<JQZ_ORVO::String> m_loaded_event_files;
    JQZ_ORVO::Ref_Ptr<Audio_Channel> m_dummy_channel;
    bool m_muted = false;
    float m_master_volume = 1.0f;
    float m_sounds_volume = 1.0f;
    float m_music_volume = 1.0f;
    Audio_Event_Name_Map m_event_names;
    JQZ_ORVO::Vector<JQZ_ORVO::s32> m_max_playbacks;
    JQZ_ORVO::Vector<JQZ_ORVO::s32> m_starts_this_update;
};

} // namespace JQZ_PLAT_Audio_Oct_2004
