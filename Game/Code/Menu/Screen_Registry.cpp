// Screen_Registry: the co-op entry screens and the in-game pages the waiting screen opens are built
// in: those screens open them by name.
#include "Menu/Screen_Registry.h"

#include "Core/Log.h"
#include "Menu/Screens/Front/Screen_Game_Parameter_Select.h"
#include "Menu/Screens/Coop/Screen_Multiplayer_Online.h"
#include "Menu/Screens/Ingame/Screen_Book.h"
#include "Menu/Screens/Ingame/Screen_Pause.h"

#include <cstring>

using namespace JQZ_ORVO;

namespace {

// Turns a screen name into a new screen by running the maker stored under that name. Two tables
// are searched in order, the registered makers and then the built-in ones, so a registered maker
// hides a built-in of the same name until the registered table is cleared. Names are compared by
// their characters, not by pointer.
struct Entry {
    const char* name;
    Menu_Screen_Maker maker;
};

Ref_Ptr<Menu_Screen> Make_New_Game() { return Create_Screen_Game_Parameter_Select(Make_Session_Params(false)); }
Ref_Ptr<Menu_Screen> Make_Online_Menu() { return Create_Screen_Multiplayer_Online(Make_Session_Params(true), false); }

const Entry g_built_in[] = {
    {"Screen_Game_Parameter_Select", Make_New_Game},
    {"Screen_Multiplayer_Online", Make_Online_Menu},
    {"Screen_Pause", Create_Screen_Pause},
    {"Screen_Ingame_Level_Map", Create_Screen_Ingame_Level_Map},
    {"Screen_Pause_Quit", Create_Screen_Pause_Quit},
};

Entry g_registered[Max_Registered_Screens];
u32 g_registered_count = 0;

} // namespace

bool Register_Menu_Screen(const char* name, Menu_Screen_Maker maker)
{
    // Searched before the room check, so a known name can still get a new maker when all 32 slots
    // are in use. The name pointer stored first is kept.
    for (u32 i = 0; i < g_registered_count; ++i) {
        if (std::strcmp(g_registered[i].name, name) == 0) {
            g_registered[i].maker = maker;
            return true;
        }
    }
    if (g_registered_count >= Max_Registered_Screens) {
        JQZ_LOG_ERROR("Screen_Registry: no room for %s (%u screens)", name, Max_Registered_Screens);
        return false;
    }
    g_registered[g_registered_count++] = Entry{name, maker};
    return true;
}

// Resetting the count is enough: every search stops at it, and later registrations overwrite the
// old slots.
void Clear_Registered_Menu_Screens() { g_registered_count = 0; }

Ref_Ptr<Menu_Screen> Make_Menu_Screen(const char* name)
{
    for (u32 i = 0; i < g_registered_count; ++i)
        if (std::strcmp(g_registered[i].name, name) == 0)
            return g_registered[i].maker();
    for (const Entry& entry : g_built_in)
        if (std::strcmp(entry.name, name) == 0)
            return entry.maker();
    JQZ_LOG_ERROR("Screen_Registry: no screen is made by the name %s", name);
    return Ref_Ptr<Menu_Screen>();
}
