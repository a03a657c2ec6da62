// The holds on llvmpipe's scene fences: when they are on, that frames drawn with them on (target
// changes, clears, uploads, copies, read-backs, presents) come out as drawn and keep few holds, and
// that the holds stay bounded, saying so once, when no scene is ever seen done.
#include "GL_Fixture.h"

#include "D3D9/gl33/GL33_Device.h"
#include "D3D9/gl33/GL_Functions.h"

#include "Core/Log_Capture.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace JQZ_D3D9_Test {
namespace {

struct Needed_Case {
    const char* renderer;
    const char* lp_num_threads; // null: unset
    bool needed;
};

TEST(GL_Scene_Fences, Are_Needed_On_llvmpipe_With_Rasterizer_Threads_Only)
{
    const Needed_Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "4", true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "0", false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "0x0", false},
        // Mesa keeps its default (threads) where the setting holds no number.
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "", true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "none", true},
        {"softpipe", nullptr, false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", nullptr, false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", nullptr, false},
    };
    for (const Needed_Case& c : cases) {
        EXPECT_EQ(c.needed, JQZ_D3D9::GL_Scene_Fences::Needed(c.renderer, c.lp_num_threads))
            << c.renderer << " with LP_NUM_THREADS " << (c.lp_num_threads ? c.lp_num_threads : "unset");
    }
}

using GL_Scene_Fences_Device = GL_Test;

TEST_F(GL_Scene_Fences_Device, Frames_Drawn_With_Holds_Come_Out_As_Drawn_And_Keep_Few_Holds)
{
    auto* device = dynamic_cast<JQZ_D3D9::GL_Device*>(m_device);
    ASSERT_NE(nullptr, device);
    JQZ_D3D9::GL_Scene_Fences& fences = device->Context()->scene_fences;
    fences.Enable(true);
    IDirect3DSurface9* level = Make_Texture_Target(32, 32);
    ASSERT_NE(nullptr, level);
    // Clip space, y up: the upper left half of the target (x + y < 32 in pixels, rows from the top),
    // then the upper right half (x > y).
    const float triangle[] = {-1, 1, 1, 1, -1, -1};
    const float moved[] = {-1, 1, 1, 1, 1, -1};
    ID3DXEffect* effect = Make_Effect(R"(effect 1
pass 0
state CullMode None
vertex
in vec4 POSITION0;
void main() { gl_Position = POSITION0; }
end
fragment
void main() { COLOR0 = vec4(0.0, 1.0, 0.0, 1.0); }
end
)");
    ASSERT_NE(nullptr, effect);
    IDirect3DVertexBuffer9* vertices = Make_Vertices(triangle, sizeof triangle);
    m_device->SetVertexDeclaration(
        Make_Declaration({{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()}));
    m_device->SetStreamSource(0, vertices, 0, 8);
    for (int frame = 0; frame < 40; ++frame) {
        // A red target with a blue band along its foot, drawn over by a green triangle (the buffer
        // updated after the last frame's draw read it).
        ASSERT_EQ(D3D_OK, m_device->SetRenderTarget(0, level));
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
        const D3DVIEWPORT9 band = {0, 28, 32, 4, 0.0f, 1.0f};
        m_device->SetViewport(&band);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        const D3DVIEWPORT9 whole = {0, 0, 32, 32, 0.0f, 1.0f};
        m_device->SetViewport(&whole);
        void* bytes = nullptr;
        ASSERT_EQ(D3D_OK, vertices->Lock(0, 0, &bytes, 0));
        std::memcpy(bytes, frame % 2 ? moved : triangle, sizeof triangle);
        vertices->Unlock();
        UINT passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        EXPECT_EQ(D3D_OK, m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1));
        effect->EndPass();
        effect->End();
        // Copied whole into the lockable target, read back, and the frame presented.
        ASSERT_EQ(D3D_OK, m_device->SetRenderTarget(0, m_target));
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        const RECT source = {0, 0, 32, 32};
        const RECT dest = {0, 0, 32, 32};
        ASSERT_EQ(D3D_OK, m_device->StretchRect(level, &source, m_target, &dest, D3DTEXF_POINT));
        const std::vector<D3DCOLOR> p = Read(m_target);
        // Reading back waits until the target's scenes are done, and llvmpipe finishes every scene
        // queued before: the hold made after the read sees its scene done and every older one goes.
        EXPECT_EQ(1u, fences.Held()) << "frame " << frame;
        EXPECT_EQ(0xFF00FF00u, p[10 * k_size + (frame % 2 ? 29 : 2)]) << "frame " << frame;
        EXPECT_EQ(0xFFFF0000u, p[10 * k_size + (frame % 2 ? 2 : 29)]) << "frame " << frame;
        EXPECT_EQ(0xFF0000FFu, p[30 * k_size + 16]) << "frame " << frame;
        EXPECT_EQ(0xFF000000u, p[40 * k_size + 40]) << "frame " << frame;
        EXPECT_EQ(D3D_OK, m_device->Present(nullptr, nullptr, nullptr, nullptr));
        // The read's hold and at most the swap's: a hold goes once a later scene is seen done.
        EXPECT_LE(fences.Held(), 2u) << "frame " << frame;
        EXPECT_GE(fences.Held(), 1u) << "frame " << frame;
    }
    fences.Release_All();
    EXPECT_EQ(0u, fences.Held());
    Unbind();
}

// The driver's asking as it would be were the rasterizer threads far behind: a sync reads as done
// only once it was waited for.
PFNGLGETSYNCIVPROC g_real_asking = nullptr;
PFNGLCLIENTWAITSYNCPROC g_real_wait = nullptr;
PFNGLDELETESYNCPROC g_real_delete = nullptr;
std::set<GLsync> g_waited; // a deleted sync's handle may come again for a new one

int g_waits = 0;

void APIENTRY Lagging_Asking(GLsync sync, GLenum name, GLsizei count, GLsizei* length, GLint* values)
{
    if (g_waited.count(sync) != 0) {
        g_real_asking(sync, name, count, length, values);
        return;
    }
    if (length != nullptr) {
        *length = 1;
    }
    *values = GL_UNSIGNALED;
}

GLenum APIENTRY Counted_Wait(GLsync sync, GLbitfield flags, GLuint64 timeout)
{
    ++g_waits;
    const GLenum result = g_real_wait(sync, flags, timeout);
    if (result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED) {
        g_waited.insert(sync);
    }
    return result;
}

void APIENTRY Forgetting_Delete(GLsync sync)
{
    g_waited.erase(sync);
    g_real_delete(sync);
}

TEST_F(GL_Scene_Fences_Device, Holds_Stay_Bounded_When_No_Scene_Is_Seen_Done_And_The_Wait_Is_Said_Once)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log(9, JQZ_Core_Dec_2005::Log_Capture_Strip_Time);
    JQZ_D3D9::GL_Scene_Fences fences;
    fences.Enable(true);
    g_waited.clear();
    g_waits = 0;
    g_real_asking = JQZ_D3D9::glGetSynciv;
    g_real_wait = JQZ_D3D9::glClientWaitSync;
    g_real_delete = JQZ_D3D9::glDeleteSync;
    JQZ_D3D9::glGetSynciv = Lagging_Asking;
    JQZ_D3D9::glClientWaitSync = Counted_Wait;
    JQZ_D3D9::glDeleteSync = Forgetting_Delete;
    std::size_t most = 0;
    // Three times past the bound: each time the newest scene is waited for, and the holds start over.
    const std::size_t scenes = 3 * (JQZ_D3D9::GL_Scene_Fences::Most_Held + 1);
    for (std::size_t scene = 0; scene < scenes; ++scene) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000 | D3DCOLOR(scene), 1.0f, 0);
        fences.Scene_Drawn();
        fences.Before_Scene_End();
        most = std::max(most, fences.Held());
    }
    fences.Release_All();
    EXPECT_EQ(0u, fences.Held());
    JQZ_D3D9::glGetSynciv = g_real_asking;
    JQZ_D3D9::glClientWaitSync = g_real_wait;
    JQZ_D3D9::glDeleteSync = g_real_delete;
    EXPECT_EQ(3, g_waits);
    EXPECT_EQ(JQZ_D3D9::GL_Scene_Fences::Most_Held, most);
    EXPECT_EQ(1, log->Count("scene fences held and none seen done: the device waits for the newest scene"));
    EXPECT_TRUE(log->Contains("OpenGL: 65 scene fences held")) << ::testing::PrintToString(log->Texts());
}

} // namespace
} // namespace JQZ_D3D9_Test
