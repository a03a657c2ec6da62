// The audio system: start-up, event projects and their names, limits, volumes, listener, reverb, streams.
#include "Audio_System_Impl.h"

#include "Audio_Channel_Impl.h"
#include "Core/Log.h"
#include "Exceptions/Assert.h"
#include "Sound/FMOD_Layer.h"
#include "Thread/Thread_Starter.h"

#include <cmath>
#include <cstring>
#include <utility>

using namespace JQZ_ORVO;

namespace JQZ_PLAT_Audio_Oct_2004 {

namespace {

// Init stops with an assertion when the library reports a version below this one; an equal or
// newer version passes.
constexpr unsigned int Required_Layer_Version = 0x44444;
constexpr int Channel_Count = 64;
// Update looks at this many channel indices when it counts virtual channels. If Channel_Count
// grows beyond it, the channels above would go uncounted.
constexpr int Statistics_Channels = 64;
// Listener axes shorter than this are passed on as they are: normalising them would blow up.
constexpr float Min_Axis_Length_Squared = 1.4210855e-14f;

// Fills the gap with the last element instead of shifting the rest, so the order is lost: taking
// index 1 out of {a, b, c, d} leaves {a, d, c}. A loop that calls this must look at index i again,
// because a different element now sits there. i must be below the size.
template <class T>
void Remove_Unordered(Vector<T>& v, u32 i)
{
    // The last element needs no move; without this test it would be move-assigned to itself.
    if (i + 1 != v.Size())
        v[i] = std::move(v.Back());
    v.Pop_Back();
}

// Reads the first three values of a row, so row 2 is m[8], m[9] and m[10], and scales them to
// length one. The sound layer expects listener axes of unit length, while a transform may carry
// scale.
FMOD_VECTOR Axis(const Mtx44& m, int row)
{
    FMOD_VECTOR v{m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]};
    const float length_squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (length_squared > Min_Axis_Length_Squared) {
        const float inverse = 1.0f / std::sqrt(length_squared);
        v.x *= inverse;
        v.y *= inverse;
        v.z *= inverse;
    }
    return v;
}

void Log_Speaker_Mode(const char* when, FMOD_SPEAKERMODE mode)
{
    JQZ_LOG("FMOD speaker mode %s: %d (stereo=%d, 5.1=%d, 7.1=%d)", when, static_cast<int>(mode),
            static_cast<int>(FMOD_SPEAKERMODE_STEREO), static_cast<int>(FMOD_SPEAKERMODE_5POINT1),
            static_cast<int>(FMOD_SPEAKERMODE_7POINT1));
}

} // namespace

// The dummy channel exists from the start, so that Play_On_Group has something to return even
// before Init.
Audio_System_Impl::Audio_System_Impl() : m_dummy_channel(new Dummy_Audio_Channel) {}

// Tears down from the dependants to the owner: first the streams, then the two channel groups, and
// the event system last, since the sounds and groups were made by the system object that belongs
// to it.
Audio_System_Impl::~Audio_System_Impl()
{
    JQZ_LOG("[AUDIO] Starting destruction.");
    m_streams.Clear();
    if (m_group_sounds) {
        JQZ_LOG("[AUDIO] Release m_group_sounds.");
        m_group_sounds->release();
        m_group_sounds = nullptr;
    }
    if (m_group_music) {
        JQZ_LOG("[AUDIO] Release m_group_music.");
        m_group_music->release();
        m_group_music = nullptr;
    }
    JQZ_LOG("[AUDIO] Shutting down the event system");
    if (m_event_system) {
        // Walks the system ids from 0 up to the event count. An id that yields no event leaves the
        // pointer null and is skipped.
        int events = 0;
        m_event_system->getNumEvents(&events);
        for (int id = 0; id < events; ++id) {
            FMOD::Event* event = nullptr;
            m_event_system->getEventBySystemID(static_cast<unsigned int>(id), FMOD_EVENT_DEFAULT, &event);
            if (event)
                event->stop(false);
        }
        // Lets the stopped events' release play out before the output closes.
        JQZ_Thread_Nov_2004::Get_Thread_Starter()->Sleep(0.5f);
        JQZ_LOG("[AUDIO] Releasing the event system");
        // m_fmod was obtained from the event system and goes with it, so it is cleared here and
        // not released separately.
        m_event_system->release();
        m_event_system = nullptr;
        m_fmod = nullptr;
    }
    JQZ_LOG("[AUDIO] Audio shutdown complete");
}

// Has to be called before Init has fetched the system object, which the assertion checks.
void Audio_System_Impl::Set_Startup_Values(s32 first, s32 second)
{
    JQZ_ASSERT(m_fmod == 0);
    m_startup_values[0] = first;
    m_startup_values[1] = second;
}

// The order of the steps matters: the version check comes before any other use of the library, the
// speaker mode must be set before the event system's init, and the channel groups can be made only
// after it. A call made when an event system already exists returns at once.
void Audio_System_Impl::Init(const char* media_path)
{
    if (Is_Initialized())
        return;
    FMOD_EventSystem_Create(&m_event_system);
    JQZ_ASSERT(m_event_system != 0);
    if (!m_event_system)
        return;

    unsigned int version = 0;
    m_event_system->getVersion(&version);
    if (version < Required_Layer_Version) {
        JQZ_LOG("FMOD version mismatch; lib/dll version: 0x%x, header version: 0x%x", version, Required_Layer_Version);
        JQZ_ASSERT_MSG(false, "OLD VERSION OF FMOD EX BINARY (dlls or libs)");
        return;
    }

    m_event_system->getSystemObject(&m_fmod);
    JQZ_ASSERT(m_fmod != 0);
    if (!m_fmod)
        return;

    // -1 is a marker that no query has filled in. If the driver query fails, the library keeps its
    // own speaker mode and the log shows -1.
    FMOD_SPEAKERMODE speaker_mode = static_cast<FMOD_SPEAKERMODE>(-1);
    if (m_fmod->getDriverCaps(0, nullptr, nullptr, nullptr, &speaker_mode) == FMOD_OK)
        m_fmod->setSpeakerMode(speaker_mode);
    Log_Speaker_Mode("before init", speaker_mode);

    m_event_system->init(Channel_Count, 0, nullptr, 0);
    // A null or empty path leaves the library's own media path in place.
    if (media_path && media_path[0])
        m_event_system->setMediaPath(media_path);

    speaker_mode = static_cast<FMOD_SPEAKERMODE>(-1);
    m_fmod->getSpeakerMode(&speaker_mode);
    Log_Speaker_Mode("after init", speaker_mode);

    // Both groups are hung below the master group, so that the master volume scales sounds and
    // music together.
    FMOD::ChannelGroup* master = nullptr;
    m_fmod->getMasterChannelGroup(&master);
    m_fmod->createChannelGroup("sounds_channel_group", &m_group_sounds);
    m_fmod->createChannelGroup("music_channel_group", &m_group_music);
    if (master) {
        if (m_group_sounds)
            master->addGroup(m_group_sounds);
        if (m_group_music)
            master->addGroup(m_group_music);
    }
    // Hands over volumes and muting that were set before Init, when Apply_Volumes had no system to
    // give them to. The categories wait for the first event file.
    Apply_Volumes();
}

// Loads a project once per file name, compared exactly and with case, then makes room in the limit
// tables, requests the sample data of its groups and indexes its event names. With
// load_in_background the data may still be arriving on return, and Update finishes the indexing.
void Audio_System_Impl::Load_Event_File(const char* file_name, bool load_in_background)
{
    if (!m_event_system || !file_name)
        return;
    for (const String& loaded : m_loaded_event_files)
        if (std::strcmp(loaded.C_Str(), file_name) == 0)
            return;

    FMOD::EventProject* project = nullptr;
    const FMOD_RESULT result = m_event_system->load(file_name, nullptr, &project);
    if (result != FMOD_OK) {
        const char* text = FMOD_ErrorString(result);
        JQZ_LOG("Error loading event file '%s': %d (0x%x), error msg: %s", file_name, static_cast<int>(result),
                static_cast<unsigned int>(result), text ? text : "???");
    }
    // Reached after a failed load too, so a name is passed to the library only once.
    m_loaded_event_files.Append(String(file_name));

    if (project) {
        int events = 0;
        m_event_system->getNumEvents(&events);
        // System ids run across all loaded projects, so both tables are sized by the system's
        // event count and not the project's. They only grow: going from 10 events to 25 keeps the
        // first 10 limits and adds 15 zeros. A limit of 0 makes Get_Event_By_Id refuse the event
        // until Index_Project_Events has read its real limit.
        if (events > 0 && static_cast<u32>(events) > m_max_playbacks.Size()) {
            m_max_playbacks.Resize(static_cast<u32>(events), 0);
            m_starts_this_update.Resize(static_cast<u32>(events), 0);
        }
        int groups = 0;
        project->getNumGroups(&groups);
        for (int i = 0; i < groups; ++i) {
            FMOD::EventGroup* group = nullptr;
            project->getGroupByIndex(i, true, &group);
            if (group)
                group->loadEventData(FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES,
                                     load_in_background ? FMOD_EVENT_NONBLOCKING : FMOD_EVENT_DEFAULT);
        }
        // A project that is still loading is put aside for Update to try again, and Is_Loading
        // stays true until the list is empty.
        if (!Index_Project_Events(project))
            m_pending_projects.Append(project);
    }
    // Event categories become available with the event files, so the current volumes are applied
    // again after each load.
    Apply_Volumes();
}

// Works in two passes. The first only asks whether anything is still loading, so a false return
// leaves the name map and the limits untouched and the call can simply be repeated. The second
// records each event's name, system id and playback limit.
bool Audio_System_Impl::Index_Project_Events(FMOD::EventProject* project)
{
    int system_events = 0;
    m_event_system->getNumEvents(&system_events);
    int project_events = 0;
    project->getNumEvents(&project_events);

    for (int i = 0; i < project_events; ++i) {
        FMOD::Event* event = nullptr;
        // Non-blocking, so that this check does not itself wait for the data.
        project->getEventByProjectID(i, FMOD_EVENT_NONBLOCKING, &event);
        if (!event)
            continue;
        FMOD_EVENT_STATE state = FMOD_EVENT_STATE_ERROR; // a failed query counts as not loading
        event->getState(&state);
        // The state is a set of bits, so loading is tested with a mask; other bits may be set
        // beside it.
        if (state & FMOD_EVENT_STATE_LOADING)
            return false;
    }

    for (int i = 0; i < project_events; ++i) {
        FMOD::Event* event = nullptr;
        // Information only, so that reading names and limits takes none of the event's playable
        // instances.
        project->getEventByProjectID(i, FMOD_EVENT_INFOONLY, &event);
        if (!event)
            continue;
        FMOD_EVENT_INFO info;
        std::memset(&info, 0, sizeof(info));
        char* name = nullptr;
        if (event->getInfo(nullptr, &name, &info) != FMOD_OK || !name)
            continue;
        const s32 system_id = static_cast<s32>(info.systemid);
        // Looked up before Find_Or_Insert, which does not tell a new name from a known one. The
        // assignment below then replaces the older id, so the project indexed last wins.
        if (m_event_names.Find(name))
            JQZ_LOG_WARNING("Loaded FMOD event projects contains duplicate event names ('%s'), using only the latest.",
                            name);
        s32& id = m_event_names.Find_Or_Insert(name);
        id = system_id;
        // The id indexes the limit table, so it is held against both the event count and the
        // table's size. The name stays in the map even when the limit is not stored.
        if (system_id >= 0 && system_id < system_events && static_cast<u32>(system_id) < m_max_playbacks.Size()) {
            int max_playbacks = 0;
            event->getPropertyByIndex(FMOD_EVENTPROPERTY_MAX_PLAYBACKS, &max_playbacks, false);
            m_max_playbacks[static_cast<u32>(system_id)] = max_playbacks;
        }
    }
    return true;
}

// Drives everything that happens over time: the library's own update, projects waiting to be
// indexed, the per-update start counts, streams nobody uses any more, and the statistics.
void Audio_System_Impl::Update()
{
    if (!Is_Initialized())
        return;
    m_event_system->update();

    // i moves on only when the project stays. After a removal the former last project sits at i
    // and still needs its turn.
    for (u32 i = 0; i < m_pending_projects.Size();) {
        if (Index_Project_Events(m_pending_projects[i]))
            Remove_Unordered(m_pending_projects, i);
        else
            ++i;
    }

    // Playback limits therefore apply to the requests between two updates, not to the number of
    // events sounding at once.
    for (s32& starts : m_starts_this_update)
        starts = 0;

    for (u32 i = 0; i < m_streams.Size();) {
        // A count of 1 means that only m_streams still holds the stream, so removing it here lets
        // go of the last reference.
        if (m_streams[i]->Ref_Count() <= 1)
            Remove_Unordered(m_streams, i);
        else
            ++i;
    }

    if (!m_fmod)
        return;
    m_fmod->getChannelsPlaying(&m_statistics.m_channels_playing);
    m_fmod->getCPUUsage(&m_statistics.m_dsp_usage, &m_statistics.m_stream_usage, nullptr,
                        &m_statistics.m_update_usage, &m_statistics.m_total_usage);
    m_fmod->getDSPBufferSize(&m_statistics.m_dsp_buffer_length, &m_statistics.m_dsp_buffer_count);
    int hardware = 0;
    m_fmod->getHardwareChannels(&hardware);
    // The library reports one hardware channel count, which is written to every field of the
    // array.
    for (s32& field : m_statistics.m_hardware_channels)
        field = hardware;
    m_fmod->getSoftwareChannels(&m_statistics.m_software_channels);
    m_fmod->getVersion(&m_statistics.m_version);
    s32 virtual_channels = 0;
    // A channel that cannot be fetched leaves the pointer null and counts as not virtual.
    for (int i = 0; i < Statistics_Channels; ++i) {
        FMOD::Channel* channel = nullptr;
        m_fmod->getChannel(i, &channel);
        bool is_virtual = false;
        if (channel && channel->isVirtual(&is_virtual) == FMOD_OK && is_virtual)
            ++virtual_channels;
    }
    m_statistics.m_virtual_channels = virtual_channels;
}

// Returns an empty reference when the system is not running, the name is null or the file does not
// open. m_streams keeps a second reference, so a stream dropped by its caller lives on until the
// next Update.
Ref_Ptr<Audio_Sound> Audio_System_Impl::Create_Stream(const char* file_name)
{
    if (!Is_Initialized() || !file_name || !m_fmod)
        return Ref_Ptr<Audio_Sound>();
    FMOD::Sound* sound = nullptr;
    m_fmod->createStream(file_name, FMOD_HARDWARE | FMOD_LOOP_NORMAL | FMOD_2D, nullptr, &sound);
    if (!sound)
        return Ref_Ptr<Audio_Sound>();
    Ref_Ptr<Audio_Sound> made(new Audio_Sound_Impl(sound, true));
    m_streams.Append(made);
    return made;
}

// Every failure returns the shared dummy channel instead of a null reference, so callers can use
// the result without a test. That covers a missing system, an empty sound and a library that gives
// no channel.
Ref_Ptr<Audio_Channel> Audio_System_Impl::Play_On_Group(const Ref_Ptr<Audio_Sound>& sound, FMOD::ChannelGroup* group)
{
    if (!Is_Initialized() || !m_fmod || !sound)
        return m_dummy_channel;
    // The cast is unchecked: each sound passed in must be an Audio_Sound_Impl, as those from
    // Create_Stream are.
    FMOD::Sound* layer_sound = static_cast<Audio_Sound_Impl*>(sound.Get())->Get_FMod_Sound();
    if (!layer_sound)
        return m_dummy_channel;
    FMOD::Channel* channel = nullptr;
    m_fmod->playSound(FMOD_CHANNEL_FREE, layer_sound, false, &channel);
    if (!channel)
        return m_dummy_channel;
    channel->setChannelGroup(group);
    return Ref_Ptr<Audio_Channel>(new Audio_Channel_Impl(channel, sound));
}

Ref_Ptr<Audio_Channel> Audio_System_Impl::Play_Sound(const Ref_Ptr<Audio_Sound>& sound)
{
    return Play_On_Group(sound, m_group_sounds);
}

Ref_Ptr<Audio_Channel> Audio_System_Impl::Play_Music(const Ref_Ptr<Audio_Sound>& sound)
{
    return Play_On_Group(sound, m_group_music);
}

// Sets the volume of a category, or of one directly below it when sub_category is given. Both
// pointers may be null; a null category finds nothing and ends in the warning.
void Audio_System_Impl::Set_Category_Volume(const char* category, const char* sub_category, float volume)
{
    FMOD::EventCategory* found = nullptr;
    if (m_event_system && category)
        m_event_system->getCategory(category, &found);
    if (sub_category && found) {
        FMOD::EventCategory* sub = nullptr;
        found->getCategory(sub_category, &sub);
        // Overwritten even when the lookup failed, so a missing sub-category leads to the warning
        // and does not change the volume of its parent.
        found = sub;
    }
    if (found) {
        found->setVolume(volume);
        return;
    }
    JQZ_LOG_WARNING("Trying to set volume for category '%s'/'%s', but it does not exist.", category ? category : "<>",
                    sub_category ? sub_category : "<>");
}

// Returns -1 for a null or unknown name. Get_Event_By_Id refuses negative ids, so the result can
// be passed on unchecked, as Get_Event does.
s32 Audio_System_Impl::Get_Event_Id(const char* name)
{
    if (!name)
        return -1;
    const s32* id = m_event_names.Find(name);
    return id ? *id : -1;
}

// The request is counted against the event's limit inside Get_Event_By_Id. Start is called even
// when that returned an empty control.
Audio_Event_Control Audio_System_Impl::Start_Event(const char* name)
{
    Audio_Event_Control control = Get_Event(name);
    control.Start();
    return control;
}

Audio_Event_Control Audio_System_Impl::Start_Event_By_Id(s32 id)
{
    Audio_Event_Control control = Get_Event_By_Id(id);
    control.Start();
    return control;
}

Audio_Event_Control Audio_System_Impl::Get_Event(const char* name)
{
    return Get_Event_By_Id(Get_Event_Id(name));
}

// Fetching an event uses up one of its playbacks for this update, whether or not the caller starts
// it. A negative id, a missing event system or a used-up limit gives a default-made control.
Audio_Event_Control Audio_System_Impl::Get_Event_By_Id(s32 id)
{
    if (id < 0 || !m_event_system)
        return Audio_Event_Control();
    const u32 index = static_cast<u32>(id);
    // With a limit of 2, the first two requests see 0 and 1 and pass; the third sees 2 and is
    // refused. Ids beyond the table have no limit applied.
    if (index < m_max_playbacks.Size()) {
        // Every request counts, refused or not, until the next update.
        const s32 before = m_starts_this_update[index]++;
        if (before >= m_max_playbacks[index])
            return Audio_Event_Control();
    }
    FMOD::Event* event = nullptr;
    m_event_system->getEventBySystemID(index, FMOD_EVENT_DEFAULT, &event);
    return Audio_Event_Control(event);
}

// Gives readable text in every case: "None" for a negative id and a fixed failure text when the
// event or its name cannot be had.
String Audio_System_Impl::Get_Event_Name(s32 id)
{
    if (id < 0)
        return String("None");
    FMOD::Event* event = nullptr;
    // Information only: asking for a name must not take (or steal) one of the event's instances.
    if (m_event_system)
        m_event_system->getEventBySystemID(static_cast<u32>(id), FMOD_EVENT_INFOONLY, &event);
    char* name = nullptr;
    if (!event || event->getInfo(nullptr, &name, nullptr) != FMOD_OK || !name)
        return String("FAILED_TO_GET_EVENT_NAME");
    return String(name);
}

// Does nothing when the "master" category cannot be found, for instance before Init.
void Audio_System_Impl::Stop_All_Events()
{
    FMOD::EventCategory* master = nullptr;
    if (m_event_system)
        m_event_system->getCategory("master", &master);
    if (master)
        master->stopAllEvents();
}

// Takes the axes from the rows of the matrix: row 3 (m[12] to m[14]) is the position, row 2
// forward and row 1 up. Only the axes are normalised; position and velocity go through unchanged.
void Audio_System_Impl::Set_Listener(const Mtx44& transform, const Vec3& velocity)
{
    if (!m_event_system)
        return;
    const FMOD_VECTOR position{transform.m[12], transform.m[13], transform.m[14]};
    const FMOD_VECTOR speed{velocity.x, velocity.y, velocity.z};
    const FMOD_VECTOR forward = Axis(transform, 2);
    const FMOD_VECTOR up = Axis(transform, 1);
    m_event_system->set3DListenerAttributes(0, &position, &speed, &forward, &up);
}

s32 Audio_System_Impl::Get_Reverb_Preset_Count()
{
    int count = 0;
    if (m_event_system)
        m_event_system->getNumReverbPresets(&count);
    return count;
}

// Null when there is no event system or the index is not accepted.
const char* Audio_System_Impl::Get_Reverb_Preset_Name(s32 index)
{
    char* name = nullptr;
    if (m_event_system && m_event_system->getReverbPresetByIndex(index, nullptr, &name) != FMOD_OK)
        return nullptr;
    return name;
}

// A negative index switches reverb off. An index the library rejects leaves the current reverb as
// it is.
void Audio_System_Impl::Set_Reverb_Preset(s32 index)
{
    if (!m_event_system)
        return;
    if (index < 0) {
        const FMOD_REVERB_PROPERTIES off = FMOD_PRESET_OFF;
        m_event_system->setReverbProperties(&off);
        return;
    }
    FMOD_REVERB_PROPERTIES preset = FMOD_PRESET_OFF;
    if (m_event_system->getReverbPresetByIndex(index, &preset, nullptr) == FMOD_OK)
        m_event_system->setReverbProperties(&preset);
}

// Muting leaves the stored volumes alone, so the getters still report them and unmuting brings
// them back.
void Audio_System_Impl::Set_Muted(bool muted)
{
    m_muted = muted;
    Apply_Volumes();
}

void Audio_System_Impl::Set_Master_Volume(float volume)
{
    m_master_volume = volume;
    Apply_Volumes();
}

void Audio_System_Impl::Set_Sounds_Volume(float volume)
{
    m_sounds_volume = volume;
    Apply_Volumes();
}

void Audio_System_Impl::Set_Music_Volume(float volume)
{
    m_music_volume = volume;
    Apply_Volumes();
}

// Works out the effective volumes and hands them to the channel groups, which carry streams, and
// to the event categories, which carry events. Master is not multiplied in here, because the
// library does that down the group tree: master 0.5 with sounds 0.5 plays the sounds group at
// 0.25. Before Init this returns early and the stored values wait.
void Audio_System_Impl::Apply_Volumes()
{
    if (!m_fmod)
        return;
    const float master = m_muted ? 0.0f : m_master_volume;
    const float sounds = m_muted ? 0.0f : m_sounds_volume;
    const float music = m_muted ? 0.0f : m_music_volume;

    FMOD::ChannelGroup* master_group = nullptr;
    m_fmod->getMasterChannelGroup(&master_group);
    if (master_group)
        master_group->setVolume(master);
    if (m_group_sounds)
        m_group_sounds->setVolume(sounds);
    if (m_group_music)
        m_group_music->setVolume(music);

    // Without an event file there are no categories to find, and each call below would only log a
    // warning.
    if (m_loaded_event_files.Is_Empty())
        return;
    Set_Category_Volume("master", nullptr, master);
    Set_Category_Volume("sfx", nullptr, sounds);
    Set_Category_Volume("music", nullptr, music);
    JQZ_LOG("******************** VOLUMES **************************");
    JQZ_LOG("Master: %f", static_cast<double>(master));
    JQZ_LOG("Sfx: %f", static_cast<double>(sounds));
    JQZ_LOG("Music: %f", static_cast<double>(music));
    JQZ_LOG("******************** VOLUMES **************************");
}

// The caller owns the new system, which is not yet running: until Init is called, Create_Stream
// returns nothing and the play calls return the dummy channel.
void Create_Audio_System(Owner_Ptr<Audio_System>& out)
{
    out.Reset(new Audio_System_Impl);
}

} // namespace JQZ_PLAT_Audio_Oct_2004
