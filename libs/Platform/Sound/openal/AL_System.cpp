// The low-level calls: speaker mode, channel groups, streams and their channels, statistics.
#include "AL_Event_System.h"

#include <algorithm>

namespace JQZ_Sound_AL {

// Plays streamed sounds on the voices shared with events and steers them through channel handles
// and a tree of channel groups. playSound takes a voice, sets up its source, gives an opened file
// to the feeder and returns a ring handle with the voice's generation. Later channel calls first
// resolve that handle, then change the voice and recompute its gain. Group changes recompute the
// gains of all voices, since a group's volume is multiplied by those of its parents up to the
// master.
float Channel_Group_AL::Chain_Volume() const
{
    float v = 1.0f;
    for (const Channel_Group_AL* g = this; g; g = g->parent)
        v *= g->volume;
    return v;
}

} // namespace JQZ_Sound_AL

using namespace JQZ_Sound_AL;

namespace {

Event_System_AL* Owner(FMOD::System* s) { return static_cast<System_AL*>(s)->owner; }

// The voice a channel handle names, or -1 when it has ended or was stopped.
int Resolve_Channel(FMOD::Channel* c)
{
    Channel_Proxy* p = static_cast<Channel_Proxy*>(c);
    Event_System_AL* s = p->system;
    // A ring handle that was never given out still has voice -1 and ends here.
    if (!s || p->voice < 0 || p->voice >= static_cast<int>(s->voices.size()))
        return -1;
    const Voice& v = s->voices[static_cast<size_t>(p->voice)];
    // A handle made in generation 3 is refused once the voice is at 4, even if another sound plays
    // there by then. Handles from getChannel skip that test and fail only while the voice is free.
    if (v.owner == VOICE_FREE || (!p->any_generation && v.generation != p->generation))
        return -1;
    return p->voice;
}

// The voice of a handle for the calls that steer a played sound (not an event's voice).
int Resolve_Sound_Channel(FMOD::Channel* c)
{
    const int voice = Resolve_Channel(c);
    if (voice < 0)
        return -1;
    // getChannel can name a voice that an event is using. Refusing it here keeps the calls that
    // change a channel from overriding what the event set.
    return static_cast<Channel_Proxy*>(c)->system->voices[static_cast<size_t>(voice)].owner == VOICE_CHANNEL
               ? voice : -1;
}

} // namespace

namespace FMOD {

// Fixed answers that are not asked of the device; null outputs are skipped.
FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* minfrequency, int* maxfrequency,
                                  FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    if (id != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (caps)
        *caps = 0;
    if (minfrequency)
        *minfrequency = 8000;
    if (maxfrequency)
        *maxfrequency = 192000;
    if (controlpanelspeakermode)
        *controlpanelspeakermode = FMOD_SPEAKERMODE_STEREO;
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    // OpenAL chooses the layout from the device; stereo is all the layer asks of it.
    if (Owner(this)->initialized)
        return FMOD_ERR_INITIALIZED;
    return speakermode == FMOD_SPEAKERMODE_STEREO ? FMOD_OK : FMOD_ERR_UNSUPPORTED;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    if (!speakermode)
        return FMOD_ERR_INVALID_PARAM;
    *speakermode = FMOD_SPEAKERMODE_STEREO;
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    *group = Owner(this)->Master_Group();
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    Event_System_AL* s = Owner(this);
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    auto g = std::make_unique<Channel_Group_AL>();
    g->system = s;
    g->name = name ? name : "";
    // New groups hang under the master, so a null parent marks the master alone; addGroup and
    // release depend on that.
    g->parent = s->Master_Group();
    *group = g.get();
    s->channel_groups.push_back(std::move(g));
    return FMOD_OK;
}

FMOD_RESULT System::createStream(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO*, Sound** sound)
{
    Event_System_AL* s = Owner(this);
    if (!name || !sound)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    const std::string path = s->media_path + name;
    // Opened only to report a missing or unreadable file now rather than at the first play. It
    // closes with this call, and playSound opens the file anew each time, so one sound can run on
    // several channels at once.
    Ogg_File probe;
    FMOD_RESULT r = probe.Open(path);
    if (r != FMOD_OK)
        return r;
    auto made = std::make_unique<Sound_AL>();
    made->system = s;
    made->path = path;
    made->mode = mode;
    *sound = made.get();
    s->sounds.push_back(std::move(made));
    return FMOD_OK;
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    Event_System_AL* s = Owner(this);
    // Asking for a particular channel is not supported; the voice is always chosen here.
    if (channelid != FMOD_CHANNEL_FREE || !sound)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    Sound_AL* snd = static_cast<Sound_AL*>(sound);
    const int index = s->Take_Voice();
    if (index < 0)
        return FMOD_ERR_CHANNEL_ALLOC;
    // The file is opened before this method changes the voice or its source, so a failure needs no
    // undoing.
    auto file = std::make_unique<Ogg_File>();
    FMOD_RESULT r = file->Open(snd->path);
    if (r != FMOD_OK)
        return r;
    Voice& v = s->voices[static_cast<size_t>(index)];
    // The source may last have played a 3-D event. Placing it on the listener with no roll-off and
    // normal pitch clears what that left behind.
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(v.source, AL_POSITION, 0, 0, 0);
    alSource3f(v.source, AL_VELOCITY, 0, 0, 0);
    alSourcef(v.source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(v.source, AL_PITCH, 1.0f);
    v.owner = VOICE_CHANNEL;
    v.sound = snd;
    v.group = s->Master_Group();
    v.volume = 1.0f;
    v.streaming = true;
    // Needs the owner, group and volume set above, and comes before Start so the first samples are
    // not heard at the previous user's gain.
    s->Apply_Gain(index);
    if (!s->feeder->Start(index, v.source, std::move(file), (snd->mode & FMOD_LOOP_NORMAL) != 0, paused)) {
        // Cleared first so that Free_Voice sees a voice the feeder is not serving.
        v.streaming = false;
        s->Free_Voice(index);
        return FMOD_ERR_FILE_BAD;
    }
    // A caller may pass null and let the sound play without a handle. The index wraps with the
    // ring: (16383 + 1) % 16384 is 0.
    if (channel) {
        Channel_Proxy& p = s->channel_ring[s->channel_ring_next];
        s->channel_ring_next = static_cast<uint32_t>((s->channel_ring_next + 1) % s->channel_ring.size());
        p.voice = index;
        p.generation = v.generation;
        p.any_generation = false;
        *channel = &p;
    }
    return FMOD_OK;
}

// Counts the voices in use by events as well as by channels, paused ones included.
FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    if (!channels)
        return FMOD_ERR_INVALID_PARAM;
    const auto& voices = Owner(this)->voices;
    *channels = static_cast<int>(std::count_if(voices.begin(), voices.end(),
                                               [](const Voice& v) { return v.owner != VOICE_FREE; }));
    return FMOD_OK;
}

FMOD_RESULT System::getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total)
{
    // Nothing is measured; each output the caller asked for gets zero.
    for (float* f : {dsp, stream, geometry, update, total})
        if (f)
            *f = 0.0f;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    if (bufferlength)
        *bufferlength = static_cast<unsigned int>(Owner(this)->output.Get_Block_Frames());
    if (numbuffers)
        *numbuffers = 1;
    return FMOD_OK;
}

FMOD_RESULT System::getHardwareChannels(int* numhardwarechannels)
{
    // Reports none because the voices are all counted as software channels.
    if (!numhardwarechannels)
        return FMOD_ERR_INVALID_PARAM;
    *numhardwarechannels = 0;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* numsoftwarechannels)
{
    // The number of sources init really made, which can be below the number asked for and is 0
    // before init.
    if (!numsoftwarechannels)
        return FMOD_ERR_INVALID_PARAM;
    *numsoftwarechannels = static_cast<int>(Owner(this)->voices.size());
    return FMOD_OK;
}

FMOD_RESULT System::getVersion(unsigned int* version)
{
    if (!version)
        return FMOD_ERR_INVALID_PARAM;
    *version = FMOD_VERSION;
    return FMOD_OK;
}

FMOD_RESULT System::getChannel(int channelid, Channel** channel)
{
    Event_System_AL* s = Owner(this);
    if (!channel || channelid < 0 || channelid >= static_cast<int>(s->voices.size()))
        return FMOD_ERR_INVALID_PARAM;
    Voice& v = s->voices[static_cast<size_t>(channelid)];
    // The voice must be in use now, but the handle follows the voice and will later refer to
    // whatever plays on it.
    if (v.owner == VOICE_FREE)
        return FMOD_ERR_INVALID_HANDLE;
    *channel = &v.index_proxy;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    Channel_Group_AL* self = static_cast<Channel_Group_AL*>(this);
    Channel_Group_AL* child = static_cast<Channel_Group_AL*>(group);
    if (!child || child->parent == nullptr)
        return FMOD_ERR_INVALID_PARAM; // the master group stays the root
    // Walks up from this group. With master > A > B, B.addGroup(A) meets A on the way and is
    // refused, as is adding a group to itself; otherwise Chain_Volume would never end.
    for (const Channel_Group_AL* g = self; g; g = g->parent)
        if (g == child)
            return FMOD_ERR_INVALID_PARAM; // would make a loop
    // A group has one parent, so this also takes the child out of its former group.
    child->parent = self;
    self->system->Apply_All_Gains();
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    Channel_Group_AL* g = static_cast<Channel_Group_AL*>(this);
    // Negative values become 0 and there is no upper limit, unlike Channel::setVolume, which stops
    // at 1.
    g->volume = std::max(volume, 0.0f);
    g->system->Apply_All_Gains();
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::release()
{
    Channel_Group_AL* g = static_cast<Channel_Group_AL*>(this);
    Event_System_AL* s = g->system;
    if (!g->parent)
        return FMOD_ERR_INVALID_PARAM;
    // Voices and sub-groups move to the master group, not to this group's own parent. It has to
    // happen before the erase, or they would point at a deleted group.
    for (Voice& v : s->voices)
        if (v.group == g)
            v.group = s->Master_Group();
    for (auto& other : s->channel_groups)
        if (other->parent == g)
            other->parent = s->Master_Group();
    // The list owns the group, so the erase destroys this object; from here on only s and no
    // member may be used.
    s->channel_groups.erase(std::find_if(s->channel_groups.begin(), s->channel_groups.end(),
                                         [g](const std::unique_ptr<Channel_Group_AL>& p) { return p.get() == g; }));
    s->Apply_All_Gains();
    return FMOD_OK;
}

FMOD_RESULT Channel::isVirtual(bool* isvirtual)
{
    if (!isvirtual)
        return FMOD_ERR_INVALID_PARAM;
    // A voice has a source of its own for as long as it is in use, so a live handle is never
    // virtual.
    if (Resolve_Channel(this) < 0)
        return FMOD_ERR_INVALID_HANDLE;
    *isvirtual = false;
    return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    const int voice = Resolve_Sound_Channel(this);
    if (voice < 0)
        return FMOD_ERR_INVALID_HANDLE;
    Event_System_AL* s = static_cast<Channel_Proxy*>(this)->system;
    // Null puts the channel back into the master group.
    s->voices[static_cast<size_t>(voice)].group = group ? static_cast<Channel_Group_AL*>(group) : s->Master_Group();
    s->Apply_Gain(voice);
    return FMOD_OK;
}

FMOD_RESULT Channel::stop()
{
    const int voice = Resolve_Sound_Channel(this);
    if (voice < 0)
        return FMOD_ERR_INVALID_HANDLE;
    // Freeing the voice bumps its generation, so this handle is refused from the next call on.
    static_cast<Channel_Proxy*>(this)->system->Free_Voice(voice);
    return FMOD_OK;
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    const int voice = Resolve_Sound_Channel(this);
    if (voice < 0)
        return FMOD_ERR_INVALID_HANDLE;
    // A mode with neither loop bit changes nothing and still succeeds; with both set, looping
    // wins.
    if (mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_OFF))
        static_cast<Channel_Proxy*>(this)->system->feeder->Set_Loop(voice, (mode & FMOD_LOOP_NORMAL) != 0);
    return FMOD_OK;
}

FMOD_RESULT Channel::setVolume(float volume)
{
    const int voice = Resolve_Sound_Channel(this);
    if (voice < 0)
        return FMOD_ERR_INVALID_HANDLE;
    Event_System_AL* s = static_cast<Channel_Proxy*>(this)->system;
    s->voices[static_cast<size_t>(voice)].volume = std::clamp(volume, 0.0f, 1.0f);
    s->Apply_Gain(voice);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPriority(int priority)
{
    const int voice = Resolve_Sound_Channel(this);
    if (voice < 0)
        return FMOD_ERR_INVALID_HANDLE;
    // 256 is allowed as well as 0. The value is stored and does not affect the sound.
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    static_cast<Channel_Proxy*>(this)->system->voices[static_cast<size_t>(voice)].priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    if (!isplaying)
        return FMOD_ERR_INVALID_PARAM;
    // Uses the wider lookup, so an event's voice can be asked about too. A finished sound reports
    // false until update frees its voice; after that the handle is invalid.
    const int voice = Resolve_Channel(this);
    if (voice < 0)
        return FMOD_ERR_INVALID_HANDLE;
    Event_System_AL* s = static_cast<Channel_Proxy*>(this)->system;
    const Voice& v = s->voices[static_cast<size_t>(voice)];
    bool done;
    if (v.streaming) {
        done = s->feeder->Is_Done(voice);
    } else {
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        // A paused source is not stopped, so it counts as playing.
        done = state == AL_STOPPED;
    }
    *isplaying = !done;
    return FMOD_OK;
}

FMOD_RESULT Sound::release()
{
    Sound_AL* snd = static_cast<Sound_AL*>(this);
    Event_System_AL* s = snd->system;
    // The channels playing this sound are ended first, because their voices hold a pointer to it.
    // The owner is tested too, since the sound field has meaning only for channels.
    for (size_t i = 0; i < s->voices.size(); ++i)
        if (s->voices[i].owner == VOICE_CHANNEL && s->voices[i].sound == snd)
            s->Free_Voice(static_cast<int>(i));
    // Destroys this object, which is why the system pointer was copied out at the top.
    s->sounds.erase(std::find_if(s->sounds.begin(), s->sounds.end(),
                                 [snd](const std::unique_ptr<Sound_AL>& p) { return p.get() == snd; }));
    return FMOD_OK;
}

} // namespace FMOD
