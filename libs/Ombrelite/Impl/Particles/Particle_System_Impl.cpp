// The particle system of a scene layer: its effects, allocators, shared vertex data and update order.
#include "Particle_Internal.h"

#include "Exceptions/Assert.h"

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Owns the effects created through it and gives each the same vertex data and allocators. An
// unpaused update runs in fixed phases over the whole list: wait for running tasks, reset the
// simulation parameters, drop effects held by nobody else, prepare and upload vertex data, then
// step. Pausing skips all of these phases, removal included.
class Particle_System_Impl final : public Particle_System {
public:
    Particle_System_Impl(u32 id, u32 max_vertices, u32 heap_bytes, float step)
        : m_common(std::make_shared<Common_Render_Data_DX9>(max_vertices)), m_step(step),
          m_params(Create_Basic_Simulation_Params_Allocator(heap_bytes))
    {
        Set_Id(id, this);
        Set_Particle_Allocator(Create_Basic_Particle_Allocator());
    }

    ~Particle_System_Impl() override
    {
        // Every effect was given m_params, so their tasks have to finish before it is reset.
        for (const auto& effect : m_particle_effects_vec)
            effect->Wait_For_Tasks();
        m_params->Reset();
        // Effects are released before the allocators and vertex data they were built with.
        // Implicit member destruction runs in reverse declaration order and would release m_params
        // first and the effects last.
        while (!m_particle_effects_vec.empty())
            m_particle_effects_vec.pop_back();
        m_allocator.Reset();
        m_params.Reset();
        m_common.reset();
    }

    void Update(float dt) override
    {
        if (m_paused)
            return;
        for (const auto& effect : m_particle_effects_vec)
            effect->Wait_For_Tasks();
        m_params->Reset();
        for (size_t i = 0; i < m_particle_effects_vec.size();) {
            // A count of 1 is the list's own reference. The last entry fills the gap and i stays
            // put so that entry is tested too: with A unheld, [A, B, C] becomes [C, B] and C is
            // checked next at index 0. List order is therefore not stable.
            if (m_particle_effects_vec[i]->Ref_Count() <= 1) {
                m_particle_effects_vec[i] = m_particle_effects_vec.back();
                m_particle_effects_vec.pop_back();
            } else {
                ++i;
            }
        }
        m_common->Begin_Frame();
        // Rendering is prepared before stepping, so the upload shows the state left by the
        // previous update, and it happens once, after all effects have contributed.
        for (const auto& effect : m_particle_effects_vec)
            effect->Prepare_Render();
        m_common->Upload();
        for (const auto& effect : m_particle_effects_vec)
            effect->Step(dt, m_step);
    }

    void Process(const View_Setup&, Tridex_Object_Processor& processor) override
    {
        for (const auto& effect : m_particle_effects_vec)
            effect->Collect(processor);
    }

    void Set_Particle_Allocator(const Ref_Ptr<Particle_Allocator>& allocator) override
    {
        if (!allocator)
            JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, "allocator.Get() != 0. ", "Cannot set a NULL particle allocator!");
        if (!m_particle_effects_vec.empty())
            JQZ_ORVO::Report_Assertion(__FILE__, __LINE__, "m_particle_effects_vec.Size() == 0. ",
                                       "Cannot change the particle allocator in a live particle system!");
        // Repeats both conditions so that the current allocator stays in place if the assertion
        // report returns.
        if (!allocator || !m_particle_effects_vec.empty())
            return;
        m_allocator = allocator;
    }

    Ref_Ptr<Particle_Effect> Create_Effect(const Scene_Stream& stream, const Resource_Handle& data,
                                           s32 render_slot) override
    {
        Ref_Ptr<Particle_Effect_Impl> effect(
            new Particle_Effect_Impl(Get_Id(), stream, data, m_common, m_allocator, m_params, render_slot));
        // The list's reference alone does not keep an effect: once the caller drops the returned
        // one, the next unpaused Update removes it.
        m_particle_effects_vec.push_back(effect);
        return Ref_Ptr<Particle_Effect>(effect.Get());
    }

    void Set_Paused(bool paused) override { m_paused = paused; }

    Common_Render_Data_DX9& Common() { return *m_common; }

private:
    std::vector<Ref_Ptr<Particle_Effect_Impl>> m_particle_effects_vec;
    std::shared_ptr<Common_Render_Data_DX9> m_common;
    Ref_Ptr<Particle_Allocator> m_allocator;
    bool m_paused = false;
    float m_step;
    Ref_Ptr<Simulation_Params_Allocator> m_params;
};

} // namespace

Ref_Ptr<Particle_System> Create_Particle_System(u32 component_id, u32 max_vertices, u32 heap_bytes, float step)
{
    return Ref_Ptr<Particle_System>(new Particle_System_Impl(component_id, max_vertices, heap_bytes, step));
}

Common_Render_Data_DX9& Get_Common_Render_Data(Particle_System& system)
{
    // The cast is unchecked, so system must come from Create_Particle_System.
    return static_cast<Particle_System_Impl&>(system).Common();
}

} // namespace JQZ_Ombrelite_Jul_2007
