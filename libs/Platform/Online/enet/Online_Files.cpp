// File helpers of the online backend (POSIX).
#include "Online_Files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace JQZ_ORVO;

namespace Online_Files {

bool Make_Dirs(const std::string& path)
{
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
        if (i < path.size())
            partial += path[i];
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Is_Private_Dir(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool Read_File(const std::string& path, std::string& out, size_t max_size)
{
    out.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || (u64)st.st_size > max_size) {
        close(fd);
        return false;
    }
    out.resize((size_t)st.st_size);
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = read(fd, &out[done], out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(fd);
    // A file that shrank while read is taken as it was read.
    out.resize(done);
    return true;
}

namespace {

constexpr char k_temp_marker[] = ".tmp.";

std::string Folder_Of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Makes renames and removals in `folder` durable: after a crash the old file must not come back.
void Sync_Folder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// The writer's pid of a name "<file>.tmp.<pid>.<n>", or 0 when the name is not of that form.
pid_t Temporary_Writer(const std::string& name)
{
    size_t last = name.rfind('.');
    if (last == std::string::npos || last + 1 == name.size() ||
        name.find_first_not_of("0123456789", last + 1) != std::string::npos)
        return 0;
    const size_t marker_length = sizeof(k_temp_marker) - 1;
    size_t marker = name.rfind(k_temp_marker, last);
    if (marker == std::string::npos || marker == 0 || marker + marker_length >= last)
        return 0;
    std::string pid_text = name.substr(marker + marker_length, last - marker - marker_length);
    u64 pid = 0;
    if (!Parse_U64(pid_text, pid) || pid == 0 || pid > 0x7FFFFFFFu)
        return 0;
    return (pid_t)pid;
}

// True when `pid` runs now under this user (another user's process under a reused pid is no writer of
// ours). Where that cannot be told, the process counts as live.
bool Is_Live_Process_Of_Ours(pid_t pid)
{
    if (pid == getpid())
        return true;
    if (kill(pid, 0) != 0)
        return errno != ESRCH && errno != EPERM;
    struct stat st;
    std::string proc = "/proc/" + std::to_string((long)pid);
    if (stat(proc.c_str(), &st) != 0)
        return errno != ENOENT;
    return st.st_uid == geteuid();
}

} // namespace

bool Write_File_Atomic(const std::string& path, const void* data, size_t size, long long fault_after)
{
    static std::atomic<u32> s_counter{0};
    char suffix[48];
    snprintf(suffix, sizeof(suffix), "%s%d.%u", k_temp_marker, (int)getpid(), (unsigned)++s_counter);
    std::string temp = path + suffix;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    size_t limit = size;
    if (fault_after >= 0 && (u64)fault_after < size)
        limit = (size_t)fault_after;
    size_t done = 0;
    bool ok = true;
    while (done < limit) {
        ssize_t n = write(fd, bytes + done, limit - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += (size_t)n;
    }
    if (limit < size)
        ok = false;
    if (ok && fsync(fd) != 0)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        unlink(temp.c_str());
    else
        Sync_Folder(Folder_Of(path));
    return ok;
}

int Remove_Stale_Temporaries(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    int removed = 0;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        pid_t writer = Temporary_Writer(name);
        if (writer == 0 || Is_Live_Process_Of_Ours(writer))
            continue;
        struct stat st;
        std::string path = folder + name;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0)
            ++removed;
    }
    closedir(dir);
    if (removed > 0)
        Sync_Folder(folder);
    return removed;
}

static int Lock_With(const std::string& path, int operation)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    while (flock(fd, operation) != 0) {
        if (errno == EINTR)
            continue;
        close(fd);
        return -1;
    }
    return fd;
}

int Try_Lock(const std::string& path) { return Lock_With(path, LOCK_EX | LOCK_NB); }

int Lock(const std::string& path) { return Lock_With(path, LOCK_EX); }

void Unlock(int fd)
{
    if (fd >= 0)
        close(fd);
}

bool Is_Locked(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}

std::string To_Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

static int Hex_Digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool From_Hex(const std::string& hex, std::string& out)
{
    out.clear();
    if (hex.size() % 2 != 0)
        return false;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = Hex_Digit(hex[i]), low = Hex_Digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out += (char)(high * 16 + low);
    }
    return true;
}

std::string Id_Name(u64 id)
{
    char text[24];
    snprintf(text, sizeof(text), "%016llx", (unsigned long long)id);
    return text;
}

bool Parse_U64(const std::string& text, u64& value)
{
    if (text.empty() || text.size() > 20 || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size())
        return false;
    value = v;
    return true;
}

bool Parse_S64(const std::string& text, s64& value)
{
    if (text.empty() || text.size() > 21)
        return false;
    if (!(text[0] == '-' || (text[0] >= '0' && text[0] <= '9')))
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size())
        return false;
    value = v;
    return true;
}

u64 Now_Ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (u64)ts.tv_sec * 1000u + (u64)ts.tv_nsec / 1000000u;
}

} // namespace Online_Files
