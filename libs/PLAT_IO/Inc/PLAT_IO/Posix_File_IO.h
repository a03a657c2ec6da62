// Posix_File_IO: a file stream on a POSIX file descriptor.
#pragma once

#include "Files/Streams.h"

namespace JQZ_PLAT_IO_Dec_2005 {

/// Operating-system failures throw W32_IO_Error; short exact transfers throw Unexpected_EOS.
class Posix_File_IO : public JQZ_ORVO::File_IO {
public:
    /// Takes ownership of an open descriptor.
    explicit Posix_File_IO(int fd) : m_fd(fd) {}
    ~Posix_File_IO() override;
    // Two objects with one descriptor would both own it, so copying is ruled out.
    Posix_File_IO(const Posix_File_IO&) = delete;
    Posix_File_IO& operator=(const Posix_File_IO&) = delete;

    // May return less than count near the end of the file, and 0 at the end; Read_Exact throws
    // there instead.
    JQZ_ORVO::u32 Read(void* buffer, JQZ_ORVO::u32 count) override;
    int Read_Byte() override;
    void Read_Exact(void* buffer, JQZ_ORVO::u32 count) override;
    JQZ_ORVO::u8 Read_Byte_Or_Throw() override;
    JQZ_ORVO::u32 Skip(JQZ_ORVO::u32 count) override;
    int Peek_Byte() override;
    JQZ_ORVO::u8 Peek_Byte_Or_Throw() override;
    // Steps back one byte; at position 0 it stays there.
    void Unget_Byte() override;
    JQZ_ORVO::u32 Get_Position() override;

    JQZ_ORVO::u32 Write(const void* buffer, JQZ_ORVO::u32 count) override;
    int Write_Byte(JQZ_ORVO::u8 byte) override;
    void Write_Byte_Or_Throw(JQZ_ORVO::u8 byte) override;
    void Write_Exact(const void* buffer, JQZ_ORVO::u32 count) override;
    void Flush() override;
    // Cuts the file at the current position, so seek first: at 3, "abcdef" becomes "abc".
    void Truncate() override;

    JQZ_ORVO::u32 Seek(JQZ_ORVO::s32 offset, JQZ_ORVO::u32 origin) override;
    void Set_Position(JQZ_ORVO::u32 position) override;
    JQZ_ORVO::u32 Tell() override;
    JQZ_ORVO::u32 Get_Size() override;

private:
    // Reading and writing share this descriptor and therefore one position.
    int m_fd;
};

} // namespace JQZ_PLAT_IO_Dec_2005
