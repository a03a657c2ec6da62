// Posix_File_IO: read, write and seek on a descriptor; large-file calls keep 32-bit positions safe.
#include "PLAT_IO/Posix_File_IO.h"

#include "Files/IO_Exceptions.h"
#include "PLAT_IO/W32_IO_Error.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace JQZ_PLAT_IO_Dec_2005 {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Calls transfer(done) until count bytes have moved or it moves none (end of file); interrupted calls
// are retried, other failures thrown. Returns the bytes moved.
template <class Transfer>
u32 Transfer_All(u32 count, Transfer transfer)
{
    // Each round passes the bytes moved so far, and the callers' lambdas offset the buffer and
    // shrink the request by it. If 4 of 10 bytes arrive, the next call asks for 6 at offset 4.
    u32 done = 0;
    while (done < count) {
        const ssize_t n = transfer(done);
        if (n < 0) {
            // An interrupted call moved nothing, so the retry repeats it with the same offset.
            if (errno == EINTR)
                continue;
            throw W32_IO_Error(errno);
        }
        if (n == 0)
            break;
        done += static_cast<u32>(n);
    }
    return done;
}

} // namespace

Posix_File_IO::~Posix_File_IO()
{
    if (m_fd >= 0)
        close(m_fd);
}

u32 Posix_File_IO::Read(void* buffer, u32 count)
{
    return Transfer_All(count, [&](u32 done) { return read(m_fd, static_cast<u8*>(buffer) + done, count - done); });
}

int Posix_File_IO::Read_Byte()
{
    u8 byte;
    // Bytes come back as 0 to 255, which leaves -1 free to mean that none was read.
    return Read(&byte, 1) == 1 ? byte : -1;
}

void Posix_File_IO::Read_Exact(void* buffer, u32 count)
{
    // On a short read the bytes that did arrive are already in the buffer and the position has
    // moved past them.
    if (Read(buffer, count) != count)
        throw JQZ_ORVO::Unexpected_EOS();
}

u8 Posix_File_IO::Read_Byte_Or_Throw()
{
    const int byte = Read_Byte();
    if (byte < 0)
        throw JQZ_ORVO::Unexpected_EOS();
    return static_cast<u8>(byte);
}

u32 Posix_File_IO::Skip(u32 count)
{
    const u32 position = Tell();
    const u32 size = Get_Size();
    // A position at or past the end leaves nothing to skip; the comparison keeps the unsigned
    // subtraction from wrapping. At position 90 of 100, a count of 20 moves by 10 and returns 10.
    const u32 left = size > position ? size - position : 0;
    const u32 step = count < left ? count : left;
    Set_Position(position + step);
    return step;
}

int Posix_File_IO::Peek_Byte()
{
    // Reads and then steps back, so the descriptor must be seekable. At the end of the file
    // nothing was read and the position must not be moved back.
    const int byte = Read_Byte();
    if (byte >= 0)
        Unget_Byte();
    return byte;
}

u8 Posix_File_IO::Peek_Byte_Or_Throw()
{
    const int byte = Peek_Byte();
    if (byte < 0)
        throw JQZ_ORVO::Unexpected_EOS();
    return static_cast<u8>(byte);
}

void Posix_File_IO::Unget_Byte()
{
    const u32 position = Tell();
    // At position 0 there is nothing to step back over, and subtracting would wrap.
    if (position)
        Set_Position(position - 1);
}

u32 Posix_File_IO::Get_Position() { return Tell(); }

u32 Posix_File_IO::Write(const void* buffer, u32 count)
{
    return Transfer_All(count,
                        [&](u32 done) { return write(m_fd, static_cast<const u8*>(buffer) + done, count - done); });
}

int Posix_File_IO::Write_Byte(u8 byte)
{
    return Write(&byte, 1) == 1 ? byte : -1;
}

void Posix_File_IO::Write_Byte_Or_Throw(u8 byte)
{
    if (Write_Byte(byte) < 0)
        throw JQZ_ORVO::Unexpected_EOS();
}

void Posix_File_IO::Write_Exact(const void* buffer, u32 count)
{
    if (Write(buffer, count) != count)
        throw JQZ_ORVO::Unexpected_EOS();
}

void Posix_File_IO::Flush()
{
    if (fsync(m_fd) != 0 && errno != EINVAL) // EINVAL: the file cannot be synchronised (a pipe)
        throw W32_IO_Error(errno);
}

void Posix_File_IO::Truncate()
{
    // The current position becomes the file's new length, and the position itself does not move.
    if (ftruncate64(m_fd, lseek64(m_fd, 0, SEEK_CUR)) != 0)
        throw W32_IO_Error(errno);
}

u32 Posix_File_IO::Seek(s32 offset, u32 origin)
{
    int whence;
    switch (origin) {
    case JQZ_ORVO::Seek_Start: whence = SEEK_SET; break;
    case JQZ_ORVO::Seek_Current: whence = SEEK_CUR; break;
    case JQZ_ORVO::Seek_End: whence = SEEK_END; break;
    default: throw W32_IO_Error(EINVAL);
    }
    // The offset is signed, so it can go backwards; a target before the start of the file makes
    // the call fail and throws.
    const off64_t at = lseek64(m_fd, offset, whence);
    if (at < 0)
        throw W32_IO_Error(errno);
    return static_cast<u32>(at);
}

void Posix_File_IO::Set_Position(u32 position)
{
    // Widening the unsigned value first keeps positions from 0x80000000 up positive.
    if (lseek64(m_fd, static_cast<off64_t>(position), SEEK_SET) < 0)
        throw W32_IO_Error(errno);
}

u32 Posix_File_IO::Tell()
{
    // A seek by zero reports the position without changing it.
    const off64_t at = lseek64(m_fd, 0, SEEK_CUR);
    if (at < 0)
        throw W32_IO_Error(errno);
    return static_cast<u32>(at);
}

u32 Posix_File_IO::Get_Size()
{
    struct stat64 info;
    // Asks for the size without seeking to the end, so the position stays put, which Skip relies
    // on.
    if (fstat64(m_fd, &info) != 0)
        throw W32_IO_Error(errno);
    return static_cast<u32>(info.st_size);
}

} // namespace JQZ_PLAT_IO_Dec_2005
