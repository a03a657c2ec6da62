// Test support for the overlays: a clock the test moves, a display of a chosen shape, and a
// generated mesh on the recording device whose vertices the test reads back.
#pragma once

#include "Mesh_Test_Support.h"
#include "Recording_Test_Device.h"

#include "Debug/Debug_Console_Renderer_Impl.h"
#include "Display/Display_Control.h"
#include "Input/Dummy_Devices.h"
#include "Input/Input.h"
#include "Engine/System_Cycler.h"
#include "Scenery/Generated_Mesh.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Overlay_Test {

using namespace JQZ_Ombrelite_Jul_2007;

/// Moves only when the test moves it.
class Manual_Clock : public Cycler_Clock {
public:
    JQZ_Core_Dec_2005::Timer_Reading Now() override { return m_now; }
    void Wait(float) override {}
    void Advance(float seconds) { JQZ_Core_Dec_2005::Timer_Add_Seconds(m_now, seconds); }

    JQZ_Core_Dec_2005::Timer_Reading m_now = 5000000;
};

/// A display that only answers its size.
class Sized_Display : public Display_Control {
public:
    Sized_Display(JQZ_ORVO::s32 width, JQZ_ORVO::s32 height) : m_settings(Make_Display_Size(width, height)) {}
    const Display_Settings* Get_Settings() override { return &m_settings; }
    void Set_Frame_Cap(float) override {}
    void Begin_Frame() override {}
    void End_Frame() override {}
    bool Get_Vsync() override { return false; }
    void Set_Vsync(bool) override {}
    JQZ_ORVO::s32 Get_Graphics_Quality() override { return 0; }
    void Set_Graphics_Quality(JQZ_ORVO::s32) override {}
    bool Is_Window_Shown() override { return true; }

    Display_Settings m_settings;
};

/// The vertices a generated mesh will draw (its vertex range).
inline std::vector<Generated_Vertex> Drawn_Vertices(Tridex_Generated_Mesh* mesh)
{
    std::vector<Generated_Vertex> out;
    if (mesh == nullptr)
        return out;
    Generated_Mesh_Lock lock(mesh);
    const Generated_Mesh_Lock_Data& data = lock.Get_Data();
    for (JQZ_ORVO::u32 i = 0; i < data.count && data.begin + data.first + i < data.end; ++i)
        out.push_back(data.begin[data.first + i]);
    return out;
}

/// A recording device with a scene world for generated meshes.
class Device_World {
public:
    Device_World()
    {
        EXPECT_EQ(D3D_OK, m_device.Create());
        m_world.Create();
    }
    ~Device_World()
    {
        m_world.Reset();
        m_device.Release();
    }
    /// A generated triangle-list mesh of capacity vertices, without a material.
    JQZ_ORVO::Owner_Ptr<DG_Node> Make_Mesh(JQZ_ORVO::u32 capacity)
    {
        Generated_Mesh_Desc desc;
        desc.vertex_count = capacity;
        JQZ_ORVO::Owner_Ptr<DG_Node> node;
        m_world.Get_Minidex().Create_Generated_Mesh(node, desc);
        return node;
    }
    Mesh_Test::Scene_World& Get_World() { return m_world; }

private:
    Test_Device::Recording_Device m_device;
    Mesh_Test::Scene_World m_world;
};

/// The keys pressed for the next step.
struct Pressed_Keys {
    std::set<int> keys;
};

class Scripted_Keyboard : public JQZ_Pivrex_Sep_2002::Dummy_Keyboard {
public:
    explicit Scripted_Keyboard(std::shared_ptr<Pressed_Keys> keys) : m_keys(std::move(keys)) {}
    bool Was_Pressed(JQZ_ORVO::s32 key) override { return m_keys->keys.count(key) != 0; }

private:
    std::shared_ptr<Pressed_Keys> m_keys;
};

/// A controller with some axes, buttons and triggers of fixed values.
class Fixed_Controller : public JQZ_Pivrex_Sep_2002::Dummy_Controller {
public:
    struct Axis : JQZ_Pivrex_Sep_2002::Axis {
        explicit Axis(float v) : value(v) {}
        float Get_Value() override { return value; }
        float value;
    };
    struct Button : JQZ_Pivrex_Sep_2002::Dummy_Button {
        explicit Button(bool d) : down(d) {}
        bool Is_Down() override { return down; }
        bool down;
    };
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Axis> Create_Axis(JQZ_ORVO::s32 i) override
    {
        return JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Axis>(new Axis(0.25f * static_cast<float>(i + 1)));
    }
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Button> Create_Button(JQZ_ORVO::s32 i) override
    {
        return JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Button>(new Button(i == 0));
    }
    JQZ_ORVO::s32 Get_Axis_Count() override { return m_axes; }
    JQZ_ORVO::s32 Get_Button_Count() override { return m_buttons; }
    JQZ_ORVO::s32 Get_Trigger_Count() override { return 0; }

    JQZ_ORVO::s32 m_axes = 2;
    JQZ_ORVO::s32 m_buttons = 1;
};

/// An input object whose keyboards read the test's keys and whose controller 2 exists.
class Scripted_Input : public JQZ_Pivrex_Sep_2002::Input {
public:
    void Poll() override {}
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Controller> Create_Controller(JQZ_ORVO::s32 index) override
    {
        m_asked.push_back(index);
        if (index != 2)
            return {};
        return JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Controller>(new Fixed_Controller);
    }
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Keyboard> Create_Keyboard() override
    {
        return JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Keyboard>(new Scripted_Keyboard(m_keys));
    }
    JQZ_ORVO::Owner_Ptr<JQZ_Pivrex_Sep_2002::Mouse> Create_Mouse() override { return {}; }

    std::shared_ptr<Pressed_Keys> m_keys = std::make_shared<Pressed_Keys>();
    std::vector<JQZ_ORVO::s32> m_asked;
};

/// One line of text read back from the console's vertices: where it starts and its printable
/// characters (spaces make no quads, so they are not seen).
struct Drawn_Line {
    float x, y;
    std::string text;
    Debug_Colour colour;
};

/// Reads the glyphs back from their atlas cells, a new line wherever y changes or x goes back;
/// shapes (the solid texel) end the current line and are counted apart.
inline std::vector<Drawn_Line> Read_Text(const Debug_Console_Vertex* v, JQZ_ORVO::s32 count, int* shapes = nullptr)
{
    std::vector<Drawn_Line> lines;
    bool open = false;
    float last_x = 0.0f;
    if (shapes)
        *shapes = 0;
    for (JQZ_ORVO::s32 q = 0; q + 6 <= count; q += 6) {
        const Debug_Console_Vertex& c = v[q];
        if (c.u == 0.01f && c.v == 0.01f) {
            if (shapes)
                ++*shapes;
            open = false;
            continue;
        }
        const int col = static_cast<int>(std::floor(c.u * 16.0f));
        const int row = static_cast<int>(std::floor(c.v * 8.0f));
        const char ch = static_cast<char>(32 + row * 16 + col);
        if (!open || lines.back().y != c.y || c.x <= last_x) {
            lines.push_back({c.x, c.y, "", {c.r, c.g, c.b, c.a}});
            open = true;
        }
        lines.back().text += ch;
        last_x = c.x;
    }
    return lines;
}

/// text without its spaces.
inline std::string Glyphs(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

} // namespace Overlay_Test
