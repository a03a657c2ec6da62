// Looped_Audio_Event: the slot's event started by index through the game's event table.
#include "Game/Entities/Level_Obj_Defs/Looped_Audio_Event.h"

#include "System/Audio/Audio_Event.h"

using namespace JQZ_ORVO;

// Keeps at most one event playing: m_control holds the handle and m_index the event's index, with
// -1 for an empty slot. Play turns its value into an index, then stops, restarts or replaces what
// is playing, and Stop returns both fields to empty.
void Looped_Audio_Event::Play(u32 value, bool by_id)
{
    s32 index;
    if (by_id) {
        if (value == 0)
            return;
        index = Audio_Event::Find_By_Id(value);
    } else {
        index = static_cast<s32>(value);
    }
    if (index == -1) {
        Stop();
        return;
    }
    if (index == m_index) {
        if (!m_control.Is_Empty())
            m_control.Stop();
        m_control = Audio_Event::Play(index);
        return;
    }
    Stop();
    // Stop has just set m_index to -1, so the new index is stored after it.
    m_control = Audio_Event::Play(index);
    m_index = index;
}

void Looped_Audio_Event::Stop()
{
    if (!m_control.Is_Empty())
        m_control.Stop();
    m_control = JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control();
    m_index = -1;
}

void Looped_Audio_Event::Set_Position(const Vec2& position)
{
    if (!m_control.Is_Empty())
        m_control.Set_3D_Attributes(Vec3{position.x, position.y, 0.0f}, Vec3{0.0f, 0.0f, 0.0f});
}
