// The frame capture: a display frame hook that saves the back buffer and asks the program to quit.
#include "Main/Frame_Capture.h"

#include "Core/Log.h"
#include "Display/Display_Control.h"
#include "Engine/Engine_Runner.h"
#include "Views/View_Manager.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;

long g_capture_frames = 0;
bool g_capture_in_level = false; // count only frames drawn in the game view mode
std::string g_capture_path;
SDL_Scancode g_capture_key = SDL_SCANCODE_UNKNOWN; // pressed as the first counted frame starts

void Save_Back_Buffer(Display_Control_GL& display)
{
    IDirect3DSurface9* back = display.Get_Back_Buffer();
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (!back || FAILED(back->GetDesc(&desc)) || FAILED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        JQZ_LOG_ERROR("Frame capture: the back buffer cannot be read");
        return;
    }
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(locked.pBits, int(desc.Width), int(desc.Height), 32,
                                                            locked.Pitch, SDL_PIXELFORMAT_ARGB8888);
    if (!image || SDL_SaveBMP(image, g_capture_path.c_str()) != 0)
        JQZ_LOG_ERROR("Frame capture: %s cannot be written: %s", g_capture_path.c_str(), SDL_GetError());
    else
        JQZ_LOG("Frame capture: %ux%u written after %ld frames", desc.Width, desc.Height, g_capture_frames);
    SDL_FreeSurface(image);
    back->UnlockRect();
}

// Called at the start of every frame: the back buffer then holds the frame before.
void On_Frame(Display_Control& display)
{
    static long frames_done = -1;
    if (g_capture_in_level) {
        // The frame before this one was drawn in the game mode only if the mode was already set.
        static bool level_shown = false;
        const bool shown = level_shown;
        const View_Manager* views = Get_View_Manager();
        level_shown = views != nullptr && views->Get_View_Mode() == 1;
        if (!shown)
            return;
    }
    if (++frames_done == 0 && g_capture_key != SDL_SCANCODE_UNKNOWN) {
        // Held down from here on: a release in the same poll would hide the press.
        SDL_Event press = {};
        press.type = SDL_KEYDOWN;
        press.key.state = SDL_PRESSED;
        press.key.keysym.scancode = g_capture_key;
        press.key.keysym.sym = SDL_GetKeyFromScancode(g_capture_key);
        SDL_PushEvent(&press);
    }
    if (frames_done != g_capture_frames)
        return;
    if (auto* gl = dynamic_cast<Display_Control_GL*>(&display))
        Save_Back_Buffer(*gl);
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
    char* end = nullptr;
    const long count = std::strtol(frames, &end, 10);
    if (end == frames || *end != '\0' || count < 1) {
        JQZ_LOG_ERROR("TESSERY_CAPTURE_FRAMES must be a positive count; no capture");
        return;
    }
    g_capture_frames = count;
    const char* in_level = std::getenv("TESSERY_CAPTURE_IN_LEVEL");
    g_capture_in_level = in_level != nullptr && std::string(in_level) == "1";
    g_capture_path = path;
    if (const char* key = std::getenv("TESSERY_CAPTURE_KEY")) {
        g_capture_key = SDL_GetScancodeFromName(key);
        if (g_capture_key == SDL_SCANCODE_UNKNOWN)
            JQZ_LOG_ERROR("TESSERY_CAPTURE_KEY names no key: %s", key);
    }
    Get_Engine_Runner_Factories().create_display = Create_Display_With_Capture;
}
