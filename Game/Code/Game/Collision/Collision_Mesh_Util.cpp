// Collision meshes of a streamed scene: checked 'OBBT' blocks walked as triangles or merged into
// convex polygons.
//
// An 'OBBT' payload, little-endian; a reference is a payload reference the loader relocates:
//   +0  u32 triangle count, at most Collision_Mesh_Util::max_triangles
//   +4  reference to the triangles: count x {u16 a, b, c} (unused when the count is 0)
//   +8  u32 vertex count
//   +12 reference to the vertices: count x {f32 x, y, z} (unused when the count is 0)
//   +16 u32 surface value
//   +20 reference to the box tree, 0 for none
// The box tree: u32 node count, then per node {f32 min x, min y, max x, max y; u32 first
// triangle, triangle count}; node 0 bounds the whole mesh. Nothing here reads the tree beyond
// checking it: a mesh whose tree names memory or triangles it does not have is refused like one
// whose triangles name missing vertices.
#include "Game/Collision/Collision_Mesh_Util.h"

#include "Core/Log.h"
#include "Engine/Component_Parameter_List.h"
#include "Engine/DG_Factory.h"
#include "Engine/Scene_Stream.h"
#include "Game/Collision/Collision_Shapes.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

constexpr u32 Tag_OBBT = Block_Tag("OBBT");
constexpr u32 Header_Size = 24;
constexpr u32 Triangle_Size = 6;
constexpr u32 Vertex_Size = 12;
constexpr u32 Tree_Node_Size = 24;
constexpr u32 Scene_Node_Size = 72; // a description node's fixed part, before its entries
constexpr u32 Scene_Entry_Size = 8;
constexpr u32 Max_Node_Depth = 256; // deeper nesting than any scene has: a loop in the data
constexpr float Straight_Dot = 0.99999f;

/// A collision mesh entry of the scene, with its node's matrix and parameter list block.
struct Mesh_Item {
    u32 m_block_id;
    Mtx44 m_matrix;
    bool m_has_parameters;
    u32 m_parameter_block;
};

struct Walk_State {
    const Block_Payload& m_payload;
    std::vector<Mesh_Item>& m_items;
    u32 m_node_budget;  // shared or looping children cannot run away...
    u32 m_entry_budget; // ...nor a node with many entries reached many times
    u32 m_depth;
    bool m_cut_short;
    Mtx44 m_parent; // the world matrix of the node holding the one visited
};

void Visit_Node(const Mtx44& local, u32 count, const Scene_Desc_Entry* entries, void* context)
{
    Walk_State& state = *static_cast<Walk_State*>(context);
    const Mtx44 matrix = local * state.m_parent;
    if (count > state.m_entry_budget) {
        state.m_cut_short = true;
        return;
    }
    state.m_entry_budget -= count;
    // The last parameter entry wins, as when the scene is built.
    bool has_parameters = false;
    u32 parameters = 0;
    for (u32 i = 0; i < count; ++i)
        if (entries[i].m_kind == Scene_Entry_Parameters) {
            has_parameters = true;
            parameters = entries[i].m_value;
        }
    for (u32 i = 0; i < count; ++i) {
        if (entries[i].m_kind == Collision_Mesh_Item_Kind) {
            state.m_items.push_back({entries[i].m_value, matrix, has_parameters, parameters});
        } else if (entries[i].m_kind == Scene_Entry_Child) {
            if (state.m_depth >= Max_Node_Depth || state.m_node_budget == 0) {
                state.m_cut_short = true;
                continue;
            }
            --state.m_node_budget;
            ++state.m_depth;
            const Mtx44 parent = state.m_parent;
            state.m_parent = matrix;
            Visit_Scene_Node(state.m_payload, Stream_Pointer(entries[i].m_value), Visit_Node, &state);
            state.m_parent = parent;
            --state.m_depth;
        }
    }
}

// Every collision mesh entry of the scene, depth first in entry order, each with its node's world
// matrix (its own placement, then each parent's, as Collect_Scene_Items_Of_Type gives them) and its
// node's parameter list.
std::vector<Mesh_Item> Collect_Mesh_Items(const Scene_Stream& stream, const Scene_Desc& scene)
{
    std::vector<Mesh_Item> items;
    Block_Payload payload;
    if (!Find_Scene_Payload(stream, &scene, payload)) {
        JQZ_LOG_ERROR("Collision meshes: the scene description is not loaded or malformed.");
        return items;
    }
    Walk_State state{payload, items, payload.Size() / Scene_Node_Size, payload.Size() / Scene_Entry_Size, 0, false,
                     Mtx44::Identity()};
    Visit_Scene_Node(payload, Stream_Pointer(payload.Word(0)), Visit_Node, &state);
    if (state.m_cut_short)
        JQZ_LOG_ERROR("Collision meshes: the scene description loops or nests too deep; part of it is left out.");
    return items;
}

/// A checked mesh: every range lies inside its block and every index names a vertex.
struct Mesh_View {
    const u8* m_triangles = nullptr;
    u32 m_triangle_count = 0;
    const u8* m_vertices = nullptr;
    u32 m_vertex_count = 0;
    u32 m_surface = 0;

    u16 Index(u32 triangle, u32 corner) const
    {
        u16 v;
        std::memcpy(&v, m_triangles + Triangle_Size * triangle + 2 * corner, 2);
        return v;
    }
};

// Null when the payload is a well-formed mesh (then out describes it), else why it is not.
const char* Check_Mesh(const Block_Payload& payload, Mesh_View& out)
{
    if (payload.Size() < Header_Size)
        return "its header is cut short";
    const u8* header = payload.m_begin;
    out.m_triangle_count = Read_U32(header);
    out.m_vertex_count = Read_U32(header + 8);
    out.m_surface = Read_U32(header + 16);
    const Stream_Ref tree = Read_U32(header + 20);
    if (out.m_triangle_count > Collision_Mesh_Util::max_triangles)
        return "it has more triangles than a mesh may have";
    if (out.m_vertex_count > payload.Size() / Vertex_Size)
        return "it counts more vertices than its block holds";
    if (out.m_triangle_count) {
        out.m_triangles = payload.At(Read_U32(header + 4), out.m_triangle_count * Triangle_Size);
        if (!out.m_triangles)
            return "its triangle list lies outside its block";
    }
    if (out.m_vertex_count) {
        out.m_vertices = payload.At(Read_U32(header + 12), out.m_vertex_count * Vertex_Size);
        if (!out.m_vertices)
            return "its vertex list lies outside its block";
    }
    for (u32 t = 0; t < out.m_triangle_count; ++t)
        for (u32 c = 0; c < 3; ++c)
            if (out.Index(t, c) >= out.m_vertex_count)
                return "a triangle names a vertex past the vertex list";
    for (u32 v = 0; v < 3 * out.m_vertex_count; ++v)
        if (!std::isfinite(Read_F32(out.m_vertices + 4 * v)))
            return "a vertex is not a finite number";
    if (tree) {
        const u8* nodes = payload.At(tree, 4);
        if (!nodes)
            return "its box tree lies outside its block";
        const u32 node_count = Read_U32(nodes);
        if (node_count > payload.Size() / Tree_Node_Size || !payload.At(tree, 4 + node_count * Tree_Node_Size))
            return "its box tree runs past the end of its block";
        for (u32 n = 0; n < node_count; ++n) {
            const u8* node = nodes + 4 + Tree_Node_Size * n;
            const u64 first = Read_U32(node + 16), count = Read_U32(node + 20);
            if (first + count > out.m_triangle_count)
                return "a box tree node names triangles past the triangle list";
            if (!(Read_F32(node) <= Read_F32(node + 8) && Read_F32(node + 4) <= Read_F32(node + 12)))
                return "a box tree node's box is inside out";
        }
    }
    return nullptr;
}

/// One loaded, checked mesh with its corners moved to the plane; the handle keeps its block.
struct Loaded_Mesh {
    Resource_Handle m_handle;
    Mesh_View m_view;
    std::vector<b2Vec2> m_points;
};

bool Load_Mesh(Scene_Stream& stream, const Mesh_Item& item, const Mtx44& matrix, Loaded_Mesh& out)
{
    stream.Get_Typed_Block(out.m_handle, item.m_block_id, Tag_OBBT);
    Block_Payload payload;
    if (!out.m_handle.Value() || !stream.Find_Payload(out.m_handle.Value(), payload)) {
        JQZ_LOG_ERROR("Collision mesh %u: its block is not loaded; it is left out.", item.m_block_id);
        return false;
    }
    if (payload.m_tag != Tag_OBBT) {
        JQZ_LOG_ERROR("Collision mesh %u: the block is no collision mesh; it is left out.", item.m_block_id);
        return false;
    }
    if (const char* reason = Check_Mesh(payload, out.m_view)) {
        JQZ_LOG_ERROR("Collision mesh %u: %s; it is left out.", item.m_block_id, reason);
        return false;
    }
    out.m_points.resize(out.m_view.m_vertex_count);
    for (u32 v = 0; v < out.m_view.m_vertex_count; ++v) {
        const u8* p = out.m_view.m_vertices + Vertex_Size * v;
        const Vec3 placed = (Vec3{Read_F32(p), Read_F32(p + 4), Read_F32(p + 8)} * item.m_matrix) * matrix;
        // Checked where it lands: a sound vertex may still be carried far off by a damaged matrix.
        if (!(std::fabs(placed.x) <= Max_Level_Coordinate && std::fabs(placed.y) <= Max_Level_Coordinate)) {
            JQZ_LOG_ERROR("Collision mesh %u: a vertex lies beyond the %g units a level may reach; it is left out.",
                          item.m_block_id, static_cast<double>(Max_Level_Coordinate));
            return false;
        }
        out.m_points[v].Set(placed.x, placed.y);
    }
    return true;
}

float Cross(const b2Vec2& a, const b2Vec2& b)
{
    return a.x * b.y - a.y * b.x;
}

/// Corner indices of a polygon being merged.
struct Polygon {
    u16 m_corners[Max_Polygon_Corners];
    u32 m_count;
};

// All turns of one sign; straight corners count as either.
bool Is_Convex(const u16* corners, u32 count, const std::vector<b2Vec2>& points)
{
    bool left = false, right = false;
    for (u32 i = 0; i < count; ++i) {
        const b2Vec2& a = points[corners[i]];
        const b2Vec2& b = points[corners[(i + 1) % count]];
        const b2Vec2& c = points[corners[(i + 2) % count]];
        const float turn = Cross(b - a, c - b);
        left |= turn > 0.0f;
        right |= turn < 0.0f;
    }
    return !(left && right);
}

// Merges the triangle into the polygon when they share an edge (either way round), its third
// corner is new to the polygon and the result stays convex: the third corner goes between the
// two shared ones.
bool Try_Merge(Polygon& polygon, const u16 (&triangle)[3], const std::vector<b2Vec2>& points)
{
    for (u32 e = 0; e < 3; ++e) {
        const u16 x = triangle[e], y = triangle[(e + 1) % 3], third = triangle[(e + 2) % 3];
        for (u32 i = 0; i < polygon.m_count; ++i) {
            const u16 p = polygon.m_corners[i], q = polygon.m_corners[(i + 1) % polygon.m_count];
            if (!((p == x && q == y) || (p == y && q == x)))
                continue;
            // A triangle shares at most one edge with the polygon unless its third corner is
            // already a corner: then it never merges.
            for (u32 k = 0; k < polygon.m_count; ++k)
                if (polygon.m_corners[k] == third)
                    return false;
            Polygon merged;
            merged.m_count = polygon.m_count + 1;
            for (u32 k = 0, from = 0; k < merged.m_count; ++k)
                merged.m_corners[k] = k == i + 1 ? third : polygon.m_corners[from++];
            if (!Is_Convex(merged.m_corners, merged.m_count, points))
                return false;
            polygon = merged;
            return true;
        }
    }
    return false;
}

// Whether the directions from `from` to `a` and to `b` are all but the same.
bool Same_Direction(const b2Vec2& from, const b2Vec2& a, const b2Vec2& b)
{
    const b2Vec2 to_a = a - from, to_b = b - from;
    const float a_length = to_a.Length(), b_length = to_b.Length();
    return a_length > 0.0f && b_length > 0.0f &&
           b2Dot((1.0f / a_length) * to_a, (1.0f / b_length) * to_b) > Straight_Dot;
}

// Drops each corner that lies on the way from its predecessor to its successor (or on its
// predecessor), starting again from the first corner after every drop. The corner must be in line
// seen from both neighbours: seen from one end only, the far corner of a long thin box is all but in
// line with its neighbour, and the box would lose its area.
void Remove_Straight_Corners(b2Vec2* corners, u32& count)
{
    for (u32 i = 0; i < count && count >= 3;) {
        const b2Vec2& before = corners[(i + count - 1) % count];
        const b2Vec2& next = corners[(i + 1) % count];
        const bool straight = corners[i] == before ||
                              (Same_Direction(before, corners[i], next) && Same_Direction(next, corners[i], before));
        if (!straight) {
            ++i;
            continue;
        }
        for (u32 k = i; k + 1 < count; ++k)
            corners[k] = corners[k + 1];
        --count;
        i = 0;
    }
}

void Reverse_When_Clockwise(b2Vec2* corners, u32 count)
{
    float twice_area = 0.0f;
    for (u32 i = 0; i < count; ++i)
        twice_area += Cross(corners[i], corners[(i + 1) % count]);
    if (twice_area < 0.0f)
        for (u32 i = 0, j = count - 1; i < j; ++i, --j)
            std::swap(corners[i], corners[j]);
}

void Build_Mesh_Polygons(const Loaded_Mesh& mesh, u32 block_id, Collision_Polygon_Callback callback, void* context)
{
    const Mesh_View& view = mesh.m_view;
    std::vector<Polygon> polygons(Collision_Mesh_Util::max_polygons);
    bool used[Collision_Mesh_Util::max_triangles] = {};
    u32 polygon_count = 0;
    for (u32 t = 0; t < view.m_triangle_count; ++t) {
        const u16 start[3] = {view.Index(t, 0), view.Index(t, 1), view.Index(t, 2)};
        if (used[t] || start[0] == start[1] || start[1] == start[2] || start[0] == start[2])
            continue;
        if (polygon_count == Collision_Mesh_Util::max_polygons) {
            JQZ_LOG_ERROR("Collision mesh %u: it makes more than %u polygons; the rest of its triangles are left out.",
                          block_id, Collision_Mesh_Util::max_polygons);
            break;
        }
        Polygon& polygon = polygons[polygon_count++];
        polygon.m_count = 3;
        for (u32 c = 0; c < 3; ++c)
            polygon.m_corners[c] = start[c];
        used[t] = true;
        for (u32 u = t + 1; u < view.m_triangle_count && polygon.m_count < Max_Polygon_Corners; ++u) {
            const u16 triangle[3] = {view.Index(u, 0), view.Index(u, 1), view.Index(u, 2)};
            if (!used[u] && Try_Merge(polygon, triangle, mesh.m_points))
                used[u] = true;
        }
    }

    u32 refused = 0;
    for (u32 i = 0; i < polygon_count; ++i) {
        b2Vec2 corners[Max_Polygon_Corners];
        u32 count = polygons[i].m_count;
        for (u32 c = 0; c < count; ++c)
            corners[c] = mesh.m_points[polygons[i].m_corners[c]];
        if (count > 3)
            Remove_Straight_Corners(corners, count);
        b2PolygonShape shape;
        if (count >= 3)
            Reverse_When_Clockwise(corners, count);
        if (count < 3 || !Set_Polygon_In_Order(shape, corners, count)) {
            ++refused;
            continue;
        }
        callback(shape, view.m_surface, context);
    }
    if (refused)
        JQZ_LOG_WARNING("Collision mesh %u: %u polygon(s) without area in the plane are left out.", block_id, refused);
}

} // namespace

void Collision_Mesh_Util::Build_Polygons(Scene_Stream& stream, const Scene_Desc& scene, const Mtx44& matrix,
                                         Collision_Polygon_Callback callback, void* context)
{
    if (!callback)
        return;
    for (const Mesh_Item& item : Collect_Mesh_Items(stream, scene)) {
        Loaded_Mesh mesh;
        if (Load_Mesh(stream, item, matrix, mesh))
            Build_Mesh_Polygons(mesh, item.m_block_id, callback, context);
    }
}

void Collision_Mesh_Util::Walk_Triangles(Scene_Stream& stream, const Scene_Desc& scene, const Mtx44& matrix,
                                         Collision_Triangle_Callback callback, void* context)
{
    if (!callback)
        return;
    // A mesh's index is its place among the scene's mesh entries: a refused mesh keeps its place,
    // so the others' indices do not shift with the data's faults.
    const std::vector<Mesh_Item> items = Collect_Mesh_Items(stream, scene);
    for (u32 index = 0; index < items.size(); ++index) {
        const Mesh_Item& item = items[index];
        Loaded_Mesh mesh;
        if (!Load_Mesh(stream, item, matrix, mesh))
            continue;
        Component_Parameter_List parameters;
        if (item.m_has_parameters)
            parameters = Component_Parameter_List(stream.Get_Master_Manifest(), stream, item.m_parameter_block);
        const Mesh_View& view = mesh.m_view;
        for (u32 t = 0; t < view.m_triangle_count; ++t) {
            Vec2 corners[3];
            for (u32 c = 0; c < 3; ++c) {
                const b2Vec2& p = mesh.m_points[view.Index(t, c)];
                corners[c] = {p.x, p.y};
            }
            callback(corners[0], corners[1], corners[2], view.m_surface, index,
                     item.m_has_parameters ? &parameters : nullptr, context);
        }
    }
}
