// Force sources: their flight between updates and the four forces they put on particles.
#include "Particle_Internal.h"

#include <cmath>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::u32;

namespace {

constexpr float Force_Min_Length_Sq = 1.4210855e-14f; // 2^-46

// Vectors no longer than 2^-23 are left as they are, which avoids dividing by zero; the negated
// test also leaves a NaN vector alone.
void Normalise_3(float v[3])
{
    const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (!(q > Force_Min_Length_Sq))
        return;
    const float inv = 1.0f / std::sqrt(q);
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
}

} // namespace

void Move_Force_Sources(std::vector<Force_Source>& sources, float dt)
{
    for (size_t i = 0; i < sources.size();) {
        Force_Source& s = sources[i];
        if (s.age >= 1.0f) {
            // The last source fills the gap, so the order is not kept. The index stays put because
            // the source moved in has yet to be looked at.
            s = sources.back();
            sources.pop_back();
            continue;
        }
        // Raising to the power dt makes the damping independent of the step size: 0.25 over half a
        // second keeps 0.5, and two such steps keep 0.25.
        const float keep = std::pow(s.damping, dt);
        s.position.x += s.velocity.x * dt;
        s.position.y += s.velocity.y * dt;
        s.position.z += s.velocity.z * dt;
        s.velocity.x *= keep;
        s.velocity.y *= keep;
        s.velocity.z *= keep;
        // The age test comes first in the loop, so a source that reaches 1.0 here stays in the
        // list until the next call.
        s.age += dt / s.lifetime;
        ++i;
    }
}

void Apply_Force_Sources(Simulation_Params& packet)
{
    const float dt = packet.dt;
    const float factor = packet.record->force_strength_factor;
    const Force_Source* sources = packet.Sources();
    for (u32 k = 0; k < packet.source_count; ++k) {
        const Force_Source& src = sources[k];
        const float s = Curve_Value(src.strength, src.age);
        const float c = dt * s * factor;
        float g[3] = {src.axis.x, src.axis.y, src.axis.z};
        Normalise_3(g);
        for (u32 i = 0; i < packet.live; ++i) {
            Particle& p = packet.particles[i];
            // Particle ids are unsigned, so a source with instance id -1 and own_particles set
            // matches no particle.
            if (src.own_particles && static_cast<JQZ_ORVO::s32>(p.instance_id) != src.instance_id)
                continue;
            const float d[3] = {src.position.x - p.x, src.position.y - p.y, src.position.z - p.z};
            const float q = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            // The falloff curve is looked up by squared distance: a particle 3 units away reads it
            // at 9.
            const float f = Curve_Value(src.falloff, q);
            float n[3] = {d[0], d[1], d[2]};
            if (q > Force_Min_Length_Sq) {
                const float inv = 1.0f / std::sqrt(q);
                n[0] *= inv;
                n[1] *= inv;
                n[2] *= inv;
            }
            switch (src.kind) {
            case Force_Attract:
                p.vx += n[0] * c * f;
                p.vy += n[1] * c * f;
                p.vz += n[2] * c * f;
                break;
            // Adds the cross product of the direction to the source and the axis. The axis is used
            // at its given length here, so a longer one swirls harder.
            case Force_Swirl: {
                const Particle_Vec4& a = src.axis;
                p.vx += (n[1] * a.z - n[2] * a.y) * c * f;
                p.vy += (n[2] * a.x - n[0] * a.z) * c * f;
                p.vz += (n[0] * a.y - n[1] * a.x) * c * f;
                break;
            }
            // Moves the position itself, not the velocity: f * s is the share of the remaining
            // distance covered, so 0.25 goes a quarter of the way and 1 lands on the source.
            case Force_Pull:
                p.x += d[0] * f * s;
                p.y += d[1] * f * s;
                p.z += d[2] * f * s;
                break;
            // Pushes towards the plane through the source at right angles to the axis. With axis
            // (0, 1, 0) and a particle 3 above, dot is -3 and w becomes (0, -1, 0). Normalising w
            // leaves the distance to act through the falloff alone.
            case Force_Plane: {
                const float dot = g[0] * d[0] + g[1] * d[1] + g[2] * d[2];
                float w[3] = {dot * g[0], dot * g[1], dot * g[2]};
                Normalise_3(w);
                p.vx += w[0] * c * f;
                p.vy += w[1] * c * f;
                p.vz += w[2] * c * f;
                break;
            }
            default: break;
            }
        }
    }
}

} // namespace JQZ_Ombrelite_Jul_2007
