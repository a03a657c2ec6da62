// Combat_Effects: one-shots through the game's particle manager.
#include "Game/Entities/Player/Combat_Effects.h"

#include "Game/Game_Manager.h"
#include "Game/Particle_Manager.h"
#include "K_Olva/Mtx44.h"
#include "System/Game_Resources.h"

#include <cmath>

using namespace JQZ_ORVO;

namespace {

Particle_Manager* Particles()
{
    Game_Manager* game = Game_Manager::Get();
    return game != nullptr ? game->Get_Particle_Manager() : nullptr;
}

Mtx44 Transform(const Vec2& position, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {{c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, position.x, position.y, 0.0f, 1.0f}};
}

} // namespace

namespace Combat_Effects {

void Start(Effect_Ref& out, u32 resource, const Vec2& position, float angle)
{
    out.Reset();
    Particle_Manager* particles = Particles();
    if (particles == nullptr)
        return;
    particles->Spawn_Attached_Current(out, Get_Game_Resource(resource), -1);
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

void Spawn(u32 resource, const Vec2& position, float angle)
{
    if (Particle_Manager* particles = Particles())
        particles->Spawn_One_Shot_By_Resource_Current(resource, Transform(position, angle), -1);
}

void Spawn_Facing(u32 resource, const Vec2& position, const Vec2& direction)
{
    // Up (0, 1) turned onto the direction: the game angle of a vector is atan2(x, y), clockwise,
    // which is a counter-clockwise turn by its negative.
    const bool zero = direction.x == 0.0f && direction.y == 0.0f;
    Spawn(resource, position, zero ? 0.0f : -std::atan2(direction.x, direction.y));
}

} // namespace Combat_Effects
