// Tutorial_Popups: the level's tutorial and story popups, which can hold the game.
#pragma once

#include "Base/Types.h"

struct Player_Input_Frame;

/// What the gameplay step runs of the tutorial popups.
class Tutorial_Popups {
public:
    virtual ~Tutorial_Popups() = default;
    /// One step; true while a popup holds the game.
    virtual bool Update(float, JQZ_ORVO::u32, const Player_Input_Frame&, const Player_Input_Frame&) { return false; }
};
