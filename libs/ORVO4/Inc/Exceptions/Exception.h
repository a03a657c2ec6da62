// Exception: the root of the engine's exceptions, carrying a shared counted text.
#pragma once

#include "Base/Types.h"

namespace JQZ_ORVO {

/// The text is a counted block {one count byte, the characters, a zero}; copies share it. The
/// count never wraps: a copy made when it already is 255 gets a block of its own.
class Exception {
public:
    /// Copies text (null gives the empty text); a failed allocation leaves no text.
    explicit Exception(const char* text);
    /// Shares the other exception's text block.
    Exception(const Exception& other);
    /// Shares the other exception's text block, releasing the own one.
    Exception& operator=(const Exception& other);
    virtual ~Exception();

    /// The text as stored; null when there is none.
    virtual const char* Text() const;

    /// The text, or the empty text when Text gives null or throws.
    const char* Get_Message() const noexcept;

private:
    static char* Share_Or_Copy(char* text);
    static void Release(char* text) noexcept;

    char* m_text;
};

static_assert(sizeof(Exception) == 2 * sizeof(void*), "an exception is its virtual-table pointer and its text pointer");

} // namespace JQZ_ORVO
