// Bullet_Entity::Step: a bullet's step, inline in the barrage's loop over its bullets (every live
// bullet of the level passes here every step; the rarer paths are calls).
#pragma once

#include "Game/Bullets/Gameplay/Bullet_Entity.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Collision/Cast_Helper.h"

#include <algorithm>
#include <cmath>

// Forced inline: the compiler keeps a body this size out of line, and the call with its saved
// registers costs some twenty of the two hundred and thirty instructions of a flying bullet's step.
[[gnu::always_inline]] inline void Bullet_Entity::Step(const Bullet_Ref& bullet, float dt, const Cast_Helper* level, Bullet_Manager& manager)
{
    // A bullet in flight without changes in progress or gravity reads and writes its hot data
    // alone; the entity is read only on the rarer paths (beams, caught bullets, modifiers, gravity,
    // hits).
    using Data = Bullet_Frequent_Data;
    Data& d = *bullet.m_data;
    if (!d.Is_Alive())
        return;
    d.m_age += dt;
    float step = dt;
    bool moves = d.m_start_delay <= d.m_age;
    if (moves && !d.Has(Data::started)) {
        // Only the part of this step after the delay moves it.
        step = std::min(dt, d.m_age - d.m_start_delay);
        moves = step > 0.0f;
    }
    if (d.Is_Beam()) {
        if (moves)
            bullet.m_entity->Beam_Step(step, manager);
        return;
    }
    if (d.Has(Data::caught)) {
        if (moves)
            bullet.m_entity->Absorbed_Flight(step, manager);
        return;
    }
    if (moves) {
        d.Set(Data::started);
        d.m_event_timer += step;
        const bool turning = d.Has(Data::has_modifiers) && bullet.m_entity->Advance_Modifiers(step);
        const float w = d.m_ang_vel + d.m_ang_vel_rate * step;
        d.m_move_speed += d.m_accel * step;
        if (!turning && w != 0.0f) {
            d.m_angle += w * step;
            d.m_dir_vec = {std::sin(d.m_angle), std::cos(d.m_angle)};
        }
        d.m_ang_vel = w;
        // Without a gravity of its own a bullet adds +0 times the step all the same, so that a -0
        // velocity turns +0 as under an explicit zero gravity.
        static constexpr JQZ_ORVO::Vec2 no_gravity{0.0f, 0.0f};
        const JQZ_ORVO::Vec2& gravity = d.Has(Data::has_gravity) ? bullet.m_entity->m_gravity : no_gravity;
        d.m_extra_vel.x += gravity.x * step;
        d.m_extra_vel.y += gravity.y * step;
        const JQZ_ORVO::Vec2 from = d.m_position;
        d.m_position.x += d.m_extra_vel.x * step + d.m_dir_vec.x * d.m_move_speed * step;
        d.m_position.y += d.m_extra_vel.y * step + d.m_dir_vec.y * d.m_move_speed * step;

        if (level != nullptr && d.Has(Data::collides)) {
            const bool inside = level->Test_Point(d.m_position);
            if (!d.Has(Data::been_outside)) {
                // Spawned inside a wall: free until it has left it.
                if (!inside)
                    d.Set(Data::been_outside);
            } else if ((inside || manager.Get_Info(d).m_hits_players == 0) &&
                       bullet.m_entity->Leave_Or_Hit_Level(from, inside, manager)) {
                return;
            }
        }
    }
    if (d.m_event_timer <= d.m_lifetime)
        manager.Queue_Render(d, 1.0f);
    else if (d.m_lifetime > 0.0f)
        bullet.m_entity->Kill(Bullet_Status::killed, manager);
}
