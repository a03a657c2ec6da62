// Path rules: paths in "/" form, validation, resolution, the fence below a root, the directory part.
#include "Files/Path_Rules.h"

#include "Files/IO_Exceptions.h"
#include "Pathname_Splitter.h"

#include <cctype>
#include <cstring>

namespace JQZ_ORVO {

// Converts, checks, joins and splits paths whose separator is "/". Validation refuses "\", so text
// that may hold one has to pass through To_Slash_Form first. Resolve_Path applies a path to an
// existing base, while Resolve_Below_Root builds one from nothing and accepts neither a drive nor
// an absolute path. Both walk the components with Pathname_Splitter and throw Invalid_Path when
// ".." has nothing left to remove.
std::string To_Slash_Form(const char* path)
{
    std::string out(path ? path : "");
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

bool Is_Valid_Path(const char* path)
{
    int dots = 0;
    for (const char* p = path; p && *p; ++p) {
        if (*p == '\\')
            return false;
        // Counts dots in a row, and other characters reset the count: "a..b" passes, "..." is
        // refused at its third dot.
        dots = *p == '.' ? dots + 1 : 0;
        if (dots > 2)
            return false;
    }
    return true;
}

void Validate_Path(const char* path)
{
    if (!Is_Valid_Path(path))
        throw Invalid_Path(path);
}

bool Is_Relative_Path(const char* path)
{
    if (path[0] == '.')
        return true;
    if (path[0] == '/' || path[0] == '\\' || (path[0] && path[1] == ':'))
        return false;
    // The cast is needed because isalpha is undefined for negative char values. An empty path
    // gives false.
    return std::isalpha(static_cast<unsigned char>(path[0])) != 0;
}

namespace {

bool Is_Root(const std::string& base)
{
    // The empty test comes first because back() needs at least one character. A drive such as "C:"
    // counts as a root.
    return base.empty() || base == "/" || (base[0] != '/' && base.back() == ':');
}

bool Ends_With_Colon(const char* component)
{
    const std::size_t n = std::strlen(component);
    return n && component[n - 1] == ':';
}

} // namespace

void Resolve_Path(std::string& base, const char* relative)
{
    for (Pathname_Splitter it(relative); !it.At_End(); it.Advance()) {
        const char* part = it.Current();
        if (Ends_With_Colon(part)) {
            base = part;
        } else if (std::strcmp(part, "..") == 0) {
            if (Is_Root(base))
                throw Invalid_Path(relative);
            // Split into locals because Split_Directory reads base by reference while it writes
            // its results.
            std::string dir, name;
            Split_Directory(base, dir, name);
            base = dir;
        } else if (!*part) {
            // An empty component restarts at the root, keeping the drive: "C:/a/b" with "/x"
            // becomes "C:" and then "C:/x". Without a drive the base becomes "/".
            const std::size_t colon = base.rfind(':');
            base = colon != std::string::npos && colon != 0 ? base.substr(0, colon + 1) : "/";
        } else if (std::strcmp(part, ".") != 0) {
            if (base != "/")
                base += '/';
            base += part;
        }
    }
}

std::string Resolve_Below_Root(const char* path)
{
    // Checked as given: a "\" is refused here, never read as a separator.
    Validate_Path(path);
    std::string out;
    for (Pathname_Splitter it(path ? path : ""); !it.At_End(); it.Advance()) {
        const char* part = it.Current();
        if (!*part || Ends_With_Colon(part))
            throw Invalid_Path(path); // absolute, or a drive: outside the root
        if (std::strcmp(part, ".") == 0)
            continue;
        if (std::strcmp(part, "..") == 0) {
            // Climbing is allowed as long as something is left to remove: "a/../b" gives "b", but
            // "../b" throws.
            if (out.empty())
                throw Invalid_Path(path);
            const std::size_t slash_at = out.rfind('/');
            out.erase(slash_at == std::string::npos ? 0 : slash_at);
            continue;
        }
        if (!out.empty())
            out += '/';
        out += part;
    }
    return out;
}

void Split_Directory(const std::string& path, std::string& directory, std::string& name)
{
    // Searches from the end, so "C:/a/b" splits into "C:/a" and "b". With no separator at all, the
    // whole path is the name.
    for (std::size_t i = path.size(); i-- > 0;) {
        if (path[i] == '/') {
            directory = path.substr(0, i);
            name = path.substr(i + 1);
            return;
        }
        if (path[i] == ':') {
            directory = path;
            name.clear();
            return;
        }
    }
    directory.clear();
    name = path;
}

} // namespace JQZ_ORVO
