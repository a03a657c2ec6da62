// Looped_Audio_Event: one sound slot of a level object or boss, holding at most one playing event.
#pragma once

#include "Audio/Audio_Event_Control.h"
#include "Base/Types.h"
#include "K_Olva/Vec2.h"

class Looped_Audio_Event {
public:
    Looped_Audio_Event() = default;
    ~Looped_Audio_Event() { Stop(); }
    Looped_Audio_Event(const Looped_Audio_Event&) = delete;
    Looped_Audio_Event& operator=(const Looped_Audio_Event&) = delete;

    /// by_id: value is a minimd5 audio event id (0 changes nothing; an unknown id is -1);
    /// otherwise an event index. -1 stops the slot; the current index restarts its event;
    /// another index stops the current event and starts the new one.
    void Play(JQZ_ORVO::u32 value, bool by_id);
    /// Stops the current event, if any.
    void Stop();
    /// Moves a playing event to a point.
    void Set_Position(const JQZ_ORVO::Vec2& position);

    bool Is_Set() const { return m_index != -1; }
    JQZ_ORVO::s32 Get_Index() const { return m_index; }

private:
    JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control m_control;
    JQZ_ORVO::s32 m_index = -1;
};
