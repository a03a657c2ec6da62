// Stream interfaces: plain, buffered with look-ahead, random access and file, for input and output.
#pragma once

#include "Base/Types.h"

namespace JQZ_ORVO {

/// Seek origins.
enum Seek_Origin : u32 { Seek_Start = 0, Seek_Current = 1, Seek_End = 2 };

/// An input stream.
class Stm_I {
public:
    virtual ~Stm_I() = default;
    /// Reads up to count bytes; returns the number read (0 at the end).
    virtual u32 Read(void* buffer, u32 count) = 0;
    /// The next byte (0 to 255), or -1 at the end.
    virtual int Read_Byte() = 0;
    /// Reads exactly count bytes; throws Unexpected_EOS when fewer are left.
    virtual void Read_Exact(void* buffer, u32 count) = 0;
    /// The next byte; throws Unexpected_EOS at the end.
    virtual u8 Read_Byte_Or_Throw() = 0;
    /// Moves forward by at most count bytes; returns the number skipped.
    virtual u32 Skip(u32 count) = 0;
};

/// An input stream that can look one byte ahead.
class Buf_I : public Stm_I {
public:
    /// The next byte without consuming it, or -1 at the end.
    virtual int Peek_Byte() = 0;
    /// The next byte without consuming it; throws Unexpected_EOS at the end.
    virtual u8 Peek_Byte_Or_Throw() = 0;
    /// Steps back over the last byte read (nothing at position 0).
    virtual void Unget_Byte() = 0;
    /// The current position.
    virtual u32 Get_Position() = 0;
};

/// An input stream with random access.
class Ran_I : public Buf_I {
public:
    /// Moves to offset from the origin (Seek_Origin); returns the new position.
    virtual u32 Seek(s32 offset, u32 origin) = 0;
    /// Moves to an absolute position.
    virtual void Set_Position(u32 position) = 0;
    /// The current position.
    virtual u32 Tell() = 0;
    /// The size in bytes.
    virtual u32 Get_Size() = 0;
};

/// A file opened for reading.
class File_I : public Ran_I {};

/// An output stream.
class Stm_O {
public:
    virtual ~Stm_O() = default;
    /// Writes up to count bytes; returns the number written.
    virtual u32 Write(const void* buffer, u32 count) = 0;
    /// Writes one byte; returns it, or -1 when it was not written.
    virtual int Write_Byte(u8 byte) = 0;
    /// Writes one byte; throws Unexpected_EOS when it was not written.
    virtual void Write_Byte_Or_Throw(u8 byte) = 0;
    /// Writes exactly count bytes; throws Unexpected_EOS when fewer were written.
    virtual void Write_Exact(const void* buffer, u32 count) = 0;
};

/// An output stream with buffers to flush.
class Buf_O : public Stm_O {
public:
    /// Writes the buffers out.
    virtual void Flush() = 0;
};

/// An output stream with random access.
class Ran_O : public Buf_O {
public:
    /// Moves to offset from the origin (Seek_Origin); returns the new position.
    virtual u32 Seek(s32 offset, u32 origin) = 0;
    /// Moves to an absolute position.
    virtual void Set_Position(u32 position) = 0;
    /// The current position.
    virtual u32 Tell() = 0;
    /// The size in bytes.
    virtual u32 Get_Size() = 0;
    /// Ends the file at the current position.
    virtual void Truncate() = 0;
};

/// A file opened for writing.
class File_O : public Ran_O {};

/// A file opened for reading and writing; one position serves both.
class File_IO : public File_I, public File_O {
public:
    u32 Seek(s32 offset, u32 origin) override = 0;
    void Set_Position(u32 position) override = 0;
    u32 Tell() override = 0;
    u32 Get_Size() override = 0;
};

} // namespace JQZ_ORVO
