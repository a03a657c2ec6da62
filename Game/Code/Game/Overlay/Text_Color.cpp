// Text_Color: the presets.
#include "Game/Overlay/Text_Color.h"

// Light on the menus' dark panels: every text a player must read stands at 4.5:1 or more against
// them (the menu test checks it); only disabled lines are left dim.
const Text_Color Text_Color::Default = {0.86f, 0.86f, 0.86f, 1.0f};
const Text_Color Text_Color::Red = {1.0f, 0.42f, 0.36f, 1.0f};
const Text_Color Text_Color::Disabled_Dim = {0.42f, 0.42f, 0.42f, 0.7f};
const Text_Color Text_Color::Disabled_Lit = {0.56f, 0.56f, 0.56f, 0.8f};
const Text_Color Text_Color::Enabled_Dim = {0.80f, 0.74f, 0.62f, 1.0f};
const Text_Color Text_Color::Gold = {1.0f, 0.80f, 0.36f, 1.0f};
