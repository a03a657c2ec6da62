// W32_IO_Error: a failure of the operating system's file calls, with its message and the path.
#pragma once

#include "Files/IO_Exceptions.h"

namespace JQZ_PLAT_IO_Dec_2005 {

/// The text is the system's message for the error code; with a path, "%s(\"%s\")\n" of the
/// message and the path (at most 1024 characters).
class W32_IO_Error : public JQZ_ORVO::IO_Exception {
public:
    explicit W32_IO_Error(int error_code, const char* path = nullptr);
    /// The operating system's error code (errno).
    int Error_Code() const { return m_error_code; }

private:
    int m_error_code;
};

} // namespace JQZ_PLAT_IO_Dec_2005
