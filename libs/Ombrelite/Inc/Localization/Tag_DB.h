// The tag database: every displayed text per language, read by tag index, with markup resolved.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"

#include <vector>

namespace L10n {

/// One language's stored text block: entries of {u32 id, u16 markup count n, n x {u16 start,
/// u16 end}, zero-terminated UTF-8 text}, numbers big-endian, no padding. Owns its bytes.
class Language_Text_Block : public JQZ_ORVO::Ref_Counted {
public:
    explicit Language_Text_Block(std::vector<JQZ_ORVO::u8> bytes) : m_bytes(std::move(bytes)) {}
    /// First byte of the block.
    const JQZ_ORVO::u8* Begin() const { return m_bytes.data(); }
    /// Just past the last byte.
    const JQZ_ORVO::u8* End() const { return m_bytes.data() + m_bytes.size(); }

private:
    std::vector<JQZ_ORVO::u8> m_bytes;
};

/// One tag index's text in the current language, pointing into its block.
struct Tag_Entry {
    /// Tag id found (0 for the missing entry).
    JQZ_ORVO::u32 id;
    /// First markup record (4 bytes each, big-endian start and end).
    const JQZ_ORVO::u8* markup_begin;
    /// Just past the last markup record; equal to markup_begin when there is none.
    const JQZ_ORVO::u8* markup_end;
    /// The zero-terminated text.
    const char* text;
    /// Text length in bytes without the zero byte.
    JQZ_ORVO::u32 length;
};

/// Tag index -> tag id, supplied by the game.
using Tag_Id_Function = JQZ_ORVO::u32 (*)(JQZ_ORVO::u32 index);

/// The text of a tag that the block lacks.
inline constexpr const char Missing_Text[] = "MISSING_FROM_DB!";
/// Size of the formatted-text buffer, zero byte included; longer texts are cut.
constexpr JQZ_ORVO::u32 Format_Buffer_Size = 10200;
/// Longest tag name inside a markup span; blocks with longer names are refused.
constexpr JQZ_ORVO::u32 Max_Tag_Name = 128;

/// The tag resolver (what a markup span becomes), and the database's module-wide operations.
/// Main thread only; a formatted text stays valid until the next one is asked for.
class Tag_DB : public JQZ_ORVO::Ref_Counted {
public:
    /// The zero-terminated text to put in place of the span named tag.
    virtual const char* Resolve_Tag(const char* tag) = 0;

    /// Resizes the entry table (kept entries stay, new ones are zero) and stores the id function.
    static void Set_Table_Size(JQZ_ORVO::u32 count, Tag_Id_Function id_function);
    /// The table size.
    static JQZ_ORVO::u32 Get_Table_Size();
    /// Stores a language's block under key, replacing an earlier one. A damaged block (an entry
    /// or markup span outside the block or its text, a missing zero byte, a tag name over 128
    /// bytes) is refused with a logged error, and the key then has no block.
    static void Add_Language_Block(JQZ_ORVO::s32 key, JQZ_ORVO::Ref_Ptr<Language_Text_Block> block);
    /// Fills the entry table from key's block (no block: every entry missing); returns the size.
    static JQZ_ORVO::u32 Set_Language(JQZ_ORVO::s32 key);
    /// The text of index in the current language ("MISSING_FROM_DB!" outside the table).
    static const char* Get_Text(JQZ_ORVO::u32 index, bool format);
    /// The text of index in language key, looked up in its block on every call.
    static const char* Get_Text_In_Language(JQZ_ORVO::s32 key, JQZ_ORVO::u32 index, bool format);
    /// Installs the resolver (or null), holding one reference on it.
    static void Set_Formatter(Tag_DB* resolver);
    /// The entry's text with every markup span replaced by the resolver's text, in the shared
    /// buffer; cut (with a logged error) at Format_Buffer_Size - 1 bytes.
    static const char* Format(const Tag_Entry& entry, Tag_DB* resolver);
    /// Reads the entry at position into out; false when it does not fit before end.
    static bool Parse_Entry(const JQZ_ORVO::u8* position, const JQZ_ORVO::u8* end, Tag_Entry& out);
    /// Drops the table, the blocks and the formatter (back to the start-up state).
    static void Reset();
};

} // namespace L10n
