// Flash_Overlay: one playing movie on a movie layer, as the menus call it.
#pragma once

#include "Containers/Ref_Counted.h"

#include <cstdarg>

/// A movie the game shows and calls by path.
class Flash_Overlay : public JQZ_ORVO::Ref_Counted {
public:
    /// Calls the movie's function at path; format names the arguments ('d' a 32-bit integer,
    /// 'f' a float, promoted to double, 's' a text) one letter after each '%'.
    void Invoke(const char* path, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        Invoke_Args(path, format, args);
        va_end(args);
    }
    /// Invoke with the arguments in a list.
    virtual void Invoke_Args(const char* path, const char* format, va_list args) = 0;
    /// Shows or hides the movie.
    virtual void Set_Visible(bool visible) = 0;
};
