// Test support: layer particle systems that record the effects made and the instances placed,
// and a level that hands them to the particle manager.
#pragma once

#include "DS/Id_Binding_Map.h"
#include "Game/World/Particle_Manager.h"

#include <memory>
#include <set>
#include <vector>

namespace Particle_Fakes {

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
namespace Om = JQZ_Ombrelite_Jul_2007;

/// An instance that keeps its last transform; finished when the test says so.
class Fake_Instance final : public Om::Particle_Effect_Instance {
public:
    void Set_Transform(const Mtx44& m) override { transform = m; }
    void Set_Velocities(const Om::Particle_Vec4&, const Om::Particle_Vec4&) override {}
    void Attach(const Om::Weak_Handle<Om::DG_Transform>&, const Mtx44&) override {}
    void Set_Transform_With_Velocity(const Mtx44& m, float) override { transform = m; }
    void Set_Rate(float) override {}
    void Set_Max_Age(float) override {}
    void Reset_Velocity() override {}
    bool Is_Emission_Done() const override { return finished || stopped > 0; }
    bool Is_Finished() const override { return finished; }
    void Kill_Particles() override {}
    void Kill_Sources() override {}
    void Stop() override { ++stopped; }

    Mtx44 transform = Mtx44::Identity();
    bool finished = false;
    int stopped = 0;
};

/// An effect made for one render slot; it keeps every instance it made.
class Fake_Effect final : public Om::Particle_Effect {
public:
    Fake_Effect(s32 slot, bool loaded) : render_slot(slot), loaded(loaded) {}
    bool Is_Loaded() override { return loaded; }
    Ref_Ptr<Om::Particle_Effect_Instance> Create_Instance(float delay) override
    {
        delays.push_back(delay);
        instances.push_back(Ref_Ptr<Fake_Instance>(new Fake_Instance));
        return instances.back();
    }

    s32 render_slot;
    bool loaded;
    Om::Resource_Handle data; ///< the block it was made from
    std::vector<float> delays;
    std::vector<Ref_Ptr<Fake_Instance>> instances;
};

/// A layer's particle system that records the effects it made.
class Fake_System final : public Om::Particle_System {
public:
    void Process(const Om::View_Setup&, Om::Tridex_Object_Processor&) override {}
    void Set_Particle_Allocator(const Ref_Ptr<Om::Particle_Allocator>&) override {}
    Ref_Ptr<Om::Particle_Effect> Create_Effect(const Om::Scene_Stream&, const Om::Resource_Handle& data,
                                               s32 render_slot) override
    {
        effects.push_back(Ref_Ptr<Fake_Effect>(new Fake_Effect(render_slot, loaded)));
        effects.back()->data = data;
        return effects.back();
    }
    void Set_Paused(bool on) override { paused = on; }

    /// Every instance of every effect, in the order the effects were made.
    std::vector<Fake_Instance*> All_Instances() const
    {
        std::vector<Fake_Instance*> all;
        for (const Ref_Ptr<Fake_Effect>& e : effects)
            for (const Ref_Ptr<Fake_Instance>& i : e->instances)
                all.push_back(i.Get());
        return all;
    }

    bool loaded = true; ///< what the next effects answer to Is_Loaded
    bool paused = false;
    std::vector<Ref_Ptr<Fake_Effect>> effects;
};

class Null_Stream final : public Om::Scene_Stream {
public:
    void Get_Typed_Block(Om::Resource_Handle&, u32, u32) override {}
    bool Find_Payload(const void*, Om::Block_Payload&) const override { return false; }
    const void* Get_Master_Manifest() const override { return nullptr; }
};

/// A resource set whose blocks are bindings of a map the test fills: Set(id, value) makes the
/// block arrive.
class Fake_Resource_Set final : public Om::Resource_Set {
public:
    Fake_Resource_Set() : blocks(16, nullptr) {}
    void Request_Script(u32) override {}
    void Load(u32, u32) override {}
    void Get(u32 type, Om::Resource_Handle& out, u32 file_id) override
    {
        out.Reset();
        types.push_back(type);
        if (known.count(file_id))
            out.Link(blocks, file_id);
    }
    void Find(u32 type, Om::Resource_Handle& out, u32 file_id) override { Get(type, out, file_id); }
    bool Nothing_Requested() const override { return false; }
    bool Is_Loading() const override { return false; }
    void Update(float) override {}
    u32 Map_Index(u32 index) override { return index; }

    JQZ_ORVO::Id_Binding_Map blocks;
    std::set<u32> known; ///< ids in the manifest
    std::vector<u32> types;
};

/// A level of five layers, each with a recording particle system; the gameplay layer is 2.
class Fake_Level final : public Particle_Level_Source {
public:
    Fake_Level()
    {
        for (auto& s : systems)
            s = Ref_Ptr<Fake_System>(new Fake_System);
    }
    Om::Scene_Stream* Get_Particle_Stream() override { return &stream; }
    Om::Particle_System* Get_Layer_Particle_System(s32 layer) override
    {
        return layer >= 0 && layer < 5 ? systems[layer].Get() : nullptr;
    }
    Ref_Ptr<Om::Resource_Set> Get_Level_Resource_Set() override { return resources; }
    s32 Get_Gameplay_Layer() override { return gameplay_layer; }
    void Set_Layer_Particles_Paused(bool paused) override
    {
        for (auto& s : systems)
            s->Set_Paused(paused);
    }

    Null_Stream stream;
    Ref_Ptr<Om::Resource_Set> resources; ///< none unless the test gives one (outlives the effects)
    Ref_Ptr<Fake_System> systems[5];
    s32 gameplay_layer = 2;
};

/// A transform placed at (x, y).
inline Mtx44 At(float x, float y)
{
    Mtx44 m = Mtx44::Identity();
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

} // namespace Particle_Fakes
