// Build_Identity: the identity line, the data file's digest and this program's own parts.
#include "Network/Build_Identity.h"

#include "Tessery_Build_Commit.h"

#include <box2d/b2_common.h>
#include <gnu/libc-version.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

#ifndef TESSERY_BUILD_KIND
// A build that sets no kind gets an empty one, which the identity line shows as "unknown".
#define TESSERY_BUILD_KIND ""
#endif

namespace {

// Returns a reference, so the fallback is static to outlive the call; otherwise the result lives
// only as long as the caller's part.
const std::string& Or_Unknown(const std::string& part)
{
    static const std::string unknown = "unknown";
    return part.empty() ? unknown : part;
}

} // namespace

std::string Compose_Build_Identity(const Build_Identity_Parts& parts)
{
    return "tessery " + Or_Unknown(parts.m_architecture) + " commit " + Or_Unknown(parts.m_commit) + " kind " +
           Or_Unknown(parts.m_kind) + " data " + Or_Unknown(parts.m_data) + " libs " + Or_Unknown(parts.m_libraries);
}

bool Data_File_Digest(const char* path, std::string& out)
{
    // Set before anything can fail, so each early return leaves "unreadable" in out.
    out = "unreadable";
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr)
        return false;
    // Reading in 1 MiB chunks keeps memory use fixed whatever the file's size, and each count fits
    // zlib's uInt.
    std::vector<unsigned char> chunk(1 << 20);
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned long long size = 0;
    size_t read = 0;
    // fread returns 0 both at the end and on an error, so ferror must tell them apart before the
    // file is closed. An empty file gives "0:00000000".
    while ((read = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        crc = crc32(crc, chunk.data(), static_cast<uInt>(read));
        size += read;
    }
    const bool whole = std::ferror(file) == 0;
    std::fclose(file);
    if (!whole)
        return false;
    char text[48];
    std::snprintf(text, sizeof(text), "%llu:%08lx", size, static_cast<unsigned long>(crc));
    out = text;
    return true;
}

std::string Commit_Identity(const std::string& commit, const char* program_path)
{
    static const std::string modified = "-modified";
    static const std::string no_git = "no-git-";
    // The length is checked first because the unsigned subtraction would wrap for a commit shorter
    // than the suffix.
    const bool is_modified =
        commit.size() >= modified.size() && commit.compare(commit.size() - modified.size(), modified.size(), modified) == 0;
    // A tree without a readable history ("no-git-history", "no-git-installed") names no commit at all.
    const bool is_unknown = commit.compare(0, no_git.size(), no_git) == 0;
    if (!is_modified && !is_unknown)
        return commit;
    std::string digest;
    // The result can be ignored: on failure the digest is "unreadable", giving for example
    // "abc-modified-unreadable".
    Data_File_Digest(program_path, digest);
    return commit + "-" + digest;
}

Build_Identity_Parts This_Build_Identity(const char* data_path)
{
    Build_Identity_Parts parts;
#if defined(__x86_64__)
    parts.m_architecture = "x86_64";
#elif defined(__i386__)
    parts.m_architecture = "i386";
#else
    // Elsewhere the pointer width stands in for a name: 8-byte pointers give "64-bit".
    parts.m_architecture = std::to_string(sizeof(void*) * 8) + "-bit";
#endif
    // On Linux this path leads to the running executable itself, however it was started.
    parts.m_commit = Commit_Identity(TESSERY_BUILD_COMMIT, "/proc/self/exe");
    parts.m_kind = TESSERY_BUILD_KIND;
    // A missing data file does not stop the identity; its part then reads "unreadable".
    Data_File_Digest(data_path, parts.m_data);
    // glibc is asked at run time, so the string names the library actually loaded, not the one
    // built against.
    parts.m_libraries = "box2d-" + std::to_string(b2_version.major) + "." + std::to_string(b2_version.minor) + "." +
                        std::to_string(b2_version.revision) + " glibc-" + gnu_get_libc_version();
    return parts;
}
