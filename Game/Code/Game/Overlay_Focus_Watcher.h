// Overlay_Focus_Watcher: shows the mouse cursor while the online overlay or another window has
// the user.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Online/Online_Callbacks.h"
#include "Online/Online_Types.h"
#include "System/Game_Context.h"

/// Follows the overlay's activation callback and the window focus. One for each game's context.
class Overlay_Focus_Watcher {
public:
    Overlay_Focus_Watcher();
    /// Unregisters the callback; leaves the context.
    virtual ~Overlay_Focus_Watcher();
    /// Once per step: reads the window focus and shows or hides the cursor.
    virtual void Update();
    /// True while the overlay is active or the game window lacks the keyboard focus.
    virtual bool Is_System_UI_On() const { return m_overlay_active || !m_window_focused; }

private:
    void On_Overlay_Activated(GameOverlayActivated_t* info);
    void Apply_Cursor() const;

    bool m_overlay_active = false;
    bool m_window_focused = true;
    CCallback<Overlay_Focus_Watcher, GameOverlayActivated_t> m_overlay_callback;
    Game_Context_Entry<Overlay_Focus_Watcher> m_context_entry{&Game_Context::m_overlay_focus_watcher, this};
};

/// The current game's watcher, or null.
Overlay_Focus_Watcher* Get_Overlay_Focus_Watcher();
void Create_Overlay_Focus_Watcher(JQZ_ORVO::Owner_Ptr<Overlay_Focus_Watcher>& out);
