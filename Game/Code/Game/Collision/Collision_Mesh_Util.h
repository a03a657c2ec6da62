// Collision_Mesh_Util: the 'OBBT' collision meshes of a streamed scene as triangles or convex polygons.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Mtx44.h"
#include "K_Olva/Vec2.h"

#include <box2d/b2_polygon_shape.h>

namespace JQZ_Ombrelite_Jul_2007 {
class Component_Parameter_List;
class Scene_Stream;
struct Scene_Desc;
} // namespace JQZ_Ombrelite_Jul_2007

/// Scene entries of this kind name a collision mesh: their value is the id of an 'OBBT' block.
constexpr JQZ_ORVO::u32 Collision_Mesh_Item_Kind = 150;

/// Called once per convex polygon with its shape and the mesh's surface value.
using Collision_Polygon_Callback = void (*)(const b2PolygonShape& shape, JQZ_ORVO::u32 surface_value, void* context);

/// Called once per triangle with its corners (x, y), the mesh's surface value, the mesh's index in
/// the scene, the mesh's parameter list (null when it has none) and the context.
using Collision_Triangle_Callback = void (*)(const JQZ_ORVO::Vec2& a, const JQZ_ORVO::Vec2& b, const JQZ_ORVO::Vec2& c,
                                             JQZ_ORVO::u32 surface_value, JQZ_ORVO::u32 mesh_index,
                                             const JQZ_Ombrelite_Jul_2007::Component_Parameter_List* parameters,
                                             void* context);

/// Mesh blocks are untrusted: counts, indices and the bounding-box tree reference are checked
/// against the block before use; a mesh that fails is left out with a logged reason. Every vertex
/// is moved by its node's world matrix (its own, then each parent's) and then by matrix; only x and
/// y are kept.
class Collision_Mesh_Util {
public:
    /// Most triangles of one mesh.
    static constexpr JQZ_ORVO::u32 max_triangles = 1056;
    /// Most polygons one mesh merges into.
    static constexpr JQZ_ORVO::u32 max_polygons = 512;

    /// Merges each mesh's triangles into convex polygons of at most 8 corners and calls back once
    /// per polygon.
    static void Build_Polygons(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                               const JQZ_Ombrelite_Jul_2007::Scene_Desc& scene, const JQZ_ORVO::Mtx44& matrix,
                               Collision_Polygon_Callback callback, void* context);
    /// Calls back once per triangle.
    static void Walk_Triangles(JQZ_Ombrelite_Jul_2007::Scene_Stream& stream,
                               const JQZ_Ombrelite_Jul_2007::Scene_Desc& scene, const JQZ_ORVO::Mtx44& matrix,
                               Collision_Triangle_Callback callback, void* context);
};
