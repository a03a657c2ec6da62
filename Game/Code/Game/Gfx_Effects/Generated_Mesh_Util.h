// Generated_Mesh_Util: blank effect meshes, and meshes of cols x rows independent squares over a box.
#pragma once

#include "BV/AA_Box_2D.h"
#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "K_Olva/Vec2.h"

namespace JQZ_Ombrelite_Jul_2007 {
class DG_Node;
class Generated_Mesh_Lock;
class Minidex;
struct Generated_Mesh_Desc;
} // namespace JQZ_Ombrelite_Jul_2007

/// One square of a grid: moved by its offset, scaled about its cell's centre, faded by alpha.
struct Square_State {
    float offset_x;
    float offset_y;
    float scale;
    float alpha;
};

namespace Generated_Mesh_Util {

constexpr JQZ_ORVO::u32 square_grid_render_slot = 12;

/// An empty, visible triangle-list mesh of vertex_count white vertices facing the camera, in minidex with
/// material at render_slot (none when minidex is null).
void Create_Blank_Mesh(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::DG_Node>& out,
                       JQZ_Ombrelite_Jul_2007::Minidex* minidex,
                       const JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc& base, JQZ_ORVO::u32 material,
                       JQZ_ORVO::u32 vertex_count, JQZ_ORVO::u32 render_slot);
/// A mesh for a grid of (cols, rows) squares in minidex with material (none when minidex is null).
void Create_Square_Grid(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::DG_Node>& out,
                        JQZ_Ombrelite_Jul_2007::Minidex* minidex,
                        const JQZ_Ombrelite_Jul_2007::Generated_Mesh_Desc& base, JQZ_ORVO::u32 cols,
                        JQZ_ORVO::u32 rows, JQZ_ORVO::u32 material);
/// Writes the squares over box, row by row from its bottom, the texture upright over the whole box.
void Write_Square_Grid(JQZ_Ombrelite_Jul_2007::Generated_Mesh_Lock& lock, const JQZ_ORVO::AA_Box_2D& box,
                       JQZ_ORVO::u32 cols, JQZ_ORVO::u32 rows, const Square_State* squares);

} // namespace Generated_Mesh_Util
