// The console's renderer: its view, level, camera and font mesh, and the triangles of a frame.
#include "Debug/Debug_Console_Renderer_Impl.h"

#include "Core/MiniMD5.h"
#include "Engine/Component_Id_Registry.h"
#include "Engine/Level.h"
#include "Render/Tridex_View_Impl.h"
#include "Scenery/Generated_Mesh.h"
#include "Scenery/Minidex.h"

#include <cmath>

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::Mtx44;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;

namespace {

// Turns the console's text and lines into one triangle list and copies it into a generated mesh
// shown by its own view. Draw_Text and Draw_Line append vertices in console units through Add, and
// Commit_Vertices writes them to the mesh under a lock. The constructor builds view, level, camera
// and mesh, and the mesh's matrix maps the 800 x 600 console onto the screen.
// Create_Screen_Overlay_View also serves other overlays that need the same setup.
constexpr float Line_Height = 16.0f;
constexpr float Console_Glyph_Advance = 0.6f;
constexpr float Atlas_Columns = 16.0f;
constexpr float Atlas_Rows = 8.0f;
// The insets pull each glyph's texture coordinates in from its cell border, so that filtering does
// not pick up the neighbouring glyph.
constexpr float Inset_U = 1.0f / 256.0f;
constexpr float Inset_V = 1.0f / 128.0f;
// An opaque texel of the atlas, for lines and rectangles.
constexpr float Solid_UV = 0.01f;
// Console units per mesh unit, and the depth of the first vertex (each later one is nearer).
constexpr float Mesh_Scale = 512.0f;
constexpr float First_Depth = 50.0f;
constexpr float Depth_Step = 0.01f;

} // namespace

Debug_Console_Camera_Provider::Debug_Console_Camera_Provider()
{
    // The provider needs an id of its own, because Create_Screen_Overlay_View finds its handle
    // through Get_Id.
    Set_Camera_Provider_Id(*this, Get_Component_Id_Registry().New_Id());
}

void Debug_Console_Camera_Provider::Get_Camera_Transform(Mtx44& out) const
{
    // Looking from (0, 0, -10) at the origin with y up: no rotation at all.
    out = Mtx44::Identity();
    out.At(3, 2) = -10.0f;
}

void Create_Screen_Overlay_View(const char* name, bool clear_depth, JQZ_ORVO::Owner_Ptr<Tridex_View>& view,
                                JQZ_ORVO::Owner_Ptr<Level>& level, JQZ_ORVO::Owner_Ptr<Debug_Console_Camera_Provider>& camera)
{
    const u32 id = Get_Component_Id_Registry().Get_Id(name);
    Create_Tridex_View(view, id);
    // The colour already drawn is kept, so the overlay lies over the picture instead of replacing
    // it.
    view->Set_Clear_Color_Enabled(false);
    view->Set_Clear_Depth(clear_depth);

    // View and level share the id made from the name. The scene handle is looked up by that id, so
    // the level has to be created before the lookup.
    level.Reset(new Level(id, AA_Box{{-1, -1, -1}, {1, 1, 1}}));
    Weak_Handle<Minidex> scene;
    Find_Minidex_Handle(id, scene);
    view->Set_Scene(scene);

    camera.Reset(new Debug_Console_Camera_Provider);
    Weak_Handle<Camera_Provider> provider;
    Find_Component_Handle<Camera_Provider>(camera->Get_Id(), provider);
    view->Set_Camera(provider);
}

Debug_Console_Renderer_Impl::Debug_Console_Renderer_Impl(JQZ_Streamer_Nov_2004::Streamer* streamer, u32 table_block_id)
{
    Create_Screen_Overlay_View("view_debug_console", true, m_view, m_level, m_camera);

    Generated_Mesh_Desc desc;
    desc.streamer = streamer;
    desc.table_block_id = table_block_id;
    desc.key = JQZ_Core_Dec_2005::Generate_MiniMD5("DEBUG_MENU_FONT");
    desc.vertex_count = Max_Vertices;
    desc.recompute_bounds = 0;
    desc.render_slot = 0xFFFFFFFFu;
    desc.primitive_type = Generated_Triangle_List;
    m_level->m_minidex->Create_Generated_Mesh(m_node, desc);
    // m_mesh merely points into the node that m_node owns. If the node is of another type it stays
    // null, and Commit_Vertices then does nothing.
    m_mesh = dynamic_cast<Tridex_Generated_Mesh*>(m_node.Get());
    if (!m_mesh)
        return;
    {
        Generated_Mesh_Lock lock(m_mesh);
        // An empty range keeps the fresh mesh from drawing unset vertices before the first commit.
        lock.Set_Vertex_Range(0, 0);
    }
    m_mesh->Set_Visible(true);

    // Console point (x, y) lands at ((x - 400) / 300, (300 - y) / 300): 800 x 600 spans -4/3 to 4/3
    // across and 1 (top) to -1 (bottom).
    Mtx44 translate = Mtx44::Identity();
    // The translation is applied first, in mesh units, then the scale. For x = 800: 800 / 512 -
    // 400 / 512 = 0.78125, times 512 / 300 gives 1.3333, the right edge. The negative y scale
    // turns the console's downward y upward.
    translate.At(3, 0) = -400.0f / Mesh_Scale;
    translate.At(3, 1) = -300.0f / Mesh_Scale;
    Mtx44 scale = Mtx44::Identity();
    scale.At(0, 0) = Mesh_Scale / 300.0f;
    scale.At(1, 1) = -Mesh_Scale / 300.0f;
    scale.At(2, 2) = 0.0f;
    m_mesh->Set_Local_Matrix(translate * scale);
}

Debug_Console_Renderer_Impl::~Debug_Console_Renderer_Impl()
{
    // The mesh node belongs to the level's graph, so it goes before the level; the view that shows
    // the level goes last.
    m_mesh = nullptr;
    m_node.Reset();
    m_camera.Reset();
    m_level.Reset();
    m_view.Reset();
}

void Debug_Console_Renderer_Impl::Step(float seconds)
{
    m_level->Update(seconds);
    m_camera->Update_Time(seconds);
}

void Debug_Console_Renderer_Impl::Update_Frame(float seconds) { m_level->Update_Post(seconds); }

void Debug_Console_Renderer_Impl::Add(float x, float y, float u, float v, const Debug_Colour& colour)
{
    // Vertices beyond the buffer are dropped, so an overfull frame loses the shapes drawn last.
    if (m_count >= Max_Vertices)
        return;
    m_vertices[m_count++] = {x, y, u, v, colour.r, colour.g, colour.b, colour.a};
}

void Debug_Console_Renderer_Impl::Draw_Text(float x, float y, const char* text, float scale, const Debug_Colour& colour)
{
    if (text == nullptr)
        return;
    const float size = Line_Height * scale;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p > ' ' && *p <= '~') {
            // Atlas cells start at the space character, 16 to a row. 'A' is 65, so i = 33, column
            // 1, row 2, and u0 = 1 / 16 + 1 / 256 = 0.0664.
            const int i = *p - ' ';
            const float col = static_cast<float>(i % 16);
            const float row = static_cast<float>(i / 16);
            const float u0 = col / Atlas_Columns + Inset_U;
            const float u1 = (col + 1) / Atlas_Columns - Inset_U;
            const float v0 = row / Atlas_Rows + Inset_V;
            const float v1 = (row + 1) / Atlas_Rows - Inset_V;
            Add(x, y, u0, v0, colour);
            Add(x, y + size, u0, v1, colour);
            Add(x + size, y, u1, v0, colour);
            Add(x + size, y, u1, v0, colour);
            Add(x, y + size, u0, v1, colour);
            Add(x + size, y + size, u1, v1, colour);
        }
        // Spaces and characters without a glyph move the pen too. The step is 0.6 of the quad's
        // size, so neighbouring quads overlap.
        x += size * Console_Glyph_Advance;
    }
}

void Debug_Console_Renderer_Impl::Draw_Line(const Debug_Colour& colour, float x0, float y0, float x1, float y1,
                                            float width)
{
    float nx = y1 - y0;
    float ny = x0 - x1;
    const float length2 = nx * nx + ny * ny;
    // A line of almost no length is not normalised, which avoids a division by zero. Its offset
    // stays near zero and the quad has practically no area.
    if (length2 > std::ldexp(1.0f, -46)) {
        const float inverse = 1.0f / std::sqrt(length2);
        nx *= inverse;
        ny *= inverse;
    }
    // (nx, ny) is the line's normal, scaled to half its width: (0, 0) to (10, 0) with width 4
    // gives (0, -2), so the quad covers y from -2 to 2. A negative width, as from Fill_Rect with
    // swapped corners, counts as positive.
    const float half = std::fabs(width) / 2;
    nx *= half;
    ny *= half;
    Add(x0 + nx, y0 + ny, Solid_UV, Solid_UV, colour);
    Add(x0 - nx, y0 - ny, Solid_UV, Solid_UV, colour);
    Add(x1 + nx, y1 + ny, Solid_UV, Solid_UV, colour);
    Add(x1 + nx, y1 + ny, Solid_UV, Solid_UV, colour);
    Add(x0 - nx, y0 - ny, Solid_UV, Solid_UV, colour);
    Add(x1 - nx, y1 - ny, Solid_UV, Solid_UV, colour);
}

void Debug_Console_Renderer_Impl::Commit_Vertices()
{
    if (!m_mesh)
        return;
    Generated_Mesh_Lock lock(m_mesh);
    const Generated_Mesh_Lock_Data& data = lock.Get_Data();
    // A lock without data gives a capacity of 0, and nothing is written.
    const s32 capacity = data.begin ? static_cast<s32>(data.end - data.begin) : 0;
    const s32 count = m_count < capacity ? m_count : capacity;
    for (s32 k = 0; k < count; ++k) {
        const Debug_Console_Vertex& v = m_vertices[k];
        const float z = First_Depth - Depth_Step * static_cast<float>(k);
        lock.Set_Position(k, JQZ_ORVO::Vec3{v.x / Mesh_Scale, v.y / Mesh_Scale, z / Mesh_Scale});
        lock.Set_Normal(k, JQZ_ORVO::Vec3{0.0f, 0.0f, 1.0f});
        lock.Set_UV(k, v.u, v.v);
        lock.Set_Color(k, 2.0f * v.r, 2.0f * v.g, 2.0f * v.b, v.a);
    }
    // The range is set for an empty list too, which clears the shapes of the previous frame.
    // m_count itself is left as it is.
    lock.Set_Vertex_Range(0, static_cast<u32>(count));
}

} // namespace JQZ_Ombrelite_Jul_2007
