// File helpers of the online backend: whole-file reads, atomic replacement, advisory locks, hex text.
#pragma once

#include <string>

#include "Base/Types.h"

namespace Online_Files {

/// Creates `path` and its parents (mode 0700); true when it exists afterwards.
bool Make_Dirs(const std::string& path);
/// True when `path` is a folder of this user that nobody else may write into.
bool Is_Private_Dir(const std::string& path);
/// Reads a whole file of at most `max_size` bytes; false when missing, unreadable or too large.
bool Read_File(const std::string& path, std::string& out, size_t max_size);
/// Writes `size` bytes to a temporary file and renames it over `path`, then syncs the folder; the old
/// file stays on failure. `fault_after` >= 0 stops the write after that many bytes (a simulated
/// interruption).
bool Write_File_Atomic(const std::string& path, const void* data, size_t size, long long fault_after = -1);
/// Removes from `folder` (ending with '/') the temporaries of `Write_File_Atomic` whose writer is no
/// live process of this user; the number removed.
int Remove_Stale_Temporaries(const std::string& folder);
/// Opens (creating) `path` and takes an exclusive lock without waiting; the descriptor, or -1.
int Try_Lock(const std::string& path);
/// Opens (creating) `path` and takes an exclusive lock, waiting for it; the descriptor, or -1.
int Lock(const std::string& path);
/// Releases a lock taken by `Try_Lock` or `Lock`.
void Unlock(int fd);
/// True when some open description holds a lock on `path` (also one of this process).
bool Is_Locked(const std::string& path);
/// Lower-case hex of the bytes.
std::string To_Hex(const std::string& bytes);
/// Bytes of a hex text; false on a bad digit or odd length.
bool From_Hex(const std::string& hex, std::string& out);
/// 16 hex digits of an id (file names).
std::string Id_Name(JQZ_ORVO::u64 id);
/// Reads an unsigned decimal number that fills the whole text; false otherwise.
bool Parse_U64(const std::string& text, JQZ_ORVO::u64& value);
/// Reads a signed decimal number that fills the whole text; false otherwise.
bool Parse_S64(const std::string& text, JQZ_ORVO::s64& value);
/// Milliseconds of a monotonic clock.
JQZ_ORVO::u64 Now_Ms();

} // namespace Online_Files
