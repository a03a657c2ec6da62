// Screen_Registry: menu screens made by name, so that a screen can open one that another part of
// the menus provides.
#pragma once

#include "Menu/Menu_Screen.h"

using Menu_Screen_Maker = JQZ_ORVO::Ref_Ptr<Menu_Screen> (*)();

/// Makers a registry holds besides the built-in ones.
constexpr JQZ_ORVO::u32 Max_Registered_Screens = 32;

/// Adds or replaces the maker of name (kept, not copied: a literal). False (logged) when full.
bool Register_Menu_Screen(const char* name, Menu_Screen_Maker maker);
/// Removes every registered maker (the built-in ones stay).
void Clear_Registered_Menu_Screens();
/// A new screen of that name, or null (logged) when nothing makes it.
JQZ_ORVO::Ref_Ptr<Menu_Screen> Make_Menu_Screen(const char* name);
