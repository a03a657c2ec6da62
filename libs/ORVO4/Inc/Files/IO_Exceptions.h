// Exceptions of files and streams: IO_Exception, Invalid_Path and Unexpected_EOS.
#pragma once

#include "Exceptions/Exception.h"

namespace JQZ_ORVO {

/// Base of every file and stream failure.
class IO_Exception : public Exception {
public:
    explicit IO_Exception(const char* text) : Exception(text) {}
};

/// A path that breaks the path rules or leaves the file system's root; the text is the path,
/// or "Invalid Path" when none is given.
class Invalid_Path : public IO_Exception {
public:
    explicit Invalid_Path(const char* path = nullptr) : IO_Exception(path ? path : "Invalid Path") {}
};

/// A stream ended before the bytes that were asked for; the text is "Unexpected EOS".
class Unexpected_EOS : public IO_Exception {
public:
    Unexpected_EOS() : IO_Exception("Unexpected EOS") {}
};

} // namespace JQZ_ORVO
