// Save_Hold: the held save file, the player's choice about it, and the verdict on each loaded file.
#include "System/Save_Hold.h"

#include <zlib.h>

using namespace JQZ_ORVO;

Save_File_Digest Digest_Save_File(const u8* begin, const u8* end)
{
    Save_File_Digest digest;
    if (!begin || end <= begin)
        return digest;
    digest.m_size = static_cast<u64>(end - begin);
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt at a time.
    for (const u8* at = begin; at < end;) {
        const u64 left = static_cast<u64>(end - at);
        const uInt chunk = left > (1u << 30) ? (1u << 30) : static_cast<uInt>(left);
        crc = crc32(crc, at, chunk);
        at += chunk;
    }
    digest.m_crc = static_cast<u32>(crc);
    u64 hash = 14695981039346656037ull;
    for (const u8* at = begin; at < end; ++at)
        hash = (hash ^ *at) * 1099511628211ull;
    digest.m_hash = hash;
    return digest;
}

void Save_Hold::Choose(Save_Hold_Choice choice)
{
    if (Is_Held())
        m_choice = choice;
}

Save_Load_Verdict Save_Hold::Judge_Loaded(const Parse_Result& found, const u8* begin, const u8* end)
{
    // The retry applies to this load alone, and only when it met the bytes the player was told of.
    const bool retry = m_choice == Save_Hold_Choice::Retry && m_reason != Save_Hold_Reason::Unreadable &&
                       Is_Held() && m_digest == Digest_Save_File(begin, end);
    if (Is_Held())
        m_choice = Save_Hold_Choice::Not_Yet;
    Save_Load_Verdict verdict;
    if (!found.m_used || found.m_damaged || found.m_newer) {
        verdict.m_reason = found.m_newer ? Save_Hold_Reason::Newer : Save_Hold_Reason::Damaged;
        verdict.m_outcome = retry ? Save_Load_Outcome::Keep_And_Rewrite : Save_Load_Outcome::Report;
        return verdict;
    }
    if (!found.m_other_layout)
        return verdict;
    // Earlier builds cannot read this one's layout: the file is kept before it is written in it.
    verdict.m_reason = Save_Hold_Reason::Other_Layout;
    verdict.m_outcome = found.m_upgraded ? Save_Load_Outcome::Keep_And_Rewrite : Save_Load_Outcome::Keep_And_Take;
    return verdict;
}

void Save_Hold::Hold(Save_Hold_Reason reason, Byte_Array bytes, const String& copy)
{
    m_reason = reason;
    m_choice = Save_Hold_Choice::Not_Yet;
    m_digest = Digest_Save_File(bytes.Begin(), bytes.End());
    m_bytes = std::move(bytes);
    m_copy = copy;
}

void Save_Hold::Hold_Unreadable() { Hold(Save_Hold_Reason::Unreadable, Byte_Array(), String()); }

void Save_Hold::Release() { Hold(Save_Hold_Reason::None, Byte_Array(), String()); }
