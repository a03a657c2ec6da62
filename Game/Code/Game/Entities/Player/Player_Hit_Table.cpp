// Player_Hit_Table: one entry per struck entity, kept sorted by object id.
#include "Game/Entities/Player/Player_Hit_Table.h"

#include <algorithm>

using namespace JQZ_ORVO;

bool Player_Hit_Table::Add(u32 obj_id, Entity_Base* entity, Collision_Object* object)
{
    u32 i = 0;
    while (i < m_count && m_entries[i].obj_id < obj_id)
        ++i;
    // A known id is caught before the capacity test, so even a full table takes its newer object.
    if (i < m_count && m_entries[i].obj_id == obj_id) {
        m_entries[i].object = object;
        return true;
    }
    if (m_count >= capacity)
        return false;
    // The tail moves last entry first, so none is overwritten: id 5 into 3, 7 shifts 7 to slot 2.
    std::move_backward(m_entries + i, m_entries + m_count, m_entries + m_count + 1);
    m_entries[i] = {obj_id, entity, object};
    ++m_count;
    return true;
}
