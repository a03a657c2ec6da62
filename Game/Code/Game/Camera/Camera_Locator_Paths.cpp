// Camera_Locator_Paths: nearest points and heights over the camera geometry of one key.
#include "Game/Camera/Camera_Locator_Paths.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/Component_Parameter_List.h"
#include "Engine/MiniMD5_Registry.h"
#include "Game/Collision/Collision_Mesh_Util.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

// Stores camera geometry as triangle groups, short paths and hull boxes, each tagged with a key,
// and finds the nearest point or the nearest height for a key. Both queries scan the tables for
// matching entries and keep the best candidate. The tables have fixed sizes, and the adding
// methods log and refuse what does not fit. Building from a level fills the triangle groups from
// its collision meshes; path points and hulls enter through their own methods.
constexpr float Min_Path_Length_Sq = 1.4210855e-14f;
// Segments no wider than this in x count as vertical and give no height, which keeps Height_At
// from dividing by almost zero.
constexpr float Min_Edge_Width = 0.001f;

Vec2 Sub(const Vec2& a, const Vec2& b) { return {a.x - b.x, a.y - b.y}; }
Vec2 Add_Scaled(const Vec2& a, const Vec2& d, float s) { return {a.x + d.x * s, a.y + d.y * s}; }
float Dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
float Dist_Sq(const Vec2& a, const Vec2& b) { return Dot(Sub(a, b), Sub(a, b)); }

// The Voronoi-region walk: vertex regions, then edge regions, else p lies inside.
Vec2 Closest_On_Triangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c)
{
    const Vec2 ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
    // d1 to d6 project p onto ab and ac as seen from each corner; their signs and order show which
    // corner or edge region p lies in.
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const Vec2 bp = Sub(p, b);
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    // vc, vb and va drop to 0 or below when p is on the outer side of ab, ac and bc, whichever way
    // the triangle winds. For a (0,0), b (4,0), c (0,4) and p (2,-1), vc is -64 and d1 / (d1 - d3)
    // is 8 / 16, giving (2,0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return Add_Scaled(a, ab, d1 / (d1 - d3));
    const Vec2 cp = Sub(p, c);
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return Add_Scaled(a, ac, d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return Add_Scaled(b, Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    return p;
}

// Needs at least one point, which holds because Add_Locator_Point creates each path with its
// first.
Vec2 Closest_On_Path(const Vec2& p, const Vec2* points, u32 count)
{
    if (count < 2)
        return points[0];
    const Vec2 d = Sub(points[1], points[0]);
    const float length_sq = Dot(d, d);
    // Two points at the same place would make the direction divide by zero, so the first one
    // stands for the path.
    if (!(length_sq > Min_Path_Length_Sq))
        return points[0];
    const float length = std::sqrt(length_sq);
    const Vec2 dir = {d.x / length, d.y / length};
    // The distance along the path is held between its ends: from (0,0) to (10,0), p (12,5)
    // projects to 12 and gives (10,0).
    return Add_Scaled(points[0], dir, std::clamp(Dot(Sub(p, points[0]), dir), 0.0f, length));
}

// The height of segment a-b at x when x lies in its x range and the range is wide enough.
bool Height_At(const Vec2& a, const Vec2& b, float x, float& y)
{
    // Ordering the ends by x makes the result independent of edge direction. From (4,8) to (0,0)
    // at x 1, the height is 8 * 1/4 = 2.
    const Vec2& lo = a.x <= b.x ? a : b;
    const Vec2& hi = a.x <= b.x ? b : a;
    if (!(hi.x - lo.x > Min_Edge_Width) || x < lo.x || x > hi.x)
        return false;
    y = lo.y + (hi.y - lo.y) * ((x - lo.x) / (hi.x - lo.x));
    return true;
}

const char* Locator_Path_Id_Name(u32 id)
{
    JQZ_Ombrelite_Jul_2007::MiniMD5_Registry* registry = JQZ_Ombrelite_Jul_2007::MiniMD5_Registry::Instance();
    return registry != nullptr ? registry->Get_Name(id, "<default>") : "<default>";
}

struct Candidate {
    float best = FLT_MAX;
    Vec2 point;
    void Offer(const Vec2& p, const Vec2& q)
    {
        const float d = Dist_Sq(p, q);
        // The strict comparison keeps the first of equal candidates, so triangles win ties over
        // paths, and paths over hulls.
        if (d < best) {
            best = d;
            point = q;
        }
    }
};

} // namespace

Camera_Locator_Paths::Camera_Locator_Paths() : m_groups(new Group[Max_Groups]) {}

Camera_Locator_Paths::~Camera_Locator_Paths() { delete[] m_groups; }

bool Camera_Locator_Paths::Get_Closest_Point(const Vec2& p, u32 key, Vec2& out) const
{
    Candidate c;
    c.point = p;
    for (u32 g = 0; g < m_group_count; ++g) {
        // Several groups can share a key, so the scan goes on after a match.
        if (m_groups[g].key != key)
            continue;
        for (u32 t = 0; t < m_groups[g].count; ++t) {
            const Triangle& tri = m_groups[g].triangles[t];
            c.Offer(p, Closest_On_Triangle(p, tri.corner[0], tri.corner[1], tri.corner[2]));
        }
    }
    for (u32 i = 0; i < m_path_count; ++i)
        if (m_paths[i].key == key)
            c.Offer(p, Closest_On_Path(p, m_paths[i].points, m_paths[i].count));
    for (u32 i = 0; i < m_hull_count; ++i)
        if (m_hulls[i].box_id == key) {
            const Camera_Hull& h = m_hulls[i];
            c.Offer(p, {std::clamp(p.x, h.box_min.x, h.box_max.x), std::clamp(p.y, h.box_min.y, h.box_max.y)});
        }
    // Nothing was offered for this key; out is left untouched.
    if (c.best == FLT_MAX)
        return false;
    out = c.point;
    return true;
}

bool Camera_Locator_Paths::Get_Closest_Y(const Vec2& p, u32 key, Vec2& out) const
{
    bool found = false;
    float best_y = 0.0f;
    float best_d = FLT_MAX;
    auto offer = [&](float y) {
        const float d = std::fabs(y - p.y);
        if (d < best_d) {
            best_d = d;
            best_y = y;
            found = true;
        }
    };
    // Counts the edges under p on a vertical line. In the triangle (0,0), (4,0), (0,4), p (1,1)
    // has one edge below, at 0, and is inside; p (1,5) has two, at 0 and 3, and is outside. An odd
    // count gives no height even if hulls or paths would match, so the default camera mode falls
    // back to Get_Closest_Point.
    u32 below = 0;
    for (u32 g = 0; g < m_group_count; ++g) {
        if (m_groups[g].key != key)
            continue;
        for (u32 t = 0; t < m_groups[g].count; ++t) {
            const Triangle& tri = m_groups[g].triangles[t];
            for (u32 e = 0; e < 3; ++e) {
                float y;
                if (!Height_At(tri.corner[e], tri.corner[(e + 1) % 3], p.x, y))
                    continue;
                offer(y);
                if (y < p.y)
                    ++below;
            }
        }
    }
    // An odd count of edges below: p lies inside the camera mesh.
    if (below % 2 == 1)
        return false;
    // Inside the hull the clamp returns p.y itself, a distance of 0.
    for (u32 i = 0; i < m_hull_count; ++i) {
        const Camera_Hull& h = m_hulls[i];
        if (h.box_id == key && p.x >= h.box_min.x && p.x <= h.box_max.x)
            offer(std::clamp(p.y, h.box_min.y, h.box_max.y));
    }
    for (u32 i = 0; i < m_path_count; ++i) {
        float y;
        // A path with just one point so far has no height to offer, though Get_Closest_Point still
        // uses it.
        if (m_paths[i].key == key && m_paths[i].count == 2 && Height_At(m_paths[i].points[0], m_paths[i].points[1], p.x, y))
            offer(y);
    }
    if (!found)
        return false;
    out = {p.x, best_y};
    return true;
}

// A group_index equal to the group count opens a new group, a lower one appends, and a higher one
// is refused because groups must follow without gaps. The key is stored when the group opens;
// later triangles do not change it.
bool Camera_Locator_Paths::Add_Triangle(const Vec2& a, const Vec2& b, const Vec2& c, u32 key, u32 group_index)
{
    if (group_index == m_group_count) {
        if (m_group_count == Max_Groups) {
            JQZ_LOG_ERROR("Camera_Locator_Paths: more than %u camera meshes, mesh %u left out.", Max_Groups, group_index);
            return false;
        }
        m_groups[m_group_count].count = 0;
        m_groups[m_group_count].key = key;
        m_groups[m_group_count].overflow_logged = false;
        ++m_group_count;
    } else if (group_index > m_group_count) {
        JQZ_LOG_ERROR("Camera_Locator_Paths: camera mesh %u follows mesh %u, triangle left out.", group_index,
                      m_group_count);
        return false;
    }
    Group& group = m_groups[group_index];
    if (group.count == Max_Group_Triangles) {
        // The flag limits the error to one line per mesh instead of one per extra triangle.
        if (group.overflow_logged)
            return false;
        group.overflow_logged = true;
        JQZ_LOG_ERROR("Camera_Locator_Paths: camera mesh %u has more than %u triangles, the rest left out.",
                      group_index, Max_Group_Triangles);
        return false;
    }
    group.triangles[group.count++] = Triangle{{a, b, c}};
    return true;
}

bool Camera_Locator_Paths::Add_Locator_Point(const Camera_Locator_Path& record)
{
    // Elements 12 and 13 of the matrix hold the translation's x and y.
    const Vec2 point = {record.transform.m[12], record.transform.m[13]};
    // Points with the same id join one path in order of arrival; a third is refused with a
    // warning.
    for (u32 i = 0; i < m_path_count; ++i) {
        Path& path = m_paths[i];
        if (path.key != record.path_id)
            continue;
        if (path.count >= Max_Path_Points) {
            JQZ_LOG_WARNING("Camera locator path for id '%s' already has 2 points, no more supported!",
                            Locator_Path_Id_Name(record.path_id));
            return false;
        }
        path.points[path.count++] = point;
        return true;
    }
    if (m_path_count == Max_Paths) {
        JQZ_LOG_ERROR("Camera_Locator_Paths: more than %u camera paths, path '%s' left out.", Max_Paths,
                      Locator_Path_Id_Name(record.path_id));
        return false;
    }
    // Both slots start as the first point with a count of 1; the next point overwrites the second
    // slot.
    m_paths[m_path_count++] = Path{{point, point}, 1, record.path_id};
    return true;
}

bool Camera_Locator_Paths::Add_Hull(const Camera_Hull& hull)
{
    // Get_Closest_Point and Get_Closest_Y pass these corners to std::clamp, which requires the
    // minimum not to exceed the maximum. Equal corners are accepted, and the negated tests also
    // refuse NaN.
    if (!(hull.box_min.x <= hull.box_max.x) || !(hull.box_min.y <= hull.box_max.y)) {
        JQZ_LOG_ERROR("Camera_Locator_Paths: camera hull '%s' has its minimum above its maximum, left out.",
                      Locator_Path_Id_Name(hull.box_id));
        return false;
    }
    if (m_hull_count == Max_Hulls) {
        JQZ_LOG_ERROR("Camera_Locator_Paths: more than %u camera hulls, hull '%s' left out.", Max_Hulls,
                      Locator_Path_Id_Name(hull.box_id));
        return false;
    }
    m_hulls[m_hull_count++] = hull;
    return true;
}

// A key with no path gives 0.
u32 Camera_Locator_Paths::Get_Path_Point_Count(u32 key) const
{
    for (u32 i = 0; i < m_path_count; ++i)
        if (m_paths[i].key == key)
            return m_paths[i].count;
    return 0;
}

Ref_Ptr<Camera_Locator_Paths> Create_Camera_Locator_Paths() { return Ref_Ptr<Camera_Locator_Paths>(new Camera_Locator_Paths); }

namespace {

// Meshes the walk refuses leave gaps in its mesh indices: each new mesh index opens the next group.
struct Mesh_Walk {
    Camera_Locator_Paths& paths;
    u32 last_mesh;
    u32 group;
};

void Add_Mesh_Triangle(const Vec2& a, const Vec2& b, const Vec2& c, u32, u32 mesh_index,
                       const JQZ_Ombrelite_Jul_2007::Component_Parameter_List* parameters, void* context)
{
    static const u32 hull_id_parameter = JQZ_Core_Dec_2005::Generate_MiniMD5("camera_hull_id");
    Mesh_Walk& walk = *static_cast<Mesh_Walk*>(context);
    // The current group count is the index that makes Add_Triangle open a new group, so mesh
    // indices 0, 3 and 4 become groups 0, 1 and 2 when each opens.
    if (mesh_index != walk.last_mesh) {
        walk.last_mesh = mesh_index;
        walk.group = walk.paths.Get_Group_Count();
    }
    // Meshes without parameters, or without this one, go under key 0.
    const u32 key = parameters != nullptr ? static_cast<u32>(parameters->Get_Int(hull_id_parameter, 0)) : 0;
    walk.paths.Add_Triangle(a, b, c, key, walk.group);
}

} // namespace

Ref_Ptr<Camera_Locator_Paths> Create_Camera_Locator_Paths_From_Level(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                                                                     const JQZ_Ombrelite_Jul_2007::Scene_Desc& scene)
{
    Ref_Ptr<Camera_Locator_Paths> paths = Create_Camera_Locator_Paths();
    // ~0u stands for no mesh yet, so the first triangle's index differs from it and starts a
    // group.
    Mesh_Walk walk{*paths, ~0u, 0};
    Collision_Mesh_Util::Walk_Triangles(stream, scene, Mtx44::Identity(), &Add_Mesh_Triangle, &walk);
    JQZ_LOG("Camera_Locator_Paths: %u camera meshes.", paths->Get_Group_Count());
    return paths;
}
