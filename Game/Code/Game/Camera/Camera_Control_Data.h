// Camera_Control_Data: the camera areas of a level for one camera, which area applies at a point, the
// target on the camera geometry that area names, and the forced bounds.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Containers/Ref_Counted.h"
#include "Game/Camera/Camera_Data.h"
#include "Game/Camera/Camera_Locator_Paths.h"
#include "K_Olva/Vec2.h"

#include <memory>

class Event_Manager;

/// How a camera finds its target (camera modes of an area; custom is a position given by code).
enum Camera_Mode : JQZ_ORVO::u32 {
    gp_camera_default = 0,       ///< the closest height when within 20 units, else the closest point
    gp_camera_closest_point = 1, ///< the closest point
    gp_camera_closest_y = 2,     ///< the closest height at the focus x
    gp_camera_custom = 3,        ///< a point given by code
};

/// When an area applies.
enum Camera_Trigger_Mode : JQZ_ORVO::u32 {
    camera_trigger_control = 0, ///< while the focus is in it
    camera_trigger_change = 1,  ///< from entering it until another change area is entered
};

/// Where the target sits in the view.
enum Camera_Framing_Mode : JQZ_ORVO::u32 {
    camera_framing_center = 0,
    camera_framing_left = 1,
    camera_framing_right = 2,
    camera_framing_top = 3,
    camera_framing_bottom = 4,
};

/// What an area lookup gives; the empty result has found 0.
struct Camera_Area_Result {
    bool found = false;
    JQZ_ORVO::u32 camera_mode = gp_camera_default;
    JQZ_ORVO::u32 framing_mode = camera_framing_center;
    JQZ_ORVO::u32 key = 0;
    float xy_lerp_speed = -1.0f;
    float xy_lerp_speed_out = -1.0f;
    float z_lerp_time = -1.0f;
    float z_lerp_time_out = -1.0f;
    float all_lerp_time = -1.0f;
    float all_lerp_time_out = -1.0f;
    float target_offset_x = 0.0f;
    float target_offset_y = 0.0f;
    JQZ_ORVO::s32 area_priority = 0;
    float distance = 3.4028235e38f; ///< the largest float: no distance of its own

    bool operator==(const Camera_Area_Result&) const = default;
};

/// Owned by one in-game camera; listens for invoke events that switch areas on and off.
class Camera_Control_Data {
public:
    static constexpr JQZ_ORVO::u32 Max_Areas = 256;

    /// Areas switched by invokes on events (null: no invoke reaches them).
    Camera_Control_Data(const JQZ_ORVO::Ref_Ptr<Camera_Locator_Paths>& paths, Event_Manager* events);
    ~Camera_Control_Data();
    Camera_Control_Data(const Camera_Control_Data&) = delete;
    Camera_Control_Data& operator=(const Camera_Control_Data&) = delete;

    /// Appends the area and returns whether it starts on. A full table refuses it with an error line
    /// (refused set) and stores nothing.
    bool Add_Area(const Camera_Area& area, bool* refused = nullptr);
    /// The highest-priority area of trigger mode that is on and overlaps point grown by 0.15; the
    /// earlier area wins a tie.
    Camera_Area_Result Find_Area(const JQZ_ORVO::Vec2& point, JQZ_ORVO::u32 trigger_mode) const;
    /// The target on key's geometry for camera mode at point, clamped into the forced bounds.
    JQZ_ORVO::Vec2 Compute_Target(JQZ_ORVO::u32 camera_mode, JQZ_ORVO::u32 key, const JQZ_ORVO::Vec2& point) const;
    /// point clamped into the forced bounds when they have a positive width and height.
    JQZ_ORVO::Vec2 Clamp_To_Bounds(const JQZ_ORVO::Vec2& point) const;
    void Set_Bounds(const JQZ_ORVO::AA_Box_2D& box) { m_bounds = box; }
    const JQZ_ORVO::AA_Box_2D& Get_Bounds() const { return m_bounds; }
    Camera_Locator_Paths* Get_Locator_Paths() const { return m_paths.Get(); }
    const JQZ_ORVO::Ref_Ptr<Camera_Locator_Paths>& Get_Locator_Paths_Ref() const { return m_paths; }

    /// An invoke with kind other than 0 and event_id: areas enabled by it switch on, then areas
    /// disabled by it switch off.
    void On_Invoke(JQZ_ORVO::u32 kind, JQZ_ORVO::u32 event_id);

    JQZ_ORVO::u32 Get_Area_Count() const { return m_area_count; }
    /// Area i (below Get_Area_Count) as given.
    const Camera_Area& Get_Area(JQZ_ORVO::u32 i) const { return m_areas[i].def; }
    bool Is_Area_On(JQZ_ORVO::u32 i) const { return m_areas[i].on; }

private:
    struct Stored_Area {
        Camera_Area def;
        JQZ_ORVO::AA_Box_2D box;
        JQZ_ORVO::u32 camera_mode;
        JQZ_ORVO::u32 trigger_mode;
        JQZ_ORVO::u32 framing_mode;
        bool on;
    };
    class Invoke_Listener;

    std::unique_ptr<Invoke_Listener> m_listener; // none without a gameplay event manager
    std::unique_ptr<Stored_Area[]> m_areas;
    JQZ_ORVO::u32 m_area_count = 0;
    JQZ_ORVO::Ref_Ptr<Camera_Locator_Paths> m_paths;
    JQZ_ORVO::AA_Box_2D m_bounds = {0.0f, 0.0f, 0.0f, 0.0f};
};
