// The event system: set-up, manifest loading, the per-step update, listener, reverb and shut-down.
#include "AL_Event_System.h"

#include "Sound_Log.h"

#include <AL/efx.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace JQZ_Sound_AL {

namespace {

// Builds the event system's objects, steps them and tears them down. init opens the output, makes
// the voices' sources and sizes the handle rings; load then turns a manifest into categories,
// sample records, events and groups, and update steps the voices that are in use. The lists of
// unique pointers own the objects, while the links between them are raw pointers that last until
// release. The media path goes into file names as they are looked up, so it has to be set before
// load. Listener, reverb, load and update calls are refused until init has succeeded.
constexpr size_t EVENT_RING_SIZE = 1u << 18;
// 1u << 14 is 16384 handles. playSound gives them out in turn, so an old handle still points at
// memory the system owns and is rewritten only after a full turn.
constexpr size_t CHANNEL_RING_SIZE = 1u << 14;
constexpr long MAX_MANIFEST_BYTES = 4 * 1024 * 1024;
constexpr int MAX_VOICES = 256;

// The cast is unchecked; it holds because FMOD_EventSystem_Create makes an Event_System_AL.
Event_System_AL* Impl(FMOD::EventSystem* s) { return static_cast<Event_System_AL*>(s); }

// Sets why on every path, so the caller can tell a missing file from an unreadable or oversized
// one. After a failure out may hold part of the text.
bool Read_Text_File(const std::string& path, std::string* out, FMOD_RESULT* why)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *why = FMOD_ERR_FILE_NOTFOUND;
        return false;
    }
    out->clear();
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
        out->append(chunk, got);
        // The limit is tested after each chunk, so at most one chunk beyond 4 MiB (4194304 bytes)
        // is held before the file is refused.
        if (out->size() > size_t(MAX_MANIFEST_BYTES)) {
            std::fclose(f);
            Sound_Log(SOUND_LOG_ERROR, "Event manifest '%s' is larger than %ld bytes", path.c_str(),
                      MAX_MANIFEST_BYTES);
            *why = FMOD_ERR_FILE_BAD;
            return false;
        }
    }
    // fread returns 0 at the end of the file and on an error alike. ferror tells them apart and
    // has to be asked before fclose.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    *why = failed ? FMOD_ERR_FILE_BAD : FMOD_OK;
    return !failed;
}

} // namespace

// Master_Category and Master_Group read element 0 without a check, so both roots are made here,
// before anything else can be added to the lists.
Event_System_AL::Event_System_AL()
{
    system.owner = this;
    auto master = std::make_unique<Category_AL>();
    master->system = this;
    master->name = "master";
    categories.push_back(std::move(master));
    auto group = std::make_unique<Channel_Group_AL>();
    group->system = this;
    group->name = "master";
    channel_groups.push_back(std::move(group));
}

Event_System_AL::~Event_System_AL()
{
    // Threads stop before the sources and the context they use go away.
    loader.Shut_Down();
    if (feeder)
        feeder->Stop_Thread();
    // Voices are freed while the feeder object and the context still exist; the feeder is
    // destroyed only after this loop.
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i].owner != VOICE_FREE)
            Free_Voice(static_cast<int>(i));
    feeder.reset();
    // Without a successful init there is no context to make OpenAL calls in. Sources go before
    // buffers because OpenAL refuses to delete a buffer that is still attached to a source.
    if (initialized) {
        for (Voice& v : voices)
            alDeleteSources(1, &v.source);
        for (auto& entry : samples)
            if (entry.second->buffer)
                alDeleteBuffers(1, &entry.second->buffer);
    }
    output.Close();
}

// A 32-bit xorshift step. The state must never be 0, which would map to 0 for ever; from a
// non-zero seed it cannot get there, since each of the three steps is reversible.
uint32_t Event_System_AL::Next_Random()
{
    random_state ^= random_state << 13;
    random_state ^= random_state >> 17;
    random_state ^= random_state << 5;
    return random_state;
}

Category_AL* Event_System_AL::Make_Category(const std::string& path)
{
    Category_AL* node = Master_Category();
    size_t start = 0;
    // For "sfx/ui" the first turn takes characters 0 to 2 and sets start to 4. The second finds no
    // slash, takes "ui" and sets start to 7, past the size of 6, which ends the loop with "ui" as
    // the result.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(start, slash - start);
        Category_AL* next = nullptr;
        for (Category_AL* c : node->children)
            if (c->name == part)
                next = c;
        if (!next) {
            auto made = std::make_unique<Category_AL>();
            made->system = this;
            made->parent = node;
            made->name = part;
            next = made.get();
            // The parent keeps a plain pointer and categories owns the node. Growing that vector
            // moves the unique pointers, not the nodes, so the links hold.
            node->children.push_back(next);
            categories.push_back(std::move(made));
        }
        node = next;
        start = slash + 1;
    }
    return node;
}

Sample_Data* Event_System_AL::Get_Sample(const std::string& file, bool stream)
{
    std::string path = media_path + file;
    // The prefix keeps two records for a file that one event streams and another decodes whole.
    // Events that want the same file in the same way share one record.
    std::string key = (stream ? "s:" : "d:") + path;
    auto found = samples.find(key);
    if (found != samples.end())
        return found->second.get();
    auto sample = std::make_unique<Sample_Data>();
    sample->path = path;
    sample->stream = stream;
    Sample_Data* raw = sample.get();
    samples.emplace(key, std::move(sample));
    return raw;
}

} // namespace JQZ_Sound_AL

using namespace JQZ_Sound_AL;

// Opens no device; that waits for init. The caller owns the object and gives it back through
// release.
FMOD_RESULT FMOD_EventSystem_Create(FMOD::EventSystem** eventsystem)
{
    if (!eventsystem)
        return FMOD_ERR_INVALID_PARAM;
    *eventsystem = new Event_System_AL();
    return FMOD_OK;
}

namespace FMOD {

FMOD_RESULT EventSystem::getVersion(unsigned int* version)
{
    if (!version)
        return FMOD_ERR_INVALID_PARAM;
    *version = FMOD_VERSION;
    return FMOD_OK;
}

FMOD_RESULT EventSystem::getSystemObject(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = &Impl(this)->system;
    return FMOD_OK;
}

// Flags and driver data are ignored. A second call after success is refused, but after a failed
// open the feeder is dropped and init can be tried again.
FMOD_RESULT EventSystem::init(int maxchannels, FMOD_INITFLAGS, void*, FMOD_EVENT_INITFLAGS)
{
    Event_System_AL* s = Impl(this);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels < 1 || maxchannels > MAX_VOICES)
        return FMOD_ERR_INVALID_PARAM;
    // The feeder comes first because the output keeps a pointer to it, which Render uses to pump
    // the streams.
    s->feeder = std::make_unique<Stream_Feeder>(maxchannels);
    if (!s->output.Open(s->feeder.get())) {
        Sound_Log(SOUND_LOG_ERROR, "OpenAL could not open even a silent output");
        s->feeder.reset();
        return FMOD_ERR_UNINITIALIZED;
    }
    // Clears any older error, so the check in the loop speaks for alGenSources alone.
    alGetError();
    for (int i = 0; i < maxchannels; ++i) {
        Voice v;
        alGenSources(1, &v.source);
        // Running out of sources is not a failure: init goes on with those already made, and
        // voices.size() is the real limit from then on.
        if (alGetError() != AL_NO_ERROR)
            break;
        v.index_proxy.system = s;
        v.index_proxy.voice = i;
        // getChannel hands out the address of this member, so voices must not be resized once init
        // is done.
        v.index_proxy.any_generation = true;
        s->voices.push_back(v);
    }
    // Handles are addresses of ring elements, so the rings get their full size once, here.
    s->event_ring.resize(EVENT_RING_SIZE);
    s->channel_ring.resize(CHANNEL_RING_SIZE);
    for (Channel_Proxy& p : s->channel_ring)
        p.system = s;
    // With a manual loopback Render pumps the feeder itself before each block, so no thread runs
    // beside it.
    if (s->output.Get_Kind() != OUTPUT_MANUAL_LOOPBACK)
        s->feeder->Start_Thread();
    s->initialized = true;
    return FMOD_OK;
}

FMOD_RESULT EventSystem::setMediaPath(const char* path)
{
    if (!path)
        return FMOD_ERR_INVALID_PARAM;
    std::string p = path;
    // "snd" becomes "snd/", while an empty path stays empty. Records and sounds already made keep
    // the full path they were built with.
    if (!p.empty() && p.back() != '/' && p.back() != '\\')
        p += '/';
    Impl(this)->media_path = p;
    return FMOD_OK;
}

FMOD_RESULT EventSystem::load(const char* name, FMOD_EVENT_LOADINFO*, EventProject** project)
{
    Event_System_AL* s = Impl(this);
    if (!name)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // A name that is already loaded returns the existing project. The comparison uses the name as
    // given, without the media path, so changing that path does not cause a reload.
    for (auto& p : s->projects)
        if (p->file_name == name) {
            if (project)
                *project = p.get();
            return FMOD_OK;
        }
    const std::string path = s->media_path + name;
    std::string text;
    FMOD_RESULT why = FMOD_OK;
    if (!Read_Text_File(path, &text, &why))
        return why;
    Event_Manifest manifest;
    // Reading and parsing come before any change to the system, so a bad manifest leaves nothing
    // half loaded.
    if (!Parse_Event_Manifest(text, path.c_str(), &manifest))
        return FMOD_ERR_FILE_BAD;

    auto proj = std::make_unique<Project_AL>();
    proj->system = s;
    proj->file_name = name;
    for (const std::string& c : manifest.categories)
        s->Make_Category(c);
    for (Event_Definition& def : manifest.events) {
        auto ev = std::make_unique<Event_Runtime>();
        ev->project = proj.get();
        // The id is the index the event is about to take. With 10 events loaded, the first event
        // of the next project gets system_id 10 and project_index 0.
        ev->system_id = static_cast<uint32_t>(s->events.size());
        ev->project_index = static_cast<int>(proj->events.size());
        ev->category = s->Make_Category(def.category);
        for (const std::string& file : def.sounds)
            ev->sounds.push_back(s->Get_Sample(file, def.stream));
        ev->pool.resize(static_cast<size_t>(def.max_playbacks));
        ev->info_proxy.event = ev.get();
        // def is emptied by this move, so its category, sounds and pool size are read above and
        // the group name below comes from ev->def.
        ev->def = std::move(def);
        Group_AL* group = nullptr;
        for (auto& g : proj->groups)
            if (g->name == ev->def.group)
                group = g.get();
        if (!group) {
            proj->groups.push_back(std::make_unique<Group_AL>());
            group = proj->groups.back().get();
            group->project = proj.get();
            group->name = ev->def.group;
        }
        group->events.push_back(ev.get());
        proj->events.push_back(ev.get());
        // Has to come last, because ev is null after the move and the group and project lists take
        // their pointers from it.
        s->events.push_back(std::move(ev));
    }
    for (Reverb_Definition& r : manifest.reverbs)
        s->reverbs.push_back(std::move(r));
    if (project)
        *project = proj.get();
    s->projects.push_back(std::move(proj));
    return FMOD_OK;
}

FMOD_RESULT EventSystem::getNumEvents(int* numevents)
{
    if (!numevents)
        return FMOD_ERR_INVALID_PARAM;
    *numevents = static_cast<int>(Impl(this)->events.size());
    return FMOD_OK;
}

FMOD_RESULT EventSystem::update()
{
    Event_System_AL* s = Impl(this);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // One clock reading serves the whole step, so all voices are judged at the same moment.
    const double now = s->output.Now();
    for (size_t i = 0; i < s->voices.size(); ++i) {
        Voice& v = s->voices[i];
        if (v.owner == VOICE_EVENT) {
            // True means the instance has ended, so the gain is recomputed only for one that goes
            // on, which lets a running stop fade be heard.
            if (!s->Advance_Instance(v.event, v.instance, now))
                s->Apply_Gain(static_cast<int>(i));
        } else if (v.owner == VOICE_CHANNEL) {
            ALint state = AL_STOPPED;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            // A streaming source also stops when its queue runs dry, so the feeder decides there.
            // For other sources a paused state is not AL_STOPPED, and the voice is kept.
            bool done = v.streaming ? s->feeder->Is_Done(static_cast<int>(i)) : state == AL_STOPPED;
            if (done)
                s->Free_Voice(static_cast<int>(i));
        }
    }
    return FMOD_OK;
}

FMOD_RESULT EventSystem::getEventBySystemID(unsigned int systemid, FMOD_EVENT_MODE mode, Event** event)
{
    Event_System_AL* s = Impl(this);
    if (!event)
        return FMOD_ERR_INVALID_PARAM;
    if (systemid >= s->events.size())
        return FMOD_ERR_EVENT_NOTFOUND;
    return s->New_Instance(s->events[systemid].get(), mode, event);
}

FMOD_RESULT EventSystem::getCategory(const char* name, EventCategory** category)
{
    Event_System_AL* s = Impl(this);
    if (!name || !category)
        return FMOD_ERR_INVALID_PARAM;
    if (std::strcmp(name, "master") == 0) {
        *category = s->Master_Category();
        return FMOD_OK;
    }
    // Searches one level only. Names are split at slashes when made, so a path such as "sfx/ui"
    // matches nothing here.
    for (Category_AL* c : s->Master_Category()->children)
        if (c->name == name) {
            *category = c;
            return FMOD_OK;
        }
    return FMOD_ERR_EVENT_NOTFOUND;
}

FMOD_RESULT EventSystem::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                                 const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    Event_System_AL* s = Impl(this);
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // Left-handed in, right-handed out: z flips sign.
    if (pos)
        alListener3f(AL_POSITION, pos->x, pos->y, -pos->z);
    if (vel)
        alListener3f(AL_VELOCITY, vel->x, vel->y, -vel->z);
    // OpenAL takes forward and up as one set of six floats, so the current set is read first and a
    // null argument keeps its half. Forward (0, 0, 1) is stored as (0, 0, -1).
    if (forward || up) {
        ALfloat orientation[6];
        alGetListenerfv(AL_ORIENTATION, orientation);
        if (forward) {
            orientation[0] = forward->x;
            orientation[1] = forward->y;
            orientation[2] = -forward->z;
        }
        if (up) {
            orientation[3] = up->x;
            orientation[4] = up->y;
            orientation[5] = -up->z;
        }
        alListenerfv(AL_ORIENTATION, orientation);
    }
    return FMOD_OK;
}

FMOD_RESULT EventSystem::getNumReverbPresets(int* numpresets)
{
    if (!numpresets)
        return FMOD_ERR_INVALID_PARAM;
    *numpresets = static_cast<int>(Impl(this)->reverbs.size());
    return FMOD_OK;
}

FMOD_RESULT EventSystem::getReverbPresetByIndex(int index, FMOD_REVERB_PROPERTIES* props, char** name)
{
    Event_System_AL* s = Impl(this);
    if (index < 0 || index >= static_cast<int>(s->reverbs.size()))
        return FMOD_ERR_INVALID_PARAM;
    Reverb_Definition& r = s->reverbs[static_cast<size_t>(index)];
    if (props)
        *props = r.props;
    // Points into the stored preset: the caller must not free it, nor keep it across another load,
    // which may move the presets.
    if (name)
        *name = r.name.data();
    return FMOD_OK;
}

FMOD_RESULT EventSystem::setReverbProperties(const FMOD_REVERB_PROPERTIES* props)
{
    Event_System_AL* s = Impl(this);
    if (!props || props->Instance != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    s->output.Set_Reverb(*props);
    return FMOD_OK;
}

// Ends the object itself, and with it every handle, category, group and project it gave out.
FMOD_RESULT EventSystem::release()
{
    delete Impl(this);
    return FMOD_OK;
}

} // namespace FMOD
