// Scratch folders for tests: made fresh under the temporary folder, removed with all they hold.
#pragma once

#include <string>

namespace Testing {

/// The folder temporary files go to: $TMPDIR when it is set and not empty, else "/tmp".
std::string Temp_Root();

/// Makes a fresh folder <temp root>/<prefix>XXXXXX: its path (no trailing separator), or "" when it
/// could not be made.
std::string Make_Scratch_Folder(const std::string& prefix = "tessery_");

/// Removes path and everything below it; symbolic links are removed, never followed. True when
/// nothing is left at path (also when there was nothing).
bool Remove_Tree(const std::string& path);

/// A folder of its own for one test: <temp root>/<prefix>XXXXXX, removed with everything in it when
/// the object dies.
class Scratch_Folder {
public:
    /// Makes the folder; Is_Made() tells whether that worked.
    explicit Scratch_Folder(const std::string& prefix = "tessery_");
    ~Scratch_Folder();

    Scratch_Folder(const Scratch_Folder&) = delete;
    Scratch_Folder& operator=(const Scratch_Folder&) = delete;

    /// False when the folder could not be made (Path() is then empty).
    bool Is_Made() const { return !m_path.empty(); }
    /// The folder, without a trailing separator.
    const std::string& Path() const { return m_path; }
    /// Path() + "/" + name.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace Testing
