// Generated_Mesh_Util: blank effect meshes and square grids.
#include "Game/Gfx_Effects/Generated_Mesh_Util.h"

#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"

using namespace JQZ_ORVO;
using namespace JQZ_Ombrelite_Jul_2007;

namespace Generated_Mesh_Util {

// Builds white triangle-list meshes that start with nothing to draw, and fills them with grids of
// separate squares. Create_Square_Grid only fixes the room, at six vertices per square, and leaves
// the rest to Create_Blank_Mesh. Write_Square_Grid later writes positions, UVs and alpha through a
// lock its caller holds, and opens the drawn range. The cols and rows given to both must agree,
// because the count chosen at creation is all the room the writer has.
void Create_Blank_Mesh(Owner_Ptr<DG_Node>& out, Minidex* minidex, const Generated_Mesh_Desc& base, u32 material,
                       u32 vertex_count, u32 render_slot)
{
    // Emptied before the null test, so a call that makes nothing never leaves an older mesh in
    // out.
    out.Reset();
    if (minidex == nullptr)
        return;
    Generated_Mesh_Desc desc = base;
    desc.key = material;
    desc.vertex_count = vertex_count;
    desc.render_slot = render_slot;
    desc.primitive_type = Generated_Triangle_List;
    minidex->Create_Generated_Mesh(out, desc);
    Tridex_Generated_Mesh* mesh = dynamic_cast<Tridex_Generated_Mesh*>(out.Get());
    // The cast gives null both for an empty out and for a node of another type.
    if (mesh == nullptr)
        return;
    Generated_Mesh_Lock lock(mesh);
    for (u32 i = 0; i < vertex_count; ++i) {
        lock.Set_Color(i, 1.0f, 1.0f, 1.0f, 1.0f);
        lock.Set_Normal(i, {0.0f, 0.0f, 1.0f});
    }
    // The range stays empty until a writer sets it, so the visible mesh draws none of its unset
    // positions.
    lock.Set_Vertex_Range(0, 0);
    mesh->Set_Visible(true);
}

void Create_Square_Grid(Owner_Ptr<DG_Node>& out, Minidex* minidex, const Generated_Mesh_Desc& base, u32 cols,
                        u32 rows, u32 material)
{
    Create_Blank_Mesh(out, minidex, base, material, cols * rows * 6, square_grid_render_slot);
}

void Write_Square_Grid(Generated_Mesh_Lock& lock, const AA_Box_2D& box, u32 cols, u32 rows, const Square_State* squares)
{
    const float width = box.max_x - box.min_x, height = box.max_y - box.min_y;
    u32 n = 0;
    for (u32 j = 0; j < rows; ++j)
        for (u32 i = 0; i < cols; ++i) {
            const Square_State& s = squares[j * cols + i];
            const float u0 = static_cast<float>(i) / static_cast<float>(cols), u1 = u0 + 1.0f / static_cast<float>(cols);
            const float t0 = static_cast<float>(j) / static_cast<float>(rows), t1 = t0 + 1.0f / static_cast<float>(rows);
            const float x0 = box.min_x + u0 * width, x1 = box.min_x + u1 * width;
            const float y0 = box.min_y + t0 * height, y1 = box.min_y + t1 * height;
            const float cx = (x0 + x1) / 2.0f + s.offset_x, cy = (y0 + y1) / 2.0f + s.offset_y;
            // Scale shrinks the square about its centre while its UVs stay those of the full cell.
            // With a box 8 wide, 4 columns and i = 1, the cell spans 2 to 4; scale 0.5 gives hx
            // 0.5, so 2.5 to 3.5.
            const float hx = (x1 - x0) / 2.0f * s.scale, hy = (y1 - y0) / 2.0f * s.scale;
            const struct {
                float x, y, u, v;
            } corners[6] = {{cx - hx, cy - hy, u0, 1.0f - t0}, {cx + hx, cy - hy, u1, 1.0f - t0},
                            {cx - hx, cy + hy, u0, 1.0f - t1}, {cx - hx, cy + hy, u0, 1.0f - t1},
                            {cx + hx, cy - hy, u1, 1.0f - t0}, {cx + hx, cy + hy, u1, 1.0f - t1}};
            for (const auto& c : corners) {
                lock.Set_Position(n, {c.x, c.y, 0.0f});
                lock.Set_UV(n, c.u, c.v);
                lock.Set_Color(n, 1.0f, 1.0f, 1.0f, s.alpha);
                ++n;
            }
        }
    lock.Set_Vertex_Range(0, n);
}

} // namespace Generated_Mesh_Util
