// Sound data of events: decoded whole into OpenAL buffers, in the background or at once.
#pragma once

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace JQZ_Sound_AL {

/// Where a sample's data stands.
enum Sample_State { SAMPLE_NOT_REQUESTED, SAMPLE_QUEUED, SAMPLE_LOADING, SAMPLE_READY, SAMPLE_FAILED };

/// One sound file an event plays; shared by every event naming the same file.
struct Sample_Data {
    std::string path;                        ///< file name with the media path
    bool stream = false;                     ///< only checked at load; decoded while playing
    std::atomic<int> state{SAMPLE_NOT_REQUESTED}; ///< Sample_State; written under the loader's lock
    ALuint buffer = 0;                       ///< the decoded data (not for streams); valid once READY
};

/// Decodes samples on a thread of its own, or on the caller's when it cannot wait.
class Sample_Loader {
public:
    Sample_Loader();
    ~Sample_Loader();
    Sample_Loader(const Sample_Loader&) = delete;
    Sample_Loader& operator=(const Sample_Loader&) = delete;

    /// Queues a sample not yet requested for the loader thread.
    void Queue(Sample_Data* sample);
    /// Returns once the sample is READY or FAILED, decoding it here when the thread has not started it.
    void Load_Now(Sample_Data* sample);
    /// While held, the thread takes no new work (tests watch the LOADING state this way).
    void Set_Held(bool held);
    /// Stops and joins the thread; queued samples stay unloaded.
    void Shut_Down();

private:
    void Run();
    void Decode(Sample_Data* sample);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Sample_Data*> m_queue;
    std::thread m_thread;
    bool m_held = false;
    bool m_quit = false;
};

} // namespace JQZ_Sound_AL
