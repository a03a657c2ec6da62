// Crash reports in place of minidumps: the comment, the build number, the code and a backtrace.
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "Online/Online_Crash_Report.h"
#include "Online/Online_Interfaces.h"

using namespace JQZ_ORVO;

namespace {

// Fixed buffers: the report is written from a signal handler, where nothing may allocate.
char g_comment[2048];
char g_folder[1024];
void (*g_appendix)(int fd) = nullptr;

void Append(char* out, size_t capacity, const char* text)
{
    size_t used = strlen(out);
    size_t length = strlen(text);
    if (used + length >= capacity)
        length = capacity - used - 1;
    memcpy(out + used, text, length);
    out[used + length] = 0;
}

void Append_Number(char* out, size_t capacity, u64 value, unsigned base)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && n < 23);
    char text[24];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = 0;
    Append(out, capacity, text);
}

void Write_All(int fd, const char* text)
{
    size_t length = strlen(text);
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= (size_t)n;
    }
}

} // namespace

void Online_Set_Crash_Folder(const std::string& folder)
{
    g_folder[0] = 0;
    if (folder.size() < sizeof(g_folder) - 64)
        Append(g_folder, sizeof(g_folder), folder.c_str());
}

void Online_Set_Crash_Report_Appendix(void (*write)(int fd)) { g_appendix = write; }

void SteamAPI_SetMiniDumpComment(const char* comment)
{
    g_comment[0] = 0;
    if (comment != nullptr)
        Append(g_comment, sizeof(g_comment), comment);
}

void SteamAPI_WriteMiniDump(u32 code, void*, u32 build)
{
    char path[sizeof(g_folder) + 64] = {};
    Append(path, sizeof(path), g_folder[0] != 0 ? g_folder : "./");
    Append(path, sizeof(path), "crash_");
    Append_Number(path, sizeof(path), (u64)time(nullptr), 10);
    Append(path, sizeof(path), ".txt");
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    char header[128] = {};
    Append(header, sizeof(header), "build ");
    Append_Number(header, sizeof(header), build, 10);
    Append(header, sizeof(header), "\ncode 0x");
    Append_Number(header, sizeof(header), code, 16);
    Append(header, sizeof(header), "\n");
    Write_All(fd, g_comment);
    Write_All(fd, "\n");
    Write_All(fd, header);
    void* frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    if (g_appendix != nullptr)
        g_appendix(fd);
    close(fd);
}
