// Posix_File_System_IO: every argument is resolved below the root before the system sees it.
#include "PLAT_IO/Posix_File_System_IO.h"

#include "Files/IO_Exceptions.h"
#include "Files/Path_Rules.h"
#include "PLAT_IO/Posix_File_IO.h"
#include "PLAT_IO/W32_IO_Error.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JQZ_PLAT_IO_Dec_2005 {

namespace {

// Maps library paths onto POSIX calls below one root directory. Each path argument goes through
// Full_Path, which has it checked and resolved as text first, then walks it one component at a
// time, using the helpers here to swap in the spelling found on disk. The result feeds stat64,
// mkdir or Open_File. m_root is the state behind each lookup, and Change_Dir replaces it, so the
// same argument can mean another file afterwards.
std::string Join(const std::string& directory, const std::string& name)
{
    if (directory.empty() || directory.back() == '/')
        return directory + name;
    return directory + '/' + name;
}

struct Dir_Closer {
    void operator()(DIR* dir) const { closedir(dir); }
};
using Dir_Ptr = std::unique_ptr<DIR, Dir_Closer>;

// The entry of directory whose name equals name but for letter case, or empty.
std::string Find_Case_Insensitive(const std::string& directory, const std::string& name)
{
    // An empty directory stands for "/", because opendir fails on an empty string. A directory
    // that cannot be opened gives the same empty result as a name that is not there.
    Dir_Ptr dir(opendir(directory.empty() ? "/" : directory.c_str()));
    if (!dir)
        return {};
    while (dirent* entry = readdir(dir.get()))
        if (strcasecmp(entry->d_name, name.c_str()) == 0)
            return entry->d_name;
    return {};
}

bool Exists_On_Disk(const std::string& path)
{
    // A failed stat64 for whatever reason, such as a denied search permission, counts as not
    // existing.
    struct stat64 info;
    return stat64(path.c_str(), &info) == 0;
}

template <class File>
JQZ_ORVO::Owner_Ptr<File> Open_File(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_LARGEFILE, 0644);
    if (fd < 0)
        throw W32_IO_Error(errno, path.c_str());
    struct stat64 info;
    // open succeeds on a directory with O_RDONLY, so this check is what turns reading a folder
    // into an EISDIR error.
    if (fstat64(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        // No object owns the descriptor yet, so it has to be closed before the throw.
        close(fd);
        throw W32_IO_Error(EISDIR, path.c_str());
    }
    return JQZ_ORVO::Owner_Ptr<File>(new Posix_File_IO(fd));
}

} // namespace

std::string Posix_File_System_IO::Full_Path(const char* path) const
{
    // Throws Invalid_Path for a refused path before the disk is touched. An empty path resolves to
    // an empty string, so the loop is skipped and the root itself comes back.
    const std::string below = JQZ_ORVO::Resolve_Below_Root(path);
    std::string full = m_root;
    std::size_t start = 0;
    bool matching = true; // once a component is missing altogether, the rest cannot exist
    while (start < below.size()) {
        std::size_t end = below.find('/', start);
        if (end == std::string::npos)
            end = below.size();
        const std::string part = below.substr(start, end - start);
        std::string next = Join(full, part);
        // With "Levels" on disk below "/r", "levels/new/x" becomes "/r/Levels", then "new" has no
        // match and matching turns false, and the rest is appended as given: "/r/Levels/new/x".
        // This is how paths of files still to be created keep their spelling.
        if (matching && !Exists_On_Disk(next)) {
            const std::string found = Find_Case_Insensitive(full, part);
            if (found.empty())
                matching = false;
            else
                next = Join(full, found);
        }
        full = std::move(next);
        start = end + 1;
    }
    return full.empty() ? "/" : full;
}

void Posix_File_System_IO::Change_Dir(const char* path)
{
    const std::string full = Full_Path(path);
    struct stat64 info;
    // The root changes only after this test, so a failed call leaves the old one in force.
    if (stat64(full.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw JQZ_ORVO::Invalid_Path(path);
    m_root = full;
}

// Keeps no open directory between calls: each call reads from the start, passes the entry called
// name and returns the one after it. With entries "a", "b", "c", passing "a" gives "b". A name
// that is not listed ends in null, as the last one does. The returned pointer is into m_entry,
// which the next successful call overwrites.
const char* Posix_File_System_IO::Next_Entry(const char* name)
{
    Dir_Ptr dir(opendir(m_root.empty() ? "/" : m_root.c_str()));
    if (!dir)
        throw W32_IO_Error(errno);
    const bool first = !name || !*name;
    bool found = first;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // must be cleared before each read.
        errno = 0;
        dirent* entry = readdir(dir.get());
        if (!entry) {
            if (errno)
                throw W32_IO_Error(errno);
            return nullptr;
        }
        if (found) {
            m_entry = entry->d_name;
            return m_entry.c_str();
        }
        found = std::strcmp(entry->d_name, name) == 0;
    }
}

bool Posix_File_System_IO::Exists(const char* path)
{
    return Exists_On_Disk(Full_Path(path));
}

bool Posix_File_System_IO::Is_Dir(const char* path)
{
    const std::string full = Full_Path(path);
    struct stat64 info;
    if (stat64(full.c_str(), &info) != 0)
        throw W32_IO_Error(errno, full.c_str());
    return S_ISDIR(info.st_mode);
}

void Posix_File_System_IO::Create_Dir(const char* path)
{
    // A folder that exists in another letter case is matched here, so mkdir fails instead of
    // making a second one.
    const std::string full = Full_Path(path);
    if (mkdir(full.c_str(), 0755) != 0)
        throw W32_IO_Error(errno, full.c_str());
}

JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_I> Posix_File_System_IO::Open_Read(const char* path)
{
    return Open_File<JQZ_ORVO::File_I>(Full_Path(path), O_RDONLY);
}

JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_O> Posix_File_System_IO::Open_Write(const char* path)
{
    return Open_File<JQZ_ORVO::File_O>(Full_Path(path), O_WRONLY);
}

JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_O> Posix_File_System_IO::Create_Write(const char* path)
{
    return Open_File<JQZ_ORVO::File_O>(Full_Path(path), O_WRONLY | O_CREAT | O_TRUNC);
}

JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_IO> Posix_File_System_IO::Open_Read_Write(const char* path)
{
    return Open_File<JQZ_ORVO::File_IO>(Full_Path(path), O_RDWR);
}

JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_IO> Posix_File_System_IO::Create_Read_Write(const char* path)
{
    return Open_File<JQZ_ORVO::File_IO>(Full_Path(path), O_RDWR | O_CREAT | O_TRUNC);
}

JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_System_IO> Create_File_System_IO(const char* path)
{
    if (!path || !*path)
        throw JQZ_ORVO::Invalid_Path("");
    std::string root;
    if (JQZ_ORVO::Is_Relative_Path(path)) {
        char cwd[4096];
        if (!getcwd(cwd, sizeof(cwd)))
            throw W32_IO_Error(errno);
        const std::string absolute = JQZ_ORVO::To_Slash_Form((std::string(cwd) + "/" + path).c_str());
        JQZ_ORVO::Validate_Path(absolute.c_str());
        JQZ_ORVO::Resolve_Path(root, absolute.c_str());
    } else {
        root = JQZ_ORVO::To_Slash_Form(path);
        JQZ_ORVO::Validate_Path(root.c_str());
    }
    // The size test keeps "/" whole, while "/data/" becomes "/data".
    if (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return JQZ_ORVO::Owner_Ptr<JQZ_ORVO::File_System_IO>(new Posix_File_System_IO(std::move(root)));
}

} // namespace JQZ_PLAT_IO_Dec_2005
