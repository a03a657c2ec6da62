// The sound-event surface the audio system calls: event system, projects, categories, events, channels.
#pragma once

// Our own declaration of the names the audio system uses, with only the members it calls. The
// backend (openal/) gives them meaning; see README.md for the event manifest and the behaviour.

/// Result of every call; only FMOD_OK and FMOD_ERR_INVALID_HANDLE have fixed values callers test.
enum FMOD_RESULT {
    FMOD_OK = 0,
    FMOD_ERR_CHANNEL_ALLOC = 1,   ///< no voice was free for a start or a play
    FMOD_ERR_EVENT_FAILED = 2,    ///< the event's playback limit refused a new instance
    FMOD_ERR_EVENT_INFOONLY = 3,  ///< the handle describes an event; it cannot be played
    FMOD_ERR_EVENT_NOTFOUND = 4,  ///< no event, category or preset with that id, index or name
    FMOD_ERR_FILE_BAD = 5,        ///< the file exists but cannot be read or decoded
    FMOD_ERR_FILE_NOTFOUND = 6,   ///< the file does not exist or cannot be opened
    FMOD_ERR_INITIALIZED = 7,     ///< the call is only allowed before init
    FMOD_ERR_INVALID_PARAM = 8,   ///< an argument is null or out of range
    FMOD_ERR_UNINITIALIZED = 9,   ///< the call needs init first
    FMOD_ERR_UNSUPPORTED = 10,    ///< the call or value is not supported by this layer
    FMOD_ERR_NOTREADY = 11,       ///< the event's data is still loading
    FMOD_ERR_INVALID_HANDLE = 36, ///< the instance behind the handle ended or was taken back
};

/// Readable text for a result code; null for a value that is no result code.
const char* FMOD_ErrorString(FMOD_RESULT result);

/// The layer's version; callers require at least 0x44444.
#define FMOD_VERSION 0x00050000u

typedef unsigned int FMOD_MODE;
#define FMOD_DEFAULT 0x00000000u
#define FMOD_LOOP_OFF 0x00000001u     ///< play once
#define FMOD_LOOP_NORMAL 0x00000002u  ///< repeat until stopped
#define FMOD_2D 0x00000008u           ///< not placed in space
#define FMOD_3D 0x00000010u           ///< placed in space
#define FMOD_HARDWARE 0x00000020u     ///< accepted; every voice is mixed by the same mixer

typedef unsigned int FMOD_INITFLAGS;
typedef unsigned int FMOD_EVENT_INITFLAGS;
typedef unsigned int FMOD_CAPS;

typedef unsigned int FMOD_EVENT_MODE;
#define FMOD_EVENT_DEFAULT 0x00000000u     ///< blocking: data is loaded before the call returns
#define FMOD_EVENT_NONBLOCKING 0x00000001u ///< loading goes on in the background
#define FMOD_EVENT_INFOONLY 0x00000002u    ///< a handle for information only, never played

typedef unsigned int FMOD_EVENT_STATE;
#define FMOD_EVENT_STATE_READY 0x00000001u          ///< data loaded, can be played
#define FMOD_EVENT_STATE_LOADING 0x00000002u        ///< data still being decoded
#define FMOD_EVENT_STATE_ERROR 0x00000004u          ///< data failed to load
#define FMOD_EVENT_STATE_PLAYING 0x00000008u        ///< started and not yet ended (fades included)
#define FMOD_EVENT_STATE_CHANNELSACTIVE 0x00000010u ///< a voice is sounding for it
#define FMOD_EVENT_STATE_INFOONLY 0x00000020u       ///< an information-only handle

enum FMOD_EVENT_RESOURCE {
    FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES = 0, ///< load everything the group's events play
};

enum FMOD_EVENT_PROPERTY {
    FMOD_EVENTPROPERTY_MAX_PLAYBACKS = 0, ///< int: instances of the event that can play at once
};

enum FMOD_SPEAKERMODE : int { // a fixed type, so that the -1 callers preset is a value
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_7POINT1 = 6,
};

enum FMOD_CHANNELINDEX {
    FMOD_CHANNEL_FREE = -1, ///< pick any free voice
};

struct FMOD_EVENT_LOADINFO;    // no caller passes one: always null
struct FMOD_CREATESOUNDEXINFO; // no caller passes one: always null

/// A position, velocity or direction; left-handed (x right, y up, z into the screen).
struct FMOD_VECTOR {
    float x; ///< right
    float y; ///< up
    float z; ///< forward, into the screen
};

/// What Event::getInfo reports beyond the name.
struct FMOD_EVENT_INFO {
    unsigned int systemid; ///< the event's id across every loaded project (0 .. getNumEvents-1)
};

/// Reverb environment; levels in millibels, times in seconds, references in hertz.
struct FMOD_REVERB_PROPERTIES {
    int Instance;           ///< reverb instance; only 0
    int Environment;        ///< -1: custom values below
    float EnvDiffusion;     ///< echo density, 0..1
    int Room;               ///< room level, -10000 (off) .. 0
    int RoomHF;             ///< high-frequency room level, -10000..0
    int RoomLF;             ///< low-frequency room level, -10000..0
    float DecayTime;        ///< late reverb decay, 0.1..20
    float DecayHFRatio;     ///< high-frequency decay ratio, 0.1..2
    float DecayLFRatio;     ///< low-frequency decay ratio, 0.1..2
    int Reflections;        ///< early reflections level, -10000..1000
    float ReflectionsDelay; ///< delay of the first reflection, 0..0.3
    int Reverb;             ///< late reverb level, -10000..2000
    float ReverbDelay;      ///< late reverb delay after the first reflection, 0..0.1
    float ModulationTime;   ///< 0.04..4
    float ModulationDepth;  ///< 0..1
    float HFReference;      ///< 20..20000
    float LFReference;      ///< 20..1000
    float Diffusion;        ///< percent, 0..100
    float Density;          ///< percent, 0..100
    unsigned int Flags;     ///< kept, not interpreted
};

/// Reverb off.
#define FMOD_PRESET_OFF \
    { 0, -1, 1.0f, -10000, -10000, 0, 1.0f, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, \
      5000.0f, 250.0f, 0.0f, 0.0f, 0x33f }

namespace FMOD {

class EventSystem;
class EventProject;
class EventGroup;
class EventCategory;
class Event;
class System;
class ChannelGroup;
class Channel;
class Sound;

/// The event layer: loads event projects, hands out event instances, keeps categories and the listener.
class EventSystem {
public:
    /// The layer's version (FMOD_VERSION).
    FMOD_RESULT getVersion(unsigned int* version);
    /// The low-level system beneath (channel groups, streams, statistics).
    FMOD_RESULT getSystemObject(System** system);
    /// Opens the output (a silent one when no device can be opened); maxchannels voices.
    FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata,
                     FMOD_EVENT_INITFLAGS eventflags);
    /// Folder prefixed to every file name loaded afterwards (manifests and sounds).
    FMOD_RESULT setMediaPath(const char* path);
    /// Reads an event manifest; loading the same name again gives the same project.
    FMOD_RESULT load(const char* name, FMOD_EVENT_LOADINFO* loadinfo, EventProject** project);
    /// Events of every loaded project; system ids run from 0 to this count - 1.
    FMOD_RESULT getNumEvents(int* numevents);
    /// Once per logic step: ends finished instances, advances stop fades.
    FMOD_RESULT update();
    /// A new instance of the event (the limit applies), or an information-only handle.
    FMOD_RESULT getEventBySystemID(unsigned int systemid, FMOD_EVENT_MODE mode, Event** event);
    /// "master" or one of its direct sub-categories.
    FMOD_RESULT getCategory(const char* name, EventCategory** category);
    /// Listener 0's position, velocity and orientation (any argument may be null).
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                        const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
    /// Reverb presets of every loaded project.
    FMOD_RESULT getNumReverbPresets(int* numpresets);
    /// Properties and name (both optional) of a preset.
    FMOD_RESULT getReverbPresetByIndex(int index, FMOD_REVERB_PROPERTIES* props, char** name);
    /// The reverb every 3-D event sends to.
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_PROPERTIES* props);
    /// Stops everything, closes the output and frees the system and all its objects and handles.
    FMOD_RESULT release();

protected:
    EventSystem() = default;
    ~EventSystem() = default;
};

/// One loaded manifest.
class EventProject {
public:
    /// Groups of the project, in order of first appearance.
    FMOD_RESULT getNumGroups(int* numgroups);
    /// A group by index; cacheevents is accepted and has no effect.
    FMOD_RESULT getGroupByIndex(int index, bool cacheevents, EventGroup** group);
    /// Events of the project.
    FMOD_RESULT getNumEvents(int* numevents);
    /// The handle describing the project's index-th event (LOADING while its data decodes).
    FMOD_RESULT getEventByProjectID(int projectid, FMOD_EVENT_MODE mode, Event** event);

protected:
    EventProject() = default;
    ~EventProject() = default;
};

/// Events that load together.
class EventGroup {
public:
    /// Decodes the group's sounds; NONBLOCKING does it on the loader thread.
    FMOD_RESULT loadEventData(FMOD_EVENT_RESOURCE resource, FMOD_EVENT_MODE mode);

protected:
    EventGroup() = default;
    ~EventGroup() = default;
};

/// A volume node of the category tree under "master".
class EventCategory {
public:
    /// A direct sub-category by name.
    FMOD_RESULT getCategory(const char* name, EventCategory** category);
    /// The category's own factor; events hear the product along their path.
    FMOD_RESULT setVolume(float volume);
    /// Stops every instance in this category and below at once.
    FMOD_RESULT stopAllEvents();

protected:
    EventCategory() = default;
    ~EventCategory() = default;
};

/// An event instance (or an information-only handle); answers FMOD_ERR_INVALID_HANDLE once its
/// instance has ended or was taken back.
class Event {
public:
    /// Starts the instance.
    FMOD_RESULT start();
    /// immediate false: the authored stop fade plays out (still PLAYING meanwhile).
    FMOD_RESULT stop(bool immediate);
    /// The instance's own volume factor (not clamped).
    FMOD_RESULT setVolume(float volume);
    /// The instance's own volume factor.
    FMOD_RESULT getVolume(float* volume);
    /// Pauses or resumes the instance.
    FMOD_RESULT setPaused(bool paused);
    /// Position and velocity of a 3-D instance (orientation is ignored; any may be null).
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                const FMOD_VECTOR* orientation);
    /// FMOD_EVENT_STATE bits.
    FMOD_RESULT getState(FMOD_EVENT_STATE* state);
    /// Index in its project, name (kept by the layer) and info; each may be null.
    FMOD_RESULT getInfo(int* index, char** name, FMOD_EVENT_INFO* info);
    /// Reads a property (FMOD_EVENTPROPERTY_MAX_PLAYBACKS: an int) into value.
    FMOD_RESULT getPropertyByIndex(int propertyindex, void* value, bool this_instance);

protected:
    Event() = default;
    ~Event() = default;
};

/// The low-level system: channel groups, streams, statistics.
class System {
public:
    /// Capabilities of an output driver; only the speaker mode is reported.
    FMOD_RESULT getDriverCaps(int id, FMOD_CAPS* caps, int* minfrequency, int* maxfrequency,
                              FMOD_SPEAKERMODE* controlpanelspeakermode);
    /// Speaker mode for the output opened by init.
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE speakermode);
    /// Speaker mode of the output.
    FMOD_RESULT getSpeakerMode(FMOD_SPEAKERMODE* speakermode);
    /// The group every other group and every event ends in.
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** group);
    /// A new group under the master group.
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** group);
    /// A streamed Ogg Vorbis sound.
    FMOD_RESULT createStream(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                             Sound** sound);
    /// Plays a sound on a free voice.
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    /// Voices sounding now.
    FMOD_RESULT getChannelsPlaying(int* channels);
    /// Processor use in percent (not measured: 0).
    FMOD_RESULT getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total);
    /// Mixing block length in samples and number of blocks.
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    /// Voices mixed by hardware (always 0).
    FMOD_RESULT getHardwareChannels(int* numhardwarechannels);
    /// Voices mixed in software.
    FMOD_RESULT getSoftwareChannels(int* numsoftwarechannels);
    /// The layer's version (FMOD_VERSION).
    FMOD_RESULT getVersion(unsigned int* version);
    /// The channel playing on voice channelid, if any.
    FMOD_RESULT getChannel(int channelid, Channel** channel);

protected:
    System() = default;
    ~System() = default;
};

/// A volume node for channels.
class ChannelGroup {
public:
    /// Moves group under this one.
    FMOD_RESULT addGroup(ChannelGroup* group);
    /// The group's own factor.
    FMOD_RESULT setVolume(float volume);
    /// Frees the group; its channels and sub-groups move to the master group.
    FMOD_RESULT release();

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

/// A sound playing on a voice; answers FMOD_ERR_INVALID_HANDLE once it has ended or was stopped.
class Channel {
public:
    /// Virtual voices do not exist here: always false.
    FMOD_RESULT isVirtual(bool* isvirtual);
    /// Moves the channel into a group.
    FMOD_RESULT setChannelGroup(ChannelGroup* group);
    /// Stops the channel; the handle turns invalid.
    FMOD_RESULT stop();
    /// FMOD_LOOP_NORMAL or FMOD_LOOP_OFF.
    FMOD_RESULT setMode(FMOD_MODE mode);
    /// Volume, 0..1.
    FMOD_RESULT setVolume(float volume);
    /// 0 (most important) .. 256; kept only.
    FMOD_RESULT setPriority(int priority);
    /// True while the channel sounds.
    FMOD_RESULT isPlaying(bool* isplaying);

protected:
    Channel() = default;
    ~Channel() = default;
};

/// A sound made by System::createStream.
class Sound {
public:
    /// Stops the channels playing it and frees it.
    FMOD_RESULT release();

protected:
    Sound() = default;
    ~Sound() = default;
};

} // namespace FMOD

/// Makes the event system (init follows).
FMOD_RESULT FMOD_EventSystem_Create(FMOD::EventSystem** eventsystem);
