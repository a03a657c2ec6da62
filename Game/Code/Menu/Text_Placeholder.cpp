// Text_Placeholder: a translation is data, so its conversions are never trusted as a format.
#include "Menu/Text_Placeholder.h"

#include <cstdio>
#include <cstring>

// Splits format around the first match and joins the pieces with value: "Wave %d of 9" with "%d"
// and "3" becomes "Wave " + "3" + " of 9".
const char* Fill_Placeholder(char* buffer, std::size_t size, const char* format, const char* placeholder,
                             const char* value)
{
    if (buffer == nullptr || size == 0)
        return "";
    if (format == nullptr)
        format = "";
    if (value == nullptr)
        value = "";
    // An empty placeholder is ruled out first, since strstr would match it at the start and value
    // would be prepended.
    const char* at = placeholder != nullptr && *placeholder != '\0' ? std::strstr(format, placeholder) : nullptr;
    if (at == nullptr)
        std::snprintf(buffer, size, "%s", format);
    else
        std::snprintf(buffer, size, "%.*s%s%s", int(at - format), format, value, at + std::strlen(placeholder));
    return buffer;
}
