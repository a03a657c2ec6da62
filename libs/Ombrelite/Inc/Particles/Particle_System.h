// The particle system of a scene layer: effects made from effect blocks, their instances, allocators.
#pragma once

#include "Engine/Component_Interface.h"
#include "Engine/DG_System.h"
#include "Engine/DG_Transform.h"
#include "Engine/Scene_Stream.h"
#include "K_Olva/Mtx44.h"
#include "Particles/Particle_Data.h"
#include "Scenery/Tridex_Object_Source.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Memory of the emitters' particle buffers.
class Particle_Allocator : public JQZ_ORVO::Ref_Counted {
public:
    /// size bytes, 128-byte aligned.
    virtual void* Allocate(JQZ_ORVO::u32 size) = 0;
    /// Returns memory from Allocate.
    virtual void Free(void* memory) = 0;
};

/// Allocator of the simulation tasks' work packets: a bump allocator reset once per update.
class Simulation_Params_Allocator : public JQZ_ORVO::Ref_Counted {
public:
    /// size bytes after the previous allocation; asserts when the heap is too small.
    virtual void* Allocate(JQZ_ORVO::u32 size) = 0;
    /// Every allocation is dead.
    virtual void Reset() = 0;
};

/// Particle_Allocator on the aligned heap.
JQZ_ORVO::Ref_Ptr<Particle_Allocator> Create_Basic_Particle_Allocator();
/// Simulation_Params_Allocator over one heap block of heap_size bytes.
JQZ_ORVO::Ref_Ptr<Simulation_Params_Allocator> Create_Basic_Simulation_Params_Allocator(JQZ_ORVO::u32 heap_size);

/// One placed occurrence of an effect. Commands only store values; they reach the simulation at
/// the effect's next update.
class Particle_Effect_Instance : public JQZ_ORVO::Ref_Counted {
public:
    /// Position and orientation from M (scale removed).
    virtual void Set_Transform(const JQZ_ORVO::Mtx44& m) = 0;
    /// Linear and angular velocity.
    virtual void Set_Velocities(const Particle_Vec4& linear, const Particle_Vec4& angular) = 0;
    /// Follows the transform node of handle with a local offset (an empty handle detaches).
    virtual void Attach(const Weak_Handle<DG_Transform>& parent, const JQZ_ORVO::Mtx44& local) = 0;
    /// Set_Transform, then velocities from the change since the previous call over dt.
    virtual void Set_Transform_With_Velocity(const JQZ_ORVO::Mtx44& m, float dt) = 0;
    /// Emission rate multiplier.
    virtual void Set_Rate(float rate) = 0;
    /// Normalised age at which the instance's particles die.
    virtual void Set_Max_Age(float age) = 0;
    /// The next Set_Transform_With_Velocity derives no velocity.
    virtual void Reset_Velocity() = 0;
    /// True when no emitter of the instance is active.
    virtual bool Is_Emission_Done() const = 0;
    /// True when no emitter is active and no particle lives.
    virtual bool Is_Finished() const = 0;
    /// Removes its particles at the next update.
    virtual void Kill_Particles() = 0;
    /// Removes its force sources at the next update.
    virtual void Kill_Sources() = 0;
    /// Stops all emission at the next update.
    virtual void Stop() = 0;
};

/// The loaded form of one effect block; instances are what the game places.
class Particle_Effect : public JQZ_ORVO::Ref_Counted {
public:
    /// Prepares the effect when its block has arrived; true once prepared.
    virtual bool Is_Loaded() = 0;
    /// A new instance whose emission starts after delay seconds; a do-nothing instance when 200
    /// instances live, or the block has not arrived or was refused.
    virtual JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> Create_Instance(float delay) = 0;
};

/// The particle system of one scene layer; an object source of the layer's scene.
class Particle_System : public Tridex_Object_Source, public Component_Interface_Base<Particle_System> {
public:
    /// Replaces the particle allocator; only while no effect exists.
    virtual void Set_Particle_Allocator(const JQZ_ORVO::Ref_Ptr<Particle_Allocator>& allocator) = 0;
    /// A new effect of the block behind data (which may not have arrived yet), read through stream
    /// (which must outlive the effect); render_slot -1 takes the material's slot.
    virtual JQZ_ORVO::Ref_Ptr<Particle_Effect> Create_Effect(const Scene_Stream& stream, const Resource_Handle& data,
                                                             JQZ_ORVO::s32 render_slot) = 0;
    /// While set, updates do nothing and the last particles keep being drawn.
    virtual void Set_Paused(bool paused) = 0;
};

/// A particle system registered under component_id (its scene level's id) with room for
/// max_vertices particle vertices per frame, a work-packet heap of heap_bytes and the step.
JQZ_ORVO::Ref_Ptr<Particle_System> Create_Particle_System(JQZ_ORVO::u32 component_id, JQZ_ORVO::u32 max_vertices,
                                                         JQZ_ORVO::u32 heap_bytes, float step);

} // namespace JQZ_Ombrelite_Jul_2007
