// The OpenAL event system and the objects it hands out (projects, groups, categories, events, channels).
#pragma once

#include "AL_Output.h"
#include "Event_Manifest.h"
#include "Sound/FMOD_Layer.h"
#include "Sample_Loader.h"
#include "Stream_Feeder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JQZ_Sound_AL {

class Event_System_AL;
class Project_AL;
struct Event_Runtime;

/// A category node; events hear the product of the volumes from theirs up to "master".
class Category_AL final : public FMOD::EventCategory {
public:
    Event_System_AL* system = nullptr; ///< owner
    Category_AL* parent = nullptr;     ///< null for "master"
    std::string name;                  ///< own name (the last part of the path)
    float volume = 1.0f;               ///< own factor
    std::vector<Category_AL*> children; ///< sub-categories

    /// Product of the volumes from here to the root.
    float Chain_Volume() const;
    /// True when this is ancestor or lies below it.
    bool Is_Within(const Category_AL* ancestor) const;
};

/// What an event handle refers to: an event description (slot -1) or one instance of a pool.
class Event_Proxy final : public FMOD::Event {
public:
    Event_Runtime* event = nullptr; ///< the event
    int32_t slot = -1;              ///< instance slot, -1 for the information-only handle
    uint32_t generation = 0;        ///< the instance's generation when handed out
};

/// Life of an instance slot.
enum Instance_State { INSTANCE_FREE, INSTANCE_READY, INSTANCE_PLAYING, INSTANCE_STOPPING };

/// One slot of an event's pool.
struct Event_Instance {
    uint32_t generation = 1;   ///< bumped whenever the slot is taken back: older handles go stale
    Instance_State state = INSTANCE_FREE; ///< free, handed out, playing or fading out
    int voice = -1;            ///< voice while sounding
    float volume = 1.0f;       ///< the caller's factor
    bool paused = false;       ///< the caller's pause
    FMOD_VECTOR position{0, 0, 0}; ///< left-handed, as given
    FMOD_VECTOR velocity{0, 0, 0}; ///< left-handed, as given
    uint64_t order = 0;        ///< when handed out or started; the smallest is the oldest
    double fade_start = 0.0;   ///< stop fade start on the mixing clock
};

/// An event of a loaded project with its pool of instances.
struct Event_Runtime {
    Event_Definition def;               ///< as authored
    Project_AL* project = nullptr;      ///< owner
    uint32_t system_id = 0;             ///< index among all loaded events
    int project_index = 0;              ///< index in its project
    Category_AL* category = nullptr;    ///< where its volume comes from
    std::vector<Sample_Data*> sounds;   ///< one per sound file
    std::vector<Event_Instance> pool;   ///< max_playbacks slots
    Event_Proxy info_proxy;             ///< the information-only handle

    /// LOADING, READY or ERROR bits from the data's state (0 when loading was never asked for).
    FMOD_EVENT_STATE Data_State() const;
};

/// Events that load together.
class Group_AL final : public FMOD::EventGroup {
public:
    Project_AL* project = nullptr;          ///< owner
    std::string name;                       ///< as in the manifest
    std::vector<Event_Runtime*> events;     ///< in project order
};

/// One loaded manifest.
class Project_AL final : public FMOD::EventProject {
public:
    Event_System_AL* system = nullptr;           ///< owner
    std::string file_name;                       ///< as given to load
    std::vector<std::unique_ptr<Group_AL>> groups; ///< by first appearance
    std::vector<Event_Runtime*> events;          ///< in file order
};

/// A channel group node.
class Channel_Group_AL final : public FMOD::ChannelGroup {
public:
    Event_System_AL* system = nullptr;   ///< owner
    std::string name;                    ///< as created
    Channel_Group_AL* parent = nullptr;  ///< null for the master group
    float volume = 1.0f;                 ///< own factor

    /// Product of the volumes from here to the master group.
    float Chain_Volume() const;
};

/// A streamed sound file.
class Sound_AL final : public FMOD::Sound {
public:
    Event_System_AL* system = nullptr; ///< owner
    std::string path;                  ///< file name with the media path
    FMOD_MODE mode = 0;                ///< as created
};

/// What a channel handle refers to: a voice, in one generation or whatever plays on it now.
class Channel_Proxy final : public FMOD::Channel {
public:
    Event_System_AL* system = nullptr; ///< owner
    int voice = -1;                    ///< voice index
    uint32_t generation = 0;           ///< the voice's generation when handed out
    bool any_generation = false;       ///< handles from getChannel follow the voice
};

/// Who uses a voice.
enum Voice_Owner { VOICE_FREE, VOICE_EVENT, VOICE_CHANNEL };

/// One OpenAL source.
struct Voice {
    ALuint source = 0;                 ///< made at init, kept until release
    uint32_t generation = 1;           ///< bumped when freed
    Voice_Owner owner = VOICE_FREE;    ///< who plays on it
    bool streaming = false;            ///< fed by the stream feeder
    Event_Runtime* event = nullptr;    ///< VOICE_EVENT: the event
    int instance = -1;                 ///< VOICE_EVENT: its slot
    Sound_AL* sound = nullptr;         ///< VOICE_CHANNEL: the sound
    Channel_Group_AL* group = nullptr; ///< VOICE_CHANNEL: its group
    float volume = 1.0f;               ///< VOICE_CHANNEL: its own factor
    int priority = 128;                ///< VOICE_CHANNEL: kept only
    Channel_Proxy index_proxy;         ///< what getChannel hands out
};

/// The low-level half; shares everything with its event system.
class System_AL final : public FMOD::System {
public:
    Event_System_AL* owner = nullptr; ///< the event system holding it
};

/// The whole layer: output, loader, voices, projects, categories, handles.
class Event_System_AL final : public FMOD::EventSystem {
public:
    Event_System_AL();
    ~Event_System_AL();

    System_AL system;                                  ///< what getSystemObject hands out
    bool initialized = false;                          ///< init succeeded
    std::string media_path;                            ///< prefix of every file name, '/'-terminated
    AL_Output output;                                  ///< device, clock, reverb
    std::unique_ptr<Stream_Feeder> feeder;             ///< streaming voices (made by init)
    Sample_Loader loader;                              ///< background decoding
    std::vector<Voice> voices;                         ///< one per OpenAL source
    std::vector<std::unique_ptr<Project_AL>> projects; ///< in load order
    std::vector<std::unique_ptr<Event_Runtime>> events; ///< by system id
    std::vector<std::unique_ptr<Category_AL>> categories; ///< [0] is "master"
    std::vector<Reverb_Definition> reverbs;            ///< presets of every project, in load order
    std::map<std::string, std::unique_ptr<Sample_Data>> samples; ///< by path and kind
    std::vector<std::unique_ptr<Channel_Group_AL>> channel_groups; ///< [0] is the master group
    std::vector<std::unique_ptr<Sound_AL>> sounds;     ///< made by createStream, until released
    std::vector<Event_Proxy> event_ring;               ///< handles; reused only after a full turn
    uint32_t event_ring_next = 0;                      ///< next handle to hand out
    std::vector<Channel_Proxy> channel_ring;           ///< handles; reused only after a full turn
    uint32_t channel_ring_next = 0;                    ///< next handle to hand out
    uint64_t order_counter = 0;                        ///< ages of instances
    uint32_t random_state = 0x2545f491u;               ///< the sound picker's generator (never gameplay)

    /// The root category.
    Category_AL* Master_Category() { return categories[0].get(); }
    /// The master channel group.
    Channel_Group_AL* Master_Group() { return channel_groups[0].get(); }
    /// The instance a handle refers to, or null when it is stale or information-only.
    Event_Instance* Resolve(Event_Proxy* proxy);
    /// A free voice index, or -1.
    int Take_Voice();
    /// Stops the voice's source and returns it to the free voices.
    void Free_Voice(int voice);
    /// Ends an instance: its voice stops, the slot is free and its handles go stale.
    void End_Instance(Event_Runtime* event, int slot);
    /// Ends the instance when its sound is over or its fade has run out; true when it ended.
    bool Advance_Instance(Event_Runtime* event, int slot, double now);
    /// Recomputes the gain of one voice.
    void Apply_Gain(int voice);
    /// Recomputes every voice's gain.
    void Apply_All_Gains();
    /// Sets the source's position for a 3-D event instance (left-handed to OpenAL's right-handed axes).
    void Apply_Position(int voice, const Event_Instance& instance);
    /// Starts an instance on a voice.
    FMOD_RESULT Start_Instance(Event_Runtime* event, int slot);
    /// Hands out a new instance of event, or refuses.
    FMOD_RESULT New_Instance(Event_Runtime* event, FMOD_EVENT_MODE mode, FMOD::Event** out);
    /// The category for a path under "master", made when missing.
    Category_AL* Make_Category(const std::string& path);
    /// The shared sample record for a file.
    Sample_Data* Get_Sample(const std::string& file, bool stream);
    /// A value from the layer's own generator (picks among an event's sounds).
    uint32_t Next_Random();
};

} // namespace JQZ_Sound_AL
