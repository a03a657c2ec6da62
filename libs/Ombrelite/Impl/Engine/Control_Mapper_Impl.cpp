// The control mapping: slot maps, device parts and emulators.
#include "Control_Mapper_Impl.h"

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Translates a caller's slot numbers into device controls or emulators of one controller. Each
// slot map starts as the identity, or empty for a negative count, and the Map methods overwrite
// single entries. An entry is either a plain device index or, from Emulator_Entry up, an emulator
// index combined with its kind; the Get methods decode it and fall back to a neutral dummy.
// Update_Emulated_Buttons has to run once per step, after the input is polled, for pressed and
// released to be right.
void Identity_Map(JQZ_ORVO::Vector<u32>& map, s32 slots)
{
    const u32 count = slots > 0 ? u32(slots) : 0;
    map.Reserve(count);
    for (u32 i = 0; i < count; ++i)
        map.Append(i);
}

bool In_Map(const JQZ_ORVO::Vector<u32>& map, s32 slot)
{
    return slot >= 0 && u32(slot) < map.Size();
}

} // namespace

Control_Mapper_Impl::Control_Mapper_Impl(u32 id, pivrex::Controller* controller, s32 axis_slots,
                                         s32 button_slots, s32 trigger_slots)
    : m_controller(controller)
{
    Set_Id(id, this);
    Identity_Map(m_button_map, button_slots);
    Identity_Map(m_axis_map, axis_slots);
    Identity_Map(m_trigger_map, trigger_slots);
    const s32 axes = controller->Get_Axis_Count();
    for (s32 i = 0; i < axes; ++i) {
        // Each axis is created twice: Map_Axis may replace the first with an inverter, which reads
        // from the second.
        m_device_axes.Append(controller->Create_Axis(i));
        m_raw_device_axes.Append(controller->Create_Axis(i));
    }
    const s32 buttons = controller->Get_Button_Count();
    for (s32 i = 0; i < buttons; ++i)
        m_device_buttons.Append(controller->Create_Button(i));
    const s32 triggers = controller->Get_Trigger_Count();
    for (s32 i = 0; i < triggers; ++i)
        m_device_triggers.Append(controller->Create_Trigger(i));
}

void Control_Mapper_Impl::Map_Button(s32 device_index, s32 slot, u32 kind)
{
    if (!In_Map(m_button_map, slot))
        return;
    // The emulator gets its own axis from the controller, so inversions set by Map_Axis do not
    // reach it. With direction -1, an axis value of -0.7 counts as 0.7 and is down.
    if (kind == Button_From_Axis_Positive || kind == Button_From_Axis_Negative) {
        const float direction = kind == Button_From_Axis_Positive ? 1.0f : -1.0f;
        m_emulated_buttons.Append(Owner_Ptr<Button_Emulator_Axis>(
            new Button_Emulator_Axis(m_controller->Create_Axis(device_index), direction)));
        // Mapping a slot again adds another emulator and keeps the old one, so button pointers
        // already handed out stay valid.
        m_button_map[u32(slot)] = (m_emulated_buttons.Size() - 1) | kind;
    } else {
        m_button_map[u32(slot)] = u32(device_index);
    }
}

void Control_Mapper_Impl::Map_Trigger(s32 device_index, s32 slot, u32 kind)
{
    if (!In_Map(m_trigger_map, slot))
        return;
    Owner_Ptr<pivrex::Trigger> emulator;
    switch (kind) {
    case Trigger_From_Device:
        m_trigger_map[u32(slot)] = u32(device_index);
        return;
    case Trigger_From_Button:
        emulator.Reset(new Trigger_Emulator_Button(m_controller->Create_Button(device_index)));
        break;
    case Trigger_From_Axis_Positive:
        emulator.Reset(new Trigger_Emulator_Axis_Positive(m_controller->Create_Axis(device_index)));
        break;
    case Trigger_From_Axis_Negative:
        emulator.Reset(new Trigger_Emulator_Axis_Negative(m_controller->Create_Axis(device_index)));
        break;
    default:
        // An unknown kind leaves the slot as it was, whereas Map_Button takes any other kind as a
        // device button.
        return;
    }
    m_emulated_triggers.Append(std::move(emulator));
    m_trigger_map[u32(slot)] = (m_emulated_triggers.Size() - 1) | kind;
}

void Control_Mapper_Impl::Map_Axis(s32 device_axis, s32 slot, bool invert)
{
    if (!In_Map(m_axis_map, slot) || device_axis < 0 || u32(device_axis) >= m_device_axes.Size())
        return;
    m_axis_map[u32(slot)] = u32(device_axis);
    // The inverter replaces the device axis itself, so each slot mapped to that axis reads the
    // turned value. It wraps the raw axis, so inverting twice does not turn it back. Fetch
    // pointers from Get_Axis after mapping, since the old object is destroyed here.
    if (invert)
        m_device_axes[u32(device_axis)].Reset(new Axis_Inverter(m_raw_device_axes[u32(device_axis)].Get()));
}

pivrex::Button* Control_Mapper_Impl::Get_Button(s32 slot)
{
    if (!In_Map(m_button_map, slot))
        return &m_dummy_button;
    const u32 entry = m_button_map[u32(slot)];
    if (entry >= Emulator_Entry) {
        // The low 12 bits are the list index; the kind sits above them.
        const u32 index = entry & 0xfff;
        if (index < m_emulated_buttons.Size())
            return m_emulated_buttons[index].Get();
        return &m_dummy_button;
    }
    if (entry < m_device_buttons.Size())
        return m_device_buttons[entry].Get();
    return &m_dummy_button;
}

pivrex::Trigger* Control_Mapper_Impl::Get_Trigger(s32 slot)
{
    if (!In_Map(m_trigger_map, slot))
        return &m_dummy_trigger;
    const u32 entry = m_trigger_map[u32(slot)];
    if (entry >= Emulator_Entry) {
        const u32 index = entry & 0xfff;
        if (index < m_emulated_triggers.Size())
            return m_emulated_triggers[index].Get();
        return &m_dummy_trigger;
    }
    if (entry < m_device_triggers.Size())
        return m_device_triggers[entry].Get();
    return &m_dummy_trigger;
}

pivrex::Axis* Control_Mapper_Impl::Get_Axis(s32 slot)
{
    if (!In_Map(m_axis_map, slot))
        return &m_dummy_axis;
    const u32 entry = m_axis_map[u32(slot)];
    // No emulator case is needed, as inverters sit in m_device_axes under the plain index.
    if (entry < m_device_axes.Size())
        return m_device_axes[entry].Get();
    return &m_dummy_axis;
}

void Control_Mapper_Impl::Update_Emulated_Buttons()
{
    // Only buttons need this, because they keep the previous state; emulated triggers read their
    // source on each call.
    for (Owner_Ptr<Button_Emulator_Axis>& button : m_emulated_buttons)
        button->Update();
}

} // namespace JQZ_Ombrelite_Jul_2007
