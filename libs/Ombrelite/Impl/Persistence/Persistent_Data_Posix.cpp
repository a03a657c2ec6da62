// Persistent_Data_Posix: whole-file reads, and writes through a flushed temporary file renamed
// over the old one, so that an interrupted save leaves the old file or the new one, whole.
#include "Persistent_Data_Posix.h"

#include "Core/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace JQZ_ORVO;

namespace JQZ_Ombrelite_Jul_2007 {

const char* const g_save_file_name = "SAVEGAME.DAT";

namespace {

constexpr u32 Path_Buffer_Size = 256;
// The temporary files of a write and of a copy kept aside, beside the save file.
constexpr const char* Temp_Suffix = ".tmp";
constexpr const char* Aside_Temp_Suffix = ".aside.tmp";

Persistent_Write_Step g_interruption = Persistent_Write_Whole;

bool Write_All_Bytes(int fd, const u8* data, u32 size)
{
    u32 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<u32>(n);
    }
    return true;
}

// Writes size bytes to temp, flushed to the disk; false (temp removed) on any failure. An
// interruption leaves temp as a killed program would.
bool Write_Temp_File(const char* temp, const u8* data, u32 size, bool& interrupted)
{
    interrupted = false;
    // A file or link a killed run left under this name goes first: opening it would write
    // through a link, wherever it points.
    ::unlink(temp);
    const int fd = ::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const Persistent_Write_Step step = g_interruption;
    if (step == Persistent_Write_After_Open || step == Persistent_Write_Half_Written) {
        if (step == Persistent_Write_Half_Written)
            Write_All_Bytes(fd, data, size / 2);
        ::close(fd);
        interrupted = true;
        return false;
    }
    bool ok = Write_All_Bytes(fd, data, size);
    if (ok && step == Persistent_Write_Before_Flush) {
        ::close(fd);
        interrupted = true;
        return false;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        ::unlink(temp);
    return ok;
}

// True when the regular file at path holds exactly [data, data + size); its size is compared first,
// so unlike files are not read.
bool Same_File_Contents(const char* path, const u8* data, u32 size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(size);
    u8 buffer[4096];
    for (u32 done = 0; same && done < size;) {
        const u32 want = size - done < sizeof(buffer) ? size - done : static_cast<u32>(sizeof(buffer));
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        same = n > 0 && std::memcmp(buffer, data + done, static_cast<size_t>(n)) == 0;
        done += n > 0 ? static_cast<u32>(n) : 0;
    }
    ::close(fd);
    return same;
}

// The rename is made durable too: a crash after a successful save must not bring back the old file.
void Sync_Folder(const char* folder)
{
    const int fd = ::open(folder[0] ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void Set_Persistent_Write_Interruption(Persistent_Write_Step step) { g_interruption = step; }

Persistent_Data_Posix::Persistent_Data_Posix(const char* folder) : m_folder(folder ? folder : "")
{
    char path[Path_Buffer_Size];
    const int n = std::snprintf(path, sizeof(path), "%s%s", m_folder.C_Str(), g_save_file_name);
    if (n > 0 && static_cast<u32>(n) < sizeof(path))
        m_path = path;
}

String Persistent_Data_Posix::Kept_Aside_Name(u32 number)
{
    return String::Format("%s.unreadable-%u", g_save_file_name, number);
}

void Persistent_Data_Posix::Remove_Stale_Temporaries()
{
    if (m_path.Is_Empty())
        return;
    // Only this store writes them, and each write finishes before it returns: one still there
    // was left by a write that was killed. Removing a link never touches what it points to.
    for (const char* suffix : {Temp_Suffix, Aside_Temp_Suffix}) {
        const String temp = m_path + suffix;
        struct stat st;
        if (::lstat(temp.C_Str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            continue;
        if (::unlink(temp.C_Str()) == 0) {
            JQZ_LOG("Removed '%s', left by a save that did not finish.", temp.C_Str());
            Sync_Folder(m_folder.C_Str());
        }
    }
}

void Persistent_Data_Posix::Load()
{
    m_loaded.Free();
    if (m_path.Is_Empty()) {
        Set_Load_Status(Persistent_Not_Found);
        return;
    }
    Remove_Stale_Temporaries();
    const int fd = ::open(m_path.C_Str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            Set_Load_Status(Persistent_Not_Found);
            return;
        }
        // A file that is there but cannot be read is not missing: nothing may be written over it.
        JQZ_LOG_ERROR("Save file '%s' cannot be opened: %s", m_path.C_Str(), std::strerror(errno));
        Set_Load_Status(Persistent_Read_Failed);
        return;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && (st.st_size < 0 || static_cast<u64>(st.st_size) > Max_Save_File_Size)) {
        JQZ_LOG_ERROR("Save file '%s' is too large to be a save (%lld bytes).", m_path.C_Str(),
                      static_cast<long long>(st.st_size));
        ok = false;
    }
    if (ok) {
        m_loaded.Resize(static_cast<u32>(st.st_size), 0);
        u32 done = 0;
        while (done < m_loaded.Size()) {
            const ssize_t n = ::read(fd, m_loaded.Begin() + done, m_loaded.Size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<u32>(n);
        }
        if (done != m_loaded.Size()) {
            JQZ_LOG_ERROR("Save file '%s' could not be read whole.", m_path.C_Str());
            ok = false;
        }
    }
    ::close(fd);
    if (!ok) {
        m_loaded.Free();
        Set_Load_Status(Persistent_Read_Failed);
        return;
    }
    Set_Load_Status(Persistent_Success);
}

void Persistent_Data_Posix::Write(const u8* begin, const u8* end, bool, u32)
{
    if (m_path.Is_Empty() || end < begin) {
        Set_Save_Status(Persistent_Write_Failed);
        return;
    }
    const String temp = m_path + Temp_Suffix;
    bool interrupted = false;
    if (!Write_Temp_File(temp.C_Str(), begin, static_cast<u32>(end - begin), interrupted)) {
        Set_Save_Status(Persistent_Write_Failed);
        return;
    }
    if (g_interruption == Persistent_Write_Before_Rename) {
        Set_Save_Status(Persistent_Write_Failed);
        return;
    }
    if (::rename(temp.C_Str(), m_path.C_Str()) != 0) {
        ::unlink(temp.C_Str());
        Set_Save_Status(Persistent_Write_Failed);
        return;
    }
    Sync_Folder(m_folder.C_Str());
    Remove_Stale_Temporaries();
    Set_Save_Status(Persistent_Success);
}

void Persistent_Data_Posix::Take_Loaded_Data(u8* begin, u8* end)
{
    u32 count = end > begin ? static_cast<u32>(end - begin) : 0;
    if (count > m_loaded.Size())
        count = m_loaded.Size();
    if (count)
        std::memcpy(begin, m_loaded.Begin(), count);
    m_loaded.Free();
    Set_Load_Status(Persistent_Nothing_Done);
}

bool Persistent_Data_Posix::Keep_Aside(const u8* begin, const u8* end, String& name_out)
{
    if (m_path.Is_Empty() || end < begin)
        return false;
    // The same damaged file is loaded again at every start and every visit to the load screen:
    // one kept copy of it is enough.
    const u32 size = static_cast<u32>(end - begin);
    for (u32 number = 1; number <= Max_Kept_Aside_Files; ++number) {
        const String name = Kept_Aside_Name(number);
        const String path = m_folder + name;
        if (Same_File_Contents(path.C_Str(), begin, size)) {
            name_out = name;
            return true;
        }
    }
    const String temp = m_path + Aside_Temp_Suffix;
    bool interrupted = false;
    if (!Write_Temp_File(temp.C_Str(), begin, size, interrupted))
        return false;
    // link() never replaces an existing file, so no earlier kept file is lost.
    for (u32 number = 1; number <= Max_Kept_Aside_Files; ++number) {
        const String name = Kept_Aside_Name(number);
        const String path = m_folder + name;
        if (::link(temp.C_Str(), path.C_Str()) == 0) {
            ::unlink(temp.C_Str());
            Sync_Folder(m_folder.C_Str());
            name_out = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    ::unlink(temp.C_Str());
    return false;
}

void Create_Persistent_Data_Posix(Owner_Ptr<Persistent_Data>& out, const char* folder)
{
    out.Reset(new Persistent_Data_Posix(folder));
}

} // namespace JQZ_Ombrelite_Jul_2007
