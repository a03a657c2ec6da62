// Views on the recording device: viewport units, clear packing and flags, the camera copy and the
// projections.
#include "Render_Test_Support.h"
#include "Recording_Fixture.h"

#include "Render/Render_Target_Manager.h"
#include "Render/Tridex_View_Impl.h"
#include "Visibility/Dummy_Space_Partition.h"

#include <cmath>
#include <utility>

namespace {

using namespace Render_Test;
using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;

/// A camera whose values the test sets.
class Test_Camera final : public Camera_Provider {
public:
    Test_Camera() { Set_Camera_Provider_Id(*this, Get_Component_Id_Registry().New_Id()); }
    void Update_Time(float) override {}
    void Get_Camera_Transform(Mtx44& out) const override { out = m_transform; }
    float Get_Field_Of_View() const override { return m_fov; }
    // Chooses the projection: 0 gives a perspective one, 1 an orthographic one.
    float Get_Value() const override { return m_kind; }
    float Get_Far() const override { return m_far; }
    float Get_Near() const override { return m_near; }
    void Get_Extent(float& x, float& y) const override { x = m_ortho[0], y = m_ortho[1]; }
    void Get_Second_Pair(float& x, float& y) const override { x = m_offset[0], y = m_offset[1]; }
    bool Get_Flag() const override { return false; }
    // Gives the weak handle that Set_Camera takes. The tests declare the camera before the view,
    // so the view is destroyed first.
    void Handle(Weak_Handle<Camera_Provider>& out) { Attach(out); }

    Mtx44 m_transform = Mtx44::Identity();
    // A right angle in radians: the tangent of half of it is 1, which keeps the expected
    // perspective scales simple.
    float m_fov = 1.5707964f;
    float m_kind = 0.0f;
    float m_near = 1.0f;
    float m_far = 101.0f;
    // The expected scales use only the second value, half the visible height; the width follows
    // from the viewport's shape.
    float m_ortho[2] = {1.0f, 1.0f};
    float m_offset[2] = {0.0f, 0.0f};
};

/// Keeps what a collection pass files.
class View_Slot_Collector final : public Tridex_Object_Processor {
public:
    void Add(Tridex_Object* object) override { filed.push_back({object, 0xFFFFFFFFu}); }
    void Add_To_Slot(Tridex_Object* object, u32 slot) override { filed.push_back({object, slot}); }
    std::vector<std::pair<Tridex_Object*, u32>> filed;
};

class View_Test : public JQZ_D3D9_Test::Recording_Test {
protected:
    void SetUp() override
    {
        // The base class comes first because it supplies m_device, which has to be the global
        // device before the manager and the scene are created.
        Recording_Test::SetUp();
        Set_Global_D3D9_Device(m_device);
        Create_Render_Target_Manager(m_manager);
        m_scene = Create_Minidex(Get_Component_Id_Registry().New_Id(), {{-100, -100, -100}, {100, 100, 100}},
                                 m_partitions);
    }
    void TearDown() override
    {
        // Takes things down against the order of SetUp: scene, manager, then the targets, and the
        // global device is cleared before the base class ends the recording device.
        m_scene.Reset();
        m_manager.Reset();
        m_target.reset();
        // Gives back the reference that GetDepthStencilSurface added in Bind_Target. Tests that
        // never asked for a depth buffer leave m_depth null, hence the first check.
        if (m_depth && m_depth->m_surface)
            m_depth->m_surface->Release();
        m_depth.reset();
        Set_Global_D3D9_Device(nullptr);
        Recording_Test::TearDown();
    }
    /// Binds a target of width x height as render target 0 (and applies it), with the device's
    /// own depth buffer when asked (it is 1280 x 720).
    void Bind_Target(JQZ_ORVO::s32 width, JQZ_ORVO::s32 height, bool with_depth = false)
    {
        m_target = std::make_unique<Surface_Target>(m_device, width, height);
        Weak_Handle<Render_Target> handle;
        m_target->Handle(handle);
        if (with_depth) {
            m_depth = std::make_unique<Test_Depth_Buffer>(width, height);
            // The call adds a reference to the surface, which TearDown releases.
            m_device->GetDepthStencilSurface(&m_depth->m_surface);
        }
        m_manager->Reset_Targets();
        m_manager->Set_Render_Target(handle, 0);
        if (with_depth) {
            Weak_Handle<Depth_Buffer> depth;
            m_depth->Handle(depth);
            m_manager->Set_Depth_Buffer(depth);
        }
        m_manager->Apply_Targets();
    }
    Owner_Ptr<Tridex_View> Make_View()
    {
        Owner_Ptr<Tridex_View> view;
        Create_Tridex_View(view, Get_Component_Id_Registry().New_Id());
        return view;
    }
    // Looks the scene up by id because the view takes a weak handle; ownership stays with the
    // fixture.
    void Show_Scene(Tridex_View& view)
    {
        Weak_Handle<Minidex> scene;
        Find_Minidex_Handle(m_scene->Get_Id(), scene);
        view.Set_Scene(scene);
    }
    // Filters the recorded calls down to clears, in call order. The search is pinned to position
    // 0, so only calls that begin with the name match.
    std::vector<std::string> Clears() const
    {
        std::vector<std::string> out;
        for (const std::string& call : m_recorder.Calls())
            if (call.rfind("Clear(", 0) == 0)
                out.push_back(call);
        return out;
    }

    Owner_Ptr<Render_Target_Manager> m_manager;
    std::unique_ptr<Surface_Target> m_target;
    std::unique_ptr<Test_Depth_Buffer> m_depth;
    Dummy_Space_Partition_Factory m_partitions;
    Owner_Ptr<Minidex> m_scene;
};

TEST_F(View_Test, Reset_Viewport_Spans_The_Target_In_Aspect_Units)
{
    // Made before any target is bound, so there is no shape to follow and both axes run from -1 to
    // 1.
    Owner_Ptr<Tridex_View> unbound = Make_View();
    const float* v = unbound->Get_Viewport();
    EXPECT_EQ((std::vector<float>{-1, -1, 1, 1}), std::vector<float>(v, v + 4));

    Bind_Target(1280, 720);
    // A new view is made after the binding because it takes its default viewport from the bound
    // target: 1280 / 720 = 1.7777778 across, with the height kept at -1 to 1.
    Owner_Ptr<Tridex_View> view = Make_View();
    v = view->Get_Viewport();
    EXPECT_FLOAT_EQ(-1.7777778f, v[0]);
    EXPECT_FLOAT_EQ(-1.0f, v[1]);
    EXPECT_FLOAT_EQ(1.7777778f, v[2]);
    EXPECT_FLOAT_EQ(1.0f, v[3]);
}

TEST_F(View_Test, Clear_Colour_Is_Kept_As_Given_And_Packed_Clamped)
{
    Owner_Ptr<Tridex_View> view = Make_View();
    auto& impl = static_cast<Tridex_View_Impl&>(*view);
    view->Set_Clear_Color(1.5f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ((std::vector<float>{1.5f, 0.5f, 0.0f, 1.0f}), std::vector<float>(impl.Get_Clear_Color(), impl.Get_Clear_Color() + 4));
    // The first component lands in the lowest byte and the fourth in the highest. 1.5 clamps to 1
    // and gives FF, 0.5 * 255 = 127.5 is cut to 7F, 0 gives 00 and 1 gives FF.
    EXPECT_EQ(0xFF007FFFu, impl.Get_Packed_Clear_Color()) << std::hex << impl.Get_Packed_Clear_Color();
    view->Set_Clear_Color(-1.0f, 0.25f, 2.0f, 0.0f);
    // Clamping at both ends: -1 becomes 00 and 2 becomes FF, while 0.25 * 255 = 63.75 is cut to
    // 3F.
    EXPECT_EQ(0x00FF3F00u, impl.Get_Packed_Clear_Color()) << std::hex << impl.Get_Packed_Clear_Color();
}

TEST_F(View_Test, Prepare_Clears_What_Is_Enabled_With_Or_Without_A_Scene)
{
    struct Case {
        bool color, depth, scene;
        std::vector<std::string> clears;
    };
    // Flag 1 clears the colour, 2 the depth and 4 the stencil. Enabling depth therefore gives 6,
    // and both switches give 7. The packed colour is passed even when only depth and stencil are
    // cleared. With nothing enabled no call is expected at all, rather than one with zero flags.
    const Case cases[] = {
        {true, false, true, {"Clear(0, 0x1, 0xFF007FFF, 1, 0)"}},
        {false, true, true, {"Clear(0, 0x6, 0xFF007FFF, 1, 0)"}},
        {true, true, false, {"Clear(0, 0x7, 0xFF007FFF, 1, 0)"}},
        {false, false, true, {}},
        {false, false, false, {}},
    };
    Bind_Target(1280, 720, true);
    for (const Case& c : cases) {
        Owner_Ptr<Tridex_View> view = Make_View();
        view->Set_Clear_Color(1.5f, 0.5f, 0.0f, 1.0f);
        view->Set_Clear_Color_Enabled(c.color);
        view->Set_Clear_Depth(c.depth);
        if (c.scene)
            Show_Scene(*view);
        // Drops the calls recorded while the target was bound and the view set up, and those of
        // earlier cases.
        m_recorder.Clear_Calls();
        View_Slot_Collector collector;
        view->Update_From_Camera();
        view->Prepare(collector);
        EXPECT_EQ(c.clears, Clears()) << c.color << c.depth << c.scene;
    }
}

TEST_F(View_Test, Prepare_Uses_The_Camera_Copied_At_The_Frame_Start)
{
    Bind_Target(64, 64);
    Test_Camera camera;
    camera.m_transform.At(3, 0) = 5.0f;
    camera.m_kind = 1.0f;
    camera.m_near = 2.0f;
    camera.m_far = 40.0f;
    camera.m_ortho[1] = 10.0f;
    Owner_Ptr<Tridex_View> view = Make_View();
    Weak_Handle<Camera_Provider> handle;
    camera.Handle(handle);
    view->Set_Camera(handle);
    Show_Scene(*view);
    // This call takes the copy that Prepare works from, so it has to run before the camera is
    // moved on the next line.
    view->Update_From_Camera();
    camera.m_transform.At(3, 0) = 99.0f; // moves while the frame is drawn
    View_Slot_Collector collector;
    view->Prepare(collector);

    const View_Setup& setup = view->Get_View_Setup();
    EXPECT_FLOAT_EQ(5.0f, setup.m_camera_world.At(3, 0));
    EXPECT_FLOAT_EQ(0.1f, setup.m_projection.At(1, 1)) << "orthographic size 10 is 20 units high";
    EXPECT_FLOAT_EQ(2.0f, setup.m_near);
    EXPECT_FLOAT_EQ(40.0f, setup.m_far);
    // The scene's camera control holds the copy too.
    const Camera_Settings& settings = m_scene->Get_Camera_Control()->Get_Camera_Settings();
    EXPECT_FLOAT_EQ(5.0f, settings.transform.At(3, 0));
    // The camera reports its kind as a float; the scene's settings hold it as an integer.
    EXPECT_EQ(1, settings.projection_kind);
    EXPECT_FLOAT_EQ(2.0f, settings.near_plane);

    // Without a scene the camera is not read: the copy stays.
    view->Set_Scene(Weak_Handle<Minidex>());
    // The live camera stands at 99 by now, so a copy still at 5 proves that it was not read again.
    view->Update_From_Camera();
    EXPECT_FLOAT_EQ(5.0f, static_cast<Tridex_View_Impl&>(*view).Get_Camera_Copy().transform.At(3, 0));
}

TEST_F(View_Test, Projections_Follow_The_Viewport_Shape_And_The_Offset)
{
    struct Case {
        JQZ_ORVO::s32 width, height;
        float viewport[4]; // view units
        float kind;
        float offset[2];
    };
    // The third viewport covers the right half of the target: 1.7777778 wide and 2 high, an aspect
    // of 0.8889 where the whole target has 1.7778. The second and fourth rows differ only in
    // projection kind, to compare what the same offset does.
    const Case cases[] = {
        {64, 64, {-1, -1, 1, 1}, 0.0f, {0, 0}},
        {1280, 720, {-1.7777778f, -1, 1.7777778f, 1}, 0.0f, {0.25f, -0.5f}},
        {1280, 720, {0, -1, 1.7777778f, 1}, 0.0f, {0, 0}},
        {1280, 720, {-1.7777778f, -1, 1.7777778f, 1}, 1.0f, {0.25f, -0.5f}},
    };
    for (const Case& c : cases) {
        Bind_Target(c.width, c.height);
        Test_Camera camera;
        camera.m_kind = c.kind;
        camera.m_ortho[1] = 4.0f;
        camera.m_offset[0] = c.offset[0];
        camera.m_offset[1] = c.offset[1];
        camera.m_transform.At(3, 0) = 3.0f;
        Owner_Ptr<Tridex_View> view = Make_View();
        Weak_Handle<Camera_Provider> handle;
        camera.Handle(handle);
        view->Set_Camera(handle);
        Show_Scene(*view);
        view->Set_Viewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
        view->Update_From_Camera();
        View_Slot_Collector collector;
        view->Prepare(collector);

        // The viewport's own shape in pixels.
        const float aspect = (c.viewport[2] - c.viewport[0]) / (c.viewport[3] - c.viewport[1]);
        float sx, sy;
        if (c.kind == 0.0f) {
            const float t = std::tan(camera.m_fov * 0.5f);
            // With t = 1 and a square viewport, h = sqrt(1 / 2) = 0.7071 and both scales are
            // 1.4142. At aspect 1.7778, h = sqrt(1 / 2.7778) = 0.6, so sx = 0.9375 and sy =
            // 1.6667.
            const float h = std::sqrt(t * t / (aspect + 1.0f));
            sx = 1.0f / (h * aspect);
            sy = 1.0f / h;
        } else {
            // Half height 4 at aspect 1.7778 gives a half width of 7.1111, so sx = 0.1406 while sy
            // stays 0.25.
            sx = 1.0f / (4.0f * aspect);
            sy = 1.0f / 4.0f;
        }
        const View_Setup& setup = view->Get_View_Setup();
        const std::string row = std::to_string(c.width) + " kind " + std::to_string(c.kind);
        EXPECT_NEAR(sx, setup.m_projection.At(0, 0), 1e-4f) << row;
        EXPECT_NEAR(sy, setup.m_projection.At(1, 1), 1e-4f) << row;
        EXPECT_NEAR(aspect, setup.m_aspect, 1e-4f) << row;
        // The offset is added after projection, also in the view x projection.
        const float w_of_origin = c.kind == 0.0f ? 0.0f : 1.0f;
        EXPECT_NEAR(c.offset[0] * w_of_origin, setup.m_projection.At(3, 0), 1e-5f) << row;
        EXPECT_NEAR(c.offset[1] * w_of_origin, setup.m_projection.At(3, 1), 1e-5f) << row;
        // The camera stands at x = 3, so the world origin is at -3 in view space. In the last case
        // that gives -3 * 0.1406 + 0.25 = -0.1719.
        EXPECT_NEAR(-3.0f * sx + c.offset[0] * w_of_origin, setup.m_view_projection.At(3, 0), 1e-4f) << row;
    }
}

TEST_F(View_Test, A_Destroyed_View_Empties_Its_Handles)
{
    Owner_Ptr<Tridex_View> view = Make_View();
    // The id is read while the view lives, as it is needed for the lookup after the view is gone.
    const u32 id = view->Get_Id();
    Weak_Handle<Tridex_View> handle;
    Find_Component_Handle(id, handle);
    ASSERT_EQ(view.Get(), handle.Get());
    view.Reset();
    EXPECT_FALSE(handle);
    EXPECT_EQ(nullptr, Find_Component<Tridex_View>(id));
}

} // namespace
