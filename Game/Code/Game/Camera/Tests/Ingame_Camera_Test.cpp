// The in-game camera: following through areas over scripted focus paths, eased area changes, cut-scene
// and fixed modes, framing a group of points, the same answers at any window shape, and the provider's
// offsets.
#include "Camera_Test_Support.h"

#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Game/Camera/Camera_Offsets.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Camera/Ingame_Camera_Provider.h"
#include "Test_Display.h"

#include <gtest/gtest.h>

#include <cfloat>

#include <cmath>
#include <memory>
#include <vector>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

using Camera_Test::Point;

constexpr float Camera_Step = 1.0f / 60.0f;
constexpr u32 Walk = 11;
constexpr u32 Ledge = 12;

Camera_Area Area(float x0, float x1, s32 priority, u32 key, const char* mode = "closest_point")
{
    Camera_Area a;
    a.box_pos = {(x0 + x1) / 2.0f, 0.0f, 0.0f};
    a.box_size = {x1 - x0, 100.0f, 0.0f};
    a.area_priority = priority;
    a.camera_hull_target_md5 = key;
    a.camera_mode_md5 = Generate_MiniMD5(mode);
    return a;
}

TEST(Camera_Lerp_Time_Test, In_And_Out_Times_Are_Chosen_By_Priority)
{
    JQZ_Core_Dec_2005::Scoped_Log_Capture log{9};
    const struct {
        float in, out;
        s32 new_priority, previous_priority;
        float expected;
        int warnings;
    } cases[] = {
        {2.0f, -1.0f, 0, 5, 2.0f, 0},  // no out time: the in time
        {-1.0f, 3.0f, 5, 0, 3.0f, 0},  // no in time: the out time
        {-1.0f, -1.0f, 0, 0, 9.0f, 0}, // neither: the default
        {2.0f, 3.0f, 1, 4, 3.0f, 0},   // leaving a higher area: its out time
        {2.0f, 3.0f, 4, 1, 2.0f, 0},   // entering a higher area: its in time
        {2.0f, 3.0f, 2, 2, 2.0f, 1},   // equal: in, with a warning
        {0.0f, -1.0f, 0, 0, 0.0f, 0},  // 0 is a time (a jump)
    };
    for (const auto& c : cases) {
        const int before = log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "priority is equal for in and out");
        EXPECT_EQ(Choose_Lerp_Time(c.in, c.out, c.new_priority, c.previous_priority, 9.0f), c.expected)
            << c.in << " " << c.out << " " << c.new_priority << " " << c.previous_priority;
        EXPECT_EQ(log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "priority is equal for in and out") - before,
                  c.warnings);
    }
}

class Ingame_Camera_Test : public ::testing::Test {
protected:
    // A level 80 wide: the camera rides a path at height 2 and stops at x = +-20; a raised ledge area
    // (x 10 to 20, priority 1) follows a path at height 6 and pulls the camera back to 90.
    void SetUp() override
    {
        m_camera = Create_Ingame_Camera(Generate_MiniMD5("ingame_camera_player1"));
        m_paths = Create_Camera_Locator_Paths();
        m_paths->Add_Locator_Point(Point(-20, 2, Walk));
        m_paths->Add_Locator_Point(Point(20, 2, Walk));
        m_paths->Add_Locator_Point(Point(10, 6, Ledge));
        m_paths->Add_Locator_Point(Point(20, 6, Ledge));
        m_camera->Set_Locator_Paths(m_paths);
        m_camera->Force_Bounds({-20.0f, -50.0f, 20.0f, 50.0f});
    }
    void Add_Ledge(float in_speed, float out_speed, s32 priority = 1)
    {
        Camera_Area ledge = Area(10, 20, priority, Ledge);
        ledge.xy_lerp_speed = in_speed;
        ledge.xy_lerp_speed_out = out_speed;
        ledge.z_override_dist = 90.0f;
        m_camera->Add_Area(ledge);
    }
    void Follow(const Vec2& p, int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
            m_camera->Update_Focus(Camera_Step, &p);
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Ref_Ptr<Ingame_Camera> m_camera;
    Ref_Ptr<Camera_Locator_Paths> m_paths;
};

TEST_F(Ingame_Camera_Test, Following_Rides_The_Path_And_Stops_At_The_Forced_Bounds)
{
    m_camera->Add_Area(Area(-40, 40, 0, Walk));
    float hw, hh;
    Get_View_Half_Extents(74.0f, hw, hh);
    for (float x = -40.0f; x <= 40.0f; x += 0.5f) {
        Follow({x, 0.0f});
        const Vec3 at = m_camera->Get_Position();
        const float expected = std::clamp(x, -20.0f, 20.0f);
        ASSERT_NEAR(at.x, expected, 1e-4f) << x;
        ASSERT_NEAR(at.y, 2.0f, 1e-4f) << x;
        ASSERT_EQ(at.z, -74.0f);
        const AA_Box_2D view = m_camera->Get_View_Bounds();
        EXPECT_NEAR(view.max_x - view.min_x, 2.0f * hw, 1e-4f);
    }
}

TEST_F(Ingame_Camera_Test, The_Focus_Stays_In_View_Above_And_To_The_Sides)
{
    // No areas: the target is the focus itself; a forced height keeps the camera low.
    m_camera->Force_Bounds({-1000.0f, -1000.0f, 1000.0f, 1000.0f});
    float hw, hh;
    Get_View_Half_Extents(74.0f, hw, hh);
    Follow({0.0f, 0.0f});
    EXPECT_EQ(m_camera->Get_Position_XY(), (Vec2{0.0f, 0.0f}));
    // A point far off is reached by the keep-in-view rule at once: 0.4 to its side, 1.8 over its feet.
    Camera_Area low = Area(-100, 100, 0, Walk, "closest_point");
    m_camera->Add_Area(low); // the walk path at height 2, x -20 to 20
    Follow({60.0f, 30.0f});
    const Vec2 at = m_camera->Get_Solver().Get_Position();
    EXPECT_FLOAT_EQ(at.x, 60.0f + 0.4f - hw);
    EXPECT_FLOAT_EQ(at.y, 30.0f + 1.8f - hh);
}

TEST_F(Ingame_Camera_Test, Entering_A_Higher_Area_Uses_Its_In_Speed_And_Leaving_It_Its_Out_Speed)
{
    m_camera->Add_Area(Area(-40, 40, 0, Walk));
    Add_Ledge(2.0f, 4.0f);
    Follow({5.0f, 0.0f}, 10);
    ASSERT_FALSE(m_camera->Get_Solver().Is_XY_Interpolating());

    Follow({12.0f, 0.0f}); // onto the ledge: from (5, 2) to (12, 6)
    const Camera_Position_Solver& solver = m_camera->Get_Solver();
    ASSERT_TRUE(solver.Is_XY_Interpolating());
    EXPECT_NEAR(solver.Get_XY_Duration(), std::hypot(7.0f, 4.0f) / 2.0f, 1e-4f);
    EXPECT_TRUE(solver.Is_Z_Interpolating());
    EXPECT_FLOAT_EQ(solver.Get_Z_Duration(), 1.0f) << "no z time given: one second";
    // Eased: still on the way after a step, at the target once the time is up, distance included.
    EXPECT_LT(m_camera->Get_Position().x, 12.0f);
    Follow({12.0f, 0.0f}, 240);
    EXPECT_NEAR(m_camera->Get_Position().x, 12.0f, 1e-3f);
    EXPECT_NEAR(m_camera->Get_Position().y, 6.0f, 0.05f); // the vertical lag lags a little
    EXPECT_FLOAT_EQ(m_camera->Get_Position().z, -90.0f);

    Follow({8.0f, 0.0f}); // back down: the ledge's out speed
    EXPECT_NEAR(solver.Get_XY_Duration(), std::hypot(4.0f, 4.0f) / 4.0f, 1e-3f);
    EXPECT_EQ(m_log->Count("priority is equal"), 0);
}

TEST_F(Ingame_Camera_Test, Equal_Priorities_Warn_And_Use_The_In_Value)
{
    Camera_Area west = Area(-40, 0, 2, Walk);
    west.xy_lerp_speed_out = 8.0f;
    Camera_Area east = Area(0, 40, 2, Walk);
    east.xy_lerp_speed = 1.0f;
    east.target_offset_x = 0.5f;
    m_camera->Add_Area(west);
    m_camera->Add_Area(east);
    Follow({-10.0f, 0.0f}, 10);
    Follow({10.0f, 0.0f}); // from (-10, 2) to (10.5, 2): in 20.5 at 1, out 20.5 at 8
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Warning, "priority is equal for in and out"), 1)
        << "the move only: neither area sets a distance time";
    EXPECT_NEAR(m_camera->Get_Solver().Get_XY_Duration(), 20.5f, 1e-3f) << "the in speed";
}

TEST_F(Ingame_Camera_Test, An_Area_Change_Of_Zero_Distance_Moves_At_Once)
{
    constexpr u32 Post = 13;
    m_paths->Add_Locator_Point(Point(5, 3, Post)); // one point: the target of both areas
    m_camera->Add_Area(Area(-40, 0, 0, Post));
    m_camera->Add_Area(Area(0, 40, 3, Post));
    Follow({-1.0f, 0.0f}, 5);
    EXPECT_NEAR(m_camera->Get_Position().x, 5.0f, 1e-5f);
    Follow({1.0f, 0.0f});
    EXPECT_EQ(m_camera->Get_Solver().Get_Previous_Area().area_priority, 3) << "the area changed";
    EXPECT_FALSE(m_camera->Get_Solver().Is_XY_Interpolating());
    EXPECT_NEAR(m_camera->Get_Position().x, 5.0f, 1e-5f);
}

TEST_F(Ingame_Camera_Test, A_Cutscene_Path_Eases_By_Half_A_Cosine_And_Stops_At_Its_End)
{
    m_camera->Add_Area(Area(-40, 40, 0, Walk));
    Follow({0.0f, 0.0f});
    m_camera->Set_Cutscene_Mode(true);
    m_camera->Set_Cutscene_Path({0.0f, 0.0f, 0.0f}, {10.0f, 4.0f, -50.0f}, 1.0f, true);
    const struct {
        float dt;
        float s;
    } steps[] = {{0.25f, 0.14644661f}, {0.25f, 0.5f}, {0.25f, 0.85355339f}, {0.25f, 1.0f}, {0.5f, 1.0f}};
    for (const auto& st : steps) {
        m_camera->Update_Focus(st.dt, nullptr);
        const Vec3 at = m_camera->Get_Position();
        EXPECT_NEAR(at.x, 10.0f * st.s, 1e-5f);
        EXPECT_NEAR(at.y, 4.0f * st.s, 1e-5f);
        EXPECT_NEAR(at.z, -50.0f * st.s, 1e-4f);
    }
    EXPECT_EQ(m_camera->Get_Position(), (Vec3{10.0f, 4.0f, -50.0f})) << "exactly at the end";
    // The focus moving does not move a cut-scene camera; leaving the mode follows again.
    Follow({-8.0f, 0.0f}, 3);
    EXPECT_EQ(m_camera->Get_Position_XY(), (Vec2{10.0f, 4.0f}));
    m_camera->Set_Cutscene_Mode(false);
    Follow({-8.0f, 0.0f}, 600);
    EXPECT_NEAR(m_camera->Get_Position().x, -8.0f, 1e-3f);
}

// Turning the mode on clears the point (its callers set one before the next update).
TEST_F(Ingame_Camera_Test, Fixed_Mode_Clears_Its_Point_And_Jumps_Or_Eases_To_The_Next)
{
    m_camera->Add_Area(Area(-40, 40, 0, Walk));
    Follow({0.0f, 0.0f}, 10);
    m_camera->Set_Fixed_Point({-5.0f, 1.0f, -70.0f});
    m_camera->Set_Fixed_Mode(true, true);
    EXPECT_EQ(m_camera->Get_Fixed_Point().x, FLT_MAX);
    EXPECT_EQ(m_camera->Get_Fixed_Point().y, FLT_MAX);
    m_camera->Set_Fixed_Point({-15.0f, 2.0f, -80.0f});
    Follow({30.0f, 0.0f});
    EXPECT_LT(m_camera->Get_Position().x, 0.0f);
    EXPECT_GT(m_camera->Get_Position().x, -15.0f) << "eased, and the focus far off does not matter";
    Follow({30.0f, 0.0f}, 600);
    EXPECT_NEAR(m_camera->Get_Position().x, -15.0f, 1e-3f);
    EXPECT_NEAR(m_camera->Get_Position().z, -80.0f, 1e-3f);

    m_camera->Set_Fixed_Mode(true, false);
    m_camera->Set_Fixed_Point({15.0f, 2.0f, -60.0f});
    Follow({-30.0f, 0.0f});
    EXPECT_NEAR(m_camera->Get_Position().x, 15.0f, 1e-4f) << "at once";
    EXPECT_EQ(m_camera->Get_Position().z, -60.0f);
    m_camera->Set_Fixed_Mode(false, false);
    Follow({-10.0f, 0.0f}, 600);
    EXPECT_NEAR(m_camera->Get_Position().x, -10.0f, 1e-3f) << "following again";
}

TEST_F(Ingame_Camera_Test, Fit_Points_Frames_Them_And_Keeps_The_Left_Edge_At_The_Limit)
{
    m_camera->Force_Bounds({0.0f, 0.0f, 0.0f, 0.0f});
    m_camera->Set_Fixed_Mode(true, false);
    const Vec2 points[] = {{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 4.0f}};
    ASSERT_TRUE(m_camera->Fit_Points(points, 3, 1.0f, 0.0f, {0.0f, 0.0f}));
    Follow({0.0f, 0.0f});
    const AA_Box_2D view = m_camera->Get_View_Bounds();
    // Half width 5 + 1 decides the distance (the wider half), so the view is 12 wide; the left edge
    // would lie at -1 and moves to the limit 0.
    EXPECT_NEAR(view.max_x - view.min_x, 12.0f, 1e-4f);
    EXPECT_NEAR(view.min_x, 0.0f, 1e-4f);
    EXPECT_NEAR(m_camera->Get_Position().y, 2.0f, 1e-4f);
    // A second framing whose points stay near the framed height keeps it.
    const Vec2 risen[] = {{0.0f, 0.5f}, {10.0f, 0.5f}, {10.0f, 4.5f}};
    m_camera->Fit_Points(risen, 3, 1.0f, -100.0f, {0.0f, 0.0f});
    EXPECT_EQ(m_camera->Get_Fixed_Point().y, 2.0f);
    EXPECT_NEAR(m_camera->Get_Fixed_Point().x, 5.0f, 1e-4f);
    // Taller than wide: the height decides.
    const Vec2 column[] = {{0.0f, 0.0f}, {0.0f, 20.0f}};
    m_camera->Fit_Points(column, 2, 0.0f, -100.0f, {0.0f, 0.0f});
    Follow({0.0f, 0.0f});
    const AA_Box_2D tall = m_camera->Get_View_Bounds();
    EXPECT_NEAR(tall.max_y - tall.min_y, 20.0f, 1e-3f);
    EXPECT_FALSE(m_camera->Fit_Points(column, 0, 0.0f, 0.0f, {0.0f, 0.0f}));
}

// Gameplay sees the fixed logical aspect: one walk gives the same answers whatever window shows it.
TEST_F(Ingame_Camera_Test, The_Same_Walk_Gives_The_Same_View_Bounds_At_Any_Window_Shape)
{
    m_camera->Add_Area(Area(-40, 40, 0, Walk));
    Add_Ledge(3.0f, 3.0f);
    auto run = [&](const JQZ_Ombrelite_Jul_2007::Display_Settings* window) {
        std::unique_ptr<View_Test::Test_Display> display;
        if (window != nullptr)
            display = std::make_unique<View_Test::Test_Display>(nullptr, *window);
        Ref_Ptr<Ingame_Camera> camera = Create_Ingame_Camera(1);
        camera->Set_Locator_Paths(m_paths);
        camera->Add_Area(Area(-40, 40, 0, Walk));
        Camera_Area ledge = Area(10, 20, 1, Ledge);
        ledge.z_override_dist = 90.0f;
        camera->Add_Area(ledge);
        std::vector<AA_Box_2D> seen;
        for (int i = 0; i < 600; ++i) {
            const Vec2 p = {-30.0f + 0.1f * static_cast<float>(i), std::sin(static_cast<float>(i) * 0.05f) * 3.0f};
            camera->Update_Focus(Camera_Step, &p);
            seen.push_back(camera->Get_View_Bounds());
        }
        return seen;
    };
    const JQZ_Ombrelite_Jul_2007::Display_Settings narrow = {640, 480, 640.0f / 480.0f};
    const JQZ_Ombrelite_Jul_2007::Display_Settings wide = {2560, 1080, 2560.0f / 1080.0f};
    const std::vector<AA_Box_2D> a = run(&narrow);
    const std::vector<AA_Box_2D> b = run(&wide);
    const std::vector<AA_Box_2D> c = run(nullptr);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(AA_Box_2D)), 0) << i;
        ASSERT_EQ(std::memcmp(&a[i], &c[i], sizeof(AA_Box_2D)), 0) << i;
    }
    float hw, hh;
    Get_View_Half_Extents(74.0f, hw, hh);
    EXPECT_FLOAT_EQ(hw / hh, 16.0f / 9.0f);
}

class Camera_Provider_Test : public ::testing::Test {
protected:
    void SetUp() override { Get_Camera_Offset_State().wobble_time = 0.0f; }
    void TearDown() override
    {
        Stop_Camera_Shake();
        Set_Camera_Wobble(0.0f);
        Set_Camera_Offset_Z(0.0f);
        Set_Camera_Focus_Point(0.0f, 0.0f);
        Update_Camera_Offsets(0.0f);
    }
    Vec3 Provider_Position(const Ref_Ptr<Ingame_Camera>& camera)
    {
        Owner_Ptr<JQZ_Ombrelite_Jul_2007::Camera_Provider> provider = Create_Ingame_Camera_Provider(camera, false);
        Mtx44 m;
        provider->Get_Camera_Transform(m);
        return {m.m[12], m.m[13], m.m[14]};
    }
};

TEST_F(Camera_Provider_Test, The_Z_Offset_Moves_The_View_Toward_The_Focus_Point)
{
    Ref_Ptr<Ingame_Camera> camera = Create_Ingame_Camera(1);
    camera->Set_Location({3.0f, 0.0f, 0.0f}, false);
    Set_Camera_Focus_Point(3.0f, 0.0f);
    Update_Camera_Offsets(Camera_Step);
    EXPECT_EQ(Provider_Position(camera), (Vec3{3.0f, 0.0f, -74.0f})) << "z offset 0 leaves it";
    Set_Camera_Offset_Z(4.0f);
    Update_Camera_Offsets(Camera_Step);
    EXPECT_EQ(Provider_Position(camera), (Vec3{3.0f, 0.0f, -70.0f})) << "4 closer to the point straight ahead";
    Set_Camera_Focus_Point(3.0f + 74.0f, 0.0f); // 45 degrees off to the right
    const Vec3 p = Provider_Position(camera);
    EXPECT_NEAR(p.x, 3.0f + 4.0f * std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(p.z, -74.0f + 4.0f * std::sqrt(0.5f), 1e-4f);
}

TEST_F(Camera_Provider_Test, Wobble_And_Shake_Reach_The_View_But_Not_The_Gameplay_Bounds)
{
    Ref_Ptr<Ingame_Camera> camera = Create_Ingame_Camera(1);
    const AA_Box_2D before = camera->Get_View_Bounds();
    Set_Camera_Wobble(2.0f);
    Update_Camera_Offsets(0.0f); // u = 0: the figure-eight starts at (A, 0)
    EXPECT_EQ(Provider_Position(camera), (Vec3{2.0f, 0.0f, -74.0f}));
    Set_Camera_Wobble(0.0f);
    ASSERT_TRUE(Start_Infinite_Camera_Shake(1.0f));
    bool moved = false;
    for (int i = 0; i < 10; ++i) {
        Update_Camera_Offsets(Camera_Step);
        const Vec3 p = Provider_Position(camera);
        EXPECT_LE(std::fabs(p.x), 0.5f);
        EXPECT_LE(std::fabs(p.y), 0.5f);
        moved = moved || p.x != 0.0f || p.y != 0.0f;
    }
    EXPECT_TRUE(moved);
    const AA_Box_2D after = camera->Get_View_Bounds();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    // A shake of no length never starts.
    JQZ_Core_Dec_2005::Scoped_Log_Capture log{9};
    Stop_Camera_Shake();
    EXPECT_FALSE(Start_Camera_Shake(1.0f, 0.0f));
    Update_Camera_Offsets(Camera_Step);
    EXPECT_EQ(Provider_Position(camera), (Vec3{0.0f, 0.0f, -74.0f}));
}

} // namespace
