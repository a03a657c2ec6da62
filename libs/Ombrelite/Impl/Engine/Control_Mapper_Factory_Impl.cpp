// The control mapper factory: owns the input, polls it once per step, steps and prunes mappings.
#include "Control_Mapper_Impl.h"

#include "Engine/Component_Id_Registry.h"
#include "Engine/Published_Schedulers.h"
#include "Exceptions/Assert.h"

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

// Owns the input device layer and its controllers, hands out control mappings and drives them once
// per scheduler step. The constructor collects the controllers, Activate puts the factory on the
// step scheduler, and Cycle then polls the input and updates the mappings. Each mapping is shared
// between m_mappings and its callers; Cycle drops it once the factory's reference is the only one
// left. Mappings point to controllers owned here, so they must not be used after the factory is
// gone.
Control_Mapper_Factory_Impl::Control_Mapper_Factory_Impl(Owner_Ptr<pivrex::Input> input)
    : m_input(std::move(input))
{
    if (m_input) {
        for (u32 i = 0; i < Max_Controllers; ++i) {
            m_controllers[i] = m_input->Create_Controller(s32(i));
            // Stopping at the first gap keeps all indices below m_controller_count non-null, which
            // Create_Control_Mapper relies on.
            if (!m_controllers[i])
                break;
            ++m_controller_count;
        }
    }
    Set_Id(Get_Component_Id_Registry().Get_Id("system"), this);
}

Control_Mapper_Factory_Impl::~Control_Mapper_Factory_Impl()
{
    // Leaves the scheduler before the input that Cycle polls is released. The controllers go
    // before the input that created them.
    Deactivate();
    for (Owner_Ptr<pivrex::Controller>& controller : m_controllers)
        controller.Reset();
    m_input.Reset();
    m_mappings.Clear();
}

void Control_Mapper_Factory_Impl::Activate()
{
    JQZ_Core_Dec_2005::Scheduler* scheduler = Get_Step_Scheduler();
    JQZ_ASSERT_MSG(scheduler, "the step scheduler is published before the factory is activated");
    if (!scheduler)
        return;
    m_cycle_handle = scheduler->Add(this);
    m_cycle_handle->Start();
    m_active = true;
}

void Control_Mapper_Factory_Impl::Deactivate()
{
    if (m_active && m_cycle_handle) {
        m_cycle_handle->Stop();
        m_cycle_handle.Reset();
    }
    m_active = false;
}

void Control_Mapper_Factory_Impl::Create_Control_Mapper(Ref_Ptr<Control_Mapping>& out, u32 id, s32 controller_index,
                                                        s32 axis_slots, s32 button_slots, s32 trigger_slots)
{
    // Emptied first, so a bad index leaves the caller with a null reference.
    out.Reset();
    if (controller_index < 0 || u32(controller_index) >= m_controller_count)
        return;
    Ref_Ptr<Control_Mapping> mapping(new Control_Mapper_Impl(id, m_controllers[controller_index].Get(), axis_slots,
                                                             button_slots, trigger_slots));
    m_mappings.Append(mapping);
    out = std::move(mapping);
}

void Control_Mapper_Factory_Impl::Create_Control_Mapper_By_Name(Ref_Ptr<Control_Mapping>& out, const char* name,
                                                                s32 controller_index, s32 axis_slots,
                                                                s32 button_slots, s32 trigger_slots)
{
    Create_Control_Mapper(out, Get_Component_Id_Registry().Get_Id(name ? name : ""), controller_index, axis_slots,
                          button_slots, trigger_slots);
}

void Control_Mapper_Factory_Impl::Cycle()
{
    // Polling comes first so that the emulated buttons take this step's values.
    if (m_input)
        m_input->Poll();
    for (u32 i = 0; i < m_mappings.Size();) {
        if (m_mappings[i]->Ref_Count() > 1) {
            // The cast holds because Create_Control_Mapper is the only place that fills
            // m_mappings.
            static_cast<Control_Mapper_Impl*>(m_mappings[i].Get())->Update_Emulated_Buttons();
            ++i;
            continue;
        }
        // i stays put, since the element now at this index has not been looked at.
        m_mappings.Remove_At(i); // the factory's reference was the last: the mapping goes
        // With capacity 12, dropping to 4 mappings halves it to 6. Half is still at least the
        // size.
        if (m_mappings.Capacity() >= 3 * m_mappings.Size())
            m_mappings.Reserve(m_mappings.Capacity() / 2, true);
    }
}

void Create_Control_Mapper_Factory(Owner_Ptr<Control_Mapper_Factory>& out, Owner_Ptr<pivrex::Input> input)
{
    out.Reset(new Control_Mapper_Factory_Impl(std::move(input)));
}

Control_Mapper_Factory* Find_Control_Mapper_Factory(u32 id)
{
    return Find_Component<Control_Mapper_Factory>(id);
}

Control_Mapping* Find_Control_Mapping(u32 id)
{
    return Find_Component<Control_Mapping>(id);
}

} // namespace JQZ_Ombrelite_Jul_2007
