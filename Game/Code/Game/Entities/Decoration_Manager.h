// Decoration_Manager: the level's decorations, activated by the players' positions.
#pragma once

#include "Base/Types.h"

/// What the gameplay step runs of the decoration manager.
class Decoration_Manager {
public:
    virtual ~Decoration_Manager() = default;
    /// One step with the players' positions ({x, y} pairs) and the local camera's position.
    virtual void Update(const float*, JQZ_ORVO::u32, const float*) {}
};
