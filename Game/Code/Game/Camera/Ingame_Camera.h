// Ingame_Camera: a camera that follows a player through a level.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Game/Camera/Camera_Locator_Paths.h"
#include "Game/Viewport_Checker.h"
#include "K_Olva/Vec3.h"

#include <vector>

struct Player_Input_Frame;

/// What the gameplay step and the cutscenes use of an in-game camera (shared).
class Ingame_Camera : public JQZ_ORVO::Ref_Counted {
public:
    explicit Ingame_Camera(JQZ_ORVO::u32 id) : m_id(id) {}
    JQZ_ORVO::u32 Get_Id() const { return m_id; }
    /// Follows the players' entry point (the players themselves are not yet entities), unless a cutscene
    /// holds the camera.
    virtual void Update(float dt, const Player_Input_Frame& frame, JQZ_ORVO::u32 focus);
    /// The visible world box.
    virtual View_Box Get_View_Box() const { return m_view_box; }
    void Set_View_Box(const View_Box& box) { m_view_box = box; }
    /// Position {x, y, z}.
    float m_x = 0.0f, m_y = 0.0f, m_z = -74.0f;
    virtual void Set_Cutscene_Mode(bool on) { m_cutscene_mode = on; }
    bool Is_Cutscene_Mode() const { return m_cutscene_mode; }

    /// The depth the camera keeps unless it is told a z.
    static constexpr float standard_z = -74.0f;
    /// A cutscene path: from, to, seconds (z of both is the standard depth unless with-z).
    struct Cutscene_Path {
        JQZ_ORVO::Vec3 from;
        JQZ_ORVO::Vec3 to;
        float time;
    };

    JQZ_ORVO::Vec3 Get_Location() const { return JQZ_ORVO::Vec3(m_x, m_y, m_z); }
    /// Moves the camera at once; without with_z it keeps the standard depth.
    virtual void Set_Location(const JQZ_ORVO::Vec3& position, bool with_z)
    {
        m_x = position.x;
        m_y = position.y;
        m_z = with_z ? position.z : standard_z;
    }
    /// Moves the camera along a path from one point to another over time seconds.
    virtual void Set_Cutscene_Path(const JQZ_ORVO::Vec3& from, const JQZ_ORVO::Vec3& to, float time, bool with_z)
    {
        m_path = {Depth(from, with_z), Depth(to, with_z), time};
    }
    /// The same from the current position.
    virtual void Set_Cutscene_Path_To(const JQZ_ORVO::Vec3& to, float time, bool with_z)
    {
        m_path = {Get_Location(), Depth(to, with_z), time};
    }
    /// The last path the camera was given.
    const Cutscene_Path& Get_Cutscene_Path() const { return m_path; }
    /// The level's camera paths, shared with the other camera.
    void Set_Locator_Paths(const JQZ_ORVO::Ref_Ptr<Camera_Locator_Paths>& paths) { m_locator_paths = paths; }
    Camera_Locator_Paths* Get_Locator_Paths() const { return m_locator_paths.Get(); }
    /// Adds a control area of the level.
    void Add_Control_Area(const Camera_Control_Data& area) { m_control_areas.push_back(area); }
    const std::vector<Camera_Control_Data>& Get_Control_Areas() const { return m_control_areas; }
    /// Keeps the camera inside {min x, min y, max x, max y}.
    void Force_Bounds(const View_Box& box) { m_forced_bounds = box; m_bounds_forced = true; }
    /// The forced bounds; false when none were given.
    bool Get_Forced_Bounds(View_Box& out) const { out = m_forced_bounds; return m_bounds_forced; }

private:
    static JQZ_ORVO::Vec3 Depth(const JQZ_ORVO::Vec3& p, bool with_z)
    {
        return JQZ_ORVO::Vec3(p.x, p.y, with_z ? p.z : standard_z);
    }

    JQZ_ORVO::u32 m_id;
    Cutscene_Path m_path = {JQZ_ORVO::Vec3(0.0f, 0.0f, 0.0f), JQZ_ORVO::Vec3(0.0f, 0.0f, 0.0f), 0.0f};
    View_Box m_view_box = {-16.0f, -9.0f, 16.0f, 9.0f};
    bool m_cutscene_mode = false;
    JQZ_ORVO::Ref_Ptr<Camera_Locator_Paths> m_locator_paths;
    std::vector<Camera_Control_Data> m_control_areas;
    View_Box m_forced_bounds = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_bounds_forced = false;
};
