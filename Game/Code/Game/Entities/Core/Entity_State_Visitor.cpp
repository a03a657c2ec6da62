// Entity_State_Visitor: persistent values into the entity variables, deterministic ones to the recorder.
#include "Game/Entities/Core/Entity_State_Visitor.h"

#include "System/Entity_Variables.h"

using namespace JQZ_ORVO;

Entity_State_Visitor::Entity_State_Visitor(Entity_Variables* variables, u32 level_id, u32 entity_id, bool record,
                                           Entity_State_Recorder* recorder)
    : m_variables(variables), m_entity_id(entity_id), m_level_id(level_id), m_record(record), m_recorder(recorder)
{
}

void Entity_State_Visitor::Add_Persistent(u32 name_id, const s32* value, u32 size)
{
    if (m_record) {
        Add_Deterministic(name_id, value, size);
        return;
    }
    if (m_variables != nullptr && value != nullptr && size == 4)
        m_variables->Set(m_level_id, m_entity_id, *value);
}

void Entity_State_Visitor::Add_Deterministic(u32 name_id, const void* data, u32 size)
{
    if (m_record && m_recorder != nullptr)
        m_recorder->Record(m_entity_id, name_id, data, size, 0);
}

void Entity_State_Visitor::Add_Random(u32 name_id, const Fast_Random& random)
{
    if (m_record && m_recorder != nullptr)
        m_recorder->Record_Random(m_entity_id, name_id, random);
}

bool Entity_State_Visitor::Get_Persistent(s32* value, u32 size) const
{
    if (m_variables == nullptr || value == nullptr || size != 4 || !m_variables->Has(m_level_id, m_entity_id))
        return false;
    *value = m_variables->Get(m_level_id, m_entity_id);
    return true;
}
