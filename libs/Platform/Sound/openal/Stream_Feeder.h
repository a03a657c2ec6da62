// Streaming voices: Ogg files decoded a few buffers ahead into OpenAL buffer queues.
#pragma once

#include "Ogg_File.h"

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace JQZ_Sound_AL {

/// Keeps the queues of streaming voices filled; one slot per voice.
class Stream_Feeder {
public:
    /// Slots for voice indices 0 .. voices-1.
    explicit Stream_Feeder(int voices);
    ~Stream_Feeder();

    /// Feeds from a thread of its own every few milliseconds (the main thread may stall).
    void Start_Thread();
    /// Stops and joins the thread.
    void Stop_Thread();
    /// Queues the first buffers of file on source and plays it unless paused; false on failure.
    bool Start(int voice, ALuint source, std::unique_ptr<Ogg_File> file, bool loop, bool paused);
    /// Stops the source and frees the voice's stream.
    void Stop(int voice);
    /// Loop on or off from now on.
    void Set_Loop(int voice, bool loop);
    /// True once the file has ended and the source has played everything queued.
    bool Is_Done(int voice);
    /// One feeding pass over every stream.
    void Pump();

private:
    struct Slot {
        bool active = false;
        bool loop = false;
        bool at_end = false;
        ALuint source = 0;
        ALuint buffers[4] = {};
        std::unique_ptr<Ogg_File> file;
    };
    bool Fill(Slot& slot, ALuint buffer);
    void Refill(Slot& slot);
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Slot> m_slots;
    std::vector<int16_t> m_scratch;
    std::thread m_thread;
    bool m_quit = false;
};

} // namespace JQZ_Sound_AL
