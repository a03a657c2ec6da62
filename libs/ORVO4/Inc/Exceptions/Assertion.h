// Assertion: the exception thrown when a failed assertion is answered with "Fail".
#pragma once

#include "Exceptions/Exception.h"

namespace JQZ_ORVO {

/// Text: file "(" line ") : Assertion (" expression ") failed", then " - " message or "!";
/// at most 511 characters, the rest cut.
class Assertion : public Exception {
public:
    /// Size of the buffer the text is composed in, terminator included.
    static constexpr u32 Text_Buffer_Size = 512;

    /// message may be null (no message).
    Assertion(const char* file, int line, const char* expr, const char* message);
    ~Assertion() override;

    /// Composes the text into buffer (Text_Buffer_Size bytes); returns buffer.
    static const char* Compose_Text(char* buffer, const char* file, int line, const char* expr,
                                    const char* message) noexcept;
};

} // namespace JQZ_ORVO
