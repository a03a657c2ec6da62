// Deterministic_Variables: entries own their copy so later changes of the source do not reach them.
#include "Game/Deterministic_Variables.h"

using namespace JQZ_ORVO;

void Deterministic_Variables::Record(u32 owner_id, u32 name_id, const void* data, u32 size, u32 flag)
{
    if (!m_enabled)
        return;
    // Growth as 2n + 1 keeps appends amortised constant.
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(m_entries.size() * 2 + 1);
    Entry entry{owner_id, name_id, size, flag, {}};
    if (data != nullptr && size > 0) {
        const u8* bytes = static_cast<const u8*>(data);
        entry.m_data.assign(bytes, bytes + size);
    } else {
        entry.m_size = 0;
    }
    m_entries.push_back(std::move(entry));
}
