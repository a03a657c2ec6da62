// Test support for the render core: a device installed as the engine's, targets, views, shaders, meshes.
#pragma once

#include "D3D9/D3DX9.h"
#include "Engine/Component_Id_Registry.h"
#include "Render/Device_Holder.h"
#include "Render/Geometry_Data_DX9.h"
#include "Render/Mesh_Draw_Data.h"
#include "Render/Parameter_Mapping_Manager.h"
#include "Render/Render_Target_Manager.h"
#include "Render/Shader_Record.h"
#include "Render/Tridex_View.h"
#include "Scenery/Minidex.h"
#include "Scenery/Tridex_Object.h"
#include "Scenery/View_Setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Render_Test {

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::u32;
using namespace JQZ_Ombrelite_Jul_2007;

/// Initialises the parameter mapping for the test's life (game entries may be added first).
class Mapping_Scope {
public:
    explicit Mapping_Scope(const std::vector<Parameter_Mapping>& game = {})
    {
        Shutdown_Parameter_Mappings();
        if (!game.empty())
            Add_Parameter_Mappings(game.data(), game.data() + game.size());
        Initialize_Parameter_Mappings();
    }
    ~Mapping_Scope()
    {
        Set_Fog_Source(nullptr);
        Shutdown_Parameter_Mappings();
    }
};

/// A render target over a lockable device surface (or none), registered under a fresh id.
class Surface_Target final : public Render_Target {
public:
    Surface_Target(IDirect3DDevice9* device, JQZ_ORVO::s32 width, JQZ_ORVO::s32 height) : m_size{width, height}
    {
        Set_Id(Get_Component_Id_Registry().New_Id(), this);
        if (device) {
            EXPECT_EQ(D3D_OK, device->CreateRenderTarget(UINT(width), UINT(height), D3DFMT_A8R8G8B8,
                                                         D3DMULTISAMPLE_NONE, 0, TRUE, &m_surface, nullptr));
        }
    }
    ~Surface_Target() override
    {
        if (m_surface)
            m_surface->Release();
    }
    float Get_Pixel_Aspect() override { return 1.0f; }
    Render_Size Get_Size() override { return m_size; }
    D3DFORMAT Get_Format() override { return D3DFMT_A8R8G8B8; }
    D3DMULTISAMPLE_TYPE Get_Multisample() override { return D3DMULTISAMPLE_NONE; }
    IDirect3DSurface9* Get_Bind_Surface() override { return m_surface; }
    /// A handle to this target.
    void Handle(Weak_Handle<Render_Target>& out) { Attach(out); }

    Render_Size m_size;
    IDirect3DSurface9* m_surface = nullptr;
};

/// A depth buffer over no surface (the device's own depth buffer stays bound), registered under a fresh id.
class Test_Depth_Buffer final : public Depth_Buffer {
public:
    Test_Depth_Buffer(JQZ_ORVO::s32 width, JQZ_ORVO::s32 height) : m_size{width, height}
    {
        Set_Id(Get_Component_Id_Registry().New_Id(), this);
    }
    Render_Size Get_Size() override { return m_size; }
    D3DFORMAT Get_Format() override { return D3DFMT_D24S8; }
    D3DMULTISAMPLE_TYPE Get_Multisample() override { return D3DMULTISAMPLE_NONE; }
    IDirect3DSurface9* Get_Bind_Surface() override { return m_surface; }
    void Handle(Weak_Handle<Depth_Buffer>& out) { Attach(out); }

    Render_Size m_size;
    IDirect3DSurface9* m_surface = nullptr;
};

/// The projection the tests use: Direct3D's left-handed perspective, depth 0 at near to 1 at far.
inline Mtx44 Perspective(float fov, float aspect, float near_plane, float far_plane)
{
    const float ys = 1.0f / std::tan(fov * 0.5f);
    const float q = far_plane / (far_plane - near_plane);
    Mtx44 p = {};
    p.At(0, 0) = ys / aspect;
    p.At(1, 1) = ys;
    p.At(2, 2) = q;
    p.At(2, 3) = 1.0f;
    p.At(3, 2) = -near_plane * q;
    return p;
}

/// A view of a scene (or none) that files a fixed list of objects, registered under a fresh id.
class Test_View final : public Tridex_View {
public:
    explicit Test_View(std::vector<std::string>* events = nullptr, const char* name = "view")
        : m_events(events), m_name(name),
          m_setup(Mtx44::Identity(), Perspective(1.5707964f, 16.0f / 9.0f, 1.0f, 101.0f), 1.5707964f, 1.0f, 101.0f,
                  16.0f / 9.0f)
    {
        Set_Id(Get_Component_Id_Registry().New_Id(), this);
    }
    Minidex* Get_Scene() override { return m_scene; }
    void Update_From_Camera() override { Log("camera"); }
    void Prepare(Tridex_Object_Processor& processor) override
    {
        Log("prepare");
        if (Render_Target_Manager* manager = Render_Target_Manager::Instance())
            manager->Reset_Viewport();
        processor.Set_View_Setup(&m_setup);
        for (Tridex_Object* object : m_objects)
            processor.Add(object);
    }
    const View_Setup& Get_View_Setup() override { return m_setup; }
    void Handle(Weak_Handle<Tridex_View>& out) { Attach(out); }

    std::vector<Tridex_Object*> m_objects;
    Minidex* m_scene = nullptr;

private:
    void Log(const char* what)
    {
        if (m_events)
            m_events->push_back(m_name + " " + what);
    }
    std::vector<std::string>* m_events;
    std::string m_name;
    View_Setup m_setup;
};

/// An effect made from text on device, released at the end.
inline ID3DXEffect* Make_Effect(IDirect3DDevice9* device, const std::string& text)
{
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr =
        D3DXCreateEffect(device, text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr, &effect, &errors);
    EXPECT_EQ(D3D_OK, hr) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors)
        errors->Release();
    return effect;
}

/// An effect text: the given parameter lines, then passes that only pass positions on.
inline std::string Effect_Text(const std::string& parameters, int passes = 1)
{
    std::string text = "effect 1\n" + parameters;
    for (int i = 0; i < passes; ++i)
        text += "pass " + std::to_string(i) +
                "\nvertex\nin vec4 POSITION0;\nvoid main() { gl_Position = POSITION0; }\nend\n"
                "fragment\nvoid main() { COLOR0 = vec4(1.0); }\nend\n";
    return text;
}

/// A managed vertex buffer holding bytes.
inline IDirect3DVertexBuffer9* Make_Vertex_Buffer(IDirect3DDevice9* device, const void* bytes, UINT size)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    EXPECT_EQ(D3D_OK, device->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr));
    void* data = nullptr;
    if (buffer && SUCCEEDED(buffer->Lock(0, 0, &data, 0))) {
        std::memcpy(data, bytes, size);
        buffer->Unlock();
    }
    return buffer;
}

/// A managed 16-bit index buffer.
inline IDirect3DIndexBuffer9* Make_Index_Buffer(IDirect3DDevice9* device, const std::vector<unsigned short>& indices)
{
    IDirect3DIndexBuffer9* buffer = nullptr;
    const UINT size = UINT(indices.size() * 2);
    EXPECT_EQ(D3D_OK, device->CreateIndexBuffer(size, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer, nullptr));
    void* data = nullptr;
    if (buffer && SUCCEEDED(buffer->Lock(0, 0, &data, 0))) {
        std::memcpy(data, indices.data(), size);
        buffer->Unlock();
    }
    return buffer;
}

/// A declaration made on device (the caller's reference).
inline IDirect3DVertexDeclaration9* Make_Declaration(IDirect3DDevice9* device,
                                                     const std::vector<D3DVERTEXELEMENT9>& elements)
{
    IDirect3DVertexDeclaration9* declaration = nullptr;
    EXPECT_EQ(D3D_OK, device->CreateVertexDeclaration(elements.data(), &declaration));
    return declaration;
}

/// A mesh: a shader record over an effect and a geometry record, with drawables bound to it.
struct Test_Mesh {
    Shader_Record shader;
    Geometry_Data_DX9 geometry;
    Mesh_Draw_Data draw;

    Test_Mesh() { draw = {&shader, &geometry, nullptr, 0}; }

    /// Binds effect (which the mesh then holds; the caller's reference is dropped).
    void Set_Effect(ID3DXEffect* effect)
    {
        Bind_Shader_Effect(shader, effect);
        if (effect)
            effect->Release();
    }
    /// Makes object drawn with this mesh, with its own parameter block.
    void Bind(Tridex_Object& object, const Mtx44* world)
    {
        object.m_draw_data = &draw;
        object.m_world_matrix = world;
        if (object.m_parameter_block)
            object.m_parameter_block->Free();
        object.m_parameter_block = Create_Parameter_Block(shader, Parameter_Kind_Object);
    }
};

} // namespace Render_Test
