// The frame capture: a display frame hook that saves the back buffer and asks the program to quit.
#include "Main/Frame_Capture.h"

#include "Core/Log.h"
#include "Display/Display_Control.h"
#include "Engine/Engine_Runner.h"
#include "Game/Game_Manager.h"
#include "Menu/Menu_Manager.h"
#include "Network/Lockstep/Step_Hash_Exchange.h"
#include "Menu/Menu_Screen.h"
#include "Flash/Transition_Overlay.h"
#include "Views/View_Manager.h"

#include "SDL_Platform/SDL_Platform.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;

// Frames after which the picture is written, counted alike from the same frame, in rising order;
// the program quits after the last.
std::vector<long> g_capture_frames;
bool g_capture_in_level = false; // count only frames drawn in a level that has started
std::string g_capture_screen;     // non-empty: keys and frames wait until this menu screen is shown
std::string g_capture_path;
// Pressed and released one by one before frames count; hold: frames to wait after sending the event.
// A gate sends nothing: the keys after it wait until its screen is shown or its log line written.
// A capture sends nothing either: hold + 1 frames after the keys before it, it writes the picture
// to its file, and the keys after it go on.
struct Capture_Key {
    SDL_Event event;
    long hold;
    std::string screen;   // gate: this menu screen on top and shown
    long log_line = -1;   // gate: the index of a text in g_log_texts that a log line must hold
    std::string capture;  // a capture's file
    bool armed = false;   // the capture's wait has begun
};
std::vector<Capture_Key> g_capture_keys;
// Frames the hook has seen, for the log's lines.
long g_frames_seen = 0;
size_t g_next_key = 0;
long g_hold_left = 0;
// Most frames a key may be held.
constexpr long Max_Hold_Frames = 100000;
// The log slot the gates listen on: the engine fills the first four.
constexpr JQZ_ORVO::u32 Gate_Log_Slot = 9;

// Texts that log gates wait for, and whether a line holding each was written yet. Lines come from
// any thread; the frame hook only reads the marks.
std::vector<std::string> g_log_texts;
std::unique_ptr<std::atomic<bool>[]> g_log_seen;

class Gate_Log_Listener : public JQZ_Core_Dec_2005::Log_Listener {
public:
    void Write(JQZ_ORVO::s32, const char* line) override
    {
        for (size_t i = 0; i < g_log_texts.size(); ++i)
            if (std::strstr(line, g_log_texts[i].c_str()) != nullptr)
                g_log_seen[i].store(true, std::memory_order_release);
    }
};

// The file of the i-th of the frame counts: the path itself when there is one count, else the path
// with "_<count>" before its extension.
std::string Capture_Path(size_t i)
{
    if (g_capture_frames.size() == 1)
        return g_capture_path;
    const size_t slash = g_capture_path.rfind('/');
    size_t dot = g_capture_path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = g_capture_path.size();
    return g_capture_path.substr(0, dot) + "_" + std::to_string(g_capture_frames[i]) + g_capture_path.substr(dot);
}

// The named screen is on top of the menus with its fade-in over.
bool Is_Screen_Shown(const std::string& name)
{
    const Menu_Manager* menus = Get_Menu_Manager();
    const JQZ_ORVO::s32 count = menus ? menus->Get_Stack_Count() : 0;
    const Menu_Screen* top = count > 0 ? menus->Get_Screen(count - 1) : nullptr;
    return top != nullptr && name == top->Get_Name() && menus->Get_Fade() >= 1.0f;
}

// A gate at the head of the keys holds them until it opens; false while it is shut.
bool Pass_Gates()
{
    while (g_next_key < g_capture_keys.size()) {
        const Capture_Key& key = g_capture_keys[g_next_key];
        if (!key.screen.empty() && !Is_Screen_Shown(key.screen))
            return false;
        if (key.log_line >= 0 && !g_log_seen[size_t(key.log_line)].load(std::memory_order_acquire))
            return false;
        if (key.screen.empty() && key.log_line < 0)
            return true;
        ++g_next_key;
    }
    return true;
}

void Save_Back_Buffer(Display_Control& display, const std::string& path, const char* when);

// True while key events are still to be sent or read: the next one goes out only once the input
// has read the last, so every press and release is seen by a step of its own.
bool Keys_Pending(Display_Control& display)
{
    if (SDL_HasEvents(SDL_KEYDOWN, SDL_KEYUP) || vzn::Get_Key_Queue_Size() > 0)
        return true;
    if (g_hold_left > 0) {
        --g_hold_left;
        return true;
    }
    if (!Pass_Gates())
        return true;
    if (g_next_key == g_capture_keys.size())
        return false;
    Capture_Key& key = g_capture_keys[g_next_key];
    if (!key.capture.empty()) {
        // Its wait starts in the frame that found the keys before it done, as the frame count's does.
        if (!key.armed) {
            key.armed = true;
            g_hold_left = key.hold;
            return true;
        }
        Save_Back_Buffer(display, key.capture, "on its keys");
        ++g_next_key;
        // What follows starts in this frame: the next capture's frames count from this one.
        return Keys_Pending(display);
    }
    ++g_next_key;
    SDL_PushEvent(&key.event);
    // A pushed event does not change SDL's key states, which the game pad stand-in reads: set them
    // the way the keyboard would.
    int key_count = 0;
    Uint8* states = const_cast<Uint8*>(SDL_GetKeyboardState(&key_count));
    if (static_cast<int>(key.event.key.keysym.scancode) < key_count)
        states[key.event.key.keysym.scancode] = key.event.type == SDL_KEYDOWN ? 1 : 0;
    g_hold_left = key.hold;
    return true;
}

void Save_Back_Buffer(Display_Control& display, const std::string& path, const char* when)
{
    auto* gl = dynamic_cast<Display_Control_GL*>(&display);
    IDirect3DSurface9* back = gl != nullptr ? gl->Get_Back_Buffer() : nullptr;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (!back || FAILED(back->GetDesc(&desc)) || FAILED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        JQZ_LOG_ERROR("Frame capture: the back buffer cannot be read");
        return;
    }
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(locked.pBits, int(desc.Width), int(desc.Height), 32,
                                                            locked.Pitch, SDL_PIXELFORMAT_ARGB8888);
    if (!image || SDL_SaveBMP(image, path.c_str()) != 0)
        JQZ_LOG_ERROR("Frame capture: %s cannot be written: %s", path.c_str(), SDL_GetError());
    else
    {
        // The game's step when the picture is taken, where a game runs.
        const Game_Manager* game = Game_Manager::Get();
        const Step_Hash_Exchange* steps = game != nullptr ? game->Get_Step_Hash_Exchange() : nullptr;
        JQZ_LOG("Frame capture: %ux%u written %s (frame %ld, step %ld) to %s", desc.Width, desc.Height, when,
                g_frames_seen, steps != nullptr ? long(steps->Get_Step()) : -1L, path.c_str());
    }
    SDL_FreeSurface(image);
    back->UnlockRect();
}

// Called at the start of every frame: the back buffer then holds the frame before.
void On_Frame(Display_Control& display)
{
    ++g_frames_seen;
    static long frames_done = -1;
    if (!g_capture_screen.empty()) {
        // Once the named screen is on top with its fade-in over, the keys go out and frames count.
        static bool screen_shown = false;
        if (!screen_shown) {
            screen_shown = Is_Screen_Shown(g_capture_screen);
            return;
        }
    }
    if (g_capture_in_level) {
        // The frame before this one was drawn in the level only if the game views were already shown,
        // the level had started (its cameras placed, its gameplay running) and its fade-in had ended.
        static bool level_shown = false;
        const bool shown = level_shown;
        const View_Manager* views = Get_View_Manager();
        const Game_Manager* game = Game_Manager::Get();
        const Transition_Overlay* transition = Get_Transition_Overlay();
        level_shown = views != nullptr && views->Get_View_Mode() == 1 && game != nullptr && game->Is_In_Gameplay() &&
                      !(transition != nullptr && transition->Is_Running());
        if (!shown)
            return;
    }
    if (Keys_Pending(display))
        return;
    static size_t next_capture = 0;
    if (++frames_done != g_capture_frames[next_capture])
        return;
    const std::string when = "after " + std::to_string(frames_done) + " frames";
    Save_Back_Buffer(display, Capture_Path(next_capture), when.c_str());
    if (++next_capture < g_capture_frames.size())
        return;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void Create_Display_With_Capture(const Display_Control_Start& start)
{
    Default_Engine_Runner_Factories().create_display(start);
    if (Display_Control* display = Display_Control::Instance())
        display->Set_Frame_Hook(On_Frame);
}

} // namespace

void Install_Frame_Capture_If_Asked()
{
    const char* frames = std::getenv("TESSERY_CAPTURE_FRAMES");
    const char* path = std::getenv("TESSERY_CAPTURE_PATH");
    if (!frames || !path || !*path)
        return;
    // One count, or several separated by commas in rising order.
    for (const char* at = frames;;) {
        char* end = nullptr;
        const long count = std::strtol(at, &end, 10);
        if (end == at || (*end != '\0' && *end != ',') || count < 1 ||
            (!g_capture_frames.empty() && count <= g_capture_frames.back())) {
            JQZ_LOG_ERROR("TESSERY_CAPTURE_FRAMES must be positive counts in rising order; no capture");
            g_capture_frames.clear();
            return;
        }
        g_capture_frames.push_back(count);
        if (*end == '\0')
            break;
        at = end + 1;
    }
    const char* in_level = std::getenv("TESSERY_CAPTURE_IN_LEVEL");
    g_capture_in_level = in_level != nullptr && std::string(in_level) == "1";
    g_capture_path = path;
    if (const char* screen = std::getenv("TESSERY_CAPTURE_AFTER_SCREEN"))
        g_capture_screen = screen;
    if (const char* keys = std::getenv("TESSERY_CAPTURE_KEYS")) {
        std::string list = keys;
        for (size_t at = 0; at <= list.size();) {
            const size_t comma = std::min(list.find(',', at), list.size());
            std::string name = list.substr(at, comma - at);
            at = comma + 1;
            // "Capture=file:frames" writes the picture that many frames after the keys before it.
            if (name.rfind("Capture=", 0) == 0) {
                std::string file = name.substr(8);
                long wait = 1;
                const size_t colon = file.rfind(':');
                if (colon != std::string::npos) {
                    const std::string count = file.substr(colon + 1);
                    char* count_end = nullptr;
                    wait = std::strtol(count.c_str(), &count_end, 10);
                    file.resize(colon);
                    if (count.empty() || *count_end != '\0' || wait < 1 || wait > Max_Hold_Frames) {
                        JQZ_LOG_ERROR("TESSERY_CAPTURE_KEYS: a capture waits 1 to %ld frames, not '%s'",
                                      Max_Hold_Frames, count.c_str());
                        continue;
                    }
                }
                if (file.empty()) {
                    JQZ_LOG_ERROR("TESSERY_CAPTURE_KEYS: a capture names no file");
                    continue;
                }
                Capture_Key capture = {};
                capture.hold = wait - 1;
                capture.capture = file;
                g_capture_keys.push_back(capture);
                continue;
            }
            // "Screen=Name" and "Log=text" are gates, not keys.
            if (name.rfind("Screen=", 0) == 0 || name.rfind("Log=", 0) == 0) {
                Capture_Key gate = {};
                if (name[0] == 'S') {
                    gate.screen = name.substr(7);
                } else {
                    gate.log_line = long(g_log_texts.size());
                    g_log_texts.push_back(name.substr(4));
                }
                g_capture_keys.push_back(gate);
                continue;
            }
            // "Name:frames" holds the key down for that many frames.
            long hold = 0;
            const size_t colon = name.find(':');
            if (colon != std::string::npos) {
                const std::string count = name.substr(colon + 1);
                char* count_end = nullptr;
                hold = std::strtol(count.c_str(), &count_end, 10);
                name.resize(colon);
                if (count.empty() || *count_end != '\0' || hold < 1 || hold > Max_Hold_Frames) {
                    JQZ_LOG_ERROR("TESSERY_CAPTURE_KEYS: %s holds for 1 to %ld frames, not '%s'", name.c_str(),
                                  Max_Hold_Frames, count.c_str());
                    continue;
                }
            }
            const SDL_Scancode key = SDL_GetScancodeFromName(name.c_str());
            if (key == SDL_SCANCODE_UNKNOWN) {
                JQZ_LOG_ERROR("TESSERY_CAPTURE_KEYS names no key: %s", name.c_str());
                continue;
            }
            for (Uint8 state : {SDL_PRESSED, SDL_RELEASED}) {
                SDL_Event event = {};
                event.type = state == SDL_PRESSED ? SDL_KEYDOWN : SDL_KEYUP;
                event.key.state = state;
                event.key.keysym.scancode = key;
                event.key.keysym.sym = SDL_GetKeyFromScancode(key);
                g_capture_keys.push_back({event, state == SDL_PRESSED ? hold : 0, std::string(), -1, std::string(), false});
            }
        }
    }
    if (!g_log_texts.empty()) {
        g_log_seen.reset(new std::atomic<bool>[g_log_texts.size()]);
        for (size_t i = 0; i < g_log_texts.size(); ++i)
            g_log_seen[i].store(false);
        JQZ_Core_Dec_2005::Set_Log_Listener(Gate_Log_Slot, JQZ_ORVO::Ref_Ptr<JQZ_Core_Dec_2005::Log_Listener>(
                                                               new Gate_Log_Listener));
    }
    Get_Engine_Runner_Factories().create_display = Create_Display_With_Capture;
}
