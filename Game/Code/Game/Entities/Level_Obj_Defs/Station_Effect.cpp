// Station_Effect: the held particle of a level object.
#include "Game/Entities/Level_Obj_Defs/Station_Effect.h"

#include "Game/Entities/Core/Level_Services.h"
#include "Game/World/Particle_Manager.h"
#include "Particles/Particle_System.h"
#include "System/Game_Resources.h"

#include <cmath>

using namespace JQZ_ORVO;

// Holds at most one attached particle instance, with a running flag kept apart from it. Both start
// methods do nothing while the flag is set, so a caller may repeat them freely, but a change of
// effect needs Stop first. The flag goes up before the particle manager is looked up, so the
// owner's logic sees a running effect even when nothing could be spawned.
Station_Effect::Station_Effect() = default;

Station_Effect::~Station_Effect() { Stop(); }

void Station_Effect::Start(const Level_Services* level, u32 resource, const Mtx44& transform)
{
    if (m_running)
        return;
    m_running = true;
    m_resource = resource;
    Particle_Manager* particles = level != nullptr ? level->particles : nullptr;
    if (particles == nullptr)
        return;
    particles->Spawn_Attached_Current(m_instance, Get_Game_Resource(resource), -1);
    if (m_instance)
        m_instance->Set_Transform(transform);
}

void Station_Effect::Start_Effect(const Level_Services* level, u32 effect_id, const Mtx44& transform)
{
    if (m_running || effect_id == 0)
        return;
    m_running = true;
    // An effect started by id has no resource number, so one left from an earlier Start is
    // cleared.
    m_resource = 0;
    Particle_Manager* particles = level != nullptr ? level->particles : nullptr;
    if (particles == nullptr)
        return;
    particles->Spawn_Attached_Current(m_instance, effect_id, -1);
    if (m_instance)
        m_instance->Set_Transform(transform);
}

void Station_Effect::Stop()
{
    // Cleared before the instance is tested: a start without a particle manager leaves the flag
    // set and nothing to stop.
    m_running = false;
    if (!m_instance)
        return;
    m_instance->Stop();
    m_instance = Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>();
}

void Station_Effect::Move(const Mtx44& transform)
{
    if (m_instance)
        m_instance->Set_Transform(transform);
}

void Station_Effect::Set_Intensity(float intensity)
{
    if (m_instance)
        m_instance->Set_Rate(intensity);
}

bool Station_Effect::Is_Finished() const { return m_instance && m_instance->Is_Finished(); }

Mtx44 Station_Transform(const Vec2& position, float angle)
{
    // Angle 0 points up: the effect's y axis turns clockwise towards +x.
    Mtx44 m = Mtx44::Identity();
    // At a quarter turn c is 0 and s is 1, so the y axis in elements 4 and 5 becomes (1, 0),
    // pointing to +x.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.m[0] = c;
    m.m[1] = -s;
    m.m[4] = s;
    m.m[5] = c;
    m.m[12] = position.x;
    m.m[13] = position.y;
    return m;
}
