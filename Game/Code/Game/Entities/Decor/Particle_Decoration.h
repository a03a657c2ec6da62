// Particle_Decoration: a particle effect that plays while its decoration is active, and what
// decorations ask of the level's particle effects.
#pragma once

#include "Game/Entities/Decor/Decoration.h"
#include "Game/Entities/Core/Entity_Events.h"

#include "Containers/Ref_Counted.h"
#include "Engine/DG_Transform.h"
#include "Events/Event_Handler.h"
#include "Particles/Particle_System.h"

/// The particle manager's operations that decorations use. Unless others are installed, the
/// running game's particle manager serves; without either every spawn gives nothing.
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

class Particle_Manager;

/// The level's particle manager as the decorations' particle operations.
class Level_Decoration_Particles final : public Decoration_Particles {
public:
    explicit Level_Decoration_Particles(Particle_Manager& manager) : m_manager(manager) {}
    void Get_Effect(JQZ_ORVO::s32 layer, JQZ_ORVO::u32 id, JQZ_ORVO::s32 slot) override;
    void Spawn_Attached(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out, JQZ_ORVO::s32 layer,
                        JQZ_ORVO::u32 id, JQZ_ORVO::s32 slot) override;
    void Spawn_Attached_Current(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& out,
                                JQZ_ORVO::u32 id, JQZ_ORVO::s32 slot) override;
    void Spawn_One_Shot(JQZ_ORVO::s32 layer, JQZ_ORVO::u32 id, const JQZ_ORVO::Mtx44& transform,
                        JQZ_ORVO::s32 slot) override;
    void Spawn_One_Shot_Current(JQZ_ORVO::u32 id, const JQZ_ORVO::Mtx44& transform, JQZ_ORVO::s32 slot) override;

private:
    Particle_Manager& m_manager;
};

/// Rate 0, stop and release (an empty instance is ignored).
void Stop_Particle_Instance(JQZ_ORVO::Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>& instance);

/// Decoration kind 0; also the child of a scene's particle locator.
class Particle_Decoration final : public Decoration, private Game_Event_Handler<Event_Invoke> {
public:
    /// The effect is made through particles (null: none is made).
    Particle_Decoration(const Decoration_Def& def, Decoration_Particles* particles);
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
    Decoration_Particles* m_particles;
};
