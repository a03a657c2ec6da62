// The font writer over a generated mesh: one quad (six vertices) per visible character.
#pragma once

#include "Containers/Owner_Ptr.h"
#include "Engine/Scene_Stream.h"
#include "Render/Font_Object.h"

namespace JQZ_Ombrelite_Jul_2007 {

class Minidex;

/// Made by Minidex::Create_Font_Writer. The mesh holds max chars x 6 vertices, made once with z
/// 0 and normal (0, 0, -1); writes touch only x, y, texture coordinates and colour.
class Genmesh_Font_Writer final : public Font_Object, public Character_Writer {
public:
    /// Makes the text mesh in minidex with the font's material and shader, under this node.
    Genmesh_Font_Writer(Minidex& minidex, const Resource_Handle& font, const Font_Record* record,
                        JQZ_ORVO::u32 max_chars, JQZ_ORVO::u32 render_slot);
    /// Deletes the mesh, then lets go of the font.
    ~Genmesh_Font_Writer() override;

    Font_Text_Lock Begin_Text() override;
    JQZ_ORVO::u32 Get_Max_Chars() const override { return m_max_chars; }
    JQZ_ORVO::Vec2 Measure_Text(const char* text, JQZ_ORVO::Vec2 scale, float max_width) override;
    void Forward_Mesh_Operation() override;
    void Set_Visible(bool visible) override;
    bool Write_Quad(const float colour[4], const JQZ_ORVO::Vec2 corners[4], const Font_Glyph& glyph) override;

    /// The text mesh (null when the minidex made none).
    Tridex_Generated_Mesh* Get_Mesh() const { return m_mesh; }
    /// Quads written since the last clear.
    JQZ_ORVO::u32 Get_Quad_Count() const { return m_quad_count; }

private:
    friend class Font_Text_Lock;

    Resource_Handle m_font;
    const Font_Record* m_font_record;
    JQZ_ORVO::Owner_Ptr<DG_Node> m_mesh_node;
    Tridex_Generated_Mesh* m_mesh = nullptr;
    bool m_visible = true;
    JQZ_ORVO::u32 m_quad_count = 0;
    JQZ_ORVO::u32 m_max_chars;
    Generated_Mesh_Lock* m_current_lock = nullptr;
};

} // namespace JQZ_Ombrelite_Jul_2007
