// Scratch folders: mkdtemp under the temporary folder, and a removal that starts no shell.
#include "Core/Scratch_Folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Testing {

// Builds uniquely named folders under the temporary root and deletes whole trees without following
// links. A Scratch_Folder gets its path from Make_Scratch_Folder, which builds on Temp_Root, and
// its destructor hands that path to Remove_Tree. An empty path means the folder was not made, and
// the destructor then removes nothing.
std::string Temp_Root()
{
    const char* root = std::getenv("TMPDIR");
    std::string path = root != nullptr && root[0] != 0 ? root : "/tmp";
    // The size check keeps a root of "/" from shrinking to an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool Remove_Tree(const std::string& path)
{
    // lstat describes a link itself, so a link to a folder is unlinked below instead of entered.
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str()) == 0;

    // A test may have taken its own rights away from a folder to see an error.
    if ((info.st_mode & S_IRWXU) != S_IRWXU)
        chmod(path.c_str(), (info.st_mode & 07777) | S_IRWXU);
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    bool removed = true;
    // The recursive call stands left of && so that it still runs after an earlier entry failed.
    for (const std::string& name : names)
        removed = Remove_Tree(path + "/" + name) && removed;
    return rmdir(path.c_str()) == 0 && removed;
}

std::string Make_Scratch_Folder(const std::string& prefix)
{
    std::string pattern = Temp_Root() + "/" + prefix + "XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern then holds the real path.
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

Scratch_Folder::Scratch_Folder(const std::string& prefix) : m_path(Make_Scratch_Folder(prefix)) {}

Scratch_Folder::~Scratch_Folder()
{
    if (!m_path.empty())
        Remove_Tree(m_path);
}

} // namespace Testing
