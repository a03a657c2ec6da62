// The loader: the thread that reads windows of the stream file into 32 stream buffers.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Files/Streams.h"
#include "String/String.h"
#include "Thread/Mutex.h"
#include "Thread/Thread.h"

#include <atomic>
#include <deque>

namespace JQZ_Streamer_Nov_2004 {

/// Sizes of the loader's memory.
struct Stream_Config {
    static constexpr JQZ_ORVO::u32 stream_buffer_memory_allocation = 0x400000; ///< all windows, 4 MB
    static constexpr JQZ_ORVO::u32 stream_buffer_size = 0x20000;               ///< one window, 128 KB
    static constexpr JQZ_ORVO::u32 stream_buffer_units = 2048;                 ///< units per window
    static constexpr JQZ_ORVO::u32 stream_buffer_count = 32;                   ///< windows
};

/// One window of the file. The loader thread owns it while in_use is clear, the streamer while set.
struct Stream_Buffer {
    JQZ_ORVO::u8* mem;                 ///< start of the window's memory
    JQZ_ORVO::u8* mem_end;             ///< mem + 128 KB
    JQZ_ORVO::u32 first_unit;          ///< unit index of the byte at mem
    JQZ_ORVO::u32 bytes_read;          ///< bytes of the file the last read put at mem
    std::atomic<JQZ_ORVO::u8> in_use;  ///< set by the loader when fresh, cleared by the streamer
};

/// A pending read: the first unit and the count of units, or -1 for the whole block there.
struct Stream_Request {
    JQZ_ORVO::u32 first_unit; ///< unit index
    JQZ_ORVO::s32 count;      ///< units, or -1: the length in the block's header
};

/// Loader states.
enum Loader_State : JQZ_ORVO::s32 {
    Loader_State_Normal = 0, ///< working
    Loader_State_Failed = 2, ///< waiting for a retry signal, or the file is invalid
};

class Loader : public JQZ_Thread_Nov_2004::Thread {
public:
    /// Builds the buffers and starts the thread, which opens the file at once.
    explicit Loader(const JQZ_ORVO::String& file_name);
    /// Stops and joins the thread, then frees the buffers.
    ~Loader() override;

    const char* Name() const override { return "Streamer loader thread"; }
    void Run() override;
    void Request_Stop() override { m_stop.store(1); }

    /// Appends a request and signals the thread (any thread; re-entrant under the list lock).
    void Post_Request(JQZ_ORVO::u32 first_unit, JQZ_ORVO::s32 count);
    /// Hands a buffer back to the loader.
    void Release_Buffer(Stream_Buffer& buffer);
    /// Requests not yet served.
    JQZ_ORVO::u32 Get_Pending_Count();
    /// Lets a failed loader try again (three more attempts).
    void Signal_Retry() { m_retry_semaphore.Signal(); }

    /// Buffer i, 0 to 31.
    Stream_Buffer& Get_Buffer(JQZ_ORVO::u32 i) { return m_stream_bufs[i]; }
    /// 0 working, 2 failed.
    JQZ_ORVO::s32 Get_State() const { return m_state.load(); }
    /// True while a window is being read.
    bool Is_Reading() const { return m_reading.load() != 0; }
    /// Requests posted since construction.
    JQZ_ORVO::u32 Get_Posted_Count() const { return m_posted.load(); }
    /// A counter that stays 0.
    JQZ_ORVO::u32 Get_Idle_Count() const { return 0; }
    /// The file's size in bytes; 0 until the file is open and valid.
    JQZ_ORVO::u32 Get_File_Size() const { return m_file_size.load(); }

private:
    void Init_Stream_Buffers();
    void Open_Stream_File();
    bool Try_Open();
    bool Pick_Request(JQZ_ORVO::u32 position, Stream_Request& out);
    Stream_Buffer& Find_Free_Buffer();
    void Read_Window(Stream_Buffer& b, const Stream_Request& q);
    bool Try_Read(Stream_Buffer& b, JQZ_ORVO::u32 first_unit, JQZ_ORVO::u32 bytes);
    bool Wait_For_Retry();
    void Post_Continuation(const Stream_Request& r, const Stream_Buffer& b);

    JQZ_ORVO::u8* m_raw_stream_memory = nullptr;
    Stream_Buffer m_stream_bufs[Stream_Config::stream_buffer_count];
    JQZ_Thread_Nov_2004::Mutex m_list_lock;
    std::deque<Stream_Request> m_requests;
    JQZ_Thread_Nov_2004::Semaphore m_request_semaphore;
    JQZ_Thread_Nov_2004::Semaphore m_free_semaphore;
    JQZ_Thread_Nov_2004::Semaphore m_retry_semaphore;
    std::atomic<JQZ_ORVO::s32> m_state{Loader_State_Normal};
    std::atomic<JQZ_ORVO::u8> m_reading{0};
    std::atomic<JQZ_ORVO::u8> m_stop{0};
    std::atomic<JQZ_ORVO::u32> m_file_size{0};
    std::atomic<JQZ_ORVO::u32> m_posted{0};
    JQZ_ORVO::String m_file_name;
    JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_I> m_file;
    JQZ_ORVO::Ref_Ptr<JQZ_Thread_Nov_2004::Thread_Handle> m_thread;
};

} // namespace JQZ_Streamer_Nov_2004
