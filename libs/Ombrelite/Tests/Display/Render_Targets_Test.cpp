// Texture targets, depth buffers and the device's own targets on the recording device, around resets.
#include "Render/D3D9_Resource_Collector.h"
#include "Render/Device_Holder.h"
#include "Render/Render_Target_Manager.h"
#include "Render/Render_Targets_DX9.h"

#include "Engine/Component_Id_Registry.h"
#include "Exceptions/Assertion.h"
#include "Recording_Fixture.h"

#include <algorithm>

namespace {

using namespace JQZ_Ombrelite_Jul_2007;
using JQZ_ORVO::Owner_Ptr;

// The result is the largest rectangle of the wanted aspect inside w by h: a window that is too
// tall gives up height and one that is too wide gives up width. For 1280x1024 the width stays and
// the height becomes 1280 / (16/9) = 720; for 2560x1080 the height stays and the width becomes
// 1080 * 16/9 = 1920.
TEST(Fit_Aspect_Test, Keeps_The_Largest_Sixteen_By_Nine_Rectangle)
{
    const float aspect = 16.0f / 9.0f;
    struct Case {
        int w, h, fit_w, fit_h;
    };
    // 1366x768 is slightly wider than 16:9, so its height stays and 768 * 16/9 = 1365.33 is
    // brought down to 1365. For 1x1 the fitted height would be 0.56, and it must still come out as
    // 1, since a size of 0 could not be used for a surface.
    const Case cases[] = {
        {1920, 1200, 1920, 1080}, {1280, 1024, 1280, 720}, {1280, 720, 1280, 720}, {1366, 768, 1365, 768},
        {800, 600, 800, 450},     {720, 1280, 720, 405},   {2560, 1080, 1920, 1080}, {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const Render_Size size = Fit_Aspect(c.w, c.h, aspect);
        EXPECT_EQ(c.fit_w, size.width) << c.w << "x" << c.h;
        EXPECT_EQ(c.fit_h, size.height) << c.w << "x" << c.h;
    }
}

// Gives each test a fresh collector on the recording device. The tests can then look from three
// sides: at the target objects, at the collector's lists of textures and surfaces, and at the
// recorded device calls.
class Targets_Test : public JQZ_D3D9_Test::Recording_Test {
protected:
    void SetUp() override
    {
        // The base makes m_device, so the collector can only be created after it.
        Recording_Test::SetUp();
        Create_Collector(m_device);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the collector works on the device and goes while the base still
        // has it.
        Destroy_Collector();
        Recording_Test::TearDown();
    }
    // Direct3D 9 refuses a Reset while default-pool resources are alive, so the collector lets go
    // of them first and makes them again only once the device is back. The ASSERT leaves just this
    // helper: after a failed Reset nothing is restored and the calling test goes on.
    void Reset_Device(UINT width = 1280, UINT height = 720)
    {
        g_D3D9ResourceCollector->Release_For_Reset();
        D3DPRESENT_PARAMETERS pp = JQZ_D3D9_Test::Windowed_Parameters(width, height);
        ASSERT_EQ(D3D_OK, m_device->Reset(&pp)) << m_recorder.Calls().back();
        g_D3D9ResourceCollector->Restore_After_Reset();
    }
    // The creations so far, without the names of what they made.
    std::vector<std::string> Creations(const char* method) const
    {
        // A creation is recorded as the call, then an arrow, then the name of the new object.
        // Cutting at the arrow leaves text that does not depend on how many objects were made
        // before. A line without an arrow is kept whole, because find then gives npos.
        std::vector<std::string> calls = m_recorder.Calls_Named(method);
        for (std::string& call : calls)
            call = call.substr(0, call.find(" -> "));
        return calls;
    }
    // The same name gives the same id each time, so a target created under Id("geometry") can
    // later be found by that name.
    static JQZ_ORVO::u32 Id(const char* name) { return Get_Component_Id_Registry().Get_Id(name); }
};

TEST_F(Targets_Test, A_Target_Keeps_Its_Texture_Cell_Across_Resets_And_Resizes)
{
    Owner_Ptr<Render_Target> target;
    Create_Render_Target(target, Id("bloom"), {256, 128}, D3DFMT_A8R8G8B8, false);
    // The cell is the fixed address through which readers reach the texture. A reset or a resize
    // may replace the texture inside it, but must not move the cell, or readers would be left with
    // a stale pointer.
    Texture_Cell* cell = target->Get_Texture_Cell();
    ASSERT_NE(nullptr, cell);
    ASSERT_NE(nullptr, cell->p_hw_texture);
    ASSERT_NE(nullptr, target->Get_Bind_Surface());
    // The arguments are width, height, one level, the render target usage (0x1), the A8R8G8B8
    // format (21) and the default pool (0).
    EXPECT_EQ((std::vector<std::string>{"CreateTexture(256, 128, 1, 0x1, 21, 0)"}),
              Creations("CreateTexture"));
    // The name is compared rather than the pointer, since a new texture may be given the address
    // of the old one.
    const std::string before = m_recorder.Name_Of(cell->p_hw_texture);

    Reset_Device();
    EXPECT_EQ(cell, target->Get_Texture_Cell());
    ASSERT_NE(nullptr, cell->p_hw_texture);
    EXPECT_NE(before, m_recorder.Name_Of(cell->p_hw_texture));
    EXPECT_NE(nullptr, target->Get_Bind_Surface()) << "the level-0 surface is fetched again";

    // A resize takes two steps: Release_Surfaces empties the cell without dropping it, and Resize
    // then fills it with a texture of the new size.
    target->Release_Surfaces();
    EXPECT_EQ(nullptr, cell->p_hw_texture);
    target->Resize(64, 32);
    EXPECT_EQ(64, target->Get_Size().width);
    EXPECT_EQ(cell, target->Get_Texture_Cell());
    // The texture itself is asked for its width, because Get_Size could be right while the texture
    // still had the old size.
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(D3D_OK, cell->p_hw_texture->GetLevelDesc(0, &desc));
    EXPECT_EQ(64u, desc.Width);
    // With the target gone both its texture and its level-0 surface must have left the collector,
    // or the next reset would write into a dead object.
    target.Reset();
    EXPECT_TRUE(g_D3D9ResourceCollector->Textures().empty());
    EXPECT_TRUE(g_D3D9ResourceCollector->Surfaces().empty());
}

// Drawing goes into 4 samples; when the target manager ends the binding the samples are resolved
// into the texture that effects read. The sampled surfaces come back after a reset and a resize.
TEST_F(Targets_Test, Multisampled_Targets_Draw_Into_Samples_That_End_Up_In_Their_Texture)
{
    Set_Global_D3D9_Device(m_device);
    Owner_Ptr<Render_Target> target;
    Create_Render_Target(target, Id("geometry"), {320, 180}, D3DFMT_A8R8G8B8, false, D3DMULTISAMPLE_4_SAMPLES);
    Owner_Ptr<Depth_Buffer> depth;
    Create_Depth_Buffer(depth, Id("geometry_depth"), {320, 180}, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(D3DMULTISAMPLE_4_SAMPLES, target->Get_Multisample());
    EXPECT_EQ(D3DMULTISAMPLE_4_SAMPLES, depth->Get_Multisample());
    // The numbers after the size are the format (21, A8R8G8B8), 4 samples, quality 0 and not
    // lockable. In the depth call below, 75 is D24S8.
    EXPECT_EQ((std::vector<std::string>{"CreateRenderTarget(320, 180, 21, 4, 0, 0)"}), Creations("CreateRenderTarget"));
    EXPECT_EQ((std::vector<std::string>{"CreateDepthStencilSurface(320, 180, 75, 4, 0, 0)"}),
              Creations("CreateDepthStencilSurface"));
    ASSERT_NE(nullptr, target->Get_Texture_Cell()->p_hw_texture) << "readers still have a texture";
    // Get_Surface(0) gives the texture's level and Get_Bind_Surface the surface to draw into. They
    // differ here because of the samples; for a plain target they are the same surface, as the
    // next test checks.
    IDirect3DSurface9* level = target->Get_Surface(0);
    ASSERT_NE(nullptr, level);
    const std::string samples = m_recorder.Name_Of(target->Get_Bind_Surface());
    EXPECT_NE(m_recorder.Name_Of(level), samples) << "drawing goes into the samples";

    Owner_Ptr<Render_Target_Manager> manager;
    Create_Render_Target_Manager(manager);
    Weak_Handle<Render_Target> handle;
    Find_Render_Target_Handle("geometry", handle);
    Weak_Handle<Depth_Buffer> depth_handle;
    Find_Component_Handle<Depth_Buffer>(Id("geometry_depth"), depth_handle);
    // Bound but never applied: nothing was drawn, nothing to resolve.
    manager->Set_Render_Target(handle, 0);
    manager->Reset_Targets();
    EXPECT_TRUE(m_recorder.Calls_Named("StretchRect").empty());
    manager->Set_Render_Target(handle, 0);
    manager->Set_Depth_Buffer(depth_handle);
    // Applying is what sends the bindings to the device. It is also what makes the following
    // Reset_Targets resolve, unlike the one above that came without it.
    manager->Apply_Targets();
    const std::vector<std::string> binds = m_recorder.Calls_Named("SetRenderTarget");
    // Only the presence of this bind is checked, so other SetRenderTarget calls may stand around
    // it.
    EXPECT_NE(binds.end(), std::find(binds.begin(), binds.end(), "SetRenderTarget(0, " + samples + ")"));
    manager->Reset_Targets();
    const std::vector<std::string> resolves = m_recorder.Calls_Named("StretchRect");
    ASSERT_EQ(1u, resolves.size());
    // The source is the first argument of StretchRect, so the line has to begin with the sampled
    // surface.
    EXPECT_EQ(0u, resolves[0].find("StretchRect(" + samples + ", ")) << resolves[0];
    // Into level 0 of the target's own texture, the one its cell hands to readers.
    const std::string texture = m_recorder.Name_Of(target->Get_Texture_Cell()->p_hw_texture);
    const std::vector<std::string> levels = m_recorder.Calls_Named("GetSurfaceLevel");
    ASSERT_FALSE(levels.empty());
    // The name of the level surface is read from the log: in "texture.GetSurfaceLevel(0) -> name"
    // it is what follows the last space.
    const std::string level_line = levels.back();
    EXPECT_EQ(0u, level_line.find(texture + ".GetSurfaceLevel(0) -> ")) << level_line;
    const std::string level_name = level_line.substr(level_line.rfind(' ') + 1);
    // The commas on both sides make this a match of a whole argument, so a longer name that
    // contains this one does not pass.
    EXPECT_NE(std::string::npos, resolves[0].find(", " + level_name + ", ")) << resolves[0];
    EXPECT_EQ(std::string::npos, resolves[0].find(" -> ")) << "the device takes the resolve";

    Reset_Device();
    EXPECT_EQ(D3DMULTISAMPLE_4_SAMPLES, target->Get_Multisample());
    EXPECT_EQ(D3DMULTISAMPLE_4_SAMPLES, depth->Get_Multisample());
    // Drops the creations made by the reset, so that the lists below hold only those of the
    // resize.
    m_recorder.Clear_Calls();
    target->Release_Surfaces();
    depth->Release_Surfaces();
    target->Resize(640, 360);
    depth->Resize(640, 360);
    EXPECT_EQ((std::vector<std::string>{"CreateRenderTarget(640, 360, 21, 4, 0, 0)"}), Creations("CreateRenderTarget"));
    EXPECT_EQ((std::vector<std::string>{"CreateDepthStencilSurface(640, 360, 75, 4, 0, 0)"}),
              Creations("CreateDepthStencilSurface"));
    // The manager goes while the global device is still set. The global is then cleared so that it
    // does not point to this fixture's device after TearDown.
    manager.Reset();
    Set_Global_D3D9_Device(nullptr);
}

// A device with fewer samples, or one that refuses the surface, leaves a plain target that draws
// straight into its texture and has nothing to resolve.
TEST_F(Targets_Test, Without_The_Samples_A_Target_Draws_Into_Its_Texture)
{
    // With 2 samples at most, a request for 4 falls back to none at all and not to 2. In the last
    // case the device does offer 4 samples, so the fallback comes from the failed creation
    // instead.
    struct Case {
        const char* what;
        UINT max_samples;
        bool refuse;
    } cases[] = {{"two samples at most", 2, false}, {"no samples", 0, false}, {"refused", 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_recorder.Config().max_samples = c.max_samples;
        if (c.refuse) {
            // One failure is queued for each of the two calls, since the target and the depth
            // buffer ask the device separately.
            m_recorder.Fail_Next("CreateRenderTarget", D3DERR_OUTOFVIDEOMEMORY);
            m_recorder.Fail_Next("CreateDepthStencilSurface", D3DERR_OUTOFVIDEOMEMORY);
        }
        // The owners live inside the loop, so both ids are free again before the next case
        // registers them.
        Owner_Ptr<Render_Target> target;
        Create_Render_Target(target, Id("geometry"), {64, 32}, D3DFMT_A8R8G8B8, false, D3DMULTISAMPLE_4_SAMPLES);
        Owner_Ptr<Depth_Buffer> depth;
        Create_Depth_Buffer(depth, Id("geometry_depth"), {64, 32}, D3DMULTISAMPLE_4_SAMPLES);
        EXPECT_EQ(D3DMULTISAMPLE_NONE, target->Get_Multisample());
        EXPECT_EQ(D3DMULTISAMPLE_NONE, depth->Get_Multisample());
        IDirect3DSurface9* level = target->Get_Surface(0);
        ASSERT_NE(nullptr, level);
        EXPECT_EQ(m_recorder.Name_Of(level), m_recorder.Name_Of(target->Get_Bind_Surface()));
        ASSERT_NE(nullptr, depth->Get_Bind_Surface());
        m_recorder.Clear_Calls();
        // Resolve is called directly here, without a manager, and must do nothing because drawing
        // already went into the texture.
        target->Resolve();
        EXPECT_TRUE(m_recorder.Calls_Named("StretchRect").empty());
    }
}

TEST_F(Targets_Test, Dynamic_Targets_And_Depth_Buffers_Use_Their_Usages_And_Are_Made_Again)
{
    Owner_Ptr<Render_Target> video;
    Create_Render_Target(video, Id("video_y"), {2048, 1024}, D3DFMT_L8, true);
    Owner_Ptr<Depth_Buffer> depth;
    Create_Depth_Buffer(depth, Id("system"), {1280, 720});
    // The dynamic target has the dynamic usage (0x200) in place of the render target usage, with
    // format 50 for L8. A depth buffer without samples is a texture too, with the depth-stencil
    // usage (0x2) and format 75 for D24S8.
    EXPECT_EQ((std::vector<std::string>{"CreateTexture(2048, 1024, 1, 0x200, 50, 0)",
                                        "CreateTexture(1280, 720, 1, 0x2, 75, 0)"}),
              Creations("CreateTexture"));
    EXPECT_EQ(D3DFMT_D24S8, depth->Get_Format());
    EXPECT_EQ(0u, depth->Query());
    m_recorder.Clear_Calls();
    Reset_Device();
    // One creation for each of the two: the reset must neither skip one nor make it twice.
    EXPECT_EQ(2u, m_recorder.Calls_Named("CreateTexture").size());
    EXPECT_NE(nullptr, video->Get_Texture_Cell()->p_hw_texture);
    EXPECT_NE(nullptr, depth->Get_Bind_Surface());
}

TEST_F(Targets_Test, Failures_And_Wrong_Indices_Report_Assertions)
{
    Owner_Ptr<Render_Target> target;
    Create_Render_Target(target, Id("system"), {16, 16}, D3DFMT_A8R8G8B8, false);
    // A target with its own texture has surface 0 alone, so index 1 is already wrong, for reading
    // and for swapping.
    EXPECT_THROW(target->Get_Surface(1), JQZ_ORVO::Assertion);
    IDirect3DSurface9* none = nullptr;
    EXPECT_THROW(target->Swap_Surface(1, &none), JQZ_ORVO::Assertion);
    m_recorder.Fail_Next("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    Owner_Ptr<Render_Target> failed;
    EXPECT_THROW(Create_Render_Target(failed, Id("ssao_depth"), {16, 16}, D3DFMT_A8R8G8B8, false),
                 JQZ_ORVO::Assertion);
    Weak_Handle<Render_Target> handle;
    // The lookup after the failure shows that the throw left no half-made target behind under its
    // id.
    Find_Render_Target_Handle("ssao_depth", handle);
    EXPECT_FALSE(handle) << "a target that failed to be made is not registered";
    Find_Render_Target_Handle("system", handle);
    EXPECT_EQ(target.Get(), handle.Get());
    // The handle still refers to this target, so its death has to empty the handle.
    target.Reset();
    EXPECT_FALSE(handle) << "weak handles read empty once the target is gone";
}

TEST_F(Targets_Test, The_Default_Targets_Wrap_The_Device_Surfaces_And_Take_A_Swapped_Surface)
{
    // This test needs a device with other limits and another size, so the fixture's device and
    // collector are both replaced. TearDown then cleans up the new pair.
    m_device->Release();
    m_device = nullptr;
    Destroy_Collector();
    m_recorder.Config().caps.NumSimultaneousRTs = 1;
    D3DPRESENT_PARAMETERS pp = JQZ_D3D9_Test::Windowed_Parameters(1920, 1200);
    ASSERT_EQ(D3D_OK, m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x56, &pp, &m_device));
    Create_Collector(m_device);

    Owner_Ptr<Render_Target> front;
    Create_Default_Render_Target(front, Id("frontbuffer"), 16.0f / 9.0f);
    Owner_Ptr<Depth_Buffer> depth;
    Create_Default_Depth_Buffer(depth, Id("frontbuffer"), 16.0f / 9.0f);
    // The front target reports the fitted size, 1920 / (16/9) = 1080 lines, while the depth buffer
    // keeps the full 1200 lines of the device.
    EXPECT_EQ(1920, front->Get_Size().width);
    EXPECT_EQ(1080, front->Get_Size().height);
    EXPECT_EQ(1200, depth->Get_Size().height);
    // Direct3D 9 has at most four simultaneous targets, 0 to 3. Index 2 is therefore valid but
    // empty on this device, whereas 4 is out of range and asserts.
    EXPECT_EQ(nullptr, front->Get_Surface(2)) << "a single-target device has no surface 2";
    EXPECT_THROW(front->Get_Surface(4), JQZ_ORVO::Assertion);
    IDirect3DSurface9* back = front->Get_Bind_Surface();
    ASSERT_NE(nullptr, back);

    IDirect3DSurface9* holder = nullptr;
    ASSERT_EQ(D3D_OK, g_D3D9ResourceCollector->CreateRenderTarget(1920, 1080, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE,
                                                                  0, TRUE, &holder, nullptr));
    IDirect3DSurface9* offscreen = holder;
    // The swap exchanges the two pointers: the front target now draws into the off-screen surface
    // and holder has the back buffer. The collector must know each surface by its new holder,
    // which the reset below puts to the test.
    front->Swap_Surface(0, &holder);
    EXPECT_EQ(offscreen, front->Get_Bind_Surface());
    EXPECT_EQ(back, holder);

    // A lost-device reset makes the off-screen surface again in place; the fetched back buffer
    // holder is emptied and fetched again by its owner.
    Reset_Device(1920, 1200);
    EXPECT_NE(nullptr, front->Get_Bind_Surface());
    EXPECT_EQ(nullptr, holder);
    EXPECT_EQ(D3D_OK, g_D3D9ResourceCollector->GetRenderTarget(0, &holder));
    EXPECT_NE(nullptr, holder);

    // A resize swaps back, releases, resets and fetches again.
    front->Swap_Surface(0, &holder);
    Release_Device_Resource(&holder);
    // The default targets let go before the device is reset and fetch again in Resize afterwards,
    // because the back buffer has its new size only once the reset is done.
    front->Release_Surfaces();
    depth->Release_Surfaces();
    Reset_Device(1280, 720);
    front->Resize(1280, 720);
    depth->Resize(1280, 720);
    ASSERT_NE(nullptr, front->Get_Bind_Surface());
    D3DSURFACE_DESC desc{};
    // Asks the fetched surface itself, to show that it belongs to the device after the reset.
    ASSERT_EQ(D3D_OK, front->Get_Bind_Surface()->GetDesc(&desc));
    EXPECT_EQ(1280u, desc.Width);
    EXPECT_NE(nullptr, depth->Get_Bind_Surface());
    front.Reset();
    depth.Reset();
    EXPECT_TRUE(g_D3D9ResourceCollector->Surfaces().empty());
}

} // namespace
