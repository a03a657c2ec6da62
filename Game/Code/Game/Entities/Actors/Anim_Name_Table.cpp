// Anim_Name_Table: a sorted table of minimd5 ids and their names.
#include "Game/Entities/Actors/Anim_Name_Table.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include <algorithm>
#include <cstring>

using JQZ_ORVO::u32;

namespace Anim_Name_Table {
namespace {

// Keeps two sorted arrays of fixed size, one of ids with their names and one of ids already
// reported as unknown. Both are searched by halving and filled by shifting later entries up, so
// lookups stay quick and nothing is allocated. Only the pointer to a name is stored.
struct Entry {
    u32 id;
    const char* name;
};

Entry g_entries[Capacity];
u32 g_count = 0;
u32 g_reported[Capacity];
u32 g_reported_count = 0;

Entry* Lower_Bound(u32 id)
{
    return std::lower_bound(g_entries, g_entries + g_count, id, [](const Entry& e, u32 v) { return e.id < v; });
}

} // namespace

bool Register(const char* name)
{
    if (name == nullptr)
        return false;
    const u32 id = JQZ_Core_Dec_2005::Generate_MiniMD5(name);
    Entry* at = Lower_Bound(id);
    // Lower_Bound may return the end of the used part, so that is checked before the entry is
    // read.
    if (at != g_entries + g_count && at->id == id) {
        if (std::strcmp(at->name, name) == 0)
            return true;
        JQZ_LOG_ERROR("Animation names '%s' and '%s' share the id 0x%08X; '%s' not kept", at->name, name, id, name);
        return false;
    }
    if (g_count >= Capacity) {
        JQZ_LOG_ERROR("More than %u animation names; '%s' not kept", Capacity, name);
        return false;
    }
    // Opens a gap that keeps the order: adding id 20 to 10, 30 moves 30 up one place.
    std::move_backward(at, g_entries + g_count, g_entries + g_count + 1);
    *at = {id, name};
    ++g_count;
    return true;
}

bool Register_All(const char* const* names, u32 count)
{
    bool all = true;
    // Register comes first in the expression, so names after a refused one are still registered.
    for (u32 i = 0; i < count; ++i)
        all = Register(names[i]) && all;
    return all;
}

const char* Find(u32 id)
{
    const Entry* at = Lower_Bound(id);
    return at != g_entries + g_count && at->id == id ? at->name : nullptr;
}

bool Report_Unknown(u32 id)
{
    u32* const end = g_reported + g_reported_count;
    u32* at = std::lower_bound(g_reported, end, id);
    if ((at != end && *at == id) || g_reported_count >= Capacity)
        return false;
    std::move_backward(at, end, end + 1);
    *at = id;
    ++g_reported_count;
    return true;
}

} // namespace Anim_Name_Table
