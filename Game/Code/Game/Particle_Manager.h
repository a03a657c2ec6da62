// Particle_Manager: the level's particle effects.
#pragma once

#include "Game/Viewport_Checker.h"

/// What the gameplay step runs of the particle manager.
class Particle_Manager {
public:
    virtual ~Particle_Manager() = default;
    /// One step with the frame's view box.
    virtual void Update(float, const View_Box&) {}
    /// Pauses or resumes the particle systems of the level layers.
    virtual void Set_Paused(bool) {}
};
