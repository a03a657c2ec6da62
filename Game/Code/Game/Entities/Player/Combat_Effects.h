// Combat_Effects: the one-shot particle effects that hits, bullets and specials leave behind.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Vec2.h"
#include "Particles/Particle_System.h"

struct Level_Services;

namespace Combat_Effects {

/// A one-shot of game resource number resource at position, turned by angle (radians) about the
/// z axis, in the gameplay layer of level; nothing when it has no particle manager.
void Spawn(const Level_Services* level, JQZ_ORVO::u32 resource, const JQZ_ORVO::Vec2& position, float angle);
/// The same, its up axis along direction (need not be normalised; zero keeps it unturned).
void Spawn_Facing(const Level_Services* level, JQZ_ORVO::u32 resource, const JQZ_ORVO::Vec2& position, const JQZ_ORVO::Vec2& direction);

using Effect_Ref = JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>;

/// An effect the caller holds (emission 1.0) at position turned by angle; empty without a game.
void Start(const Level_Services* level, Effect_Ref& out, JQZ_ORVO::u32 resource, const JQZ_ORVO::Vec2& position, float angle);
/// Moves a held effect (nothing for an empty one).
void Place(const Effect_Ref& effect, const JQZ_ORVO::Vec2& position, float angle);
/// Stops a held effect and lets go of it.
void Stop(Effect_Ref& effect);

} // namespace Combat_Effects
