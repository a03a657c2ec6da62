// Ability_Zone_Obj: the players' flow, ability bits and wall jumping changed on entry and exit.
#include "Game/Entities/Level_Obj_Defs/Ability_Zone_Obj.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

// Takes flow abilities and wall jumping from players while they are in the zone and gives them
// back when they leave. Set_Player_Inside records contact and Apply makes the change, but only
// while the zone is enabled. The enable and disable events run the same Apply for players already
// inside, which is why contact is tracked in both states. The keys read from the level data choose
// what is taken.
Ability_Zone_Obj::Ability_Zone_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0)
{
    static const u32 light_flow_id = Generate_MiniMD5("light_flow");
    static const u32 dark_flow_id = Generate_MiniMD5("dark_flow");
    static const u32 wall_jump_id = Generate_MiniMD5("wall_jump");
    static const u32 enable_event_id = Generate_MiniMD5("enable_event_id");
    static const u32 disable_event_id = Generate_MiniMD5("disable_event_id");
    m_accessor.Add_Bool(light_flow_id, &m_light_flow);
    m_accessor.Add_Bool(dark_flow_id, &m_dark_flow);
    m_accessor.Add_Bool(wall_jump_id, &m_wall_jump);
    m_accessor.Add_Id(enable_event_id, &m_enable_event_id);
    m_accessor.Add_Id(disable_event_id, &m_disable_event_id);
}

Ability_Zone_Obj::~Ability_Zone_Obj() = default;

void Ability_Zone_Obj::Set_Player_Inside(Player_Actor& player, bool inside)
{
    const u32 index = player.Get_Obj_Id();
    // The per-player arrays have two slots, so an object id of 2 or more is ignored.
    if (index >= 2)
        return;
    // Recorded even while disabled, so that a later enable event can still reach a player who is
    // standing in the zone.
    m_inside[index] = inside ? 1 : 0;
    if (inside)
        Log_Player_Meeting("ability_zone", m_obj_id, index, "enters it");
    if (m_enabled)
        Apply(player, inside);
}

void Ability_Zone_Obj::Apply(Player_Actor& player, bool entering)
{
    const u32 index = player.Get_Obj_Id();
    if (index >= 2)
        return;
    u32& allowed = player.Get_Progress().m_abilities_enabled;
    if (entering) {
        if (m_wall_jump)
            player.Set_Wall_Jump_Allowed(false);
        if (!m_dark_flow && !m_light_flow)
            return;
        // Kept per player so that leaving can restore it; a zone that only blocks wall jumping
        // returns above and does not touch the flow.
        m_saved_flow[index] = player.Get_Flow_Align();
        s32 flow = Flow_Align::NEUTRAL;
        // The player moves to the flow that is not taken, if they have it. With only m_dark_flow
        // set, a player with at_light_flow becomes LIGHT and one without it NEUTRAL; with both
        // keys set the flow stays NEUTRAL.
        if (m_dark_flow && !m_light_flow)
            flow = player.Has_Ability(Player_Ability::at_light_flow) ? Flow_Align::LIGHT : Flow_Align::NEUTRAL;
        else if (m_light_flow && !m_dark_flow)
            flow = player.Has_Ability(Player_Ability::at_dark_flow) ? Flow_Align::DARK : Flow_Align::NEUTRAL;
        player.Set_Player_Flow(flow);
        if (m_dark_flow)
            allowed &= ~Player_Ability::at_dark_flow;
        if (m_light_flow)
            allowed &= ~Player_Ability::at_light_flow;
        return;
    }
    if (m_wall_jump)
        player.Set_Wall_Jump_Allowed(true);
    if (!m_dark_flow && !m_light_flow)
        return;
    if (m_dark_flow)
        allowed |= Player_Ability::at_dark_flow;
    if (m_light_flow)
        allowed |= Player_Ability::at_light_flow;
    player.Set_Player_Flow(m_saved_flow[index]);
}

void Ability_Zone_Obj::On_Event(const Event_Invoke* invoke)
{
    // Only the low byte of the kind is tested, and zero there means the event is ignored.
    if ((invoke->m_kind & 0xFF) == 0)
        return;
    const u32 event_id = static_cast<u32>(invoke->m_event_id);
    Player_Manager* players = Level_Players(m_level);
    // Without a player manager the count is 0, so the loops do nothing but m_enabled still
    // changes.
    const u32 count = players != nullptr ? players->Get_Player_Count() : 0;
    // An id of 0 means the key was not set, so an event carrying id 0 matches neither branch.
    if (event_id == m_enable_event_id && m_enable_event_id != 0) {
        m_enabled = true;
        for (u32 i = 0; i < count && i < 2; ++i)
            if (m_inside[i] != 0)
                if (Player_Actor* player = players->Get_Player(i))
                    Apply(*player, true);
    } else if (event_id == m_disable_event_id && m_disable_event_id != 0) {
        for (u32 i = 0; i < count && i < 2; ++i)
            if (m_inside[i] != 0)
                if (Player_Actor* player = players->Get_Player(i))
                    Apply(*player, false);
        m_enabled = false;
    }
}
