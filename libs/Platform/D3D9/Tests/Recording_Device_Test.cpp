// Tests of the recording backend: recorded calls, D3D9's binding rules, locks, failures, lost devices.
#include "D3D9/Backend.h"
#include "Recording_Fixture.h"

#include "Core/Allocation_Limit.h"
#include "Test_DDS.h"

#include <cstring>

using namespace JQZ_D3D9;
using namespace JQZ_D3D9_Test;

namespace {

// Drives a D3D9 device that records its calls, and checks that it accepts and refuses them as the
// rules for binding, locking and memory pools ask. The first test installs a Recorder of its own
// through the factory; the others use m_recorder and, except for the creation test, m_device from
// the shared fixture. A test makes device calls, then compares their return codes, the state read
// back from the recorder or the text of the call log. State carries over from call to call inside
// a test, so the order of the steps matters, and objects a test creates are released before it
// ends.
TEST(Recording_Direct3D, Direct3DCreate9_Follows_The_Selected_Backend)
{
    Set_Direct3D_Factory(nullptr);
    EXPECT_EQ(nullptr, Direct3DCreate9(D3D_SDK_VERSION));
    Recorder recorder;
    recorder.Install();
    // D3D_SDK_VERSION is 32 in d3d9.h, so 31 stands for a caller built against another SDK and
    // gets null even with a backend installed.
    EXPECT_EQ(nullptr, Direct3DCreate9(31));
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    D3DCAPS9 caps{};
    ASSERT_EQ(D3D_OK, d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps));
    // The major version sits in bits 8 to 15: a pixel shader version of 0xFFFF0300 shifted right
    // by 8 and masked with 0xFF gives 3.
    EXPECT_EQ(3u, (caps.PixelShaderVersion >> 8) & 0xFF);
    // Masking with 0x10A and comparing with the same value demands the three bits 0x100, 0x8 and
    // 0x2 together, while leaving the other bits free to change.
    EXPECT_EQ(0x10Au, caps.DeclTypes & 0x10A);
    EXPECT_EQ(D3D_OK, d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                             D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8));
    // The configuration is read when the check is made, not when the IDirect3D9 was created, so
    // the same query that passed above now fails.
    recorder.Config().render_target_formats = {D3DFMT_R5G6B5};
    EXPECT_EQ(D3DERR_NOTAVAILABLE, d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                                          D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8));
    d3d->Release();
    // The recorder is local to this test, so the factory is cleared before it goes out of scope.
    // Its call log can still be read afterwards.
    Set_Direct3D_Factory(nullptr);
    // Enums are logged as numbers: 22 is D3DFMT_X8R8G8B8, 3 is D3DRTYPE_TEXTURE and 21 is
    // D3DFMT_A8R8G8B8. A call that succeeds has no suffix, a failed one ends in its error name,
    // and the Direct3DCreate9 calls do not appear.
    EXPECT_EQ((std::vector<std::string>{"GetDeviceCaps(0, 1)", "CheckDeviceFormat(0, 1, 22, 0x1, 3, 21)",
                                        "CheckDeviceFormat(0, 1, 22, 0x1, 3, 21) -> D3DERR_NOTAVAILABLE"}),
              recorder.Calls());
}

using Recording_Device = Recording_Test;

TEST_F(Recording_Device, Creation_Writes_Back_The_Format_And_Binds_The_Back_Buffer)
{
    IDirect3D9* d3d = m_recorder.Create_Direct3D();
    // Sizes of 0 leave the choice to the device. CreateDevice writes what it chose into pp, so pp
    // has to be read after the call, and the viewport must agree with it.
    D3DPRESENT_PARAMETERS pp = Windowed_Parameters(0, 0);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x56, &pp, &device));
    EXPECT_EQ(D3DFMT_X8R8G8B8, pp.BackBufferFormat);
    EXPECT_EQ(1280u, pp.BackBufferWidth);
    const D3DVIEWPORT9 v = m_recorder.Viewport();
    EXPECT_EQ(1280u, v.Width);
    EXPECT_EQ(720u, v.Height);
    // In D3D9 depth testing starts enabled only when the device was created with an automatic
    // depth buffer, so this goes together with the bound depth surface checked below.
    EXPECT_EQ(D3DZB_TRUE, m_recorder.Render_State(D3DRS_ZENABLE));
    EXPECT_EQ(D3DCULL_CCW, m_recorder.Render_State(D3DRS_CULLMODE));
    EXPECT_NE("null", m_recorder.Render_Target_Name(0));
    EXPECT_NE("null", m_recorder.Depth_Stencil_Name());
    device->Release();
    d3d->Release();
}

TEST_F(Recording_Device, Follows_The_Render_Target_And_Viewport_Rules)
{
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(D3D_OK, m_device->CreateRenderTarget(640, 360, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target,
                                                   nullptr));
    // Lies inside the back buffer, so it is accepted. It differs from the full target in every
    // size and offset, which makes the reset by SetRenderTarget visible.
    const D3DVIEWPORT9 small = {10, 20, 100, 50, 0.0f, 1.0f};
    EXPECT_EQ(D3D_OK, m_device->SetViewport(&small));
    // Binding target 0 resets the viewport to the whole target.
    EXPECT_EQ(D3D_OK, m_device->SetRenderTarget(0, target));
    EXPECT_EQ(640u, m_recorder.Viewport().Width);
    EXPECT_EQ(360u, m_recorder.Viewport().Height);
    // A viewport reaching outside the target is refused and the old one stays.
    const D3DVIEWPORT9 outside = {600, 0, 100, 100, 0.0f, 1.0f};
    // The right edge would be 600 + 100 = 700, past the target's width of 640.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->SetViewport(&outside));
    EXPECT_EQ(640u, m_recorder.Viewport().Width);
    EXPECT_EQ(0u, m_recorder.Viewport().X);
    // Slot 0 must keep a target, so null is refused there. D3D9 has four slots, 0 to 3, which
    // makes 4 out of range.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->SetRenderTarget(0, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->SetRenderTarget(4, target));
    IDirect3DSurface9* got = nullptr;
    // An empty slot is reported as D3DERR_NOTFOUND with a null result, unlike the
    // D3DERR_INVALIDCALL of a bad argument.
    EXPECT_EQ(D3DERR_NOTFOUND, m_device->GetRenderTarget(1, &got));
    EXPECT_EQ(nullptr, got);
    ASSERT_EQ(D3D_OK, m_device->GetRenderTarget(0, &got));
    EXPECT_EQ(target, got);
    // GetRenderTarget added a reference for the caller, on top of the one the test has from
    // creating the target.
    got->Release();
    // Depth surfaces cannot be colour targets.
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(D3D_OK, m_device->GetDepthStencilSurface(&depth));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->SetRenderTarget(1, depth));
    depth->Release();
    target->Release();
    const std::vector<std::string> expected = {
        "CreateRenderTarget(640, 360, 21, 0, 0, 0) -> " + m_recorder.Name_Of(target),
        "SetViewport(10, 20, 100, 50, 0, 1)",
        "SetRenderTarget(0, " + m_recorder.Name_Of(target) + ")",
        "SetViewport(600, 0, 100, 100, 0, 1) -> D3DERR_INVALIDCALL",
    };
    const std::vector<std::string> calls = m_recorder.Calls();
    // The log begins with this test's own calls, so entry 0 is CreateRenderTarget. Just the first
    // four entries are compared; a new call placed before the refused SetViewport changes this
    // list.
    EXPECT_EQ(expected, std::vector<std::string>(calls.begin(), calls.begin() + 4));
}

TEST_F(Recording_Device, Buffers_Lock_Real_Memory_Within_Their_Size)
{
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(D3D_OK, m_device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr));
    void* data = nullptr;
    // A size of 0 at offset 0 locks the whole buffer, here 12 bytes or six 16-bit indices.
    ASSERT_EQ(D3D_OK, indices->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK));
    const unsigned short written[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, written, 12);
    EXPECT_EQ(D3DERR_INVALIDCALL, indices->Lock(0, 0, &data, 0)) << "one lock at a time";
    ASSERT_EQ(D3D_OK, indices->Unlock());
    EXPECT_EQ(D3DERR_INVALIDCALL, indices->Unlock());
    // Bytes 4 to 7 hold the third and fourth index, both 2 in the data written above. Reading them
    // back shows that the offset is in bytes and that contents last from one lock to the next.
    ASSERT_EQ(D3D_OK, indices->Lock(4, 4, &data, D3DLOCK_READONLY));
    unsigned short part[2];
    std::memcpy(part, data, 4);
    EXPECT_EQ(2, part[0]);
    EXPECT_EQ(2, part[1]);
    indices->Unlock();
    // The range would end at 10 + 4 = 14 of 12 bytes. The next call starts past the end, which is
    // refused even with a size of 0.
    EXPECT_EQ(D3DERR_INVALIDCALL, indices->Lock(10, 4, &data, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, indices->Lock(13, 0, &data, 0));
    D3DINDEXBUFFER_DESC desc{};
    ASSERT_EQ(D3D_OK, indices->GetDesc(&desc));
    EXPECT_EQ(12u, desc.Size);
    EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
    indices->Release();

    IDirect3DVertexBuffer9* vertices = nullptr;
    // D3D9 does not allow dynamic buffers in the managed pool, so the flags are refused whatever
    // the length. The second call below fails for its length of 0 instead.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              m_device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertices,
                                           nullptr));
    EXPECT_EQ(nullptr, vertices);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr));
    // A length the allocator cannot give fails instead of ending the program.
    const Testing::Allocation_Limit limit;
    EXPECT_EQ(E_OUTOFMEMORY, m_device->CreateVertexBuffer(0xFFFFFFFF, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr));
    EXPECT_EQ(nullptr, vertices);
    // An even length, so it is a whole number of 16-bit indices and memory is what it fails on.
    // The pointer still held the buffer released above, so the null check after it shows that a
    // failed create overwrites the caller's pointer.
    EXPECT_EQ(E_OUTOFMEMORY,
              m_device->CreateIndexBuffer(0xFFFFFFFE, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr));
    EXPECT_EQ(nullptr, indices);
}

TEST_F(Recording_Device, Refuses_Textures_Larger_Than_Memory_Can_Hold)
{
    // 2 GiB and 4 GiB levels: the larger wrapped to an empty level before, which a lock wrote past.
    const Testing::Allocation_Limit limit;
    // 16384 x 16384 is 2^28 texels. At 8 bytes each the level takes 2^31 bytes, which still fits
    // an unsigned 32-bit number; at 16 bytes it takes 2^32, which becomes 0 in 32 bits. The size
    // therefore has to be computed in a wider type before it is allocated.
    for (D3DFORMAT format : {D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F}) {
        // Adds the format to a failure message, since both rounds run the same checks.
        SCOPED_TRACE(format);
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(E_OUTOFMEMORY,
                  m_device->CreateTexture(16384, 16384, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr));
        EXPECT_EQ(nullptr, texture);
    }
}

TEST_F(Recording_Device, Injected_Failures_Change_Nothing)
{
    // Without a count the failure applies to one call, so the identical create further down
    // succeeds.
    m_recorder.Fail_Next("CreateVertexBuffer", E_OUTOFMEMORY);
    IDirect3DVertexBuffer9* buffer = nullptr;
    EXPECT_EQ(E_OUTOFMEMORY, m_device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr));
    EXPECT_EQ(nullptr, buffer);
    ASSERT_EQ(D3D_OK, m_device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr));
    // A count of 2 makes the next two calls fail and lets the third through. The state must hold
    // its default of 0xFFFFFFFF until then, which shows that a failed call leaves no trace in the
    // device state.
    m_recorder.Fail_Next("SetRenderState", D3DERR_INVALIDCALL, 2);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->SetRenderState(D3DRS_BLENDFACTOR, 0xFFFF7F00));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->SetRenderState(D3DRS_BLENDFACTOR, 0xFFFF7F00));
    EXPECT_EQ(0xFFFFFFFFu, m_recorder.Render_State(D3DRS_BLENDFACTOR));
    EXPECT_EQ(D3D_OK, m_device->SetRenderState(D3DRS_BLENDFACTOR, 0xFFFF7F00));
    EXPECT_EQ(0xFFFF7F00u, m_recorder.Render_State(D3DRS_BLENDFACTOR));
    // Failed calls are logged as well, with their result, so the log has three entries although
    // the state changed once. 193 is D3DRS_BLENDFACTOR.
    EXPECT_EQ((std::vector<std::string>{"SetRenderState(193, 0xFFFF7F00) -> D3DERR_INVALIDCALL",
                                        "SetRenderState(193, 0xFFFF7F00) -> D3DERR_INVALIDCALL",
                                        "SetRenderState(193, 0xFFFF7F00)"}),
              m_recorder.Calls_Named("SetRenderState"));
    EXPECT_EQ(1u, m_recorder.Calls_Named("CreateVertexBuffer").size() - 1);
    buffer->Release();
}

TEST_F(Recording_Device, A_Lost_Device_Resets_Only_Without_Default_Pool_Resources)
{
    // A default pool texture and, below, a managed buffer: the first blocks a reset while it is
    // alive, the second does not.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(D3D_OK, m_device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                              &target, nullptr));
    IDirect3DVertexBuffer9* managed = nullptr;
    ASSERT_EQ(D3D_OK, m_device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &managed, nullptr));
    IDirect3DSurface9* back_buffer = nullptr;
    ASSERT_EQ(D3D_OK, m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer));
    // Kept as text because the surface is released before the comparison, and a later surface
    // could be given the same address.
    const std::string old_back_buffer = m_recorder.Name_Of(back_buffer);

    // The device goes through three states: lost, where Present and Reset both fail with
    // D3DERR_DEVICELOST; not reset, once the loss is over; and working again after a Reset that
    // succeeds.
    m_recorder.Set_Device_Lost(true);
    EXPECT_EQ(D3DERR_DEVICELOST, m_device->Present(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(D3DERR_DEVICELOST, m_device->TestCooperativeLevel());
    D3DPRESENT_PARAMETERS pp = Windowed_Parameters(1920, 1080);
    EXPECT_EQ(D3DERR_DEVICELOST, m_device->Reset(&pp));
    m_recorder.Set_Device_Lost(false);
    EXPECT_EQ(D3DERR_DEVICENOTRESET, m_device->TestCooperativeLevel());
    // The texture and the held back buffer keep the reset from succeeding.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->Reset(&pp));
    // The log entry names the objects that blocked the reset, which helps to find a leaked
    // reference. The managed buffer is alive too but is not listed.
    EXPECT_EQ("Reset(1920x1080, interval 0x1) [alive: " + m_recorder.Name_Of(back_buffer) + ", " +
                  m_recorder.Name_Of(target) + "] -> D3DERR_INVALIDCALL",
              m_recorder.Calls().back());
    target->Release();
    back_buffer->Release();
    // A refused Reset does not end the not reset state: the same parameters work as soon as both
    // blocking references are gone.
    EXPECT_EQ(D3D_OK, m_device->Reset(&pp));
    EXPECT_EQ(D3D_OK, m_device->TestCooperativeLevel());
    // The managed buffer survived; the device has a new back buffer of the new size bound with a full viewport.
    D3DVERTEXBUFFER_DESC desc{};
    EXPECT_EQ(D3D_OK, managed->GetDesc(&desc));
    ASSERT_EQ(D3D_OK, m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer));
    EXPECT_NE(old_back_buffer, m_recorder.Name_Of(back_buffer));
    D3DSURFACE_DESC surface{};
    back_buffer->GetDesc(&surface);
    EXPECT_EQ(1920u, surface.Width);
    EXPECT_EQ(1080u, m_recorder.Viewport().Height);
    back_buffer->Release();
    managed->Release();
}

TEST_F(Recording_Device, Texture_Levels_Are_Surfaces_That_Keep_Their_Texture)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK,
              m_device->CreateTexture(1024, 512, 1, D3DUSAGE_DYNAMIC, D3DFMT_L8, D3DPOOL_DEFAULT, &texture, nullptr));
    IDirect3DSurface9* a = nullptr;
    IDirect3DSurface9* b = nullptr;
    ASSERT_EQ(D3D_OK, texture->GetSurfaceLevel(0, &a));
    ASSERT_EQ(D3D_OK, texture->GetSurfaceLevel(0, &b));
    // A level has one surface object, so asking twice gives the same pointer with one more
    // reference. Level 1 is refused because the texture was created with a single level.
    EXPECT_EQ(a, b);
    EXPECT_EQ(D3DERR_INVALIDCALL, texture->GetSurfaceLevel(1, &b));
    D3DSURFACE_DESC desc{};
    a->GetDesc(&desc);
    EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
    EXPECT_EQ(D3DFMT_L8, desc.Format);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD));
    EXPECT_EQ(1024, locked.Pitch);
    // D3DFMT_L8 takes one byte per texel, so the pitch equals the width. 1024 * 511 + 1023 =
    // 524287 is the last byte of the 1024 x 512 level, which proves that the memory reaches to the
    // end.
    static_cast<unsigned char*>(locked.pBits)[1024 * 511 + 1023] = 7;
    ASSERT_EQ(D3D_OK, texture->UnlockRect(0));
    // One reference remains although the surface was fetched twice: the surface object holds its
    // texture once, however many references it has itself.
    EXPECT_EQ(1u, texture->Release()) << "the surface holds the texture";
    // Both references are given back through a, as b was passed on to the refused call and need
    // not point to the surface any more.
    a->Release();
    a->Release();
}

TEST_F(Recording_Device, Draws_Are_Checked_Against_Their_Buffers)
{
    // Stream 0 supplies 12 bytes per corner and stream 1 supplies 16 bytes per instance; the
    // buffer sizes below are 4 corners and 10 instances of exactly these strides.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 2}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(D3D_OK, m_device->CreateVertexDeclaration(elements, &declaration));
    IDirect3DVertexBuffer9* corners = nullptr;
    IDirect3DVertexBuffer9* instances = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(D3D_OK, m_device->CreateVertexBuffer(4 * 12, 0, 0, D3DPOOL_MANAGED, &corners, nullptr));
    ASSERT_EQ(D3D_OK, m_device->CreateVertexBuffer(10 * 16, 0, 0, D3DPOOL_MANAGED, &instances, nullptr));
    ASSERT_EQ(D3D_OK, m_device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr));
    void* data = nullptr;
    indices->Lock(0, 0, &data, 0);
    const unsigned short quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, quad, 12);
    indices->Unlock();
    m_device->SetVertexDeclaration(declaration);
    m_device->SetIndices(indices);
    m_device->SetStreamSource(0, corners, 0, 12);
    m_device->SetStreamSource(1, instances, 0, 16);
    // Stream 0 has to carry the indexed geometry, so it cannot be marked as instance data. The
    // next call is refused because its instance count is 0.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INSTANCEDATA | 1));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA));
    // Draws the indexed geometry 10 times, while stream 1 moves on by one element per instance.
    // The draw reads 10 * 16 = 160 bytes of stream 1, exactly its size.
    ASSERT_EQ(D3D_OK, m_device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 10));
    ASSERT_EQ(D3D_OK, m_device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1));
    EXPECT_EQ(D3D_OK, m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
    // One instance more needs 11 * 16 = 176 bytes of the 160. Setting the count succeeds; the
    // range is checked at the draw, when the buffers and counts are known together.
    m_device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 11);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
    EXPECT_NE(std::string::npos, m_recorder.Calls().back().find("stream 1 read ends at byte 176 of 160"));
    // A frequency of 1 on both streams turns instancing off, so stream 1 is read per vertex again.
    m_device->SetStreamSourceFreq(0, 1);
    m_device->SetStreamSourceFreq(1, 1);
    // Announces 3 vertices from 0, but the quad's last index is 3, so the index contents are
    // checked and not just the buffer length.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2));
    EXPECT_NE(std::string::npos, m_recorder.Calls().back().find("index 3 outside [0, 3)"));
    // Two strip triangles use 4 vertices. Starting at 1 they are 1 to 4, while corners holds 0 to
    // 3; starting at 0 they fit.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2));
    EXPECT_EQ(D3D_OK, m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2));
    EXPECT_EQ(m_recorder.Name_Of(corners), m_recorder.Stream_Name(0)) << "streams stay bound until unbound";
    // A D3D9 device holds references to what is bound, so the slots are emptied before the test
    // gives up its own.
    m_device->SetStreamSource(0, nullptr, 0, 0);
    m_device->SetStreamSource(1, nullptr, 0, 0);
    m_device->SetIndices(nullptr);
    m_device->SetVertexDeclaration(nullptr);
    declaration->Release();
    corners->Release();
    instances->Release();
    indices->Release();
}

TEST_F(Recording_Device, Declarations_Keep_Their_Elements_And_Refuse_Bad_Ones)
{
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(D3D_OK, m_device->CreateVertexDeclaration(elements, &declaration));
    D3DVERTEXELEMENT9 back[3];
    UINT count = 0;
    // The count includes the end marker: two elements plus D3DDECL_END make 3, which is also the
    // room back must have.
    ASSERT_EQ(D3D_OK, declaration->GetDeclaration(back, &count));
    ASSERT_EQ(3u, count);
    EXPECT_EQ(0, std::memcmp(elements, back, sizeof(elements)));
    declaration->Release();
    // The offsets differ, but both elements claim POSITION with usage index 0, and a shader input
    // must have one source.
    const D3DVERTEXELEMENT9 duplicate[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                           {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->CreateVertexDeclaration(duplicate, &declaration));
    // The highest type is D3DDECLTYPE_UNUSED, 17, so 18 is the first value out of range. The null
    // check below shows that the stale pointer of the released declaration was overwritten.
    const D3DVERTEXELEMENT9 bad_type[] = {{0, 0, 18, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    EXPECT_EQ(D3DERR_INVALIDCALL, m_device->CreateVertexDeclaration(bad_type, &declaration));
    EXPECT_EQ(nullptr, declaration);
}

TEST_F(Recording_Device, Loads_DDS_Textures_Of_Each_Shape)
{
    // Three levels at 2 bytes per texel: 4 x 4 takes 32 bytes, 2 x 2 takes 8 and 1 x 1 takes 2.
    const std::vector<unsigned char> flat = Make_DDS(4, 4, 3, k_pf_r5g6b5, Counting_Bytes(32 + 8 + 2));
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(m_device, flat.data(), UINT(flat.size()), 4, 4, 3, 0,
                                                           D3DFMT_R5G6B5, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                           0, &info, nullptr, &texture));
    EXPECT_EQ(3u, info.MipLevels);
    EXPECT_EQ(3u, texture->GetLevelCount());
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(D3D_OK, texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY));
    // Level 1 is 2 texels wide, so a row is 2 * 2 = 4 bytes.
    EXPECT_EQ(4, locked.Pitch);
    EXPECT_EQ(32, static_cast<unsigned char*>(locked.pBits)[0]) << "level 1 starts after the 32 bytes of level 0";
    texture->UnlockRect(1);
    texture->Release();
    // The file holds 4 x 4 texels; asking for 8 x 8 is refused, not met by scaling.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              D3DXCreateTextureFromFileInMemoryEx(m_device, flat.data(), UINT(flat.size()), 8, 8, 3, 0, D3DFMT_R5G6B5,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr,
                                                  &texture));

    // Six faces of 2 x 2 texels at 4 bytes, 16 bytes per face. The same valid file is later
    // refused by the volume loader, because its shape is wrong for it.
    const std::vector<unsigned char> cube = Make_DDS(2, 2, 1, k_pf_a8r8g8b8, Counting_Bytes(6 * 16), k_caps2_cube);
    IDirect3DCubeTexture9* cube_texture = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateCubeTextureFromFileInMemory(m_device, cube.data(), UINT(cube.size()), &cube_texture));
    EXPECT_EQ(D3DRTYPE_CUBETEXTURE, cube_texture->GetType());
    cube_texture->Release();
    IDirect3DVolumeTexture9* volume = nullptr;
    EXPECT_EQ(D3DXERR_INVALIDDATA,
              D3DXCreateVolumeTextureFromFileInMemory(m_device, cube.data(), UINT(cube.size()), &volume));
    EXPECT_EQ(nullptr, volume);
    // A DDS file has 128 bytes of magic and header before its pixels, so this cut leaves 2 of the
    // 96 pixel bytes. The header alone still looks complete.
    const std::vector<unsigned char> broken(cube.begin(), cube.begin() + 130);
    EXPECT_EQ(D3DXERR_INVALIDDATA,
              D3DXCreateCubeTextureFromFileInMemory(m_device, broken.data(), UINT(broken.size()), &cube_texture));
    EXPECT_STREQ("D3DXERR_INVALIDDATA", DXGetErrorString(D3DXERR_INVALIDDATA));
    EXPECT_STREQ("D3DERR_NOTFOUND", DXGetErrorString(D3DERR_NOTFOUND));
}

} // namespace
