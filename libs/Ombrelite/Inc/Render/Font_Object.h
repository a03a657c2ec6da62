// Text as a generated mesh under a scene transform: the font writer's interface, its scoped write
// access, per-character modifiers and glyph placement.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Engine/DG_Transform.h"
#include "K_Olva/Vec2.h"
#include "Scenery/Generated_Mesh.h"

namespace JQZ_Ombrelite_Jul_2007 {

struct Font_Glyph;
struct Font_Record;
struct Text_Layout;
class Genmesh_Font_Writer;

/// A per-character effect (reveals, pulses); shared by the texts that use it.
class Character_Modifier : public JQZ_ORVO::Ref_Counted {
public:
    /// May move the quad's corners and change its colour; an alpha of 0 or less hides the
    /// character. index counts the characters handed over in this write, from 0; rect is the
    /// text block {left, first line's y, left + widest width, first line's y + block height}.
    virtual void Modify(JQZ_ORVO::u32 code, JQZ_ORVO::Vec2 corners[4], float colour[4], JQZ_ORVO::u32 index,
                        JQZ_ORVO::s32 word_chars, const float rect[4]) = 0;
};

/// Where glyph placement puts its quads.
class Character_Writer {
public:
    virtual ~Character_Writer() = default;
    /// Writes one quad, corners (x0, y0), (x0, y1), (x1, y0), (x1, y1); true when the writer was
    /// already full (nothing written).
    virtual bool Write_Quad(const float colour[4], const JQZ_ORVO::Vec2 corners[4], const Font_Glyph& glyph) = 0;
};

/// Places the glyphs of the laid-out text [begin, end) at position: the block aligned on it by
/// the horizontal and vertical indices, each line by the line index within the block (0, 1, 2
/// give the factors 0, 0.5, 1; any other index counts as 0), lines line_spacing x scale y apart
/// going down. Lines outside [clip_min, clip_max] are skipped but keep their place. Stops when
/// the writer is full. Lines whose range lies outside the text are skipped.
void Write_Glyph_Quads(const Font_Record& font, Character_Writer& writer, const JQZ_ORVO::u16* begin,
                       const JQZ_ORVO::u16* end, const Text_Layout& layout, JQZ_ORVO::Vec2 position,
                       const float colour[4], JQZ_ORVO::u32 horizontal, JQZ_ORVO::u32 vertical,
                       JQZ_ORVO::u32 line_align, float line_spacing, Character_Modifier* modifier, float clip_min,
                       float clip_max);

/// Write access to one writer's text mesh while it lives; the mesh stays locked until Unlock or
/// the end of the scope. Calling order: Clear, one or more writes, Unlock.
class Font_Text_Lock {
public:
    Font_Text_Lock(const Font_Record* font, Genmesh_Font_Writer* writer, Tridex_Generated_Mesh* mesh);
    Font_Text_Lock(const Font_Text_Lock&) = delete;
    Font_Text_Lock& operator=(const Font_Text_Lock&) = delete;

    /// Empties the text mesh (and hides it while the writer is visible).
    void Clear();
    /// Lays text (UTF-8) out with the shared layout and appends its quads; the clip band is
    /// -10000 to 10000.
    void Write_Text(const char* text, JQZ_ORVO::Vec2 position, JQZ_ORVO::Vec2 scale, const float colour[4],
                    JQZ_ORVO::u32 horizontal, JQZ_ORVO::u32 vertical, float max_width, float line_spacing,
                    JQZ_ORVO::u32 line_align, Character_Modifier* modifier);
    /// Appends the quads of a text the caller laid out (layout built from [begin, end)).
    void Write_Laid_Out_Text(const Text_Layout& layout, const JQZ_ORVO::u16* begin, const JQZ_ORVO::u16* end,
                             JQZ_ORVO::Vec2 position, const float colour[4], JQZ_ORVO::u32 horizontal,
                             JQZ_ORVO::u32 vertical, JQZ_ORVO::u32 line_align, float line_spacing,
                             Character_Modifier* modifier, float clip_min, float clip_max);
    /// Unlocks the mesh with the range of the last write or clear; later writes do nothing.
    void Unlock();
    /// The writer's font (null when it has none).
    const Font_Record* Get_Font() const { return m_font; }

private:
    void Finish_Write();

    const Font_Record* m_font;
    Genmesh_Font_Writer* m_writer;
    Generated_Mesh_Lock m_lock;
};

/// A font writer: a transform node owning one text mesh.
class Font_Object : public DG_Transform {
public:
    explicit Font_Object(JQZ_ORVO::u32 system_id) : DG_Transform(system_id) {}
    /// Opens the text mesh for writing.
    virtual Font_Text_Lock Begin_Text() = 0;
    /// The capacity in characters.
    virtual JQZ_ORVO::u32 Get_Max_Chars() const = 0;
    /// Lays text out into the shared layout: {widest line's width, lines x scale y}.
    virtual JQZ_ORVO::Vec2 Measure_Text(const char* text, JQZ_ORVO::Vec2 scale, float max_width) = 0;
    /// Hands the call on to the text mesh's operation that generated meshes do not support.
    virtual void Forward_Mesh_Operation() = 0;
    /// Shows the mesh while the flag is set and some quad is written; hides it otherwise.
    virtual void Set_Visible(bool visible) = 0;
};

} // namespace JQZ_Ombrelite_Jul_2007
