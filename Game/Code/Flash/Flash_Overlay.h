// Flash_Overlay: one playing movie on a movie layer, and the handler that takes its call-outs.
#pragma once

#include "Containers/Ref_Counted.h"

#include <cstdarg>

/// Game objects that receive a movie's external-interface calls embed one. Calls arrive on the
/// update thread while the movie advances, or on the main thread during an invoke.
class Flash_Callback_Handler {
public:
    virtual ~Flash_Callback_Handler() = default;
    /// method: the call's name; a, b: its first two numbers as 32-bit values (0 when absent or not numbers).
    virtual void On_Flash_Call(const char* method, int a, int b) = 0;
};

/// A movie the game shows and calls by path (layer 0 HUD, 1 menus and cinematics, 2 transitions).
/// All operations run on the main thread, outside the manager's update window.
class Flash_Overlay : public JQZ_ORVO::Ref_Counted {
public:
    /// Calls the movie's function at path; format names the arguments ('d' a 32-bit integer,
    /// 'f' a float, promoted to double, 's' a text) one letter after each '%'. Nothing happens
    /// while the movie has no view.
    void Invoke(const char* path, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        Invoke_Args(path, format, args);
        va_end(args);
    }
    /// Invoke with the arguments in a list.
    virtual void Invoke_Args(const char* path, const char* format, va_list args) = 0;
    virtual void Set_Background_Alpha(float alpha) { (void)alpha; }
    /// Shows or hides the movie; a hidden movie is paused and neither advanced nor drawn.
    virtual void Set_Visible(bool visible) = 0;
    /// A movie whose display is disabled still advances but is not drawn.
    virtual void Set_Display_Enabled(bool enabled) { (void)enabled; }
    virtual bool Is_Display_Enabled() const { return true; }
    /// The movie's play state is "stopped".
    virtual bool Is_Stopped() const { return false; }
    virtual void Stop() {}
    /// The receiver of the movie's call-outs, or null.
    virtual void Set_Callback_Handler(Flash_Callback_Handler* handler) { (void)handler; }
    /// True while a threaded load still runs; the first false after it makes the view.
    virtual bool Poll_Loading() { return false; }
    virtual void Set_Viewport(int width, int height) { (void)width, (void)height; }
};
