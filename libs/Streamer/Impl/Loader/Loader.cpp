// The loader thread: opens the stream file, sweeps its requests forward and reads windows.
#include "Streamer/Loader.h"

#include "Core/Log.h"
#include "Exceptions/Assert.h"
#include "Exceptions/Exception.h"
#include "Mem/Aligned_Alloc.h"
#include "PLAT_IO/Posix_File_System_IO.h"
#include "Streamer/Stream_File_Header.h"
#include "Thread/Thread_Starter.h"

#include <cstdint>
#include <exception>

namespace JQZ_Streamer_Nov_2004 {

using namespace JQZ_ORVO;

namespace {

// Runs a background thread that turns queued unit requests into filled stream buffers.
// Post_Request adds to a locked list and signals; Run picks the next request in file order, waits
// for a free buffer, reads a window into it and queues the part of the block that lies past the
// window. Setting in_use hands the buffer to the streamer, and Release_Buffer hands it back. One
// semaphore counts requests, one counts free buffers, and a third parks the thread after repeated
// open or read errors.
constexpr u32 Window_Units = Stream_Config::stream_buffer_units;

} // namespace

Loader::Loader(const String& file_name) : m_file_name(file_name)
{
    Init_Stream_Buffers();
    // One signal per buffer makes the semaphore count the free buffers. The thread starts last
    // because it uses both.
    for (u32 i = 0; i < Stream_Config::stream_buffer_count; ++i)
        m_free_semaphore.Signal();
    m_thread = JQZ_Thread_Nov_2004::Get_Thread_Starter()->Start(this, JQZ_Thread_Nov_2004::Priority_Above_Normal);
}

Loader::~Loader()
{
    // The stop flag goes up before the signals, so the thread sees it on waking from any of its
    // three waits. The buffers are freed after the join because a read may still be filling one.
    m_stop.store(1);
    m_request_semaphore.Signal();
    m_free_semaphore.Signal();
    m_retry_semaphore.Signal();
    m_thread.Reset(); // joins the thread
    Aligned_Free(m_raw_stream_memory);
}

void Loader::Init_Stream_Buffers()
{
    constexpr u32 align = 64;
    m_raw_stream_memory = static_cast<u8*>(Aligned_Alloc(Stream_Config::stream_buffer_memory_allocation, align));
    if (!m_raw_stream_memory) {
        JQZ_ASSERT_MSG(m_raw_stream_memory, "Loader: OUT OF MEMORY");
        throw std::bad_alloc();
    }
    for (u32 i = 0; i < Stream_Config::stream_buffer_count; ++i) {
        Stream_Buffer& b = m_stream_bufs[i];
        b.mem = m_raw_stream_memory + i * Stream_Config::stream_buffer_size;
        b.mem_end = b.mem + Stream_Config::stream_buffer_size;
        b.first_unit = 0;
        b.bytes_read = 0;
        b.in_use.store(0);
        JQZ_ASSERT(i == 0 || m_stream_bufs[i - 1].mem_end == m_stream_bufs[i].mem);
        // The buffers lie end to end in one allocation, so this holds only while the buffer size
        // is a multiple of 64.
        JQZ_ASSERT(reinterpret_cast<uintptr_t>(m_stream_bufs[i].mem) % align == 0);
        JQZ_ASSERT(m_stream_bufs[i].mem >= m_raw_stream_memory);
        JQZ_ASSERT(m_stream_bufs[i].mem_end <= m_raw_stream_memory + Stream_Config::stream_buffer_memory_allocation);
    }
}

// Parks the loader thread in the failed state until the retry semaphore is signalled. False means
// the loader is stopping, and the state then stays failed.
bool Loader::Wait_For_Retry()
{
    m_state.store(Loader_State_Failed);
    m_retry_semaphore.Wait();
    if (m_stop.load())
        return false;
    m_state.store(Loader_State_Normal);
    return true;
}

bool Loader::Try_Open()
{
    try {
        m_file.Reset();
        Owner_Ptr<File_System_IO> fs = JQZ_PLAT_IO_Dec_2005::Create_File_System_IO(".");
        m_file = fs->Open_Read(m_file_name.C_Str());
        const u32 size = m_file->Get_Size();
        // Requests count whole units, so an empty file or one with a partial last unit is refused.
        // Returning true ends the attempts, and the failed state keeps Run out of its loop.
        if (size == 0 || size % Stream_Unit_Size != 0) {
            JQZ_LOG("Invalid looking stream file!");
            m_state.store(Loader_State_Failed);
            return true; // opened, but the thread reads nothing more
        }
        m_file_size.store(size);
        return true;
    } catch (const Exception&) {
    } catch (const std::exception&) {
    }
    m_file.Reset();
    return false;
}

void Loader::Open_Stream_File()
{
    u32 attempts = 0;
    for (;;) {
        // Three attempts run back to back; then the thread waits for a retry, which grants three
        // more.
        if (attempts > 2) {
            if (!Wait_For_Retry())
                return;
            attempts = 0;
        }
        ++attempts;
        if (Try_Open())
            return;
    }
}

void Loader::Run()
{
    Open_Stream_File();
    u32 position = 0;
    while (!m_stop.load() && m_state.load() != Loader_State_Failed) {
        m_request_semaphore.Wait();
        if (m_stop.load())
            break;
        Stream_Request q;
        if (!Pick_Request(position, q))
            continue;
        const u32 file_units = m_file_size.load() / Stream_Unit_Size;
        if (q.first_unit >= file_units) {
            // No window holds such a unit; the streamer fails the block when it sees the file size.
            JQZ_LOG_ERROR("Stream request beyond the end of the file: unit %u of %u", q.first_unit, file_units);
            continue;
        }
        m_free_semaphore.Wait();
        if (m_stop.load())
            break;
        Stream_Buffer& b = Find_Free_Buffer();
        Read_Window(b, q);
        if (m_stop.load())
            break;
        Post_Continuation(q, b);
        // This comes last: from here on the streamer may read the buffer and give it back, while
        // Post_Continuation still needed the header bytes in it.
        b.in_use.store(1, std::memory_order_release);
        position = b.first_unit + Window_Units;
    }
    m_file.Reset();
}

// Sweeps forward: the nearest request at or after position wins, and if none is ahead the sweep
// restarts at the lowest unit. With requests at 40, 90 and 120 and position 100, the distances are
// -60, -10 and 20, so 120 is taken; without it, 40.
bool Loader::Pick_Request(u32 position, Stream_Request& out)
{
    JQZ_Thread_Nov_2004::Scoped_Lock lock(m_list_lock);
    if (m_requests.empty())
        return false;
    size_t best = m_requests.size();
    size_t lowest = 0;
    for (size_t i = 0; i < m_requests.size(); ++i) {
        const s32 d = static_cast<s32>(m_requests[i].first_unit - position);
        if (d >= 0 && (best == m_requests.size() ||
                       d < static_cast<s32>(m_requests[best].first_unit - position)))
            best = i;
        if (m_requests[i].first_unit < m_requests[lowest].first_unit)
            lowest = i;
    }
    if (best == m_requests.size())
        best = lowest;
    out = m_requests[best];
    m_requests.erase(m_requests.begin() + static_cast<std::ptrdiff_t>(best));
    return true;
}

Stream_Buffer& Loader::Find_Free_Buffer()
{
    for (Stream_Buffer& b : m_stream_bufs)
        if (!b.in_use.load(std::memory_order_acquire))
            return b;
    // The free-buffer semaphore counts free buffers, so one is always found.
    JQZ_ASSERT_MSG(false, "Loader: no free stream buffer");
    return m_stream_bufs[0];
}

bool Loader::Try_Read(Stream_Buffer& b, u32 first_unit, u32 bytes)
{
    try {
        m_file->Set_Position(first_unit * Stream_Unit_Size);
        m_file->Read_Exact(b.mem, bytes);
        b.first_unit = first_unit;
        b.bytes_read = bytes;
        return true;
    } catch (const Exception&) {
    } catch (const std::exception&) {
    }
    return false;
}

void Loader::Read_Window(Stream_Buffer& b, const Stream_Request& q)
{
    m_reading.store(1);
    const u32 size = m_file_size.load();
    const u32 units = size / Stream_Unit_Size;
    // The window slides back near the end of the file so that it stays full. With a window of 8
    // units and a file of 20, back is 12, so a request for unit 17 reads units 12 to 19.
    const u32 back = units > Window_Units ? units - Window_Units : 0;
    const u32 w = q.first_unit < back ? q.first_unit : back;
    const u32 left = size - w * Stream_Unit_Size;
    const u32 n = left < Stream_Config::stream_buffer_size ? left : Stream_Config::stream_buffer_size;
    u32 attempts = 0;
    for (;;) {
        if (attempts > 2) {
            if (!Wait_For_Retry()) {
                m_reading.store(0);
                return;
            }
            attempts = 0;
        }
        ++attempts;
        if (Try_Read(b, w, n))
            break;
    }
    m_reading.store(0);

    // Every other pending request that starts in this window is served by it too.
    JQZ_Thread_Nov_2004::Scoped_Lock lock(m_list_lock);
    const u32 end = w + n / Stream_Unit_Size;
    for (size_t i = 0; i < m_requests.size() && !m_stop.load();) {
        const Stream_Request r = m_requests[i];
        if (r.first_unit >= w && r.first_unit < end) {
            m_requests.erase(m_requests.begin() + static_cast<std::ptrdiff_t>(i));
            Post_Continuation(r, b); // appends behind i, starting at the window's end
            // Run waits once per request, so one served here must use up its signal too. This does
            // not block, since Post_Request adds entry and signal under the same lock.
            // Post_Continuation locks the list again, so m_list_lock has to let its own thread
            // re-enter.
            m_request_semaphore.Wait();
        } else {
            ++i;
        }
    }
}

// Queues the part of a block that the window does not hold. A negative count means the length is
// taken from the block header in the buffer. For 12 units from unit 10 and a window ending at 16,
// want is 22 and 6 units from 16 are queued.
void Loader::Post_Continuation(const Stream_Request& r, const Stream_Buffer& b)
{
    const u32 e = b.first_unit + Window_Units;
    const u32 units = m_file_size.load() / Stream_Unit_Size;
    u64 want;
    if (r.count < 0) {
        const Stream_File_Header* h =
            reinterpret_cast<const Stream_File_Header*>(b.mem + Stream_Unit_Size * (r.first_unit - b.first_unit));
        want = u64(r.first_unit) + h->m_length_units;
    } else {
        want = u64(r.first_unit) + static_cast<u32>(r.count);
    }
    // A lying length never sends the loader past the end of the file.
    if (want > units)
        want = units;
    if (want > e)
        Post_Request(e, static_cast<s32>(want - e));
}

void Loader::Post_Request(u32 first_unit, s32 count)
{
    {
        JQZ_Thread_Nov_2004::Scoped_Lock lock(m_list_lock);
        m_requests.push_back({first_unit, count});
        m_request_semaphore.Signal();
    }
    m_posted.fetch_add(1);
}

void Loader::Release_Buffer(Stream_Buffer& buffer)
{
    // The flag is cleared before the signal, so the loader thread woken by it finds a free buffer.
    buffer.in_use.store(0, std::memory_order_release);
    m_free_semaphore.Signal();
}

u32 Loader::Get_Pending_Count()
{
    JQZ_Thread_Nov_2004::Scoped_Lock lock(m_list_lock);
    return static_cast<u32>(m_requests.size());
}

} // namespace JQZ_Streamer_Nov_2004
