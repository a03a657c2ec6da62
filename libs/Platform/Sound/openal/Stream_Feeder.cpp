// Decodes streams ahead of playback and restarts sources that ran dry.
#include "Stream_Feeder.h"

#include <chrono>

namespace JQZ_Sound_AL {

namespace {
// Keeps a short queue of OpenAL buffers per streaming voice filled with decoded Ogg data. Start
// fills and queues the first buffers; after that Pump, called by Run's thread or directly, has
// Refill take back played buffers and Fill decode into them again. Slots and the shared scratch
// buffer are guarded by m_mutex, which Fill and Refill expect their callers to hold.
constexpr int STREAM_BUFFER_FRAMES = 8192;
// Must match the size of Slot::buffers. At 44100 Hz four buffers of 8192 frames hold about 743 ms,
// which is how late a feeding pass may come before the sound breaks off.
constexpr int STREAM_BUFFERS = 4;
} // namespace

// The scratch takes 8192 frames of two channels, 16384 values, so Fill relies on mono or stereo
// files.
Stream_Feeder::Stream_Feeder(int voices) : m_slots(static_cast<size_t>(voices)),
    m_scratch(static_cast<size_t>(STREAM_BUFFER_FRAMES) * 2) {}

Stream_Feeder::~Stream_Feeder()
{
    // The thread must end before the members it uses are destroyed.
    Stop_Thread();
    for (size_t i = 0; i < m_slots.size(); ++i)
        Stop(static_cast<int>(i));
}

void Stream_Feeder::Start_Thread()
{
    if (m_thread.joinable())
        return;
    m_quit = false;
    m_thread = std::thread([this] { Run(); });
}

void Stream_Feeder::Stop_Thread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void Stream_Feeder::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        lock.unlock();
        Pump();
        lock.lock();
        m_wake.wait_for(lock, std::chrono::milliseconds(15), [this] { return m_quit; });
    }
}

bool Stream_Feeder::Fill(Slot& slot, ALuint buffer)
{
    const int channels = slot.file->Get_Channels();
    int frames = 0;
    bool rewound = false;
    while (frames < STREAM_BUFFER_FRAMES && !slot.at_end) {
        // A short read counts as the end of the file. A looped file of 3000 frames fills one
        // buffer with 3000, 3000 and 2192 frames, so the seam falls inside a buffer without a gap.
        int got = slot.file->Read_Frames(m_scratch.data() + frames * channels, STREAM_BUFFER_FRAMES - frames);
        frames += got;
        if (got > 0)
            rewound = false;
        if (frames < STREAM_BUFFER_FRAMES) {
            // An empty or broken file must not spin here forever.
            if (slot.loop && !rewound && !slot.file->Has_Failed() && slot.file->Rewind())
                rewound = true;
            else
                slot.at_end = true;
        }
    }
    if (frames == 0)
        return false;
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, m_scratch.data(),
                 frames * channels * 2, slot.file->Get_Rate());
    return alGetError() == AL_NO_ERROR;
}

bool Stream_Feeder::Start(int voice, ALuint source, std::unique_ptr<Ogg_File> file, bool loop, bool paused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (voice < 0 || voice >= static_cast<int>(m_slots.size()) || !file)
        return false;
    Slot& slot = m_slots[voice];
    alGetError();
    alGenBuffers(STREAM_BUFFERS, slot.buffers);
    if (alGetError() != AL_NO_ERROR)
        return false;
    slot.source = source;
    slot.file = std::move(file);
    slot.loop = loop;
    slot.at_end = false;
    slot.active = true;
    // A source with a static buffer refuses queueing, and looping in OpenAL would repeat the queue
    // instead of using it up; Fill does the looping.
    alSourcei(source, AL_BUFFER, 0);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    int queued = 0;
    for (int i = 0; i < STREAM_BUFFERS && Fill(slot, slot.buffers[i]); ++i, ++queued)
        alSourceQueueBuffers(source, 1, &slot.buffers[i]);
    if (!paused && queued > 0)
        alSourcePlay(source);
    return true;
}

void Stream_Feeder::Stop(int voice)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (voice < 0 || voice >= static_cast<int>(m_slots.size()) || !m_slots[voice].active)
        return;
    Slot& slot = m_slots[voice];
    alSourceStop(slot.source);
    alSourcei(slot.source, AL_BUFFER, 0); // unqueues everything
    // Buffers still attached to a source cannot be deleted, hence the stop and detach before; the
    // fresh Slot then destroys the Ogg_File.
    alDeleteBuffers(STREAM_BUFFERS, slot.buffers);
    slot = Slot();
}

void Stream_Feeder::Set_Loop(int voice, bool loop)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (voice >= 0 && voice < static_cast<int>(m_slots.size()) && m_slots[voice].active) {
        m_slots[voice].loop = loop;
    }
}

bool Stream_Feeder::Is_Done(int voice)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (voice < 0 || voice >= static_cast<int>(m_slots.size()) || !m_slots[voice].active)
        return true;
    const Slot& slot = m_slots[voice];
    ALint state = AL_STOPPED;
    alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
    // at_end is needed as well, because a source that ran dry between passes is also stopped.
    return slot.at_end && state == AL_STOPPED;
}

void Stream_Feeder::Refill(Slot& slot)
{
    ALint processed = 0;
    alGetSourcei(slot.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(slot.source, 1, &buffer);
        // A buffer not filled stays out of the queue, but its name remains in slot.buffers for
        // Stop to delete.
        if (!slot.at_end && Fill(slot, buffer))
            alSourceQueueBuffers(slot.source, 1, &buffer);
    }
}

void Stream_Feeder::Pump()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Slot& slot : m_slots) {
        if (!slot.active)
            continue;
        ALint before = AL_STOPPED;
        alGetSourcei(slot.source, AL_SOURCE_STATE, &before);
        Refill(slot);
        // A source already stopped had played everything: what is queued now is fresh data after
        // the feeder was late, so go on with it.
        ALint queued = 0;
        alGetSourcei(slot.source, AL_BUFFERS_QUEUED, &queued);
        if (before == AL_STOPPED && queued > 0)
            alSourcePlay(slot.source);
    }
}

} // namespace JQZ_Sound_AL
