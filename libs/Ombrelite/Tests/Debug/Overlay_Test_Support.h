// Test support for the overlays: a clock the test moves, a display of a chosen shape, and a
// generated mesh on the recording device whose vertices the test reads back.
#pragma once

#include "Mesh_Test_Support.h"
#include "Recording_Test_Device.h"

#include "Display/Display_Control.h"
#include "Engine/System_Cycler.h"
#include "Scenery/Generated_Mesh.h"

#include <gtest/gtest.h>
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

} // namespace Overlay_Test
