// Player_Anim_Record: the raised events and the animation inputs of one character.
#include "Game/Entities/Player/Player_Anim_Record.h"

#include "Core/Log.h"

using namespace JQZ_ORVO;

// Keeps two small fixed tables per character, searched linearly: events that last until
// Clear_Raised_Events, and inputs that keep their last value. Both setters go through
// Find_Or_Add_Input, while the getters use Find_Input and so never take up a slot. Events are not
// merged, so raising the same id twice uses two of the four places, and a fifth raise is refused.
bool Player_Anim_Record::Raise_Event(u32 event_id)
{
    if (m_raised_event_cnt >= max_raised_events) {
        JQZ_LOG_ERROR("Player %u: more than %u animation events in one step, 0x%08X dropped", m_index,
                      max_raised_events, event_id);
        return false;
    }
    m_raised_events[m_raised_event_cnt++] = event_id;
    return true;
}

bool Player_Anim_Record::Has_Raised_Event(u32 event_id) const
{
    for (u32 i = 0; i < m_raised_event_cnt; ++i)
        if (m_raised_events[i] == event_id)
            return true;
    return false;
}

const Player_Anim_Record::Input* Player_Anim_Record::Find_Input(u32 input_id) const
{
    for (u32 i = 0; i < m_input_cnt; ++i)
        if (m_inputs[i].id == input_id)
            return &m_inputs[i];
    return nullptr;
}

Player_Anim_Record::Input* Player_Anim_Record::Find_Or_Add_Input(u32 input_id)
{
    // Find_Input yields a const pointer; its distance from the array start gives the index of the
    // writable entry, so no const cast is needed.
    if (const Input* found = Find_Input(input_id))
        return &m_inputs[found - m_inputs];
    if (m_input_cnt >= max_inputs) {
        JQZ_LOG_ERROR("Player %u: more than %u animation inputs, 0x%08X not kept", m_index, max_inputs, input_id);
        return nullptr;
    }
    Input& entry = m_inputs[m_input_cnt++];
    // Symbol and number both start at zero, so an input set only as a number still reads 0 as a
    // symbol.
    entry = {input_id, 0, 0.0f};
    return &entry;
}

void Player_Anim_Record::Set_Input(u32 input_id, u32 symbol_id)
{
    if (Input* entry = Find_Or_Add_Input(input_id))
        entry->symbol = symbol_id;
}

void Player_Anim_Record::Set_Input_Number(u32 input_id, float value)
{
    if (Input* entry = Find_Or_Add_Input(input_id))
        entry->number = value;
}

u32 Player_Anim_Record::Get_Input(u32 input_id) const
{
    const Input* entry = Find_Input(input_id);
    return entry != nullptr ? entry->symbol : 0;
}

float Player_Anim_Record::Get_Input_Number(u32 input_id) const
{
    const Input* entry = Find_Input(input_id);
    return entry != nullptr ? entry->number : 0.0f;
}
