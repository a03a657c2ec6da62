// Physical_Particle_Manager: debris and effects moved by rigid bodies.
#pragma once

/// What the gameplay step runs of the physical particle manager.
class Physical_Particle_Manager {
public:
    virtual ~Physical_Particle_Manager() = default;
    virtual void Update(float) {}
};
