// Start-up, log, preference folder, main window and display modes of the SDL platform layer.
#include "SDL_Platform/SDL_Platform.h"
#include "Platform_State.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace vzn {

namespace {

// Brings SDL up and down for the process and keeps the state the layer is asked about: log
// callback, preference path, one main window, the size last asked for and the list of display
// sizes. Init_Platform comes first, since it sets the callback, blocks the quit signals and fills
// the list; Take_Quit_Signal later collects what arrived, without a handler. The window functions
// share one pointer, which Create_Window replaces and Destroy_Window clears, and they accept its
// being null. These globals have no lock of their own.
Platform_Log_Callback g_log_callback = nullptr;
char* g_preference_path = nullptr;
SDL_Window* g_main_window = nullptr;
// Size last asked for through Create_Window or Set_Window_Rect. It outlives the window and does
// not follow a resize made by the user.
Platform_Size g_remembered_size = {0, 0};
std::vector<Platform_Size> g_display_modes;

sigset_t g_quit_signals;

// The quit signals whose action is still the default (an ignored one stays ignored, as a program
// started in the background expects) are blocked before SDL or the game starts a thread, so that
// all threads inherit the block. A handler would run on whichever thread the signal met, and
// under an emulator a handler's return can leave that thread with another thread's TLS.
void Block_Quit_Signals()
{
    sigemptyset(&g_quit_signals);
    for (int quit : {SIGINT, SIGTERM}) {
        struct sigaction current = {};
        if (sigaction(quit, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            sigaddset(&g_quit_signals, quit);
    }
    // Adds to the calling thread's mask and removes nothing, so a signal blocked by an earlier
    // start stays blocked even when this set leaves it out.
    pthread_sigmask(SIG_BLOCK, &g_quit_signals, nullptr);
}

constexpr std::size_t Log_Buffer_Size = 4096;
constexpr const char Log_Prefix[] = "VZNSDL: ";

} // namespace

namespace detail {

void Log_Text(const char* text)
{
    Platform_Log("%s", text);
}

} // namespace detail

void Init_Platform(Platform_Log_Callback log_callback)
{
    // Set first, so that failures further down already reach the callback.
    g_log_callback = log_callback;
    Block_Quit_Signals();
    // Must precede SDL_Init: SDL would otherwise put its own handlers on SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_ClearError();
    SDL_SetHint("SDL_VIDEO_MAC_FULLSCREEN_SPACES", "0");
    SDL_SetHint("SDL_XINPUT_ENABLED", "0");
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER |
                 SDL_INIT_EVENTS) != 0)
        Platform_Log("SDL failed to Init due to: %s", SDL_GetError());

    // Relative names such as Icon.bmp are then looked up in the program's folder.
    if (char* base = SDL_GetBasePath()) {
        if (chdir(base) != 0)
            Platform_Log("Could not enter the program folder %s", base);
        SDL_free(base);
    }
    SDL_free(g_preference_path);
    g_preference_path = SDL_GetPrefPath("Quillometra", "Umbrane");
    List_Display_Modes(0);
}

bool Take_Quit_Signal()
{
    // A zero timeout makes sigtimedwait return at once, with -1 when nothing is pending. It relies
    // on the signals being blocked, which Block_Quit_Signals has seen to.
    const timespec no_wait = {0, 0};
    bool taken = false;
    // Drains every pending one: two signals before a pump are one quit.
    while (!sigisemptyset(&g_quit_signals) && sigtimedwait(&g_quit_signals, nullptr, &no_wait) > 0)
        taken = true;
    return taken;
}

void Shutdown_Platform()
{
    // Controllers and window go before SDL_Quit, which takes down the subsystems they belong to.
    Close_All_Controllers();
    Destroy_Window();
    SDL_free(g_preference_path);
    g_preference_path = nullptr;
    SDL_Quit();
}

void Platform_Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (g_log_callback) {
        char buffer[Log_Buffer_Size];
        // The 8 characters without the terminator; the text follows directly and is cut to 4096 -
        // 8 - 1 = 4087 characters.
        constexpr std::size_t prefix = sizeof(Log_Prefix) - 1;
        std::memcpy(buffer, Log_Prefix, prefix);
        std::vsnprintf(buffer + prefix, sizeof(buffer) - prefix, format, args);
        g_log_callback(buffer);
    } else {
        SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, format, args);
    }
    va_end(args);
}

const char* Get_Preference_Path()
{
    return g_preference_path ? g_preference_path : "";
}

bool Delete_File(const char* path)
{
    // On POSIX systems std::remove also deletes an empty folder.
    return path && std::remove(path) == 0;
}

bool Create_Window(int width, int height, const char* title, Uint32 flags)
{
    // The old window goes first, so a failed creation leaves no window at all, with the new size
    // already remembered.
    Destroy_Window();
    g_remembered_size = {width, height};
    // SDL shows a new window unless SDL_WINDOW_HIDDEN is set, so here hidden is the default: flags
    // of 0 become SDL_WINDOW_HIDDEN.
    if (flags & SDL_WINDOW_SHOWN)
        flags &= ~Uint32(SDL_WINDOW_HIDDEN);
    else
        flags |= SDL_WINDOW_HIDDEN;
    g_main_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, flags);
    if (!g_main_window)
        return false;
    // The icon is optional. The 1 has SDL close the file stream, and when loading fails the error
    // is cleared so that a later SDL_GetError does not report it.
    if (SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromFile("Icon.bmp", "rb"), 1)) {
        SDL_SetColorKey(icon, SDL_TRUE, 0x8080);
        SDL_SetWindowIcon(g_main_window, icon);
        SDL_FreeSurface(icon);
    } else {
        SDL_ClearError();
    }
    return true;
}

void Destroy_Window()
{
    if (g_main_window) {
        SDL_DestroyWindow(g_main_window);
        g_main_window = nullptr;
    }
}

SDL_Window* Get_Main_Window()
{
    return g_main_window;
}

Platform_Size Get_Window_Size()
{
    Platform_Size size = {0, 0};
    if (g_main_window)
        SDL_GetWindowSize(g_main_window, &size.width, &size.height);
    return size;
}

void Get_Window_Rect(Platform_Rect* out)
{
    if (!out)
        return;
    int x = 0, y = 0, w = 0, h = 0;
    if (g_main_window) {
        SDL_GetWindowPosition(g_main_window, &x, &y);
        SDL_GetWindowSize(g_main_window, &w, &h);
    }
    *out = {x, y, x + w, y + h};
}

Platform_Size Get_Remembered_Window_Size()
{
    return g_remembered_size;
}

void Set_Window_Rect(const Platform_Rect& rect)
{
    g_remembered_size = {rect.right - rect.left, rect.bottom - rect.top};
    if (!g_main_window)
        return;
    SDL_SetWindowSize(g_main_window, g_remembered_size.width, g_remembered_size.height);
    SDL_SetWindowPosition(g_main_window, rect.left, rect.top);
}

bool Is_Window_Fullscreen()
{
    return g_main_window && (SDL_GetWindowFlags(g_main_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Set_Window_Fullscreen(Uint32 flags)
{
    if (g_main_window)
        SDL_SetWindowFullscreen(g_main_window, flags);
}

void Show_Window(bool show)
{
    if (!g_main_window)
        return;
    if (show)
        SDL_ShowWindow(g_main_window);
    else
        SDL_HideWindow(g_main_window);
}

void Show_Cursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void List_Display_Modes(int display_index)
{
    // Emptied first, so a display that cannot be queried leaves no stale sizes.
    g_display_modes.clear();
    SDL_DisplayMode current;
    if (SDL_GetCurrentDisplayMode(display_index, &current) != 0)
        return;
    const int count = SDL_GetNumDisplayModes(display_index);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display_index, i, &mode) != 0 || mode.format != current.format || mode.w <= 0 ||
            mode.h <= 0)
            continue;
        // The same size at several refresh rates is kept once, e.g. 1920x1080 at 60 and 144 Hz.
        if (!Is_Display_Mode({mode.w, mode.h}))
            g_display_modes.push_back({mode.w, mode.h});
    }
    // Some displays (virtual and off-screen ones) list no usable mode of their own: the one they
    // run at is still one the settings can offer.
    if (g_display_modes.empty() && current.w > 0 && current.h > 0)
        g_display_modes.push_back({current.w, current.h});
}

bool Is_Display_Mode(const Platform_Size& size)
{
    for (const Platform_Size& mode : g_display_modes)
        if (mode.width == size.width && mode.height == size.height)
            return true;
    return false;
}

int Find_Current_Display_Mode()
{
    if (!g_main_window)
        return -1;
    // Compares the size asked for, not the window's present one. A result of -1, passed to
    // Get_Display_Mode, yields that same remembered size.
    for (std::size_t i = 0; i < g_display_modes.size(); ++i)
        if (g_display_modes[i].width == g_remembered_size.width &&
            g_display_modes[i].height == g_remembered_size.height)
            return int(i);
    return -1;
}

Platform_Size Get_Display_Mode(int index)
{
    if (index == -1)
        return g_remembered_size;
    if (index < 0 || std::size_t(index) >= g_display_modes.size())
        return {0, 0};
    return g_display_modes[std::size_t(index)];
}

int Get_Display_Mode_Count()
{
    return int(g_display_modes.size());
}

} // namespace vzn
