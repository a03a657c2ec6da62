// A test on the OpenGL device, installed as the game's device, with a scene world to place objects in.
#pragma once

#include "GL_Fixture.h"
#include "Mesh_Test_Support.h"

namespace Mesh_Test {

class GL_Scene_Test : public JQZ_D3D9_Test::GL_Test {
protected:
    void SetUp() override
    {
        GL_Test::SetUp();
        Set_Global_D3D9_Device(m_device);
        m_world.Create();
    }
    void TearDown() override
    {
        m_world.Reset();
        Set_Global_D3D9_Device(nullptr);
        GL_Test::TearDown();
    }

    Scene_World m_world;
};

} // namespace Mesh_Test
