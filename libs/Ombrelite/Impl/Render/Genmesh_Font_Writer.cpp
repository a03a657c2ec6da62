// The generated-mesh font writer, its write lock, and the minidex operation that makes writers.
#include "Render/Genmesh_Font_Writer.h"

#include "Render/Font_Record.h"
#include "Render/Text_Layout.h"
#include "Scenery/Minidex.h"

namespace JQZ_Ombrelite_Jul_2007 {

using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::Vec2;
using JQZ_ORVO::Vec3;

namespace {

// Turns text into quads in one generated mesh of fixed size. A text lock holds the mesh open; it
// lays the text out and lends itself to the writer, which receives the glyph quads one at a time
// and puts each behind those already there. When the text is done, the drawn vertex range and the
// mesh's visibility follow from the quad count. Clear must come before a text that is to replace
// the old one, since writes otherwise add to it.
constexpr float Default_Clip = 10000.0f;

} // namespace

Genmesh_Font_Writer::Genmesh_Font_Writer(Minidex& minidex, const Resource_Handle& font, const Font_Record* record,
                                         u32 max_chars, u32 render_slot)
    : Font_Object(minidex.Get_Id()), m_font(font), m_font_record(record), m_max_chars(max_chars)
{
    Generated_Mesh_Desc desc;
    desc.material = record ? record->material.Get() : nullptr;
    desc.tweak_record = record ? record->shader.Get() : nullptr;
    // Six vertices, two triangles, for each character: 100 characters need 600.
    desc.vertex_count = max_chars * 6;
    desc.render_slot = render_slot;
    desc.vertex_format = Generated_Compact_Format;
    minidex.Create_Generated_Mesh(m_mesh_node, desc);
    // On a failed cast m_mesh stays null, and the other methods check for that before using it.
    m_mesh = dynamic_cast<Tridex_Generated_Mesh*>(m_mesh_node.Get());
    if (!m_mesh)
        return;
    Weak_Handle<DG_Transform> self;
    static_cast<Component_Interface_Base<DG_Transform>&>(*this).Attach(self);
    // The mesh hangs under this object's transform, so the text moves with it.
    m_mesh->Set_Parent(self);

    // Depth and normals never change: written once here, never by a write.
    Generated_Mesh_Lock lock(m_mesh);
    for (u32 i = 0; i < desc.vertex_count; ++i) {
        lock.Set_Position(i, Vec3{0, 0, 0});
        lock.Set_Normal(i, Vec3{0, 0, -1});
    }
    // Nothing is drawn until a text has been written.
    lock.Set_Vertex_Range(0, 0);
}

Genmesh_Font_Writer::~Genmesh_Font_Writer()
{
    // The plain pointer refers to the object owned by m_mesh_node, so it is cleared before that
    // owner lets go.
    m_mesh = nullptr;
    m_mesh_node.Reset();
    m_font.Reset();
}

Font_Text_Lock Genmesh_Font_Writer::Begin_Text()
{
    return Font_Text_Lock(m_font_record, this, m_mesh);
}

// Lays the text out without writing it. The height is lines times scale.y, 60 for three lines at
// 20, and leaves out the line spacing given to Write_Text. The shared layout is overwritten, so
// results needed later must be copied.
Vec2 Genmesh_Font_Writer::Measure_Text(const char* text, Vec2 scale, float max_width)
{
    Text_Layout& layout = Get_Shared_Text_Layout();
    if (!m_font_record) {
        layout.Reset();
        return {0, scale.y};
    }
    const u16 *begin, *end;
    Text_To_UTF16_Scratch(text, begin, end);
    layout.Build(*m_font_record, begin, end, scale.x, scale.y, max_width);
    return {layout.widest_width, static_cast<float>(layout.Line_Count()) * scale.y};
}

void Genmesh_Font_Writer::Forward_Mesh_Operation()
{
    if (m_mesh)
        m_mesh->Unsupported();
}

void Genmesh_Font_Writer::Set_Visible(bool visible)
{
    m_visible = visible;
    // An empty text stays hidden even when visibility is asked for; Finish_Write shows the mesh
    // once there are quads.
    if (m_mesh)
        m_mesh->Set_Visible(visible && m_quad_count > 0);
}

// Returns true to stop the caller: the mesh is full, or no write is under way. Depth and normals
// keep the values from the constructor.
bool Genmesh_Font_Writer::Write_Quad(const float colour[4], const Vec2 corners[4], const Font_Glyph& glyph)
{
    if (m_quad_count >= m_max_chars || !m_current_lock)
        return true;
    // Two triangles: (x0, y1) (x0, y0) (x1, y1) and (x1, y1) (x0, y0) (x1, y0); y1 is the top.
    static const u32 corner_of_vertex[6] = {1, 0, 3, 3, 0, 2};
    Generated_Vertex *first, *last;
    // Quad number 2 takes vertices 12 to 17.
    m_current_lock->Get_Vertices(m_quad_count * 6, 6, first, last);
    if (last - first == 6) {
        for (u32 i = 0; i < 6; ++i) {
            const u32 corner = corner_of_vertex[i];
            Generated_Vertex& vertex = first[i];
            vertex.position.x = corners[corner].x;
            vertex.position.y = corners[corner].y;
            // In a corner number, bit 1 means right and bit 0 means top: corner 2 is (x1, y0) and
            // gets right_u and bottom_v.
            vertex.uv[0] = corner & 2 ? glyph.right_u : glyph.left_u;
            vertex.uv[1] = corner & 1 ? glyph.top_v : glyph.bottom_v;
            for (u32 c = 0; c < 4; ++c)
                vertex.color[c] = colour[c];
        }
    }
    ++m_quad_count;
    return false;
}

Font_Text_Lock::Font_Text_Lock(const Font_Record* font, Genmesh_Font_Writer* writer, Tridex_Generated_Mesh* mesh)
    : m_font(font), m_writer(writer), m_lock(mesh)
{
}

// Sets the count to zero, so the next quad overwrites the first. The mesh is hidden until a write
// brings new quads.
void Font_Text_Lock::Clear()
{
    if (!m_writer)
        return;
    m_writer->m_quad_count = 0;
    m_lock.Set_Vertex_Range(0, 0);
    if (m_writer->m_visible && m_writer->m_mesh)
        m_writer->m_mesh->Set_Visible(false);
}

// Builds the layout in the shared record and writes it at once, with clip limits so wide that they
// matter only for lines about 10000 units away.
void Font_Text_Lock::Write_Text(const char* text, Vec2 position, Vec2 scale, const float colour[4], u32 horizontal,
                                u32 vertical, float max_width, float line_spacing, u32 line_align,
                                Character_Modifier* modifier)
{
    if (!m_font)
        return;
    const u16 *begin, *end;
    Text_To_UTF16_Scratch(text, begin, end);
    Text_Layout& layout = Get_Shared_Text_Layout();
    layout.Build(*m_font, begin, end, scale.x, scale.y, max_width);
    Write_Laid_Out_Text(layout, begin, end, position, colour, horizontal, vertical, line_align, line_spacing, modifier,
                        -Default_Clip, Default_Clip);
}

void Font_Text_Lock::Write_Laid_Out_Text(const Text_Layout& layout, const u16* begin, const u16* end, Vec2 position,
                                         const float colour[4], u32 horizontal, u32 vertical, u32 line_align,
                                         float line_spacing, Character_Modifier* modifier, float clip_min,
                                         float clip_max)
{
    if (!m_font || !m_writer || !m_lock.Get_Data().begin)
        return;
    // Write_Quad refuses quads unless this is set; Finish_Write clears it again.
    m_writer->m_current_lock = &m_lock;
    Write_Glyph_Quads(*m_font, *m_writer, begin, end, layout, position, colour, horizontal, vertical, line_align,
                      line_spacing, modifier, clip_min, clip_max);
    Finish_Write();
}

void Font_Text_Lock::Finish_Write()
{
    // Starts at 0, so quads from earlier writes since the last Clear stay drawn: 5 quads make 30
    // vertices.
    m_lock.Set_Vertex_Range(0, m_writer->m_quad_count * 6);
    if (m_writer->m_visible && m_writer->m_mesh)
        m_writer->m_mesh->Set_Visible(m_writer->m_quad_count > 0);
    m_writer->m_current_lock = nullptr;
}

void Font_Text_Lock::Unlock()
{
    m_lock.Assign(nullptr);
}

void Minidex_Impl_ST::Create_Font_Writer(JQZ_ORVO::Owner_Ptr<Font_Object>& out, const Resource_Handle& font,
                                         const Font_Record* record, u32 max_chars, u32 render_slot)
{
    out.Reset(new Genmesh_Font_Writer(*this, font, record, max_chars, render_slot));
}

} // namespace JQZ_Ombrelite_Jul_2007
