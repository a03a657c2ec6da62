// Overlay_Focus_Watcher: the cursor is the user's whenever the game is not in front.
#include "Game/Overlay_Focus_Watcher.h"

#include "Engine/Input_Settings.h"
#include "SDL_Platform/SDL_Platform.h"

#include <SDL.h>

Overlay_Focus_Watcher::Overlay_Focus_Watcher()
{
    m_overlay_callback.Register(this, &Overlay_Focus_Watcher::On_Overlay_Activated);
}

Overlay_Focus_Watcher::~Overlay_Focus_Watcher()
{
    m_overlay_callback.Unregister();
}

void Overlay_Focus_Watcher::On_Overlay_Activated(GameOverlayActivated_t* info)
{
    m_overlay_active = info->m_active != 0;
    Apply_Cursor();
}

void Overlay_Focus_Watcher::Update()
{
    JQZ_Ombrelite_Jul_2007::Input_Settings settings;
    JQZ_Ombrelite_Jul_2007::Get_Input_Settings(&settings);
    // Without control focus ("-nocontrolfocus") the game plays on whatever window has the keyboard,
    // so another window in front is no reason to pause.
    m_window_focused = !settings.control_focus || static_cast<void*>(SDL_GetKeyboardFocus()) == settings.main_window;
    Apply_Cursor();
}

void Overlay_Focus_Watcher::Apply_Cursor() const { vzn::Show_Cursor(Is_System_UI_On()); }

Overlay_Focus_Watcher* Get_Overlay_Focus_Watcher() { return Current_Game_Context().m_overlay_focus_watcher; }

void Create_Overlay_Focus_Watcher(JQZ_ORVO::Owner_Ptr<Overlay_Focus_Watcher>& out)
{
    out.Reset(new Overlay_Focus_Watcher);
}
