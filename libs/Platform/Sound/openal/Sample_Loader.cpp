// The background loader: a queue of samples, one thread, and a way for the main thread to wait.
#include "Sample_Loader.h"

#include "Ogg_File.h"
#include "Sound_Log.h"

#include <algorithm>

namespace JQZ_Sound_AL {

// Takes samples from requested to decoded, either on one worker thread or on the thread of a
// caller that cannot wait. Queue appends to a deque and wakes Run, which takes samples in order;
// Load_Now pulls a waiting sample out of the deque and decodes it itself, or waits on m_done when
// another thread has begun. Both paths mark the sample LOADING under m_mutex and then call Decode
// without the lock, so no sample is decoded twice.
Sample_Loader::Sample_Loader()
{
    // Started in the body, not the initializer list, because m_held and m_quit are declared after
    // m_thread and Run reads them at once.
    m_thread = std::thread([this] { Run(); });
}

Sample_Loader::~Sample_Loader()
{
    Shut_Down();
}

void Sample_Loader::Shut_Down()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        // Queued samples go back to unrequested; one the thread is already decoding is finished
        // before the join returns.
        for (Sample_Data* s : m_queue)
            s->state = SAMPLE_NOT_REQUESTED;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void Sample_Loader::Queue(Sample_Data* sample)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first request counts, so a FAILED sample is not tried again, and nothing enters
        // the queue after m_quit.
        if (sample->state != SAMPLE_NOT_REQUESTED || m_quit)
            return;
        sample->state = SAMPLE_QUEUED;
        m_queue.push_back(sample);
    }
    m_wake.notify_one();
}

void Sample_Loader::Load_Now(Sample_Data* sample)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // QUEUED is set and left together with the deque entry under the lock, so the find always
    // succeeds.
    if (sample->state == SAMPLE_QUEUED)
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), sample));
    if (sample->state == SAMPLE_NOT_REQUESTED || sample->state == SAMPLE_QUEUED) {
        sample->state = SAMPLE_LOADING;
        // Decode locks m_mutex itself to store the result, so holding it here would deadlock.
        lock.unlock();
        Decode(sample);
        lock.lock();
        m_done.notify_all();
        return;
    }
    m_done.wait(lock, [sample] { return sample->state == SAMPLE_READY || sample->state == SAMPLE_FAILED; });
}

void Sample_Loader::Set_Held(bool held)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = held;
    }
    m_wake.notify_all();
}

void Sample_Loader::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Quit is tested apart from the hold, so a held thread can still be joined.
        m_wake.wait(lock, [this] { return m_quit || (!m_held && !m_queue.empty()); });
        if (m_quit)
            return;
        Sample_Data* sample = m_queue.front();
        m_queue.pop_front();
        sample->state = SAMPLE_LOADING;
        lock.unlock();
        Decode(sample);
        lock.lock();
        m_done.notify_all();
    }
}

void Sample_Loader::Decode(Sample_Data* sample)
{
    int result = SAMPLE_FAILED;
    if (sample->stream) {
        // Streams are decoded while they play; loading only proves the file is readable.
        Ogg_File file;
        FMOD_RESULT r = file.Open(sample->path);
        if (r == FMOD_OK)
            result = SAMPLE_READY;
        else
            Sound_Log(SOUND_LOG_ERROR, "Cannot read sound '%s': %s", sample->path.c_str(), FMOD_ErrorString(r));
    } else {
        Decoded_Sound pcm;
        if (Decode_Ogg_File(sample->path, &pcm) == FMOD_OK) {
            ALuint buffer = 0;
            alGetError();
            alGenBuffers(1, &buffer);
            if (alGetError() == AL_NO_ERROR) {
                alBufferData(buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                             pcm.samples.data(), static_cast<ALsizei>(pcm.samples.size() * 2), pcm.rate);
                if (alGetError() == AL_NO_ERROR) {
                    sample->buffer = buffer;
                    result = SAMPLE_READY;
                } else {
                    alDeleteBuffers(1, &buffer);
                }
            }
            if (result != SAMPLE_READY)
                Sound_Log(SOUND_LOG_ERROR, "Cannot keep sound '%s' in the mixer", sample->path.c_str());
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    sample->state = result; // publishes buffer to the main thread
}

} // namespace JQZ_Sound_AL
