// Bullet_Effects: the particle effects of bullets and beams (hits, deaths, a beam's held effects).
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec2.h"
#include "Particles/Particle_System.h"

class Particle_Manager;

namespace Bullet_Effects {

using Effect_Ref = JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>;

/// A one-shot of game resource resource at position, its up axis along facing (need not be
/// normalised; zero keeps it unturned); nothing for the "none" resource or without particles.
void Spawn(Particle_Manager* particles, JQZ_ORVO::s32 resource, const JQZ_ORVO::Vec2& position,
           const JQZ_ORVO::Vec2& facing);
/// A held effect at position, its up axis turned to game angle (clockwise from up): started at
/// rate 1 on first use, moved afterwards; nothing for the "none" resource or without particles.
void Hold(Particle_Manager* particles, Effect_Ref& effect, JQZ_ORVO::s32 resource, const JQZ_ORVO::Vec2& position,
          float game_angle);
/// Stops a held effect and lets go of it.
void Stop(Effect_Ref& effect);

} // namespace Bullet_Effects
