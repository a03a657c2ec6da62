// Event instances (pools, stale handles, start, stop fades, 3-D) and the project, group and category calls.
#include "AL_Event_System.h"

#include <AL/efx.h>

#include <algorithm>

namespace JQZ_Sound_AL {

// Carries an event from handle to audible source and back. A handle names an event, a pool slot
// and a generation, and is resolved to a live instance before the instance is used; starting that
// instance binds it to a voice, which owns an OpenAL source. Instances move from ready to playing,
// perhaps through a stop fade, and ending one frees its voice and raises the slot's generation so
// that old handles go stale. Loudness is worked out afresh from instance, event, category and
// master volumes whenever one changes here. Sample data must be loaded before a start can succeed.
float Category_AL::Chain_Volume() const
{
    float v = 1.0f;
    // Multiplies from this category up to the root: 0.4 under a parent at 0.5 gives 0.2, and a
    // zero anywhere silences everything beneath it.
    for (const Category_AL* c = this; c; c = c->parent)
        v *= c->volume;
    return v;
}

// A category counts as within itself, so stopping one also covers events attached directly to it.
bool Category_AL::Is_Within(const Category_AL* ancestor) const
{
    for (const Category_AL* c = this; c; c = c->parent)
        if (c == ancestor)
            return true;
    return false;
}

// Sums up the event's sounds. One still queued or loading makes the whole event loading; otherwise
// one ready sound is enough, even beside failed ones. Error needs a failure and nothing ready, and
// an event without sounds gives 0.
FMOD_EVENT_STATE Event_Runtime::Data_State() const
{
    bool any_ready = false, any_failed = false;
    for (const Sample_Data* s : sounds) {
        // Read once, so the tests below agree on one value even if loading moves the state on
        // meanwhile.
        const int st = s->state;
        if (st == SAMPLE_QUEUED || st == SAMPLE_LOADING)
            return FMOD_EVENT_STATE_LOADING;
        any_ready |= st == SAMPLE_READY;
        any_failed |= st == SAMPLE_FAILED;
    }
    if (any_ready)
        return FMOD_EVENT_STATE_READY;
    return any_failed ? FMOD_EVENT_STATE_ERROR : 0;
}

// Turns a handle into its instance, or null when it names no slot or an instance that has ended.
// The result points into the pool, and End_Instance resets that entry in place, so do not rely on
// its contents after a call that may end it.
Event_Instance* Event_System_AL::Resolve(Event_Proxy* proxy)
{
    if (!proxy->event || proxy->slot < 0 || proxy->slot >= static_cast<int>(proxy->event->pool.size()))
        return nullptr;
    Event_Instance& inst = proxy->event->pool[static_cast<size_t>(proxy->slot)];
    if (inst.generation != proxy->generation || inst.state == INSTANCE_FREE)
        return nullptr;
    return &inst;
}

// Only finds a voice and does not reserve it: the voice stays free until the caller sets its
// owner. Returns -1 when all are in use.
int Event_System_AL::Take_Voice()
{
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i].owner == VOICE_FREE)
            return static_cast<int>(i);
    return -1;
}

// Silences a voice and resets everything but its source, its index proxy and a raised generation.
// The instance that used it still holds the index, so the caller must clear or reset that.
void Event_System_AL::Free_Voice(int index)
{
    Voice& v = voices[static_cast<size_t>(index)];
    // The feeder lets go first, so it cannot refill the queue of a source being emptied.
    if (v.streaming)
        feeder->Stop(index);
    // OpenAL refuses to change the buffer of a playing or paused source, so the stop has to come
    // before the detach.
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    // Start_Instance sets a reverb send only for 3-D events and never clears it for others, so a
    // reused source would otherwise keep its echo.
    if (output.Get_Reverb_Slot())
        alSource3i(v.source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    Voice fresh;
    fresh.source = v.source;
    fresh.generation = v.generation + 1;
    fresh.index_proxy = v.index_proxy;
    v = fresh;
}

// Frees the voice, if there is one, and resets the slot. The voice goes first because the reset
// forgets its index.
void Event_System_AL::End_Instance(Event_Runtime* event, int slot)
{
    Event_Instance& inst = event->pool[static_cast<size_t>(slot)];
    if (inst.voice >= 0)
        Free_Voice(inst.voice);
    // Carried over the reset and raised: a handle holding generation 4 no longer matches once the
    // slot is at 5, even when the slot is in use again.
    const uint32_t generation = inst.generation + 1;
    inst = Event_Instance();
    inst.generation = generation;
}

// Ends an instance whose sound or fade has run out, and returns true if it did; the caller must
// then treat the instance as gone. Ready instances are left alone, as they have not begun.
bool Event_System_AL::Advance_Instance(Event_Runtime* event, int slot, double now)
{
    Event_Instance& inst = event->pool[static_cast<size_t>(slot)];
    if (inst.state != INSTANCE_PLAYING && inst.state != INSTANCE_STOPPING)
        return false;
    bool over = false;
    if (inst.voice >= 0) {
        const Voice& v = voices[static_cast<size_t>(inst.voice)];
        if (v.streaming) {
            over = feeder->Is_Done(inst.voice);
        } else {
            // Starting from AL_STOPPED means that a query that writes nothing counts as finished.
            ALint state = AL_STOPPED;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            over = state == AL_STOPPED;
        }
    }
    // With a fade of 0.5 s begun at 10.0 the instance ends at 10.5, even if the sound loops or has
    // more to play.
    if (inst.state == INSTANCE_STOPPING && now - inst.fade_start >= event->def.stop_fade)
        over = true;
    if (over)
        End_Instance(event, slot);
    return over;
}

// Computes a voice's whole gain from its sources instead of adjusting the old one, so it can be
// called at any time and repeated. The owner and instance fields must be set before the call.
void Event_System_AL::Apply_Gain(int index)
{
    Voice& v = voices[static_cast<size_t>(index)];
    float gain = 0.0f;
    if (v.owner == VOICE_EVENT) {
        const Event_Runtime* ev = v.event;
        const Event_Instance& inst = ev->pool[static_cast<size_t>(v.instance)];
        gain = inst.volume * ev->def.volume * ev->category->Chain_Volume() * Master_Group()->Chain_Volume();
        if (inst.state == INSTANCE_STOPPING && ev->def.stop_fade > 0.0f) {
            // Linear fade: 0.25 s into a 0.5 s fade leaves 0.5, so a gain of 0.4 becomes 0.2. The
            // clamp covers the time between the fade's end and the instance being ended.
            const double left = 1.0 - (output.Now() - inst.fade_start) / ev->def.stop_fade;
            gain *= static_cast<float>(std::clamp(left, 0.0, 1.0));
        }
    } else if (v.owner == VOICE_CHANNEL) {
        gain = v.volume * (v.group ? v.group->Chain_Volume() : Master_Group()->Chain_Volume());
    }
    // OpenAL rejects a negative gain, and an instance's volume is stored just as the caller gave
    // it.
    alSourcef(v.source, AL_GAIN, std::max(gain, 0.0f));
}

void Event_System_AL::Apply_All_Gains()
{
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i].owner != VOICE_FREE)
            Apply_Gain(static_cast<int>(i));
}

void Event_System_AL::Apply_Position(int index, const Event_Instance& inst)
{
    const ALuint src = voices[static_cast<size_t>(index)].source;
    // FMOD's default axes are left-handed and OpenAL's right-handed, so z changes sign: (1, 2, 3)
    // becomes (1, 2, -3). Velocity must flip too, or Doppler shifts would run the wrong way.
    alSource3f(src, AL_POSITION, inst.position.x, inst.position.y, -inst.position.z);
    alSource3f(src, AL_VELOCITY, inst.velocity.x, inst.velocity.y, -inst.velocity.z);
}

// Picks a loaded sound, takes a voice, sets up its source and plays it. Data still loading gives
// FMOD_ERR_NOTREADY, and the instance stays as it was so the caller can try again.
FMOD_RESULT Event_System_AL::Start_Instance(Event_Runtime* ev, int slot)
{
    Event_Instance& inst = ev->pool[static_cast<size_t>(slot)];
    const FMOD_EVENT_STATE data = ev->Data_State();
    if (data & FMOD_EVENT_STATE_LOADING)
        return FMOD_ERR_NOTREADY;
    if (!(data & FMOD_EVENT_STATE_READY))
        return FMOD_ERR_FILE_BAD;
    if (inst.voice >= 0) {
        // Starting again restarts from the beginning.
        Free_Voice(inst.voice);
        inst.voice = -1;
    }
    // One of the event's sounds at random, skipping any that failed to load.
    const size_t count = ev->sounds.size();
    // The count is not zero here, since a ready state needs at least one sound. With three sounds
    // and a first of 2, the order tried is 2, 0, 1.
    const size_t first = Next_Random() % count;
    Sample_Data* sample = nullptr;
    for (size_t i = 0; i < count && !sample; ++i) {
        Sample_Data* s = ev->sounds[(first + i) % count];
        if (s->state == SAMPLE_READY)
            sample = s;
    }
    if (!sample)
        return FMOD_ERR_FILE_BAD;
    const int index = Take_Voice();
    if (index < 0)
        return FMOD_ERR_CHANNEL_ALLOC;
    Voice& v = voices[static_cast<size_t>(index)];
    const ALuint src = v.source;
    alSourcef(src, AL_PITCH, 1.0f);
    if (ev->def.is_3d) {
        alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(src, AL_REFERENCE_DISTANCE, ev->def.min_distance);
        alSourcef(src, AL_MAX_DISTANCE, ev->def.max_distance);
        alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
        Apply_Position(index, inst);
        if (output.Get_Reverb_Slot())
            alSource3i(src, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(output.Get_Reverb_Slot()), 0,
                       AL_FILTER_NULL);
    } else {
        // A source fixed at the listener with no rolloff plays without direction or distance loss.
        // Position and rolloff are set each time because the source may last have served a 3-D
        // event.
        alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(src, AL_POSITION, 0, 0, 0);
        alSource3f(src, AL_VELOCITY, 0, 0, 0);
        alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
    }
    v.owner = VOICE_EVENT;
    v.event = ev;
    v.instance = slot;
    inst.voice = index;
    inst.state = INSTANCE_PLAYING;
    // Stamped again at the start, so among playing instances age counts from the latest start, not
    // from when the handle was given out.
    inst.order = ++order_counter;
    // Comes after the owner and instance fields, which it reads, and before playback, so the first
    // samples already have the right level.
    Apply_Gain(index);
    if (sample->stream) {
        auto file = std::make_unique<Ogg_File>();
        v.streaming = true;
        if (file->Open(sample->path) != FMOD_OK ||
            !feeder->Start(index, src, std::move(file), ev->def.loop, inst.paused)) {
            // Cleared so that Free_Voice, reached through End_Instance, does not stop a stream the
            // feeder never started. The handle is stale after this failure.
            v.streaming = false;
            End_Instance(ev, slot);
            return FMOD_ERR_FILE_BAD;
        }
    } else {
        alSourcei(src, AL_BUFFER, static_cast<ALint>(sample->buffer));
        alSourcei(src, AL_LOOPING, ev->def.loop ? AL_TRUE : AL_FALSE);
        if (!inst.paused)
            alSourcePlay(src);
        else
            alSourcePause(src);
    }
    return FMOD_OK;
}

// Hands out a handle to a ready instance, starting or queuing the load of its sounds first.
// Information-only requests get the event's shared description handle and neither load nor take a
// slot.
FMOD_RESULT Event_System_AL::New_Instance(Event_Runtime* ev, FMOD_EVENT_MODE mode, FMOD::Event** out)
{
    if (mode & FMOD_EVENT_INFOONLY) {
        *out = &ev->info_proxy;
        return FMOD_OK;
    }
    if (!(mode & FMOD_EVENT_NONBLOCKING))
        for (Sample_Data* s : ev->sounds)
            loader.Load_Now(s);
    else
        for (Sample_Data* s : ev->sounds)
            loader.Queue(s);
    // A free slot first, then the oldest one handed out but never started, then the limit decides.
    int slot = -1;
    // The largest value lets the first candidate of each kind win its comparison. With playing
    // orders 7 and 9, the slot with 7 is the oldest.
    uint64_t oldest_ready = UINT64_MAX, oldest_playing = UINT64_MAX;
    int ready_slot = -1, playing_slot = -1;
    for (size_t i = 0; i < ev->pool.size() && slot < 0; ++i) {
        Event_Instance& inst = ev->pool[i];
        if (inst.state == INSTANCE_FREE)
            slot = static_cast<int>(i);
        else if (inst.state == INSTANCE_READY && inst.order < oldest_ready) {
            oldest_ready = inst.order;
            ready_slot = static_cast<int>(i);
        } else if (inst.state != INSTANCE_READY && inst.order < oldest_playing) {
            oldest_playing = inst.order;
            playing_slot = static_cast<int>(i);
        }
    }
    if (slot < 0)
        slot = ready_slot;
    // Every slot is playing or stopping. LIMIT_FAIL refuses the new instance; otherwise the oldest
    // sound is cut off without its fade.
    if (slot < 0) {
        if (ev->def.on_limit == LIMIT_FAIL)
            return FMOD_ERR_EVENT_FAILED;
        slot = playing_slot;
    }
    // Makes the handles of a displaced instance stale. On a free slot it only resets the entry and
    // raises the generation.
    End_Instance(ev, slot);
    Event_Instance& inst = ev->pool[static_cast<size_t>(slot)];
    inst.state = INSTANCE_READY;
    inst.order = ++order_counter;
    // A handle still naming a live instance is not reused: its holder may still steer that sound.
    for (size_t tries = 0; tries < event_ring.size() && Resolve(&event_ring[event_ring_next]); ++tries)
        event_ring_next = static_cast<uint32_t>((event_ring_next + 1) % event_ring.size());
    Event_Proxy& proxy = event_ring[event_ring_next];
    event_ring_next = static_cast<uint32_t>((event_ring_next + 1) % event_ring.size());
    proxy.event = ev;
    proxy.slot = slot;
    proxy.generation = inst.generation;
    *out = &proxy;
    return FMOD_OK;
}

} // namespace JQZ_Sound_AL

using namespace JQZ_Sound_AL;

namespace {

Event_Proxy* Proxy(FMOD::Event* e) { return static_cast<Event_Proxy*>(e); }
// Follows the event pointer unchecked, so the proxy must name an event; New_Instance fills in
// event and slot together.
Event_System_AL* Owner(Event_Proxy* p) { return p->event->project->system; }

// Information-only handles answer one error, stale ones another.
FMOD_RESULT Find_Instance(FMOD::Event* e, Event_Instance** out)
{
    Event_Proxy* p = Proxy(e);
    // A negative slot with an event is a description handle; without one the proxy names nothing.
    if (p->slot < 0)
        return p->event ? FMOD_ERR_EVENT_INFOONLY : FMOD_ERR_INVALID_HANDLE;
    *out = Owner(p)->Resolve(p);
    return *out ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

} // namespace

namespace FMOD {

// On a playing instance this restarts the sound, and on a fading one it reports success while the
// fade goes on.
FMOD_RESULT Event::start()
{
    Event_Instance* inst = nullptr;
    FMOD_RESULT r = Find_Instance(this, &inst);
    if (r != FMOD_OK)
        return r;
    Event_Proxy* p = Proxy(this);
    if (inst->state == INSTANCE_STOPPING)
        return FMOD_OK; // a stop already under way is not undone
    return Owner(p)->Start_Instance(p->event, p->slot);
}

// Ends the instance at once if it never started, has no fade or the caller wants it immediate;
// otherwise begins the fade, which Advance_Instance completes. Repeating a normal stop during a
// fade leaves its start time alone, so the fade does not grow longer.
FMOD_RESULT Event::stop(bool immediate)
{
    Event_Instance* inst = nullptr;
    FMOD_RESULT r = Find_Instance(this, &inst);
    if (r != FMOD_OK)
        return r;
    Event_Proxy* p = Proxy(this);
    Event_System_AL* s = Owner(p);
    if (inst->state == INSTANCE_READY || immediate || p->event->def.stop_fade <= 0.0f) {
        s->End_Instance(p->event, p->slot);
    } else if (inst->state == INSTANCE_PLAYING) {
        inst->state = INSTANCE_STOPPING;
        inst->fade_start = s->output.Now();
    }
    return FMOD_OK;
}

// The volume is kept even with no voice, and Start_Instance applies it later.
FMOD_RESULT Event::setVolume(float volume)
{
    Event_Instance* inst = nullptr;
    FMOD_RESULT r = Find_Instance(this, &inst);
    if (r != FMOD_OK)
        return r;
    inst->volume = volume;
    if (inst->voice >= 0)
        Owner(Proxy(this))->Apply_Gain(inst->voice);
    return FMOD_OK;
}

FMOD_RESULT Event::getVolume(float* volume)
{
    Event_Instance* inst = nullptr;
    FMOD_RESULT r = Find_Instance(this, &inst);
    if (r != FMOD_OK)
        return r;
    if (!volume)
        return FMOD_ERR_INVALID_PARAM;
    *volume = inst->volume;
    return FMOD_OK;
}

FMOD_RESULT Event::setPaused(bool paused)
{
    Event_Instance* inst = nullptr;
    FMOD_RESULT r = Find_Instance(this, &inst);
    if (r != FMOD_OK)
        return r;
    // Acts only on a change, because alSourcePlay on a source already playing would restart it
    // from the beginning.
    if (inst->paused != paused && inst->voice >= 0) {
        const ALuint src = Owner(Proxy(this))->voices[static_cast<size_t>(inst->voice)].source;
        if (paused)
            alSourcePause(src);
        else
            alSourcePlay(src);
    }
    inst->paused = paused;
    return FMOD_OK;
}

// A null argument leaves the earlier value in place, and the orientation is ignored. Values set
// before the start are kept and applied when the voice is set up.
FMOD_RESULT Event::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity, const FMOD_VECTOR*)
{
    Event_Instance* inst = nullptr;
    FMOD_RESULT r = Find_Instance(this, &inst);
    if (r != FMOD_OK)
        return r;
    if (position)
        inst->position = *position;
    if (velocity)
        inst->velocity = *velocity;
    Event_Proxy* p = Proxy(this);
    if (inst->voice >= 0 && p->event->def.is_3d)
        Owner(p)->Apply_Position(inst->voice, *inst);
    return FMOD_OK;
}

// Not a pure query: it may end the instance, so code that polls it sees FMOD_ERR_INVALID_HANDLE
// once the sound is over. A loaded, sounding instance reports ready, playing and channels active
// together.
FMOD_RESULT Event::getState(FMOD_EVENT_STATE* state)
{
    if (!state)
        return FMOD_ERR_INVALID_PARAM;
    Event_Proxy* p = Proxy(this);
    if (p->slot < 0) {
        if (!p->event)
            return FMOD_ERR_INVALID_HANDLE;
        *state = p->event->Data_State() | FMOD_EVENT_STATE_INFOONLY;
        return FMOD_OK;
    }
    Event_System_AL* s = Owner(p);
    Event_Instance* inst = s->Resolve(p);
    // An instance whose sound or fade ran out since the last update ends now.
    if (inst && s->Advance_Instance(p->event, p->slot, s->output.Now()))
        inst = nullptr;
    if (!inst)
        return FMOD_ERR_INVALID_HANDLE;
    FMOD_EVENT_STATE st = p->event->Data_State();
    if (inst->state == INSTANCE_PLAYING || inst->state == INSTANCE_STOPPING)
        st |= FMOD_EVENT_STATE_PLAYING;
    if (inst->voice >= 0)
        st |= FMOD_EVENT_STATE_CHANNELSACTIVE;
    *state = st;
    return FMOD_OK;
}

// Works for description handles and live instances, and each output may be null. The name points
// into the event's own string, so the caller must neither change nor free it.
FMOD_RESULT Event::getInfo(int* index, char** name, FMOD_EVENT_INFO* info)
{
    Event_Proxy* p = Proxy(this);
    if (!p->event || (p->slot >= 0 && !Owner(p)->Resolve(p)))
        return FMOD_ERR_INVALID_HANDLE;
    if (index)
        *index = p->event->project_index;
    if (name)
        *name = p->event->def.name.data();
    if (info)
        info->systemid = p->event->system_id;
    return FMOD_OK;
}

FMOD_RESULT Event::getPropertyByIndex(int propertyindex, void* value, bool)
{
    Event_Proxy* p = Proxy(this);
    if (!p->event || (p->slot >= 0 && !Owner(p)->Resolve(p)))
        return FMOD_ERR_INVALID_HANDLE;
    // The maximum number of playbacks is the one property answered, and value must point to an
    // int.
    if (propertyindex != FMOD_EVENTPROPERTY_MAX_PLAYBACKS || !value)
        return FMOD_ERR_INVALID_PARAM;
    *static_cast<int*>(value) = p->event->def.max_playbacks;
    return FMOD_OK;
}

FMOD_RESULT EventProject::getNumGroups(int* numgroups)
{
    if (!numgroups)
        return FMOD_ERR_INVALID_PARAM;
    *numgroups = static_cast<int>(static_cast<Project_AL*>(this)->groups.size());
    return FMOD_OK;
}

// The project keeps ownership of the group; the caller gets a plain pointer.
FMOD_RESULT EventProject::getGroupByIndex(int index, bool, EventGroup** group)
{
    Project_AL* p = static_cast<Project_AL*>(this);
    if (!group || index < 0 || index >= static_cast<int>(p->groups.size()))
        return FMOD_ERR_INVALID_PARAM;
    *group = p->groups[static_cast<size_t>(index)].get();
    return FMOD_OK;
}

FMOD_RESULT EventProject::getNumEvents(int* numevents)
{
    if (!numevents)
        return FMOD_ERR_INVALID_PARAM;
    *numevents = static_cast<int>(static_cast<Project_AL*>(this)->events.size());
    return FMOD_OK;
}

FMOD_RESULT EventProject::getEventByProjectID(int projectid, FMOD_EVENT_MODE, Event** event)
{
    Project_AL* p = static_cast<Project_AL*>(this);
    if (!event || projectid < 0 || projectid >= static_cast<int>(p->events.size()))
        return FMOD_ERR_INVALID_PARAM;
    // Every mode gives the description handle: asking after loading must not take an instance.
    *event = &p->events[static_cast<size_t>(projectid)]->info_proxy;
    return FMOD_OK;
}

// Loads or queues the sounds of every event in the group. The result is OK even if a sound fails
// to load; that shows later in the event's state or when it is started.
FMOD_RESULT EventGroup::loadEventData(FMOD_EVENT_RESOURCE, FMOD_EVENT_MODE mode)
{
    Group_AL* g = static_cast<Group_AL*>(this);
    Sample_Loader& loader = g->project->system->loader;
    for (Event_Runtime* ev : g->events)
        for (Sample_Data* s : ev->sounds) {
            if (mode & FMOD_EVENT_NONBLOCKING)
                loader.Queue(s);
            else
                loader.Load_Now(s);
        }
    return FMOD_OK;
}

// Searches direct children only, so a deeper category takes one call per level.
FMOD_RESULT EventCategory::getCategory(const char* name, EventCategory** category)
{
    if (!name || !category)
        return FMOD_ERR_INVALID_PARAM;
    for (Category_AL* c : static_cast<Category_AL*>(this)->children)
        if (c->name == name) {
            *category = c;
            return FMOD_OK;
        }
    return FMOD_ERR_EVENT_NOTFOUND;
}

FMOD_RESULT EventCategory::setVolume(float volume)
{
    Category_AL* c = static_cast<Category_AL*>(this);
    c->volume = std::max(volume, 0.0f);
    // Categories nest, so voices of events further down may change too; recomputing all of them
    // makes the new volume heard at once.
    c->system->Apply_All_Gains();
    return FMOD_OK;
}

// Cuts off playing and fading events in this category and those beneath it, without a fade. Ready
// instances survive, so their handles can still be started.
FMOD_RESULT EventCategory::stopAllEvents()
{
    Category_AL* c = static_cast<Category_AL*>(this);
    Event_System_AL* s = c->system;
    for (auto& ev : s->events)
        if (ev->category->Is_Within(c))
            for (size_t i = 0; i < ev->pool.size(); ++i)
                if (ev->pool[i].state == INSTANCE_PLAYING || ev->pool[i].state == INSTANCE_STOPPING)
                    s->End_Instance(ev.get(), static_cast<int>(i));
    return FMOD_OK;
}

} // namespace FMOD
