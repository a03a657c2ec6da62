// A display control for effect tests: it answers its settings and its "system" target only.
#pragma once

#include "Display/Display_Control.h"

namespace View_Test {

using JQZ_Ombrelite_Jul_2007::Display_Control;
using JQZ_Ombrelite_Jul_2007::Display_Settings;
using JQZ_Ombrelite_Jul_2007::Render_Target;

class Test_Display final : public Display_Control {
public:
    // The target pointer is stored without ownership, so the target must outlive every use of the
    // display. Without explicit settings the display reports 64 by 64.
    explicit Test_Display(Render_Target* system, Display_Settings settings = {64, 64, 1.0f})
        : m_system(system), m_settings(settings)
    {
    }
    // Hands out the member's own address: a test that edits m_settings changes what holders of the
    // pointer see.
    const Display_Settings* Get_Settings() override { return &m_settings; }
    void Set_Frame_Cap(float) override {}
    void Begin_Frame() override {}
    void End_Frame() override {}
    Render_Target* Get_System_Render_Target() override { return m_system; }
    bool Get_Vsync() override { return false; }
    void Set_Vsync(bool) override {}
    // Fixed at 2, whatever was passed to the setter.
    JQZ_ORVO::s32 Get_Graphics_Quality() override { return 2; }
    void Set_Graphics_Quality(JQZ_ORVO::s32) override {}
    bool Is_Window_Shown() override { return true; }

    Render_Target* m_system;
    Display_Settings m_settings;
};

} // namespace View_Test
