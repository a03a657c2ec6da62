// Support for the view and full-screen effect tests on the OpenGL device: engine effects read
// from the source tree and packed into shader blocks, and a display with a "system" target.
#pragma once

#include "GL_Fixture.h"
#include "Mesh_Test_Support.h"

#include "Display/Display_Control.h"

#include <fstream>
#include <sstream>

namespace View_GL_Test {

using namespace Mesh_Test;

/// The text of the engine effect file name (under the effects folder); empty when unreadable.
inline std::string Engine_Effect(const std::string& name)
{
    std::ifstream file(std::string(TESSERY_EFFECTS_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << "no effect " << name;
    return text.str();
}

/// A display control that only answers the settings and its "system" target.
class Test_Display final : public Display_Control {
public:
    explicit Test_Display(Render_Target* system) : m_system(system) {}
    const Display_Settings* Get_Settings() override { return &m_settings; }
    void Set_Frame_Cap(float) override {}
    void Begin_Frame() override {}
    void End_Frame() override {}
    Render_Target* Get_System_Render_Target() override { return m_system; }
    bool Get_Vsync() override { return false; }
    void Set_Vsync(bool) override {}
    JQZ_ORVO::s32 Get_Graphics_Quality() override { return 2; }
    void Set_Graphics_Quality(JQZ_ORVO::s32) override {}
    bool Is_Window_Shown() override { return true; }

    Render_Target* m_system;
    Display_Settings m_settings = {64, 64, 1.0f};
};

} // namespace View_GL_Test
