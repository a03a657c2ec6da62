// Test support: recording stand-ins for what attached objects drive: particle effect instances and
// the particle manager that makes them, and blend animators.
#pragma once

#include "Animations/Blend_Animator.h"
#include "Game/World/Particle_Manager.h"

#include <string>
#include <vector>

namespace Attached_Test {

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

/// The gameplay layer of the recording manager's level.
constexpr s32 Gameplay_Layer = 2;

/// An effect instance that keeps its placement, rate and stop.
class Recording_Instance final : public Particle_Effect_Instance {
public:
    void Set_Transform(const Mtx44& m) override
    {
        m_transform = m;
        ++m_placed;
    }
    void Set_Velocities(const Particle_Vec4&, const Particle_Vec4&) override {}
    void Attach(const Weak_Handle<DG_Transform>&, const Mtx44&) override {}
    void Set_Transform_With_Velocity(const Mtx44& m, float) override { Set_Transform(m); }
    void Set_Rate(float rate) override { m_rate = rate; }
    void Set_Max_Age(float) override {}
    void Reset_Velocity() override {}
    bool Is_Emission_Done() const override { return m_stopped; }
    bool Is_Finished() const override { return m_stopped; }
    void Kill_Particles() override {}
    void Kill_Sources() override {}
    void Stop() override { m_stopped = true; }

    Mtx44 m_transform = Mtx44::Identity();
    int m_placed = 0;
    float m_rate = -1.0f;
    bool m_stopped = false;
};

/// The manager of a level whose gameplay layer is 2; it records what is spawned and makes no effect.
class Recording_Particles final : public Particle_Level_Source, public Particle_Manager {
public:
    Recording_Particles() : Particle_Manager(this) { Preload(); }

    struct Spawn {
        s32 layer;
        u32 id;
        s32 slot;
        Mtx44 transform;
    };
    void Spawn_Attached(Ref_Ptr<Particle_Effect_Instance>& out, s32 layer, u32 id, s32 slot) override
    {
        m_attached.push_back({layer, id, slot, Mtx44::Identity()});
        Ref_Ptr<Recording_Instance> instance(new Recording_Instance);
        m_instances.push_back(instance);
        out = instance;
    }
    void Spawn_One_Shot(s32 layer, u32 id, const Mtx44& transform, s32 slot) override
    {
        m_one_shots.push_back({layer, id, slot, transform});
    }
    Ref_Ptr<Particle_Effect> Get_Effect(s32, u32, s32) override { return {}; }

    Scene_Stream* Get_Particle_Stream() override { return nullptr; }
    Particle_System* Get_Layer_Particle_System(s32) override { return nullptr; }
    Ref_Ptr<Resource_Set> Get_Level_Resource_Set() override { return {}; }
    s32 Get_Gameplay_Layer() override { return Gameplay_Layer; }
    void Set_Layer_Particles_Paused(bool) override {}

    std::vector<Spawn> m_attached;
    std::vector<Spawn> m_one_shots;
    std::vector<Ref_Ptr<Recording_Instance>> m_instances;
};

/// An animator that records the calls it gets.
class Recording_Animator final : public Blend_Animator {
public:
    explicit Recording_Animator(u32 system_id, u32 anim_id) : Blend_Animator(system_id), m_anim_id(anim_id) {}
    void Update(float) override {}
    float Get_Duration() const override { return 2.0f; }
    void Set_Time(float t) override { m_calls.push_back("time " + std::to_string(t)); }
    void Pause() override { m_calls.push_back("pause"); }
    void Play(float speed) override { m_calls.push_back("play " + std::to_string(speed)); }
    void Set_Looping(bool looping) override { m_calls.push_back(looping ? "loop on" : "loop off"); }
    bool Is_Playing() const override { return true; }
    u32 m_anim_id;
    std::vector<std::string> m_calls;
};

} // namespace Attached_Test
