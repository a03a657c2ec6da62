// Particle_Decoration: a particle effect that plays while its decoration is active, and what
// decorations ask of the level's particle effects.
#pragma once

#include "Game/Entities/Decoration.h"
#include "Game/Entities/Entity_Events.h"

#include "Containers/Ref_Counted.h"
#include "Engine/DG_Transform.h"
#include "Events/Event_Handler.h"
#include "Particles/Particle_System.h"

/// The particle manager's operations that decorations use; the game installs the level's one.
/// Without one every spawn gives nothing.
class Decoration_Particles {
public:
    virtual ~Decoration_Particles() = default;
    /// Loads and caches the effect of layer, id and slot.
    virtual void Get_Effect(JQZ_ORVO::s32 layer, JQZ_ORVO::u32 id, JQZ_ORVO::s32 slot) = 0;
    virtual void Spawn_Attached(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out,
                                JQZ_ORVO::s32 layer, JQZ_ORVO::u32 id, JQZ_ORVO::s32 slot) = 0;
    virtual void Spawn_Attached_Current(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out,
                                        JQZ_ORVO::u32 id, JQZ_ORVO::s32 slot) = 0;
    virtual void Spawn_One_Shot(JQZ_ORVO::s32 layer, JQZ_ORVO::u32 id, const JQZ_ORVO::Mtx44& transform,
                                JQZ_ORVO::s32 slot) = 0;
    virtual void Spawn_One_Shot_Current(JQZ_ORVO::u32 id, const JQZ_ORVO::Mtx44& transform, JQZ_ORVO::s32 slot) = 0;
};

/// Installs the particle operations (null removes them; not owned).
void Set_Decoration_Particles(Decoration_Particles* particles);
/// The installed operations, or null.
Decoration_Particles* Get_Decoration_Particles();

/// Rate 0, stop and release (an empty instance is ignored).
void Stop_Particle_Instance(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& instance);

/// Decoration kind 0; also the child of a scene's particle locator.
class Particle_Decoration final : public Decoration, private Game_Event_Handler<Event_Invoke> {
public:
    explicit Particle_Decoration(const Decoration_Def& def);
    ~Particle_Decoration() override;

    /// A new instance at the spawn transform (or on the locator); an earlier one is replaced.
    void Activate() override;
    void Deactivate() override;
    bool Is_Active() const override { return m_instance.Get() != nullptr; }

    /// Switches to scripted activation and stops the effect; immediately also removes what is shown.
    void Kill_Particles(bool immediately);
    /// The effect follows node from now on (a particle locator's).
    void Link_Node(const JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Transform>& node);

    JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance* Get_Instance() const { return m_instance.Get(); }

private:
    void On_Event(const Event_Invoke* payload) override;

    JQZ_Ombrelite_Jul_2007::Weak_Handle<JQZ_Ombrelite_Jul_2007::DG_Transform> m_node;
    bool m_attached = false;
    JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance> m_instance;
};
