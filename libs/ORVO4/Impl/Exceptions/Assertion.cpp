// The Assertion exception and Report_Assertion, the entry point of every engine assertion.
#include "Exceptions/Assertion.h"

#include "Exceptions/Assert.h"
#include "Exceptions/Assertion_Report.h"

#include <cstdio>

namespace JQZ_ORVO {

namespace {

// A temporary of the caller's full expression: threads failing at once never share a buffer.
struct Text_Buffer {
    char m_text[Assertion::Text_Buffer_Size];
};

} // namespace

Assertion::Assertion(const char* file, int line, const char* expr, const char* message)
    : Exception(Compose_Text(Text_Buffer().m_text, file, line, expr, message))
{
}

Assertion::~Assertion() = default;

const char* Assertion::Compose_Text(char* buffer, const char* file, int line, const char* expr,
                                    const char* message) noexcept
{
    const int written = message
        ? std::snprintf(buffer, Text_Buffer_Size, "%s(%d) : Assertion (%s) failed - %s",
                        file ? file : "", line, expr ? expr : "", message)
        : std::snprintf(buffer, Text_Buffer_Size, "%s(%d) : Assertion (%s) failed!",
                        file ? file : "", line, expr ? expr : "");
    if (written < 0)
        buffer[0] = '\0';
    return buffer;
}

bool Report_Assertion(const char* file, int line, const char* expr, const char* message)
{
    if (Handle_Assertion_Failure(file, line, expr, message))
        return true;
    throw Assertion(file, line, expr, message);
}

} // namespace JQZ_ORVO
