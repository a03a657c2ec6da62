// W32_IO_Error: the text is composed once, from strerror and the path.
#include "PLAT_IO/W32_IO_Error.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace JQZ_PLAT_IO_Dec_2005 {

namespace {

std::string Compose(int error_code, const char* path)
{
    const char* message = std::strerror(error_code);
    std::string text = message && *message ? message : "Unknown error " + std::to_string(error_code);
    if (!path)
        return text;
    char buffer[1025];
    std::snprintf(buffer, sizeof(buffer), "%s(\"%s\")\n", text.c_str(), path);
    return buffer;
}

} // namespace

W32_IO_Error::W32_IO_Error(int error_code, const char* path)
    : JQZ_ORVO::IO_Exception(Compose(error_code, path).c_str()), m_error_code(error_code)
{
}

} // namespace JQZ_PLAT_IO_Dec_2005
