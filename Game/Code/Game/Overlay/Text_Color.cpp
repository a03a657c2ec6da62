// Text_Color: the presets.
#include "Game/Overlay/Text_Color.h"

// The font's effect draws a text at twice its colour: 0.5 is full brightness.
const Text_Color Text_Color::Default = {0.5f, 0.5f, 0.5f, 1.0f};
const Text_Color Text_Color::Red = {0.5f, 0.0f, 0.0f, 1.0f};
const Text_Color Text_Color::Disabled_Dim = {0.08f, 0.08f, 0.08f, 0.5f};
const Text_Color Text_Color::Disabled_Lit = {0.2f, 0.2f, 0.2f, 0.5f};
const Text_Color Text_Color::Enabled_Dim = {0.32f, 0.21f, 0.04f, 0.9f};
const Text_Color Text_Color::Gold = {0.5f, 0.4f, 0.18f, 1.0f};
