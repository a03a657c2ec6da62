// Text_Placeholder: fills the one placeholder of a localised text without handing the text to printf.
#pragma once

#include <cstddef>

/// Writes format into buffer with its first placeholder (say "%s" or "%d") replaced by value; any
/// other '%' stays as written. Always terminated within size; returns buffer ("" when it has no room).
const char* Fill_Placeholder(char* buffer, std::size_t size, const char* format, const char* placeholder,
                             const char* value);
