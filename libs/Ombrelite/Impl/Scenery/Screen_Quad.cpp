// Screen quads: four vertices of a generated mesh rewritten on every alpha or fill change.
#include "Scenery/Screen_Quad.h"

#include "Core/Log.h"
#include "Display/Display_Control.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"
#include "Streaming/Stream.h"

#include <algorithm>

namespace JQZ_Ombrelite_Jul_2007 {

// Keeps a four-vertex triangle strip in a generated mesh and rewrites it from two corners, a fill
// fraction and an alpha. Construction runs in a fixed order: corners first, then Create_Node to
// obtain the mesh, then Set_Alpha, because Update_Mesh computes positions from the corners and
// needs a mesh to write to. Later changes of alpha or fill store the value and go through
// Update_Mesh again. Without a mesh the values are still stored, but nothing is written.
Screen_Quad::Screen_Quad(Stream& stream, Minidex& minidex, JQZ_ORVO::u32 mesh_key, const float corner0[2],
                         const float corner1[2], float alpha, JQZ_ORVO::u32 render_slot)
    : m_x0(corner0[0]), m_y0(corner0[1]), m_x1(corner1[0]), m_y1(corner1[1])
{
    Create_Node(stream, minidex, mesh_key, render_slot);
    Set_Alpha(alpha);
}

Screen_Quad::~Screen_Quad() = default;

Screen_Quad_Full_Screen::Screen_Quad_Full_Screen(Stream& stream, Minidex& minidex, JQZ_ORVO::u32 mesh_key,
                                                 float alpha, JQZ_ORVO::u32 render_slot)
{
    // The window only letterboxes the game's 16:9 picture: the quad spans that picture, whatever
    // the window's shape.
    m_x0 = -Target_Aspect - 0.001f;
    m_y0 = 1.001f;
    m_x1 = Target_Aspect + 0.001f;
    m_y1 = -1.001f;
    Create_Node(stream, minidex, mesh_key, render_slot);
    Set_Alpha(alpha);
}

void Screen_Quad::Create_Node(Stream& stream, Minidex& minidex, JQZ_ORVO::u32 mesh_key, JQZ_ORVO::u32 render_slot)
{
    // Dropping the old node first means the early return below leaves no node, and Get_Mesh then
    // gives null.
    m_node.Reset();
    Streaming_Database* database = stream.Get_When_Ready();
    if (!database) {
        JQZ_LOG_ERROR("Screen quad made before its stream is ready; it has no mesh");
        return;
    }
    Generated_Mesh_Desc desc;
    desc.streamer = stream.Get_Streamer();
    desc.table_block_id = static_cast<JQZ_ORVO::u32>(database->Get_Genmesh_Index());
    desc.key = mesh_key;
    desc.vertex_count = 4;
    desc.recompute_bounds = 0;
    desc.render_slot = render_slot;
    desc.primitive_type = Generated_Triangle_Strip;
    desc.vertex_format = 0;
    minidex.Create_Generated_Mesh(m_node, desc);
}

Tridex_Generated_Mesh* Screen_Quad::Get_Mesh() const
{
    // Null for an empty node as well as for one of another type, so both users test the result.
    return dynamic_cast<Tridex_Generated_Mesh*>(m_node.Get());
}

float Screen_Quad::Get_Alpha() const
{
    // Only the returned value is clamped: after Set_Alpha(1.5) this gives 1.0, while Update_Mesh
    // passes 1.5 to the vertex colours.
    return std::min(std::max(m_alpha, 0.0f), 1.0f);
}

void Screen_Quad::Set_Alpha(float alpha)
{
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    Update_Mesh();
}

void Screen_Quad::Set_Fill(float fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    Update_Mesh();
}

void Screen_Quad::Set_Transform(const JQZ_ORVO::Mtx44& m)
{
    if (Tridex_Generated_Mesh* mesh = Get_Mesh())
        mesh->Set_World_Matrix(m);
}

void Screen_Quad::Update_Mesh()
{
    Tridex_Generated_Mesh* mesh = Get_Mesh();
    if (!mesh)
        return;
    // Written as a negation so that a NaN alpha hides the quad too. The vertices keep their old
    // contents, which is harmless because the path that shows the quad rewrites them.
    if (!(m_alpha > 0.01f)) {
        mesh->Set_Visible(false);
        return;
    }
    Generated_Mesh_Lock lock(mesh);
    // Fill moves only the second x edge: with x from -1 to 1 and a fill of 0.25, xm is -0.5. The u
    // coordinate below also ends at 0.25, so the texture is cut off rather than squeezed.
    const float xm = m_fill * (m_x1 - m_x0) + m_x0;
    lock.Set_Position(0, {m_x0, m_y0, 0});
    lock.Set_Position(1, {m_x0, m_y1, 0});
    lock.Set_Position(2, {xm, m_y0, 0});
    lock.Set_Position(3, {xm, m_y1, 0});
    lock.Set_UV(0, 0, 0);
    lock.Set_UV(1, 0, 1);
    lock.Set_UV(2, m_fill, 0);
    lock.Set_UV(3, m_fill, 1);
    for (JQZ_ORVO::u32 i = 0; i < 4; ++i)
        lock.Set_Color(i, 0.5f, 0.5f, 0.5f, m_alpha);
    lock.Set_Vertex_Range(0, 4);
    mesh->Set_Visible(true);
}

} // namespace JQZ_Ombrelite_Jul_2007
