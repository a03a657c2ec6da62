// Controls made from other controls (a button from an axis, a trigger from a button or an axis
// side, an inverted axis) and the neutral fall-backs of unmapped slots.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Input/Devices.h"

#include <utility>

namespace JQZ_Ombrelite_Jul_2007 {

namespace pivrex = JQZ_Pivrex_Sep_2002;

/// Down while the axis, turned by direction, is at 0.5 or more; updated once per step.
class Button_Emulator_Axis : public pivrex::Button {
public:
    Button_Emulator_Axis(JQZ_ORVO::Owner_Ptr<pivrex::Axis> axis, float direction)
        : m_axis(std::move(axis)), m_direction(direction) {}

    bool Is_Down() override { return m_current; }
    bool Is_Up() override { return !m_current; }
    bool Was_Pressed() override { return m_current && !m_previous; }
    bool Was_Released() override { return m_previous && !m_current; }

    /// Takes the step's value.
    void Update()
    {
        m_previous = m_current;
        m_current = m_axis->Get_Value() * m_direction >= 0.5f;
    }

private:
    JQZ_ORVO::Owner_Ptr<pivrex::Axis> m_axis;
    float m_direction;
    bool m_current = false;
    bool m_previous = false;
};

/// 1 while the button is down.
class Trigger_Emulator_Button : public pivrex::Trigger {
public:
    explicit Trigger_Emulator_Button(JQZ_ORVO::Owner_Ptr<pivrex::Button> button)
        : m_button(std::move(button)) {}
    float Get_Value() override { return m_button->Is_Down() ? 1.0f : 0.0f; }

private:
    JQZ_ORVO::Owner_Ptr<pivrex::Button> m_button;
};

/// The positive side of an axis.
class Trigger_Emulator_Axis_Positive : public pivrex::Trigger {
public:
    explicit Trigger_Emulator_Axis_Positive(JQZ_ORVO::Owner_Ptr<pivrex::Axis> axis)
        : m_axis(std::move(axis)) {}
    float Get_Value() override
    {
        const float value = m_axis->Get_Value();
        return value < 0.0f ? 0.0f : value;
    }

private:
    JQZ_ORVO::Owner_Ptr<pivrex::Axis> m_axis;
};

/// The negative side of an axis, as a positive value.
class Trigger_Emulator_Axis_Negative : public pivrex::Trigger {
public:
    explicit Trigger_Emulator_Axis_Negative(JQZ_ORVO::Owner_Ptr<pivrex::Axis> axis)
        : m_axis(std::move(axis)) {}
    float Get_Value() override
    {
        const float value = -m_axis->Get_Value();
        return value < 0.0f ? 0.0f : value;
    }

private:
    JQZ_ORVO::Owner_Ptr<pivrex::Axis> m_axis;
};

/// An axis turned round; the axis is not owned.
class Axis_Inverter : public pivrex::Axis {
public:
    explicit Axis_Inverter(pivrex::Axis* axis) : m_axis(axis) {}
    float Get_Value() override { return -m_axis->Get_Value(); }

private:
    pivrex::Axis* m_axis;
};

/// Unmapped button slot: false for every query (Is_Up included).
class Dummy_Button_Map : public pivrex::Button {
public:
    bool Is_Down() override { return false; }
    bool Is_Up() override { return false; }
    bool Was_Pressed() override { return false; }
    bool Was_Released() override { return false; }
};

/// Unmapped axis slot.
class Dummy_Axis_Map : public pivrex::Axis {
public:
    float Get_Value() override { return 0.0f; }
};

/// Unmapped trigger slot.
class Dummy_Trigger_Map : public pivrex::Trigger {
public:
    float Get_Value() override { return 0.0f; }
};

} // namespace JQZ_Ombrelite_Jul_2007
