// The render target manager's bindings, applies and viewport on the recording device.
#include "Render_Test_Support.h"

#include "D3D9/recording/Recording_Direct3D.h"

namespace {

using namespace Render_Test;

class Target_Manager_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_d3d = m_recorder.Create_Direct3D();
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 1280;
        pp.BackBufferHeight = 720;
        pp.Windowed = TRUE;
        ASSERT_EQ(D3D_OK, m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &m_device));
        // Create_Render_Target_Manager is given no device, so the engine's global one is installed
        // first.
        Set_Global_D3D9_Device(m_device);
        Create_Render_Target_Manager(m_manager);
        m_wide = std::make_unique<Surface_Target>(m_device, 1280, 720);
        m_square = std::make_unique<Surface_Target>(m_device, 1024, 1024);
        m_wide->Attach(m_wide_handle);
        m_square->Attach(m_square_handle);
        // Drops the calls made while setting up, so that a test sees only what it causes itself.
        m_recorder.Clear_Calls();
    }
    void TearDown() override
    {
        // Order matters: the manager and the handles go before the targets they refer to, and the
        // targets release their surfaces before the device goes. The last check then finds any
        // reference still held.
        m_manager.Reset();
        m_wide_handle.Release();
        m_square_handle.Release();
        m_wide.reset();
        m_square.reset();
        Set_Global_D3D9_Device(nullptr);
        m_device->Release();
        m_d3d->Release();
        // The message is evaluated only when the check fails, so front() is not reached with an
        // empty list.
        EXPECT_TRUE(m_recorder.Live_Objects().empty()) << m_recorder.Live_Objects().front();
    }

    JQZ_D3D9::Recorder m_recorder;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    JQZ_ORVO::Owner_Ptr<Render_Target_Manager> m_manager;
    std::unique_ptr<Surface_Target> m_wide, m_square;
    Weak_Handle<Render_Target> m_wide_handle, m_square_handle;
};

TEST_F(Target_Manager_Test, Sizes_Must_Match_And_Indices_Stay_Inside_The_Slots)
{
    EXPECT_EQ(4u, m_manager->Get_Target_Count());
    // Only slot 1 is bound, so the refusal of the square target for slot 0 shows that sizes are
    // compared across slots and not just with the slot being replaced.
    m_manager->Set_Render_Target(m_wide_handle, 1);
    EXPECT_FALSE(m_manager->Can_Set_Render_Target(m_square_handle, 0));
    EXPECT_TRUE(m_manager->Can_Set_Render_Target(m_wide_handle, 0));
    EXPECT_TRUE(m_manager->Can_Set_Render_Target(Weak_Handle<Render_Target>(), 0)) << "no target always fits";
    EXPECT_FALSE(m_manager->Can_Set_Render_Target(m_wide_handle, 4));
    Test_Depth_Buffer depth(1024, 1024);
    Weak_Handle<Depth_Buffer> depth_handle;
    depth.Attach(depth_handle);
    EXPECT_FALSE(m_manager->Can_Set_Depth_Buffer(depth_handle));
    // An index past the slots binds nothing (and writes nowhere).
    m_manager->Set_Render_Target(m_square_handle, 4);
    // The largest u32 would wrap round to a small number if anything were added to it before the
    // range check.
    m_manager->Set_Render_Target(m_square_handle, 0xFFFFFFFFu);
    Weak_Handle<Render_Target> out;
    m_manager->Get_Render_Target(4, out);
    EXPECT_FALSE(out);
    // Slot 1 still holds the wide target, so the refused calls above disturbed no neighbour.
    m_manager->Get_Render_Target(1, out);
    EXPECT_EQ(m_wide.get(), out.Get());
}

TEST_F(Target_Manager_Test, Applying_Twice_Touches_The_Device_Once_And_A_Dead_Target_Binds_Nothing)
{
    m_manager->Set_Render_Target(m_wide_handle, 0);
    m_manager->Set_Render_Target(m_wide_handle, 1);
    m_manager->Apply_Targets();
    const std::size_t calls = m_recorder.Calls().size();
    m_manager->Apply_Targets();
    EXPECT_EQ(calls, m_recorder.Calls().size());
    m_manager->Reset_Targets();
    m_recorder.Clear_Calls();
    m_manager->Apply_Targets();
    EXPECT_TRUE(m_recorder.Calls().empty()) << "resetting alone changes no binding";

    auto second = std::make_unique<Surface_Target>(m_device, 1280, 720);
    Weak_Handle<Render_Target> second_handle;
    second->Attach(second_handle);
    m_manager->Set_Render_Target(m_wide_handle, 0);
    m_manager->Set_Render_Target(second_handle, 1);
    // The target dies while bound to slot 1. The manager holds it weakly, so the next apply must
    // treat that slot as empty and not reach the freed surface.
    second.reset();
    m_recorder.Clear_Calls();
    m_manager->Apply_Targets();
    // After the reset all four slots are sent again, the unused ones as null. The viewport follows
    // the size of the target in slot 0.
    EXPECT_EQ((std::vector<std::string>{"SetRenderTarget(0, " + m_recorder.Name_Of(m_wide->m_surface) + ")",
                                        "SetRenderTarget(1, null)", "SetRenderTarget(2, null)",
                                        "SetRenderTarget(3, null)"}),
              m_recorder.Calls_Named("SetRenderTarget"));
    EXPECT_EQ(std::vector<std::string>{"SetViewport(0, 0, 1280, 720, 0, 1)"}, m_recorder.Calls_Named("SetViewport"));
}

TEST_F(Target_Manager_Test, Viewports_Are_Clamped_On_The_Device_But_Reported_As_Asked)
{
    m_manager->Set_Render_Target(m_wide_handle, 0);
    m_manager->Apply_Targets();
    m_recorder.Clear_Calls();
    // The second argument is the far corner, not a size: from -10 to 2000 is an extent of 2010,
    // which the getter reports, while the device gets the part inside 1280 x 720.
    m_manager->Set_Viewport({-10, -10}, {2000, 2000});
    EXPECT_EQ(std::vector<std::string>{"SetViewport(0, 0, 1280, 720, 0, 1)"}, m_recorder.Calls_Named("SetViewport"));
    EXPECT_EQ(-10, m_manager->Get_Viewport_Origin().x);
    EXPECT_EQ(2010, m_manager->Get_Viewport_Size().height);
    // View units: x over [-16/9, 16/9], y over [-1, 1] from the top.
    const float right_half[4] = {0.0f, -1.0f, 16.0f / 9.0f, 0.0f};
    m_recorder.Clear_Calls();
    m_manager->Set_Viewport_From_View_Rect(right_half);
    EXPECT_EQ(std::vector<std::string>{"SetViewport(640, 0, 640, 360, 0, 1)"}, m_recorder.Calls_Named("SetViewport"));
    m_recorder.Clear_Calls();
    m_manager->Clear(true, false, 0xFF102030);
    m_manager->Clear(false, false, 0);
    // Flag 0x1 is Direct3D's colour target bit. With neither buffer asked for, the call still
    // reaches the device, with no flags.
    EXPECT_EQ((std::vector<std::string>{"Clear(0, 0x1, 0xFF102030, 1, 0)", "Clear(0, 0x0, 0x00000000, 1, 0)"}),
              m_recorder.Calls_Named("Clear"));
}


TEST_F(Target_Manager_Test, A_Single_Target_Device_Offers_One_Slot)
{
    // The old manager goes first, then the capability changes, then a new manager is made and
    // reports the single slot; the fixture's own was made while four were offered.
    m_manager.Reset();
    m_recorder.Config().caps.NumSimultaneousRTs = 1;
    Create_Render_Target_Manager(m_manager);
    EXPECT_EQ(1u, m_manager->Get_Target_Count());
    EXPECT_FALSE(m_manager->Can_Set_Render_Target(m_wide_handle, 1));
    m_manager->Set_Render_Target(m_wide_handle, 0);
    m_recorder.Clear_Calls();
    m_manager->Apply_Targets();
    // No null bindings for slots 1 to 3 here: the apply stays within the slots the device offers.
    EXPECT_EQ(std::vector<std::string>{"SetRenderTarget(0, " + m_recorder.Name_Of(m_wide->m_surface) + ")"},
              m_recorder.Calls_Named("SetRenderTarget"));
}

} // namespace
