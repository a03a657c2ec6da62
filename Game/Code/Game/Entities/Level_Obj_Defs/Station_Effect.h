// Station_Effect: a particle effect a level object keeps attached (a glow, a portal, a warning),
// started by game resource number, moved with the object, and stopped and dropped on demand.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec2.h"

struct Level_Services;

namespace JQZ_Ombrelite_Jul_2007 {
class Particle_Effect_Instance;
}

class Station_Effect {
public:
    // Out of line, so that holders need not see the effect instance's class.
    Station_Effect();
    ~Station_Effect();
    Station_Effect(const Station_Effect&) = delete;
    Station_Effect& operator=(const Station_Effect&) = delete;

    /// Attaches the effect of game resource number resource at transform in level when none is held;
    /// without a particle manager (or resource) only the running flag is set, so the logic
    /// that follows it runs the same with and without graphics.
    void Start(const Level_Services* level, JQZ_ORVO::u32 resource, const JQZ_ORVO::Mtx44& transform);
    /// Start, of the effect named by its id rather than by game resource number (0: nothing runs).
    void Start_Effect(const Level_Services* level, JQZ_ORVO::u32 effect_id, const JQZ_ORVO::Mtx44& transform);
    /// Stops and drops the effect.
    void Stop();
    void Move(const JQZ_ORVO::Mtx44& transform);
    /// Emission strength 0 (none) to 1.
    void Set_Intensity(float intensity);
    bool Is_Running() const { return m_running; }
    /// The held effect has played out (never true without one).
    bool Is_Finished() const;
    JQZ_ORVO::u32 Get_Resource() const { return m_resource; }

private:
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_instance;
    JQZ_ORVO::u32 m_resource = 0;
    bool m_running = false;
};

/// The transform at position turned by angle (radians, 0 up, increasing towards +x).
JQZ_ORVO::Mtx44 Station_Transform(const JQZ_ORVO::Vec2& position, float angle);
