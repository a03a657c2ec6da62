// Particle_Reaction_Area: an area that throws reaction particles at the level geometry.
#pragma once

#include "Game/Entities/Decor/Decoration.h"

class Collision_Manager;
class Decoration_Particles;

/// Decoration kind 5: at a steady interval, a segment through the area is cast at the collision
/// world and the reaction effect is thrown where it hits, facing the surface.
class Particle_Reaction_Area final : public Decoration {
public:
    /// The reaction effects are thrown through particles (null: none is) at the geometry of
    /// collision (null: none is thrown).
    Particle_Reaction_Area(const Decoration_Def& def, Decoration_Particles* particles, Collision_Manager* collision);

    void Activate() override { m_active = true; }
    void Deactivate() override { m_active = false; }
    bool Is_Active() const override { return m_active; }
    JQZ_ORVO::AA_Box_2D& Get_Area(JQZ_ORVO::AA_Box_2D& out) const override { return out = m_area; }
    bool Has_Area() const override { return true; }
    /// Runs the reaction timer, active or not.
    void Step(float dt, const float* positions, JQZ_ORVO::u32 count, const float* camera) override;

private:
    void React();

    JQZ_ORVO::AA_Box_2D m_area;
    bool m_active = false;
    float m_timer = 0.0f;
    Decoration_Particles* m_particles;
    Collision_Manager* m_collision;
};
