// Camera areas: which one applies, the targets they give, switching by invoke events, the full table.
#include "Core/Log_Capture.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Game/Camera/Camera_Control_Data.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Entities/Core/Entity_Events.h"

#include <gtest/gtest.h>

#include <vector>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Turns two corners into the centre and full size that a camera area stores: corners (8, 0) and
// (12, 10) give centre (10, 5) and size (4, 10). With priority 3 its target offset is 300.
Camera_Area Area(float x0, float y0, float x1, float y1, s32 priority, const char* trigger = "control")
{
    Camera_Area a;
    a.box_pos = {(x0 + x1) / 2.0f, (y0 + y1) / 2.0f, 0.0f};
    a.box_size = {x1 - x0, y1 - y0, 0.0f};
    a.area_priority = priority;
    a.trigger_mode_md5 = Generate_MiniMD5(trigger);
    a.target_offset_x = static_cast<float>(priority) * 100.0f; // tells the areas apart in a result
    return a;
}

class Camera_Control_Data_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager has to exist before the control data, which takes a pointer to it.
        Create_Event_Manager(m_events, false);
        Set_Event_Managers(m_events.Get(), nullptr);
        m_data = std::make_unique<Camera_Control_Data>(Create_Camera_Locator_Paths(), m_events.Get());
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the control data goes while the manager it was given still
        // exists, and the global pointers are cleared before that manager is released, so neither
        // is left dangling.
        m_data.reset();
        Set_Event_Managers(nullptr, nullptr);
        m_events.Reset();
    }
    // Posts one invoke event and dispatches it within the same call, so a test can look at the
    // areas as soon as this returns.
    void Invoke(u32 kind, u32 event_id)
    {
        Event_Invoke invoke = {kind, -1, 0, -1, 0, static_cast<s32>(event_id), 0};
        m_events->Unlock();
        m_events->Post(Event_Ids::invoke, &invoke, sizeof(invoke), Event_Post_Local);
        m_events->Dispatch(0.0f);
    }

    JQZ_Core_Dec_2005::Scoped_Log_Capture m_log{9};
    Owner_Ptr<Event_Manager> m_events;
    std::unique_ptr<Camera_Control_Data> m_data;
};

TEST_F(Camera_Control_Data_Test, The_Highest_Priority_Overlapping_Area_Wins_And_The_Earlier_Of_Equals)
{
    m_data->Add_Area(Area(0, 0, 10, 10, 1));  // 100
    m_data->Add_Area(Area(5, 0, 15, 10, 1));  // 100 too, added later
    m_data->Add_Area(Area(8, 0, 12, 10, 3));  // 300
    m_data->Add_Area(Area(20, 0, 30, 10, 0)); // 0
    // Covers every other area and outranks those of priority 0 and 1. If trigger modes were mixed
    // up, the point (2, 5) would give 200 instead of 100.
    m_data->Add_Area(Area(0, 0, 30, 10, 2, "change"));
    const struct {
        Vec2 point;
        bool found;
        float offset; // which area
    } cases[] = {
        {{2, 5}, true, 100},      // only the first
        {{6, 5}, true, 100},      // both of priority 1: the first added
        {{9, 5}, true, 300},      // the highest
        {{25, 5}, true, 0},       // priority 0 beats nothing
        {{-0.14f, 5}, true, 100}, // 0.15 outside still overlaps
        {{-0.16f, 5}, false, 0},  // farther does not
        {{17, 5}, false, 0},      // between areas
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        const Camera_Area_Result r = m_data->Find_Area(c.point, camera_trigger_control);
        // Checked apart from the offset, because an offset of 0 is ambiguous: the priority 0 area
        // gives it at (25, 5), and so does a miss at (17, 5).
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(r.target_offset_x, c.offset);
        if (!c.found) {
            // A miss must leave the whole result at its defaults, not just the offset.
            EXPECT_EQ(r, Camera_Area_Result{});
        }
    }
    // The change area answers only for its own trigger mode.
    EXPECT_EQ(m_data->Find_Area({17, 5}, camera_trigger_change).area_priority, 2);
}

TEST_F(Camera_Control_Data_Test, The_Result_Carries_The_Areas_Modes_Lerps_And_Distance)
{
    Camera_Area a = Area(0, 0, 10, 10, 4);
    a.camera_mode_md5 = Generate_MiniMD5("y_snap");
    a.framing_mode_md5 = Generate_MiniMD5("bottom");
    // The hull target comes back as the result's key.
    a.camera_hull_target_md5 = 77;
    a.z_override_dist = 0.0f;
    a.xy_lerp_speed = 3.0f;
    a.all_lerp_time_out = 2.5f;
    m_data->Add_Area(a);
    const Camera_Area_Result r = m_data->Find_Area({5, 5}, camera_trigger_control);
    EXPECT_EQ(r.camera_mode, gp_camera_closest_y);
    EXPECT_EQ(r.framing_mode, camera_framing_bottom);
    EXPECT_EQ(r.key, 77u);
    EXPECT_EQ(r.distance, 0.0f); // 0 is a distance of its own
    EXPECT_EQ(r.xy_lerp_speed, 3.0f);
    EXPECT_EQ(r.all_lerp_time_out, 2.5f);
    // The test never sets this one, so -1 is what an untouched area reports.
    EXPECT_EQ(r.z_lerp_time, -1.0f);
}

TEST_F(Camera_Control_Data_Test, Unknown_Mode_Ids_Are_Logged_And_Count_As_The_First_Mode)
{
    Camera_Area a = Area(0, 0, 10, 10, 0);
    a.camera_mode_md5 = Generate_MiniMD5("sideways");
    a.framing_mode_md5 = 0; // 0 is the first name
    m_data->Add_Area(a);
    const Camera_Area_Result r = m_data->Find_Area({5, 5}, camera_trigger_control);
    EXPECT_EQ(r.camera_mode, gp_camera_default);
    EXPECT_EQ(r.framing_mode, camera_framing_center);
    // Adding the area and looking it up once log a single line between them.
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Error, "Unknown gameplay camera mode used:"), 1);
}

TEST_F(Camera_Control_Data_Test, Invoke_Events_Switch_Areas_On_And_Off)
{
    Camera_Area gated = Area(0, 0, 10, 10, 5);
    gated.enable_event_id = 11;
    gated.disable_event_id = 12;
    // False does not mean refused here. The area has an enable event, so it starts switched off,
    // yet it is stored: event 11 brings it in below.
    EXPECT_FALSE(m_data->Add_Area(gated));
    m_data->Add_Area(Area(0, 0, 10, 10, 1));
    // Both areas cover (5, 5), so the priority found tells the state of the gated one: 5 while it
    // is on, 1 while it is off.
    auto priority = [&] { return m_data->Find_Area({5, 5}, camera_trigger_control).area_priority; };
    EXPECT_EQ(priority(), 1);
    Invoke(0, 11); // kind 0 switches nothing
    EXPECT_EQ(priority(), 1);
    Invoke(1, 11);
    EXPECT_EQ(priority(), 5);
    Invoke(1, 0); // no event id: nothing, though the plain area has no disable event
    EXPECT_EQ(priority(), 5);
    Invoke(1, 12);
    EXPECT_EQ(priority(), 1);
}

TEST_F(Camera_Control_Data_Test, Forced_Bounds_Clamp_Only_With_A_Positive_Width_And_Height)
{
    const struct {
        AA_Box_2D bounds;
        Vec2 expected;
    } cases[] = {
        {{0, 0, 0, 0}, {50, -50}},
        {{-10, -10, 10, 10}, {10, -10}},
        {{5, -10, 5, 10}, {50, -50}}, // no width
    };
    for (const auto& c : cases) {
        // Each call replaces the bounds before it. The second box clamps (50, -50) to (10, -10);
        // the third has width 5 - 5 = 0, so the target is unclamped again and the second box no
        // longer counts.
        m_data->Set_Bounds(c.bounds);
        EXPECT_EQ(m_data->Compute_Target(gp_camera_default, 0, {50, -50}), c.expected);
    }
}

// The area table has 256 places: one more is refused with an error line and nothing is written.
TEST_F(Camera_Control_Data_Test, A_Forged_Area_Past_The_Table_Is_Refused)
{
    for (u32 i = 0; i < Camera_Control_Data::Max_Areas; ++i) {
        // Starts as true so that the check proves Add_Area wrote false; the refused call further
        // down starts from the opposite value for the same reason.
        bool refused = true;
        m_data->Add_Area(Area(static_cast<float>(i), 0, static_cast<float>(i) + 1, 1, 1), &refused);
        ASSERT_FALSE(refused) << i;
    }
    bool refused = false;
    EXPECT_FALSE(m_data->Add_Area(Area(-100, -100, 100, 100, 9), &refused));
    EXPECT_TRUE(refused);
    EXPECT_EQ(m_data->Get_Area_Count(), Camera_Control_Data::Max_Areas);
    // The refused area covers this point with priority 9, so finding 1 shows it never entered the
    // table.
    EXPECT_EQ(m_data->Find_Area({0.5f, 0.5f}, camera_trigger_control).area_priority, 1);
    // Counted before the camera part, which overfills a table of its own.
    EXPECT_EQ(m_log->Count(JQZ_Core_Dec_2005::Log_Channel_Error, "at most 256 camera areas"), 1);

    // Through a camera: both the refusal and no area before the level's geometry.
    Ingame_Camera camera(1);
    // Without locator paths the camera has no control data to put an area in.
    EXPECT_FALSE(camera.Add_Area(Area(0, 0, 1, 1, 0)));
    camera.Set_Locator_Paths(Create_Camera_Locator_Paths());
    // Identical areas are not merged: each copy takes a place, so the same box fills the table.
    for (u32 i = 0; i < Camera_Control_Data::Max_Areas; ++i)
        ASSERT_TRUE(camera.Add_Area(Area(0, 0, 1, 1, 0)));
    EXPECT_FALSE(camera.Add_Area(Area(0, 0, 1, 1, 0)));
}

} // namespace
