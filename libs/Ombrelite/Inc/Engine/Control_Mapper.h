// The control mapper: numbered logical buttons, axes and triggers routed to an input-library
// controller's parts or to emulators, and the factory that polls the input once per step.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Engine/Component_Interface.h"
#include "Input/Devices.h"
#include "Input/Input.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Map_Button kinds: a button from the positive or the negative side of an axis.
constexpr JQZ_ORVO::u32 Button_From_Axis_Positive = 0x1000;
constexpr JQZ_ORVO::u32 Button_From_Axis_Negative = 0x2000;
/// Map_Trigger kinds: a device trigger, a trigger from a button, from one side of an axis.
constexpr JQZ_ORVO::u32 Trigger_From_Device = 0;
constexpr JQZ_ORVO::u32 Trigger_From_Button = 0x1000;
constexpr JQZ_ORVO::u32 Trigger_From_Axis_Positive = 0x2000;
constexpr JQZ_ORVO::u32 Trigger_From_Axis_Negative = 0x4000;

/// Logical controls over one controller, found by component id. Counted: the factory drops its
/// reference at the step after the last outside holder let go.
class Control_Mapping : public JQZ_ORVO::Ref_Counted, public Component_Interface_Base<Control_Mapping> {
public:
    /// Routes button slot to device button index, or (kinds above) to an emulator over device axis index.
    virtual void Map_Button(JQZ_ORVO::s32 device_index, JQZ_ORVO::s32 slot, JQZ_ORVO::u32 kind) = 0;
    /// Routes trigger slot to a device trigger, or to an emulator over a device button or axis.
    virtual void Map_Trigger(JQZ_ORVO::s32 device_index, JQZ_ORVO::s32 slot, JQZ_ORVO::u32 kind) = 0;
    /// Routes axis slot to device axis; invert turns that device axis round for every slot.
    virtual void Map_Axis(JQZ_ORVO::s32 device_axis, JQZ_ORVO::s32 slot, bool invert) = 0;
    /// The button of slot (a neutral one when unmapped); owned by the mapping.
    virtual JQZ_Pivrex_Sep_2002::Button* Get_Button(JQZ_ORVO::s32 slot) = 0;
    /// The trigger of slot (a neutral one when unmapped); owned by the mapping.
    virtual JQZ_Pivrex_Sep_2002::Trigger* Get_Trigger(JQZ_ORVO::s32 slot) = 0;
    /// The axis of slot (a neutral one when unmapped); owned by the mapping.
    virtual JQZ_Pivrex_Sep_2002::Axis* Get_Axis(JQZ_ORVO::s32 slot) = 0;
    /// Forwarded to the controller.
    virtual void Set_Controller_Value(JQZ_ORVO::u32 value) = 0;
    /// Forwarded to the controller.
    virtual bool Get_Controller_Flag_A() = 0;
    /// Forwarded to the controller.
    virtual bool Get_Controller_Flag_B() = 0;
};

/// Owns the input object and its controllers, hands out mappings and, while active, polls the
/// input once per step. Registered under the component name "system".
class Control_Mapper_Factory : public Component_Interface_Base<Control_Mapper_Factory> {
public:
    virtual ~Control_Mapper_Factory() = default;
    /// Puts the factory on the published step scheduler.
    virtual void Activate() = 0;
    /// Takes it off again.
    virtual void Deactivate() = 0;
    /// Number of controllers the input offered (at most 7).
    virtual JQZ_ORVO::s32 Get_Controller_Count() = 0;
    /// A mapping registered under id over controller index with the given slot counts; empty
    /// when there is no such controller.
    virtual void Create_Control_Mapper(JQZ_ORVO::Ref_Ptr<Control_Mapping>& out, JQZ_ORVO::u32 id,
                                       JQZ_ORVO::s32 controller_index, JQZ_ORVO::s32 axis_slots,
                                       JQZ_ORVO::s32 button_slots, JQZ_ORVO::s32 trigger_slots) = 0;
    /// The same, registered under the component id of name.
    virtual void Create_Control_Mapper_By_Name(JQZ_ORVO::Ref_Ptr<Control_Mapping>& out, const char* name,
                                               JQZ_ORVO::s32 controller_index, JQZ_ORVO::s32 axis_slots,
                                               JQZ_ORVO::s32 button_slots, JQZ_ORVO::s32 trigger_slots) = 0;
};

/// Makes the factory, which takes the input object.
void Create_Control_Mapper_Factory(JQZ_ORVO::Owner_Ptr<Control_Mapper_Factory>& out,
                                   JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Input> input);
/// The factory registered under id, or null.
Control_Mapper_Factory* Find_Control_Mapper_Factory(JQZ_ORVO::u32 id);
/// The mapping registered under id, or null.
Control_Mapping* Find_Control_Mapping(JQZ_ORVO::u32 id);

} // namespace JQZ_Ombrelite_Jul_2007
