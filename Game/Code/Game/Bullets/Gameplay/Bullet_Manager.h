// Bullet_Manager: the level's bullets and their graphics.
#pragma once

#include "Game/Viewport_Checker.h"

/// What the gameplay step runs of the bullet manager.
class Bullet_Manager {
public:
    virtual ~Bullet_Manager() = default;
    /// One step, after the players.
    virtual void Update(float) {}
    /// The bullet graphics within the frame's view box.
    virtual void Render(float, const View_Box&) {}
};
