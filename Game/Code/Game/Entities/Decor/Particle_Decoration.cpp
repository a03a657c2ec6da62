// Particle_Decoration: the effect instance, its switching and its invoke events.
#include "Game/Entities/Decor/Particle_Decoration.h"

#include "Game/World/Particle_Manager.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

// This and the four forwarding methods below pass their arguments to the particle manager
// unchanged.
void Level_Decoration_Particles::Get_Effect(s32 layer, u32 id, s32 slot) { m_manager.Get_Effect(layer, id, slot); }

void Level_Decoration_Particles::Spawn_Attached(Ref_Ptr<Particle_Effect_Instance>& out, s32 layer, u32 id, s32 slot)
{
    m_manager.Spawn_Attached(out, layer, id, slot);
}

void Level_Decoration_Particles::Spawn_Attached_Current(Ref_Ptr<Particle_Effect_Instance>& out, u32 id, s32 slot)
{
    m_manager.Spawn_Attached_Current(out, id, slot);
}

void Level_Decoration_Particles::Spawn_One_Shot(s32 layer, u32 id, const Mtx44& transform, s32 slot)
{
    m_manager.Spawn_One_Shot(layer, id, transform, slot);
}

void Level_Decoration_Particles::Spawn_One_Shot_Current(u32 id, const Mtx44& transform, s32 slot)
{
    m_manager.Spawn_One_Shot_Current(id, transform, slot);
}

// The reference lets this clear the caller's own pointer, so a second call finds it empty and
// returns. The instance must be told to stop before the reset, which gives up the pointer.
void Stop_Particle_Instance(Ref_Ptr<Particle_Effect_Instance>& instance)
{
    if (!instance)
        return;
    instance->Set_Rate(0.0f);
    instance->Stop();
    instance.Reset();
}

Particle_Decoration::Particle_Decoration(const Decoration_Def& def, Decoration_Particles* particles)
    : Decoration(def), m_particles(particles)
{
    // The effect is requested with the same layer, id and slot that Activate uses later. With null
    // particles the decoration still exists but never gets an instance.
    if (m_particles != nullptr)
        m_particles->Get_Effect(m_def.layer_idx, m_def.asset_md5, m_def.draw_slot_override);
}

Particle_Decoration::~Particle_Decoration()
{
    m_instance.Reset();
    m_node.Release();
}

// Each call replaces the held instance, and if nothing could be spawned the decoration ends up
// holding none. The new instance is placed and attached before its rate is raised to 1.
void Particle_Decoration::Activate()
{
    Ref_Ptr<Particle_Effect_Instance> instance;
    if (m_particles != nullptr)
        m_particles->Spawn_Attached(instance, m_def.layer_idx, m_def.asset_md5, m_def.draw_slot_override);
    m_instance = instance;
    if (!m_instance)
        return;
    m_instance->Set_Transform(m_def.spawn_transform);
    if (m_attached)
        m_instance->Attach(m_node, Mtx44::Identity());
    m_instance->Set_Rate(1.0f);
    const Particle_Vec4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    m_instance->Set_Velocities(zero, zero);
}

void Particle_Decoration::Deactivate() { Stop_Particle_Instance(m_instance); }

void Particle_Decoration::Kill_Particles(bool immediately)
{
    // Leaving the old rule in place would let the next Update start the effect again.
    Set_Activation_Type(Deco_Activate_Scripted);
    // This has to come before the stop below, which empties m_instance.
    if (immediately && m_instance) {
        m_instance->Kill_Sources();
        m_instance->Kill_Particles();
    }
    Stop_Particle_Instance(m_instance);
}

// A running instance is attached at once; otherwise m_attached makes the next Activate do it.
void Particle_Decoration::Link_Node(const Weak_Handle<DG_Transform>& node)
{
    m_node.Release();
    if (DG_Transform* transform = node.Get())
        Find_DG_Transform_Handle(transform->Get_Id(), m_node);
    m_attached = true;
    if (m_instance)
        m_instance->Attach(m_node, Mtx44::Identity());
}

void Particle_Decoration::On_Event(const Event_Invoke* payload)
{
    if (payload->m_kind == 0)
        return;
    // Id 0 names no event: an invoke of event 0 would otherwise start and then stop for good every
    // decoration left without events.
    const u32 event_id = static_cast<u32>(payload->m_event_id);
    if (event_id == 0)
        return;
    // The activation type stays as it is here, so a distance or area rule can still switch the
    // effect off at the next Update.
    if (event_id == m_def.activate_event_id)
        Activate();
    // Both ids are tested, so a record using one id for both starts and then stops. Switching to
    // scripted keeps Update from undoing the stop.
    if (event_id == m_def.deactivate_event_id) {
        Set_Activation_Type(Deco_Activate_Scripted);
        Deactivate();
    }
}
