// Particle_Decoration: the effect instance and its switching.
#include "Game/Entities/Particle_Decoration.h"

// Turns the decoration's active flag on and off; Kill_Particles also sets scripted activation
// before switching it off.
Particle_Decoration::Particle_Decoration(const Decoration_Def& def) : Decoration(def) {}

Particle_Decoration::~Particle_Decoration() = default;

void Particle_Decoration::Activate() { m_active = true; }

void Particle_Decoration::Deactivate() { m_active = false; }

void Particle_Decoration::Kill_Particles(bool)
{
    Set_Activation_Type(Deco_Activate_Scripted);
    Deactivate();
}
