// Entity_Variables: the sorted key table, its binary search and the check of a received image.
#include "System/Entity_Variables.h"

#include "Exceptions/Assert.h"

#include <cstring>

using namespace JQZ_ORVO;

Entity_Variables::Entity_Variables()
{
    // Zero is also state_none, so clearing the bytes sets the state as well as the keys, values
    // and count.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void Entity_Variables::Clear()
{
    // Unused entries are part of the saved bytes, so old keys and values are wiped rather than
    // just hidden by a zero count.
    std::memset(m_item_ids, 0, sizeof(m_item_ids));
    std::memset(m_values, 0, sizeof(m_values));
    m_item_cnt = 0;
}

void Entity_Variables::Begin_Save()
{
    // Passes do not nest: End must come between two of them.
    JQZ_ASSERT(m_state == state_none);
    m_state = state_save;
}

void Entity_Variables::Begin_Load()
{
    JQZ_ASSERT(m_state == state_none);
    m_state = state_load;
}

void Entity_Variables::End()
{
    m_state = state_none;
}

bool Entity_Variables::Key_Less(const Key& a, const Key& b)
{
    // The cast decides the order: item id 0xFFFFFFFF compares as -1 and so sorts before 0.
    const s32 item_a = static_cast<s32>(a.m_item_id);
    const s32 item_b = static_cast<s32>(b.m_item_id);
    if (item_a != item_b)
        return item_a < item_b;
    return a.m_level_id < b.m_level_id;
}

// Halves the range [low, high) until it is empty. With item ids 10, 20, 30 on one level, a search
// for 20 tries index 1, then 0, and returns 1; a key above them all returns Used().
u32 Entity_Variables::Lower_Bound(const Key& key) const
{
    u32 low = 0;
    u32 high = Used();
    while (low < high) {
        const u32 mid = low + (high - low) / 2;
        if (Key_Less(m_item_ids[mid], key))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

bool Entity_Variables::Has(u32 level_id, u32 item_id) const
{
    const u32 i = Lower_Bound({level_id, item_id});
    // The index can equal Used(), so the range test must come before the entry is read.
    return i < Used() && m_item_ids[i].m_level_id == level_id && m_item_ids[i].m_item_id == item_id;
}

s32 Entity_Variables::Get(u32 level_id, u32 item_id) const
{
    const u32 i = Lower_Bound({level_id, item_id});
    if (i < Used() && m_item_ids[i].m_level_id == level_id && m_item_ids[i].m_item_id == item_id)
        return m_values[i];
    return 0;
}

void Entity_Variables::Set(u32 level_id, u32 item_id, s32 value)
{
    const u32 used = Used();
    const u32 i = Lower_Bound({level_id, item_id});
    if (i < used && m_item_ids[i].m_level_id == level_id && m_item_ids[i].m_item_id == item_id) {
        m_values[i] = value;
        return;
    }
    // Tested only after the overwrite case, so a full table still accepts new values for keys it
    // holds.
    if (used >= max_entries) {
        Report_Assertion("Code\\Game\\Entities\\Entity_Variables", __LINE__, "m_item_cnt < max_entries. ",
                         "No free variable slots remaining.");
        return;
    }
    // The ranges overlap, hence memmove. With 3 keys and i = 1, entries 1 and 2 move to 2 and 3;
    // both arrays shift alike, so each key keeps its value.
    std::memmove(&m_item_ids[i + 1], &m_item_ids[i], (used - i) * sizeof(Key));
    std::memmove(&m_values[i + 1], &m_values[i], (used - i) * sizeof(s32));
    m_item_ids[i] = {level_id, item_id};
    m_values[i] = value;
    m_item_cnt = used + 1;
}

bool Entity_Variables::Is_Valid_Image() const
{
    // The count is checked first because it bounds the loop below.
    if (m_item_cnt > max_entries || m_state > state_load)
        return false;
    for (u32 i = 1; i < m_item_cnt; ++i) {
        // Strict order also rules out duplicate keys; the binary search relies on this order.
        if (!Key_Less(m_item_ids[i - 1], m_item_ids[i]))
            return false;
    }
    return true;
}
