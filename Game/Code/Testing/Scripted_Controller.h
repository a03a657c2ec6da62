// Scripted_Controller: a pad for menu tests whose held controls (and the vertical axis) the test
// sets step by step.
#pragma once

#include "Menu/Menu_Navigator.h"
#include "System/Input/Controller.h"

#include <set>
#include <utility>

/// Controls held this step; a control is pressed on the step it goes down.
class Scripted_Controller final : public Game_Controller {
public:
    void Hold(std::set<JQZ_ORVO::u32> down, float axis_y = 0.0f)
    {
        m_before = m_down;
        m_down = std::move(down);
        m_axis_y = axis_y;
    }
    bool Was_Pressed(JQZ_ORVO::u32 i) override { return m_down.count(i) && !m_before.count(i); }
    bool Was_Released(JQZ_ORVO::u32 i) override { return !m_down.count(i) && m_before.count(i); }
    bool Is_Down(JQZ_ORVO::u32 i) override { return m_down.count(i) != 0; }
    float Get_Value(JQZ_ORVO::u32 i) override
    {
        if (i == Menu_Navigator::Control_Axis_Y)
            return m_axis_y;
        return m_down.count(i) ? 1.0f : 0.0f;
    }
    void Set_Motor(JQZ_ORVO::s32, float) override {}
    bool Is_Connected() override { return true; }
    bool Is_Responding() override { return true; }
    bool Is_Input_Disabled() override { return false; }
    bool Any_Button_Pressed() override { return !m_down.empty(); }
    void Set_Input_Disabled(bool) override {}
    void Block_Input(float) override {}
    void Set_Dead_Zone(float, JQZ_ORVO::s32) override {}

private:
    std::set<JQZ_ORVO::u32> m_down, m_before;
    float m_axis_y = 0.0f;
};
