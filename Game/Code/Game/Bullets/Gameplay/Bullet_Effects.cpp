// Bullet_Effects: one-shots and held effects through the level's particle manager.
#include "Game/Bullets/Gameplay/Bullet_Effects.h"

#include "Game/Bullets/Resources/Bullet_Type.h"
#include "Game/World/Particle_Manager.h"
#include "K_Olva/Mtx44.h"
#include "System/Game_Resources.h"

#include <cmath>

using namespace JQZ_ORVO;

namespace {

// The game turns angles clockwise from up, the effects counter-clockwise about z.
Mtx44 Transform(const Vec2& position, float game_angle)
{
    // The second row is the up axis. A game angle of 90 degrees gives c = 0 and s = -1, so up
    // becomes (1, 0), pointing right.
    const float c = std::cos(-game_angle), s = std::sin(-game_angle);
    return {{c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, position.x, position.y, 0.0f, 1.0f}};
}

bool Is_Effect(s32 resource) { return resource >= 0 && resource != Bullet_Type::no_effect; }

} // namespace

namespace Bullet_Effects {

void Spawn(Particle_Manager* particles, s32 resource, const Vec2& position, const Vec2& facing)
{
    if (particles == nullptr || !Is_Effect(resource))
        return;
    // A zero vector has no direction, so the angle is set to 0 rather than taken from atan2.
    const bool zero = facing.x == 0.0f && facing.y == 0.0f;
    particles->Spawn_One_Shot_By_Resource_Current(static_cast<u32>(resource),
                                                  Transform(position, zero ? 0.0f : std::atan2(facing.x, facing.y)), -1);
}

void Hold(Particle_Manager* particles, Effect_Ref& effect, s32 resource, const Vec2& position, float game_angle)
{
    // An effect already held is only moved; resource and particles are not looked at, so a new
    // resource takes hold only after Stop.
    if (effect) {
        effect->Set_Transform(Transform(position, game_angle));
        return;
    }
    if (particles == nullptr || !Is_Effect(resource))
        return;
    particles->Spawn_Attached_Current(effect, Get_Game_Resource(static_cast<u32>(resource)), -1);
    // The spawn may leave the reference empty, in which case the next call tries again.
    if (effect) {
        effect->Set_Rate(1.0f);
        effect->Set_Transform(Transform(position, game_angle));
    }
}

void Stop(Effect_Ref& effect)
{
    if (effect)
        effect->Stop();
    // Emptying the reference lets a later Hold start a fresh effect.
    effect.Reset();
}

} // namespace Bullet_Effects
