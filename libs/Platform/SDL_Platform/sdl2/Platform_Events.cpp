// Event routing of the SDL platform layer and the key queue that the keyboard device reads.
#include "SDL_Platform/SDL_Platform.h"
#include "Platform_State.h"

#include <deque>

namespace vzn {

namespace {

std::deque<SDL_Event> g_key_queue;
bool g_window_changed = false;

bool Is_Main_Window_Event(const SDL_WindowEvent& event)
{
    SDL_Window* window = Get_Main_Window();
    return window && event.windowID == SDL_GetWindowID(window);
}

} // namespace

void Handle_Platform_Event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        g_key_queue.push_back(event);
        break;
    case SDL_JOYDEVICEADDED:
        detail::Device_Plugged_In(event.jdevice.which);
        break;
    case SDL_JOYDEVICEREMOVED:
        detail::Device_Unplugged(event.jdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        detail::Queue_Button_Event(event.cbutton);
        break;
    case SDL_WINDOWEVENT:
        // SDL reports every new size (full screen included) as SIZE_CHANGED; maximising and
        // restoring may keep the size but change the state the display has to follow.
        if ((event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_MAXIMIZED ||
             event.window.event == SDL_WINDOWEVENT_RESTORED) &&
            Is_Main_Window_Event(event.window))
            g_window_changed = true;
        break;
    default:
        break;
    }
}

bool Take_Window_Change()
{
    const bool changed = g_window_changed;
    g_window_changed = false;
    return changed;
}

void Start_Key_Queue()
{
    g_key_queue.clear();
}

void Stop_Key_Queue()
{
    g_key_queue.clear();
}

bool Pop_Key_Event(SDL_Event* out)
{
    if (g_key_queue.empty())
        return false;
    *out = g_key_queue.front();
    g_key_queue.pop_front();
    return true;
}

JQZ_ORVO::u32 Get_Key_Queue_Size()
{
    return JQZ_ORVO::u32(g_key_queue.size());
}

} // namespace vzn
