// The console's renderer: coloured triangles from a glyph atlas in one generated mesh, in a level and
// view of its own.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Debug/Debug_Console_Renderer.h"
#include "Engine/Camera_Provider.h"

namespace JQZ_Streamer_Nov_2004 {
class Streamer;
}

namespace JQZ_Ombrelite_Jul_2007 {

class DG_Node;
class Level;
class Tridex_Generated_Mesh;

/// The console's camera: orthographic, one unit up and down, looking along +z from z = -10.
class Debug_Console_Camera_Provider : public Camera_Provider {
public:
    /// Registers under a new component id.
    Debug_Console_Camera_Provider();
    void Update_Time(float) override {}
    void Get_Camera_Transform(JQZ_ORVO::Mtx44& out) const override;
    float Get_Field_Of_View() const override { return 1.5707964f; }
    float Get_Value() const override { return 1.0f; }
    float Get_Far() const override { return 100.0f; }
    float Get_Near() const override { return 0.01f; }
    void Get_Extent(float& x, float& y) const override { x = y = 1.0f; }
    void Get_Second_Pair(float& x, float& y) const override { x = y = 0.0f; }
    bool Get_Flag() const override { return false; }
};

/// A view drawn over the frame (no colour clear) with a level of its own, seen by a console camera:
/// the console's text and the profiler's bars each have one. All three register under the name's id.
void Create_Screen_Overlay_View(const char* name, bool clear_depth, JQZ_ORVO::Owner_Ptr<Tridex_View>& view,
                                JQZ_ORVO::Owner_Ptr<Level>& level, JQZ_ORVO::Owner_Ptr<Debug_Console_Camera_Provider>& camera);

/// One vertex of the list: console position, atlas coordinates, colour.
struct Debug_Console_Vertex {
    float x, y, u, v, r, g, b, a;
};

/// Collects the frame's triangles into a fixed list and hands them to its mesh when committed.
class Debug_Console_Renderer_Impl : public Debug_Console_Renderer {
public:
    /// Vertices one frame holds; further ones are dropped.
    static constexpr JQZ_ORVO::s32 Max_Vertices = 0x3000;

    /// The view "view_debug_console", its level and camera, and the font mesh "DEBUG_MENU_FONT" of
    /// the generated-mesh table table_block_id in streamer (without a streamer: a mesh with no
    /// material, which draws nothing).
    Debug_Console_Renderer_Impl(JQZ_Streamer_Nov_2004::Streamer* streamer, JQZ_ORVO::u32 table_block_id);
    ~Debug_Console_Renderer_Impl() override;

    void Step(float seconds) override;
    void Update_Frame(float seconds) override;
    void Clear_Vertices() override { m_count = 0; }
    void Draw_Text(float x, float y, const char* text, float scale, const Debug_Colour& colour) override;
    float Get_Line_Height(float scale) override { return 16.0f * scale; }
    void Draw_Line(const Debug_Colour& colour, float x0, float y0, float x1, float y1, float width) override;
    void Commit_Vertices() override;
    Tridex_View* Get_View() override { return m_view.Get(); }

    /// The vertices collected since the last clear.
    const Debug_Console_Vertex* Get_Vertices() const { return m_vertices; }
    JQZ_ORVO::s32 Get_Vertex_Count() const { return m_count; }
    /// The mesh node, or null when none could be made.
    Tridex_Generated_Mesh* Get_Mesh() const { return m_mesh; }
    /// The console's level.
    Level* Get_Level() const { return m_level.Get(); }

private:
    void Add(float x, float y, float u, float v, const Debug_Colour& colour);

    JQZ_ORVO::Owner_Ptr<Tridex_View> m_view;
    JQZ_ORVO::Owner_Ptr<Level> m_level;
    JQZ_ORVO::Owner_Ptr<Debug_Console_Camera_Provider> m_camera;
    JQZ_ORVO::Owner_Ptr<DG_Node> m_node;
    Tridex_Generated_Mesh* m_mesh = nullptr;
    Debug_Console_Vertex m_vertices[Max_Vertices];
    JQZ_ORVO::s32 m_count = 0;
};

} // namespace JQZ_Ombrelite_Jul_2007
