// Particles drawn as instanced quads on the OpenGL device, read back pixel by pixel.
#include "Particle_Test_Support.h"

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

// Each particle is a quad: its corner scaled by the orientation's first value (the half size) around
// its position, in clip space; its colour as the vertex gives it.
const char g_effect[] = R"(effect 1
pass 0
state ZEnable false
state CullMode None
vertex
in vec4 POSITION0;
in vec4 COLOR0;
in vec4 TEXCOORD1;
in vec4 TEXCOORD2;
out vec4 v_color;
void main() { gl_Position = vec4(POSITION0.xy + TEXCOORD1.xy * TEXCOORD2.x, 0.5, 1.0); v_color = COLOR0; }
end
fragment
in vec4 v_color;
void main() { COLOR0 = v_color; }
end
)";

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
    // One red particle of half size 0.125 (clip units) per instance, at rest where its instance is.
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
    e.stretch_base = 1.0f;
    Load({e});
    Particle_Effect_Impl& effect = Make_Effect();
    ASSERT_TRUE(effect.Is_Loaded());
    m_mesh = std::make_unique<Render_Test::Test_Mesh>();
    m_mesh->Set_Effect(Render_Test::Make_Effect(m_device, g_effect));
    effect.Runtimes()[0]->m_slots[0]->draw.shader = &m_mesh->shader; // the block names no material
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

    // Clip (-0.5, 0.5) is pixel (16, 16); half size 0.125 is 4 pixels.
    EXPECT_EQ(Pixel(16, 16), 0xFFFF0000u);
    EXPECT_EQ(Pixel(48, 48), 0xFFFF0000u);
    EXPECT_EQ(Pixel(13, 13), 0xFFFF0000u);
    EXPECT_EQ(Pixel(21, 16), 0xFF000000u);
    EXPECT_EQ(Pixel(32, 32), 0xFF000000u);
    EXPECT_EQ(Pixel(16, 48), 0xFF000000u);
}

} // namespace
