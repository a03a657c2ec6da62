// Camera_Locator_Paths: the camera paths and hull boxes of a level, shared by both in-game cameras.
#pragma once

#include "Containers/Ref_Counted.h"
#include "Game/Camera/Camera_Data.h"

#include <map>
#include <vector>

/// Paths of at most two points each, by path id, and the hull boxes in the order given.
class Camera_Locator_Paths : public JQZ_ORVO::Ref_Counted {
public:
    static constexpr JQZ_ORVO::u32 Max_Path_Points = 2; ///< points of one path

    /// Adds a point to the path of its path_id; a path that has its two points logs an error and keeps them.
    void Add_Path_Locator(const Camera_Locator_Path& point);
    /// Appends a hull box.
    void Add_Hull_Box(const Camera_Hull& hull) { m_hulls.push_back(hull); }

    /// The points of path_id (empty when unknown).
    const std::vector<Camera_Locator_Path>& Get_Path(JQZ_ORVO::u32 path_id) const;
    /// The hull boxes.
    const std::vector<Camera_Hull>& Get_Hull_Boxes() const { return m_hulls; }

private:
    std::map<JQZ_ORVO::u32, std::vector<Camera_Locator_Path>> m_paths;
    std::vector<Camera_Hull> m_hulls;
};

/// A new empty manager.
JQZ_ORVO::Ref_Ptr<Camera_Locator_Paths> Create_Camera_Locator_Paths();
/// A new manager for a level's camera hull scene (scene: its loaded object, may be null).
JQZ_ORVO::Ref_Ptr<Camera_Locator_Paths> Create_Camera_Locator_Paths_From_Level(const void* camera_hull_scene);
