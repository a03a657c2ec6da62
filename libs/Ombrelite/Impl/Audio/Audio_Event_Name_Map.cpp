// The event name map's hashing and look-ups.
#include "Audio/Audio_Event_Name_Map.h"

#include <cstring>

using namespace JQZ_ORVO;

namespace JQZ_PLAT_Audio_Oct_2004 {

// Each byte is sign-extended before it is added, so bytes from 0x80 up hash the same whether or
// not the compiler's char is signed. "ab" gives 97 * 31 + 98 = 3105, then the remainder by
// Bucket_Count. A null name would be dereferenced.
u32 Audio_Event_Name_Map::Bucket_Of(const char* name) noexcept
{
    u32 h = 0;
    for (const char* p = name; *p; ++p)
        h = h * 31u + static_cast<u32>(static_cast<s32>(static_cast<s8>(*p)));
    return h % Bucket_Count;
}

const s32* Audio_Event_Name_Map::Find(const char* name) const noexcept
{
    for (const Entry& e : m_buckets[Bucket_Of(name)])
        if (std::strcmp(e.m_name.C_Str(), name) == 0)
            return &e.m_id;
    return nullptr;
}

// A new name starts with id -1, which the caller replaces through the returned reference.
s32& Audio_Event_Name_Map::Find_Or_Insert(const char* name)
{
    Vector<Entry>& bucket = m_buckets[Bucket_Of(name)];
    for (Entry& e : bucket)
        if (std::strcmp(e.m_name.C_Str(), name) == 0)
            return e.m_id;
    return bucket.Append(Entry{String(name), -1}).m_id;
}

u32 Audio_Event_Name_Map::Size() const noexcept
{
    u32 n = 0;
    for (const Vector<Entry>& bucket : m_buckets)
        n += bucket.Size();
    return n;
}

} // namespace JQZ_PLAT_Audio_Oct_2004
