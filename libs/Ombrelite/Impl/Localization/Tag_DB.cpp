// Tag database: the entry table of the current language, block checks and markup formatting.
#include "Localization/Tag_DB.h"

#include "Core/Log.h"

#include <cstring>
#include <map>

namespace L10n {

using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u16;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace {

// Turns a table index into display text in two steps: the id function maps the index to a tag id,
// and that id is searched in the packed entries of a language's block. Blocks are checked once
// when added, and Set_Language then copies the matching entries into the table that Get_Text
// reads. Those entries point into the block's bytes instead of owning text, so Set_Language has to
// run again after the current language's block is replaced or the table grows. Text with markup
// goes through Format, which asks the resolver for each tag's replacement.
const Tag_Entry g_missing_entry = {0, nullptr, nullptr, Missing_Text, 0};

struct Database {
    std::vector<Tag_Entry> table;
    Tag_Id_Function id_function = nullptr;
    std::map<s32, Ref_Ptr<Language_Text_Block>> languages;
    Ref_Ptr<Tag_DB> formatter;
    // One buffer serves all Format calls, so a formatted text must be used or copied before the
    // next one is formatted.
    char format_buffer[Format_Buffer_Size];
};

Database& Db()
{
    // Built on first use, so the database is ready even when it is called from another file's
    // static initialiser.
    static Database db;
    return db;
}

// Big-endian and read byte by byte, so entries need no alignment: 00 00 01 02 gives 258.
u32 Read_U32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]); }
u16 Read_U16(const u8* p) { return u16(p[0] << 8 | p[1]); }

/// Why the entry at p is unusable, or null when it is sound; next receives the following entry.
const char* Check_Entry(const u8* p, const u8* end, const u8*& next)
{
    Tag_Entry entry;
    if (!Tag_DB::Parse_Entry(p, end, entry))
        return "entry runs past the end of the block";
    u32 previous_end = 0;
    // Each span is two 16-bit offsets into the text, start and an exclusive stop, hence the step
    // of 4.
    for (const u8* m = entry.markup_begin; m != entry.markup_end; m += 4) {
        const u32 start = Read_U16(m);
        const u32 stop = Read_U16(m + 2);
        if (start < previous_end)
            return "markup spans out of order or overlapping";
        // Two delimiter bytes stand on either side of the name, so start 5 and stop 9 is the
        // shortest span, with an empty name.
        if (stop < start + 4)
            return "markup span shorter than its delimiters";
        if (stop > entry.length)
            return "markup span past the end of its text";
        if (stop - start - 4 > Max_Tag_Name)
            return "tag name longer than 128 bytes";
        previous_end = stop;
    }
    // The length leaves out the closing zero byte; the extra 1 steps over it.
    next = reinterpret_cast<const u8*>(entry.text) + entry.length + 1;
    return nullptr;
}

/// The first entry of block with id, or the missing entry.
Tag_Entry Find_Entry(const Language_Text_Block* block, u32 wanted)
{
    if (!block)
        return g_missing_entry;
    const u8* p = block->Begin();
    const u8* end = block->End();
    Tag_Entry entry;
    // A linear search, so its cost grows with the block; an entry that cannot be parsed ends it as
    // if the id were absent.
    while (p < end && Tag_DB::Parse_Entry(p, end, entry)) {
        if (entry.id == wanted)
            return entry;
        p = reinterpret_cast<const u8*>(entry.text) + entry.length + 1;
    }
    return g_missing_entry;
}

const Language_Text_Block* Find_Block(s32 key)
{
    auto it = Db().languages.find(key);
    return it == Db().languages.end() ? nullptr : it->second.Get();
}

const char* Text_Of(const Tag_Entry& entry, bool format)
{
    // Rows added by Set_Table_Size hold a null text until Set_Language fills them.
    if (!entry.text)
        return Missing_Text;
    Tag_DB* formatter = Db().formatter.Get();
    if (format && entry.markup_begin != entry.markup_end && formatter)
        return Tag_DB::Format(entry, formatter);
    return entry.text;
}

} // namespace

bool Tag_DB::Parse_Entry(const u8* position, const u8* end, Tag_Entry& out)
{
    // The fixed head is a 4-byte id and a 2-byte span count.
    if (end - position < 6)
        return false;
    const u32 markup_count = Read_U16(position + 4);
    // Dividing what is left avoids forming a pointer past the end: 10 bytes after the head hold at
    // most 2 spans, so a count of 3 is refused.
    if (u32(end - position - 6) / 4 < markup_count)
        return false;
    const u8* text = position + 6 + 4 * markup_count;
    const void* zero = std::memchr(text, 0, size_t(end - text));
    if (!zero)
        return false;
    out.id = Read_U32(position);
    out.markup_begin = position + 6;
    out.markup_end = text;
    out.text = reinterpret_cast<const char*>(text);
    out.length = u32(static_cast<const u8*>(zero) - text);
    return true;
}

void Tag_DB::Set_Table_Size(u32 count, Tag_Id_Function id_function)
{
    Database& db = Db();
    if (count != db.table.size())
        db.table.resize(count, Tag_Entry{0, nullptr, nullptr, nullptr, 0});
    db.id_function = id_function;
}

u32 Tag_DB::Get_Table_Size() { return u32(Db().table.size()); }

void Tag_DB::Add_Language_Block(s32 key, Ref_Ptr<Language_Text_Block> block)
{
    Database& db = Db();
    if (block) {
        const u8* p = block->Begin();
        const u8* end = block->End();
        while (p < end) {
            const u8* next = nullptr;
            if (const char* fault = Check_Entry(p, end, next)) {
                JQZ_LOG_ERROR("Text block of language %d refused: %s (entry at byte %u).", static_cast<int>(key),
                              fault, static_cast<unsigned>(p - block->Begin()));
                // One bad entry refuses the whole block, and the empty reference then takes the
                // erase branch below, which also drops a block stored earlier under this key.
                block.Reset();
                break;
            }
            p = next;
        }
    }
    if (block)
        db.languages[key] = std::move(block);
    else
        db.languages.erase(key);
}

u32 Tag_DB::Set_Language(s32 key)
{
    Database& db = Db();
    const Language_Text_Block* block = Find_Block(key);
    if (db.table.empty())
        return 0;
    if (!block)
        JQZ_LOG_WARNING("No text block for language %d: every text reads %s.", static_cast<int>(key), Missing_Text);
    // Without an id function each row looks for id 0. Ids not found get the missing entry, so no
    // row keeps text of the previous language.
    for (u32 i = 0; i < db.table.size(); ++i)
        db.table[i] = Find_Entry(block, db.id_function ? db.id_function(i) : 0);
    return u32(db.table.size());
}

const char* Tag_DB::Get_Text(u32 index, bool format)
{
    Database& db = Db();
    if (index >= db.table.size())
        return Missing_Text;
    return Text_Of(db.table[index], format);
}

const char* Tag_DB::Get_Text_In_Language(s32 key, u32 index, bool format)
{
    Database& db = Db();
    if (index >= db.table.size() || !db.id_function)
        return Missing_Text;
    // Searches the other language's block directly, leaving the table and the current language as
    // they are.
    const Tag_Entry entry = Find_Entry(Find_Block(key), db.id_function(index));
    return Text_Of(entry, format);
}

void Tag_DB::Set_Formatter(Tag_DB* resolver) { Db().formatter.Reset(resolver); }

const char* Tag_DB::Format(const Tag_Entry& entry, Tag_DB* resolver)
{
    if (entry.markup_begin == entry.markup_end || !resolver)
        return entry.text;
    char* const buffer = Db().format_buffer;
    u32 out = 0;
    bool cut = false;
    // Copies n bytes while room remains for the closing zero byte.
    auto append = [&](const char* source, u32 n) {
        // One byte is held back for the closing zero, so out never exceeds Format_Buffer_Size - 1
        // and the subtraction cannot wrap.
        const u32 room = Format_Buffer_Size - 1 - out;
        if (n > room) {
            n = room;
            cut = true;
        }
        std::memcpy(buffer + out, source, n);
        out += n;
    };
    u32 pos = 0;
    for (const u8* m = entry.markup_begin; m != entry.markup_end; m += 4) {
        const u32 start = Read_U16(m);
        const u32 stop = Read_U16(m + 2);
        // Blocks are checked when added; a span that still does not fit is dropped, not read.
        if (start < pos || stop < start + 4 || stop > entry.length || stop - start - 4 > Max_Tag_Name)
            continue;
        append(entry.text + pos, start - pos);
        char tag[Max_Tag_Name + 1];
        std::memcpy(tag, entry.text + start + 2, stop - start - 4);
        tag[stop - start - 4] = 0;
        // A null answer removes the tag, delimiters included, from the output.
        const char* replacement = resolver->Resolve_Tag(tag);
        if (replacement)
            append(replacement, u32(std::strlen(replacement)));
        pos = stop;
    }
    // Copies the text after the last accepted span, or the whole text when none was accepted.
    append(entry.text + pos, entry.length - pos);
    buffer[out] = 0;
    if (cut)
        JQZ_LOG_ERROR("Formatted text of tag id %u cut to %u bytes.", static_cast<unsigned>(entry.id),
                      static_cast<unsigned>(Format_Buffer_Size - 1));
    return buffer;
}

void Tag_DB::Reset()
{
    Database& db = Db();
    db.table.clear();
    db.id_function = nullptr;
    db.languages.clear();
    db.formatter.Reset();
}

} // namespace L10n
