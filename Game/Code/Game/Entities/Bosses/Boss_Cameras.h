// Boss_Cameras: the in-game cameras the bosses steer (the game's, or those a test installs).
#pragma once

#include "Base/Types.h"

class Ingame_Camera;

namespace Boss_Cameras {

/// Cameras, one per player.
constexpr JQZ_ORVO::u32 count = 2;

/// Camera index: the installed ones, else the game manager's; null when there is none.
Ingame_Camera* Get(JQZ_ORVO::u32 index);
/// Installs cameras (two entries, either may be null; null list: the game manager's again).
void Install(Ingame_Camera* const* cameras);

} // namespace Boss_Cameras
