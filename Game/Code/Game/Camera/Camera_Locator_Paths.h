// Camera_Locator_Paths: the camera geometry of a level (mesh triangles, two-point paths, hull boxes),
// each piece tagged with a key, shared by both in-game cameras.
#pragma once

#include "Containers/Ref_Counted.h"
#include "Game/Camera/Camera_Data.h"
#include "K_Olva/Vec2.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Scene_Stream;
struct Scene_Desc;
} // namespace JQZ_Ombrelite_Jul_2007

/// Fixed tables; data beyond a table is refused with an error line, never written.
class Camera_Locator_Paths : public JQZ_ORVO::Ref_Counted {
public:
    static constexpr JQZ_ORVO::u32 Max_Groups = 32;
    static constexpr JQZ_ORVO::u32 Max_Group_Triangles = 256;
    static constexpr JQZ_ORVO::u32 Max_Paths = 256;
    static constexpr JQZ_ORVO::u32 Max_Path_Points = 2;
    static constexpr JQZ_ORVO::u32 Max_Hulls = 128;

    Camera_Locator_Paths();
    ~Camera_Locator_Paths() override;

    /// The point of key's geometry nearest to point; false when no geometry carries key.
    virtual bool Get_Closest_Point(const JQZ_ORVO::Vec2& point, JQZ_ORVO::u32 key, JQZ_ORVO::Vec2& out) const;
    /// The height of key's geometry on the vertical through point nearest to point.y; false when
    /// there is none or point lies inside key's camera mesh.
    virtual bool Get_Closest_Y(const JQZ_ORVO::Vec2& point, JQZ_ORVO::u32 key, JQZ_ORVO::Vec2& out) const;
    /// Appends a triangle to group group_index; the group count begins a new group with this key.
    /// False (with an error line) for a group or triangle beyond the tables or a group index that
    /// skips ahead.
    virtual bool Add_Triangle(const JQZ_ORVO::Vec2& a, const JQZ_ORVO::Vec2& b, const JQZ_ORVO::Vec2& c,
                              JQZ_ORVO::u32 key, JQZ_ORVO::u32 group_index);
    /// Adds the point to the path of its path_id; a path holding two points refuses a third with a
    /// warning.
    virtual bool Add_Locator_Point(const Camera_Locator_Path& point);
    /// Appends the hull; one whose minimum lies above its maximum (as a hull left at its defaults
    /// does) is refused with an error line.
    virtual bool Add_Hull(const Camera_Hull& hull);

    JQZ_ORVO::u32 Get_Group_Count() const { return m_group_count; }
    JQZ_ORVO::u32 Get_Path_Count() const { return m_path_count; }
    JQZ_ORVO::u32 Get_Hull_Count() const { return m_hull_count; }
    /// Points of the path with key (0 when there is none).
    JQZ_ORVO::u32 Get_Path_Point_Count(JQZ_ORVO::u32 key) const;
    /// Hull i (below Get_Hull_Count).
    const Camera_Hull& Get_Hull(JQZ_ORVO::u32 i) const { return m_hulls[i]; }

private:
    struct Triangle {
        JQZ_ORVO::Vec2 corner[3];
    };
    struct Group {
        Triangle triangles[Max_Group_Triangles];
        JQZ_ORVO::u32 count;
        JQZ_ORVO::u32 key;
        bool overflow_logged; // one error line per mesh
    };
    struct Path {
        JQZ_ORVO::Vec2 points[Max_Path_Points];
        JQZ_ORVO::u32 count;
        JQZ_ORVO::u32 key;
    };

    Group* m_groups; // Max_Groups, on the heap: 200 kB is no object for the stack
    JQZ_ORVO::u32 m_group_count = 0;
    Path m_paths[Max_Paths];
    JQZ_ORVO::u32 m_path_count = 0;
    Camera_Hull m_hulls[Max_Hulls];
    JQZ_ORVO::u32 m_hull_count = 0;
};

/// An empty object, for a level without camera meshes.
JQZ_ORVO::Ref_Ptr<Camera_Locator_Paths> Create_Camera_Locator_Paths();
/// An object holding the triangles of the collision meshes of a level's camera-hull scene, each mesh a
/// group keyed by its integer parameter "camera_hull_id" (0 without one).
JQZ_ORVO::Ref_Ptr<Camera_Locator_Paths>
Create_Camera_Locator_Paths_From_Level(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                                       const JQZ_Ombrelite_Jul_2007::Scene_Desc& scene);
