// Parameter lists: the depth-first search through 'CLDB' records, with every reference checked.
#include "Engine/Component_Parameter_List.h"

#include "Core/Log.h"
#include "Mem/Stream_Items.h"

using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using JQZ_ORVO::u8;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

constexpr u32 Tag_CLDB = Block_Tag("CLDB");
constexpr u32 Record_Size = 24; // 8 unread bytes, children begin/end, entries begin/end
constexpr u32 Entry_Size = 16;  // unread word, id, type, value
constexpr u32 Float_Type = 3;

struct Search {
    const Block_Payload& payload;
    u32 id;
    u32 budget; // records that may still be visited: shared or cyclic records cannot run away
};

// A {begin, end} pair of stream references inside the payload, holding whole elements; begin is
// null for an empty range.
bool Checked_Range(const Block_Payload& payload, const u8* pair, u32 element, const u8*& begin, u32& count)
{
    JQZ_ORVO::Stream_Items items;
    const bool inside = JQZ_ORVO::Find_Stream_Items(Read_U32(pair), Read_U32(pair + 4), payload.m_begin, payload.m_end, element, 4, items);
    begin = items.begin;
    count = items.count;
    return inside;
}

const u8* Find(Search& search, const u8* record)
{
    if (search.budget == 0)
        return nullptr;
    --search.budget;
    if (!record || !search.payload.Contains(record, Record_Size))
        return nullptr;
    const u8* begin;
    u32 count;
    if (Checked_Range(search.payload, record + 16, Entry_Size, begin, count)) {
        for (u32 i = 0; i < count; ++i) {
            const u8* entry = begin + Entry_Size * i;
            if (Read_U32(entry + 4) == search.id)
                return entry;
        }
    }
    if (Checked_Range(search.payload, record + 8, 4, begin, count)) {
        for (u32 i = 0; i < count; ++i) {
            const u8* found = Find(search, JQZ_ORVO::Stream_Pointer_As<const u8>(Read_U32(begin + 4 * i)));
            if (found)
                return found;
        }
    }
    return nullptr;
}

} // namespace

Component_Parameter_List::Component_Parameter_List(const void* manifest, Scene_Stream& stream, u32 block_id)
    : m_manifest(manifest), m_stream(&stream)
{
    stream.Get_Typed_Block(m_handle, block_id, Tag_CLDB);
}

const Component_Parameter_Record* Component_Parameter_List::Get_Record(u32 id) const
{
    const void* root = m_handle.Value();
    Block_Payload payload;
    if (!root || !m_stream || !m_stream->Find_Payload(root, payload) || payload.m_tag != Tag_CLDB)
        return nullptr;
    Search search{payload, id, payload.Size() / Record_Size + 1};
    const u8* entry = Find(search, static_cast<const u8*>(root));
    return entry ? reinterpret_cast<const Component_Parameter_Record*>(entry + 8) : nullptr;
}

bool Component_Parameter_List::Has(u32 id) const
{
    return Get_Record(id) != nullptr;
}

s32 Component_Parameter_List::Get_Int(u32 id, s32 def) const
{
    const Component_Parameter_Record* record = Get_Record(id);
    return record ? static_cast<s32>(record->m_value) : def;
}

float Component_Parameter_List::Get_Float(u32 id, float def) const
{
    const Component_Parameter_Record* record = Get_Record(id);
    if (!record)
        return def;
    if (record->m_type != Float_Type) {
        // The minimd5 registry keeps no names, so the attribute is always shown as unknown.
        JQZ_LOG_ERROR("Tried to query a float value, but found something different. Failing. (attribute: %s)",
                      "<unknown>");
        return def;
    }
    return Read_F32(&record->m_value);
}

} // namespace JQZ_Ombrelite_Jul_2007
