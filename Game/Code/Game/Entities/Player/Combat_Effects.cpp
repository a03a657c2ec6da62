// Combat_Effects: one-shots through the game's particle manager.
#include "Game/Entities/Player/Combat_Effects.h"

#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"
#include "K_Olva/Mtx44.h"
#include "System/Game_Resources.h"

#include <cmath>

using namespace JQZ_ORVO;

namespace {

// Starts particle effects by game resource number, either as one-shots that are spawned and
// forgotten or as instances the caller holds. A held effect goes from Start through any number of
// Place calls to Stop, which also empties the reference. A missing level or particle manager makes
// a spawn do nothing.
Particle_Manager* Particles(const Level_Services* level)
{
    return level != nullptr ? level->particles : nullptr;
}

Mtx44 Transform(const Vec2& position, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // The rows are the x, y and z axes and then the position. A positive angle turns
    // counter-clockwise: a quarter turn sends up (0, 1) to (-1, 0).
    return {{c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, position.x, position.y, 0.0f, 1.0f}};
}

} // namespace

namespace Combat_Effects {

void Start(const Level_Services* level, Effect_Ref& out, u32 resource, const Vec2& position, float angle)
{
    // Cleared first, so the caller's old instance is released and out is empty if there is no
    // manager.
    out.Reset();
    Particle_Manager* particles = Particles(level);
    if (particles == nullptr)
        return;
    particles->Spawn_Attached_Current(out, Get_Game_Resource(resource), -1);
    // The spawn can leave out empty, so rate and transform are set only on a real instance.
    if (out) {
        out->Set_Rate(1.0f);
        out->Set_Transform(Transform(position, angle));
    }
}

void Place(const Effect_Ref& effect, const Vec2& position, float angle)
{
    if (effect)
        effect->Set_Transform(Transform(position, angle));
}

void Stop(Effect_Ref& effect)
{
    if (effect)
        effect->Stop();
    effect.Reset();
}

void Spawn(const Level_Services* level, u32 resource, const Vec2& position, float angle)
{
    if (Particle_Manager* particles = Particles(level))
        particles->Spawn_One_Shot_By_Resource_Current(resource, Transform(position, angle), -1);
}

void Spawn_Facing(const Level_Services* level, u32 resource, const Vec2& position, const Vec2& direction)
{
    // Up (0, 1) turned onto the direction: the game angle of a vector is atan2(x, y), clockwise,
    // which is a counter-clockwise turn by its negative.
    const bool zero = direction.x == 0.0f && direction.y == 0.0f;
    // Direction (1, 0) gives atan2(1, 0), a quarter turn, and its negative turns up clockwise onto
    // the right.
    Spawn(level, resource, position, zero ? 0.0f : -std::atan2(direction.x, direction.y));
}

} // namespace Combat_Effects
