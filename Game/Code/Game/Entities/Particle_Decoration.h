// Particle_Decoration: a particle effect that plays while its decoration is active.
#pragma once

#include "Game/Entities/Decoration.h"

/// Decoration kind 0.
class Particle_Decoration final : public Decoration {
public:
    explicit Particle_Decoration(const Decoration_Def& def);
    ~Particle_Decoration() override;

    void Activate() override;
    void Deactivate() override;
    bool Is_Active() const override { return m_active; }

    /// Switches to scripted activation and stops the effect; immediately also removes what is shown.
    void Kill_Particles(bool immediately);

private:
    bool m_active = false;
};
