// File-system interfaces: a rooted view of the disk that opens files for reading and writing.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Files/Streams.h"

namespace JQZ_ORVO {

/// Paths are relative to the root, with "/" or "\" separators; a path that would leave the root
/// throws Invalid_Path.
class File_System {
public:
    virtual ~File_System() = default;
    /// The root path in "/" form, without a trailing "/".
    virtual const char* Get_Root() const = 0;
    /// Makes the existing directory path the new root.
    virtual void Change_Dir(const char* path) = 0;
    /// The entry of the root directory after name (the first for an empty name), or null.
    /// The text lives until the next call.
    virtual const char* Next_Entry(const char* name) = 0;
    /// True when path names a file or directory.
    virtual bool Exists(const char* path) = 0;
    /// True when path names a directory; a missing path throws W32_IO_Error.
    virtual bool Is_Dir(const char* path) = 0;
};

/// A file system that opens files for reading.
class File_System_I : public virtual File_System {
public:
    /// Opens an existing file for reading (others may read it too).
    virtual Owner_Ptr<File_I> Open_Read(const char* path) = 0;
};

/// A file system that opens and creates files for writing.
class File_System_O : public virtual File_System {
public:
    /// Opens an existing file for writing.
    virtual Owner_Ptr<File_O> Open_Write(const char* path) = 0;
    /// Creates a file for writing, emptying one that exists.
    virtual Owner_Ptr<File_O> Create_Write(const char* path) = 0;
    /// Creates a directory.
    virtual void Create_Dir(const char* path) = 0;
};

/// A file system for reading and writing.
class File_System_IO : public File_System_I, public File_System_O {
public:
    /// Opens an existing file for reading and writing.
    virtual Owner_Ptr<File_IO> Open_Read_Write(const char* path) = 0;
    /// Creates a file for reading and writing, emptying one that exists.
    virtual Owner_Ptr<File_IO> Create_Read_Write(const char* path) = 0;
};

} // namespace JQZ_ORVO
