// Test support for the game's effects: a recording device, a level's render world to make generated
// meshes in, the captured log, a small skeleton and reading a mesh's vertices back.
#pragma once

#include "Mesh_Test_Support.h"
#include "Recording_Test_Device.h"

#include "Game/Entities/Proto/Protoscene_Helper.h"

#include "Core/Log_Capture.h"
#include "Scenery/Generated_Mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Gfx_Test {

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::Mtx44;
using JQZ_ORVO::Vec2;
using JQZ_ORVO::Vec3;
using namespace JQZ_Ombrelite_Jul_2007;

inline Mtx44 Translation(float x, float y, float z = 0.0f)
{
    Mtx44 m = Mtx44::Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

/// A skeleton given as joint positions (no rotation), names and parents.
class Test_Bones : public Proto_Bone_Set {
public:
    struct Bone {
        u32 name;
        u32 parent;
        Vec3 joint;
    };
    explicit Test_Bones(std::vector<Bone> bones) : m_bones(std::move(bones)) {}
    u32 Get_Bone_Count() const override { return static_cast<u32>(m_bones.size()); }
    u32 Get_Bone_Name(u32 i) const override { return m_bones[i].name; }
    u32 Get_Parent(u32 i) const override { return m_bones[i].parent; }
    Mtx44 Get_Bone_Matrix(u32 i) const override
    {
        const Vec3& j = m_bones[i].joint;
        return Translation(j.x, j.y, j.z);
    }
    std::vector<Bone> m_bones;
};

/// A recording device and a render world; the log captured.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(D3D_OK, m_device.Create());
        m_world.Create();
    }
    void TearDown() override
    {
        m_world.Reset();
        m_device.Release();
    }
    Minidex& World() { return m_world.Get_Minidex(); }
    bool Logged(const std::string& part) const { return m_log->Contains(part); }
    /// The vertices in use of mesh.
    static std::vector<Generated_Vertex> Vertices(Tridex_Generated_Mesh* mesh)
    {
        Generated_Mesh_Lock lock(mesh);
        const Generated_Mesh_Lock_Data& data = lock.Get_Data();
        const Generated_Vertex* begin = data.begin + data.first;
        return {begin, begin + data.count};
    }

    Test_Device::Recording_Device m_device;
    Mesh_Test::Scene_World m_world;
    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time |
                                                       JQZ_Core_Dec_2005::Log_Capture_Strip_Newlines};
};

} // namespace Gfx_Test
