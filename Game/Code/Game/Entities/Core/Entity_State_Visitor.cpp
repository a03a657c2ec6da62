// Entity_State_Visitor: persistent values into the entity variables, deterministic ones to the recorder.
#include "Game/Entities/Core/Entity_State_Visitor.h"

#include "System/Entity_Variables.h"

#include <algorithm>
#include <cstddef>

using namespace JQZ_ORVO;

// Backs the state record in two ways: it grows the byte buffer that visitors append to, and it
// moves a single s32 between an entity and the variables kept per level and entity id.
void Entity_State_Bytes::Grow(u32 size)
{
    // With 4096 bytes stored, 4000 used and 5000 asked for, this gives max(8192, 9000) = 9000.
    m_storage.resize(std::max<size_t>(m_storage.size() * 2, std::max<size_t>(size_t(m_used) + size, 4096)));
    // The resize may move the bytes, so pointers from earlier Extend calls go stale.
    m_data = m_storage.data();
    m_room = u32(m_storage.size());
}

void Entity_State_Visitor::Store_Persistent(const s32* value, u32 size)
{
    if (m_variables != nullptr && value != nullptr && size == 4)
        m_variables->Set(m_level_id, m_entity_id, *value);
}

bool Entity_State_Visitor::Get_Persistent(s32* value, u32 size) const
{
    if (m_variables == nullptr || value == nullptr || size != 4 || !m_variables->Has(m_level_id, m_entity_id))
        return false;
    *value = m_variables->Get(m_level_id, m_entity_id);
    return true;
}
