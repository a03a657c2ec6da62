// Tool_Output: whole files or none.
#include "Tool_Output.h"

#include <cstdio>
#include <fstream>

namespace Tool_Output {

// Writes the bytes to a sibling file named path plus ".tmp", closes it by leaving the inner scope,
// then renames it to path. Each failure it detects removes the temporary file and returns false.
bool Write_File(const std::string& path, const std::vector<JQZ_ORVO::u8>& bytes)
{
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace Tool_Output
