// The one control mapping and the factory that makes and steps the mappings.
#pragma once

#include "Containers/Vector.h"
#include "Control_Emulators.h"
#include "Engine/Control_Mapper.h"
#include "Engine/Scheduler.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Map entries of this value or more name an emulator (index in the low 12 bits).
constexpr JQZ_ORVO::u32 Emulator_Entry = 4095;

/// A mapping over one controller.
class Control_Mapper_Impl : public Control_Mapping {
public:
    Control_Mapper_Impl(JQZ_ORVO::u32 id, pivrex::Controller* controller, JQZ_ORVO::s32 axis_slots,
                        JQZ_ORVO::s32 button_slots, JQZ_ORVO::s32 trigger_slots);

    void Map_Button(JQZ_ORVO::s32 device_index, JQZ_ORVO::s32 slot, JQZ_ORVO::u32 kind) override;
    void Map_Trigger(JQZ_ORVO::s32 device_index, JQZ_ORVO::s32 slot, JQZ_ORVO::u32 kind) override;
    void Map_Axis(JQZ_ORVO::s32 device_axis, JQZ_ORVO::s32 slot, bool invert) override;
    pivrex::Button* Get_Button(JQZ_ORVO::s32 slot) override;
    pivrex::Trigger* Get_Trigger(JQZ_ORVO::s32 slot) override;
    pivrex::Axis* Get_Axis(JQZ_ORVO::s32 slot) override;
    void Set_Controller_Value(JQZ_ORVO::u32 value) override { m_controller->Set_Controller_Value(value); }
    bool Get_Controller_Flag_A() override { return m_controller->Get_Controller_Flag_A(); }
    bool Get_Controller_Flag_B() override { return m_controller->Get_Controller_Flag_B(); }

    /// Advances the emulated buttons by one step.
    void Update_Emulated_Buttons();

private:
    pivrex::Controller* m_controller;
    JQZ_ORVO::Vector<JQZ_ORVO::u32> m_button_map;
    JQZ_ORVO::Vector<JQZ_ORVO::u32> m_axis_map;
    JQZ_ORVO::Vector<JQZ_ORVO::u32> m_trigger_map;
    JQZ_ORVO::Vector<JQZ_ORVO::Owner_Ptr<pivrex::Axis>> m_device_axes;
    JQZ_ORVO::Vector<JQZ_ORVO::Owner_Ptr<pivrex::Axis>> m_raw_device_axes;
    JQZ_ORVO::Vector<JQZ_ORVO::Owner_Ptr<pivrex::Button>> m_device_buttons;
    JQZ_ORVO::Vector<JQZ_ORVO::Owner_Ptr<Button_Emulator_Axis>> m_emulated_buttons;
    JQZ_ORVO::Vector<JQZ_ORVO::Owner_Ptr<pivrex::Trigger>> m_device_triggers;
    JQZ_ORVO::Vector<JQZ_ORVO::Owner_Ptr<pivrex::Trigger>> m_emulated_triggers;
    Dummy_Button_Map m_dummy_button;
    Dummy_Axis_Map m_dummy_axis;
    Dummy_Trigger_Map m_dummy_trigger;
};

/// The factory; its cycle polls the input and steps the mappings.
class Control_Mapper_Factory_Impl : public Control_Mapper_Factory, public JQZ_Core_Dec_2005::Cyclable {
public:
    /// Most controllers asked of the input.
    static constexpr JQZ_ORVO::u32 Max_Controllers = 7;

    explicit Control_Mapper_Factory_Impl(JQZ_ORVO::Owner_Ptr<pivrex::Input> input);
    ~Control_Mapper_Factory_Impl() override;

    void Activate() override;
    void Deactivate() override;
    JQZ_ORVO::s32 Get_Controller_Count() override { return JQZ_ORVO::s32(m_controller_count); }
    void Create_Control_Mapper(JQZ_ORVO::Ref_Ptr<Control_Mapping>& out, JQZ_ORVO::u32 id,
                               JQZ_ORVO::s32 controller_index, JQZ_ORVO::s32 axis_slots,
                               JQZ_ORVO::s32 button_slots, JQZ_ORVO::s32 trigger_slots) override;
    void Create_Control_Mapper_By_Name(JQZ_ORVO::Ref_Ptr<Control_Mapping>& out, const char* name,
                                       JQZ_ORVO::s32 controller_index, JQZ_ORVO::s32 axis_slots,
                                       JQZ_ORVO::s32 button_slots, JQZ_ORVO::s32 trigger_slots) override;
    /// Once per step while active.
    void Cycle() override;

    /// True while on the step scheduler.
    bool Is_Active() const { return m_active; }
    /// Mappings held; storage of the mapping array.
    JQZ_ORVO::u32 Get_Mapping_Count() const { return m_mappings.Size(); }
    JQZ_ORVO::u32 Get_Mapping_Capacity() const { return m_mappings.Capacity(); }

private:
    JQZ_ORVO::Owner_Ptr<JQZ_Core_Dec_2005::Cycle_Handle> m_cycle_handle;
    JQZ_ORVO::Owner_Ptr<pivrex::Input> m_input;
    JQZ_ORVO::Owner_Ptr<pivrex::Controller> m_controllers[Max_Controllers];
    JQZ_ORVO::u32 m_controller_count = 0;
    bool m_active = false;
    JQZ_ORVO::Vector<JQZ_ORVO::Ref_Ptr<Control_Mapping>> m_mappings;
};

} // namespace JQZ_Ombrelite_Jul_2007
