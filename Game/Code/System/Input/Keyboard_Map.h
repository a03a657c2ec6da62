// Pad 0's keyboard bindings as the pad reads them.
#pragma once

#include "Base/Types.h"

#include <SDL.h>

/// True when one of binding's keys is set and held in SDL's keyboard state keys (key_count entries).
bool Is_Keyboard_Binding_Down(JQZ_ORVO::s32 binding, const Uint8* keys, int key_count);
