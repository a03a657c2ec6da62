// Particles drawn as instanced quads on the OpenGL device, read back pixel by pixel.
#include "Particle_Test_Support.h"

#include "Engine_Effect.h"

#include "D3D9/gl33/GL33_Direct3D.h"
#include "K_Olva/Default/Transforms_Default.h"
#include "Recording_Fixture.h"
#include "Render/Tridex_Object_Sorter.h"
#include "Render_Test_Support.h"
#include "Scenery/Draw_Sorted_Objects.h"

#include <cstring>

using namespace Particle_Test;
using JQZ_ORVO::Mtx44;

namespace {

constexpr UINT Size = 64;

/// Keeps what a view collects.
class Keep_Processor final : public Tridex_Object_Processor {
public:
    void Add(Tridex_Object* object) override { objects.push_back(object); }
    std::vector<Tridex_Object*> objects;
};

class GL_Particle_Draw_Test : public Particle_Fixture {
protected:
    void SetUp() override
    {
        Particle_Fixture::SetUp();
        m_d3d = JQZ_D3D9::Create_GL33_Direct3D();
        ASSERT_NE(nullptr, m_d3d) << "no OpenGL 3.3 core context (SDL_VIDEODRIVER=offscreen needs Mesa's EGL)";
        D3DPRESENT_PARAMETERS pp = JQZ_D3D9_Test::Windowed_Parameters(Size, Size);
        ASSERT_EQ(D3D_OK, m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x56, &pp, &m_device));
        ASSERT_EQ(D3D_OK, m_device->CreateRenderTarget(Size, Size, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                       &m_target, nullptr));
        m_device->SetRenderTarget(0, m_target);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        Set_Global_D3D9_Device(m_device);
    }
    void TearDown() override
    {
        m_effects.clear();
        m_system.Reset();
        if (m_device)
            for (UINT i = 0; i < 4; ++i) {
                m_device->SetStreamSource(i, nullptr, 0, 0);
                m_device->SetStreamSourceFreq(i, 1);
            }
        if (m_device) {
            m_device->SetIndices(nullptr);
            m_device->SetVertexDeclaration(nullptr);
        }
        m_mesh.reset();
        Set_Global_D3D9_Device(nullptr);
        if (m_target)
            m_target->Release();
        if (m_device)
            m_device->Release();
        if (m_d3d)
            m_d3d->Release();
        Particle_Fixture::TearDown();
    }
    D3DCOLOR Pixel(UINT x, UINT y)
    {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(D3D_OK, m_target->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        D3DCOLOR c;
        std::memcpy(&c, static_cast<unsigned char*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        m_target->UnlockRect();
        return c;
    }

    Render_Test::Mapping_Scope m_mapping;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DSurface9* m_target = nullptr;
    std::unique_ptr<Render_Test::Test_Mesh> m_mesh;
};

TEST_F(GL_Particle_Draw_Test, Two_Instances_Of_A_Quad_Emitter_Draw_Their_Particles_In_One_Instanced_Draw)
{
    // One red particle of half size 0.125 (clip units) per instance, at rest where its instance is,
    // turned by a random start angle in the camera's plane (the identity here).
    Emitter_Desc e;
    e.render_type = Render_Quads;
    e.duration = 100.0f;
    e.max_per_cycle = 1;
    e.rate = Constant(600.0f);
    e.min_life = e.max_life = 50.0f;
    e.size = Constant(0.25f);
    e.red = Constant(510.0f);
    e.green = e.blue = Constant(0.0f);
    e.alpha = Constant(255.0f);
    Load({e});
    Particle_Effect_Impl& effect = Make_Effect();
    ASSERT_TRUE(effect.Is_Loaded());
    m_mesh = std::make_unique<Render_Test::Test_Mesh>();
    m_mesh->Set_Effect(Render_Test::Make_Effect(m_device, Mesh_Test::Engine_Effect("Particles.fx")));
    // The block names no material: the slot takes the effect and its object values here.
    Draw_Slot& slot = *effect.Runtimes()[0]->m_slots[0];
    slot.draw.shader = &m_mesh->shader;
    slot.object.m_parameter_block = Create_Parameter_Block(m_mesh->shader, Parameter_Kind_Object);
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> a = effect.Create_Instance(0.0f);
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> b = effect.Create_Instance(0.0f);
    a->Set_Transform(JQZ_ORVO::Mtx44_Translation({-0.5f, 0.5f, 0.0f}));
    b->Set_Transform(JQZ_ORVO::Mtx44_Translation({0.5f, -0.5f, 0.0f}));
    Run(2); // the second update uploads and binds what the first simulated

    Keep_Processor processor;
    const View_Setup view(Mtx44::Identity(), Mtx44::Identity(), 1.5707964f, 1.0f, 10.0f, 1.0f);
    m_system->Process(view, processor);
    ASSERT_EQ(processor.objects.size(), 1u); // one shared slot: one draw for both instances
    Sort_Entry entry{0.0f, processor.objects[0]};
    Sort_Entry* list[1] = {&entry};
    Draw_Sorted_Objects(view, list, list + 1, false, 15);

    // Clip (-0.5, 0.5) is pixel (16, 16); half size 0.125 is 4 pixels: a turned square covers 2 pixels
    // around its centre whatever the angle and nothing past 4 * sqrt(2). (Pixels on the quad's inner
    // edge are left out: one of Mesa's rasterisers drops a centre that lies on it.)
    EXPECT_EQ(Pixel(18, 15), 0xFFFF0000u);
    EXPECT_EQ(Pixel(14, 17), 0xFFFF0000u);
    EXPECT_EQ(Pixel(46, 49), 0xFFFF0000u);
    EXPECT_EQ(Pixel(50, 47), 0xFFFF0000u);
    EXPECT_EQ(Pixel(23, 16), 0xFF000000u);
    EXPECT_EQ(Pixel(32, 32), 0xFF000000u);
    EXPECT_EQ(Pixel(16, 48), 0xFF000000u);
}

// A triangle mesh: positions and half-float texture coordinates, 16 bytes a vertex.
const char g_triangle[] = R"(block triangle MGEO
  u32 4 1 16 3
  pointer elements
  pointer elements_end
  zero 16
  link vertices
  link indices
  zero 40
  label elements
  u32 0 0 2 0 0 0
  u32 0 12 15 0 5 0
  u32 255 0 17 0 0 0
  label elements_end
block vertices VDAT
  f32 -1 -1 0
  u16 0 0
  f32 1 -1 0
  u16 0 0
  f32 0 1 0
  u16 0 0
block indices IDAT
  u16 0 1 2
)";

TEST_F(GL_Particle_Draw_Test, A_Mesh_Emitter_Draws_Its_Mesh_For_Each_Particle)
{
    // One red particle of half size 0.5 at the origin, drawn as the triangle; a tiny stretch keeps
    // it unturned (the engine effect then flips the corner's y into the camera's plane).
    Emitter_Desc e;
    e.render_type = Render_Meshes;
    e.mesh = "triangle";
    e.duration = 100.0f;
    e.max_per_cycle = 1;
    e.rate = Constant(600.0f);
    e.min_life = e.max_life = 50.0f;
    e.size = Constant(1.0f);
    e.red = Constant(510.0f);
    e.green = e.blue = Constant(0.0f);
    e.alpha = Constant(255.0f);
    e.stretch_base = 0.0001f;
    Load(Effect_Writer().Text({e}, {}, g_triangle));
    Particle_Effect_Impl& effect = Make_Effect();
    ASSERT_TRUE(effect.Is_Loaded());
    m_mesh = std::make_unique<Render_Test::Test_Mesh>();
    m_mesh->Set_Effect(Render_Test::Make_Effect(m_device, Mesh_Test::Engine_Effect("Particles.fx")));
    Draw_Slot& slot = *effect.Runtimes()[0]->m_slots[0];
    slot.draw.shader = &m_mesh->shader;
    slot.object.m_parameter_block = Create_Parameter_Block(m_mesh->shader, Parameter_Kind_Object);
    JQZ_ORVO::Ref_Ptr<Particle_Effect_Instance> instance = effect.Create_Instance(0.0f);
    Run(2);

    Keep_Processor processor;
    const View_Setup view(Mtx44::Identity(), Mtx44::Identity(), 1.5707964f, 1.0f, 10.0f, 1.0f);
    m_system->Process(view, processor);
    ASSERT_EQ(processor.objects.size(), 1u);
    Sort_Entry entry{0.0f, processor.objects[0]};
    Sort_Entry* list[1] = {&entry};
    Draw_Sorted_Objects(view, list, list + 1, false, 15);

    // Corners at clip (-0.5, 0.5), (0.5, 0.5) and (0, -0.5): pixels (16, 16), (48, 16), (32, 48).
    EXPECT_EQ(Pixel(32, 24), 0xFFFF0000u);
    EXPECT_EQ(Pixel(32, 44), 0xFFFF0000u);
    EXPECT_EQ(Pixel(20, 20), 0xFFFF0000u);
    EXPECT_EQ(Pixel(18, 44), 0xFF000000u);
    EXPECT_EQ(Pixel(46, 44), 0xFF000000u);
    EXPECT_EQ(Pixel(32, 10), 0xFF000000u);
}

} // namespace
