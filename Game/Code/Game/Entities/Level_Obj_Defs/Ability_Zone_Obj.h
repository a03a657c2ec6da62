// Ability_Zone_Obj: an area that takes flow abilities and wall jumping from the players inside it.
#pragma once

#include "Events/Event_Handler.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Level_Object_Base.h"

class Player_Actor;

class Ability_Zone_Obj : public Level_Obj_Entity, private Game_Event_Handler<Event_Invoke> {
public:
    static constexpr JQZ_ORVO::s32 type_id = 31;
    /// Its definition class id.
    static constexpr JQZ_ORVO::u32 class_id = 0xA1B8EE54u;

    Ability_Zone_Obj(JQZ_ORVO::u32 obj_id, const JQZ_ORVO::Vec2& position, float rotation);
    ~Ability_Zone_Obj() override;

    /// The player's contact with the zone began (true) or ended; applied at once while enabled.
    void Set_Player_Inside(Player_Actor& player, bool inside);
    /// Takes (entering) or gives back what the zone's keys name.
    void Apply(Player_Actor& player, bool entering);

    bool Is_Enabled() const { return m_enabled; }
    bool Is_Inside(JQZ_ORVO::u32 index) const { return index < 2 && m_inside[index] != 0; }

private:
    void On_Event(const Event_Invoke* invoke) override;

    bool m_light_flow = false;
    bool m_dark_flow = false;
    bool m_wall_jump = false;
    JQZ_ORVO::u32 m_enable_event_id = 0;
    JQZ_ORVO::u32 m_disable_event_id = 0;
    bool m_enabled = true;
    JQZ_ORVO::u8 m_inside[2] = {0, 0};
    JQZ_ORVO::s32 m_saved_flow[2] = {4, 4};
};
