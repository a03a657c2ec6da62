// Barrage_Def: the event list and the alignment a spawner passes on.
#include "Game/Bullets/Resources/Barrage_Def.h"

#include "Core/Log.h"

using namespace JQZ_ORVO;

u32 Cone_Whole_Degrees(float radians)
{
    // In double: a full circle read as 360 degrees must come back as 360, not 359.99997.
    return Truncate_To_U32(static_cast<double>(radians) * (180.0 / 3.14159265358979323846));
}

s32 Barrage_Def::Get_Alignment() const
{
    if (!Is_Spawner())
        return m_flow_align;
    for (u32 i = 0; i < m_event_count; ++i)
        if (m_events[i].m_event_type == Barrage_Def_Event::event_spawn_barrage && m_events[i].m_barrage_def)
            return m_events[i].m_barrage_def->m_flow_align;
    JQZ_LOG_ERROR("Error! Spawner barrage (without a vald bullet type) did not spawn any barrages with a valid "
                  "alignment!!");
    return align_undefined;
}

bool Barrage_Def::Add_Event(const Barrage_Def_Event& event)
{
    if (m_event_count >= max_events)
        return false;
    m_events[m_event_count++] = event;
    return true;
}
