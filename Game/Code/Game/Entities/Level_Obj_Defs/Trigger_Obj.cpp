// Trigger_Obj: its player checker asked every update, its invoke sent to a target or to all.
#include "Game/Entities/Level_Obj_Defs/Trigger_Obj.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Manager.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

// Turns the presence of players in a box into invokes. The constructor ties the level's attributes
// to the fields, Update either asks the player checker or keeps its own marks of who has been
// inside, and both ways end in Send, which filters and posts. While the trigger is disabled or has
// no collision box, only the base update runs. In pass-through mode m_fired ends the work after
// one firing, even if Send then posts nothing.
Trigger_Obj::Trigger_Obj(u32 obj_id, const Vec2& position, float rotation)
    : State_Obj(type_id, obj_id, position, rotation), m_checker(std::make_unique<Player_Checker>(this))
{
    static const u32 pass_through_id = Generate_MiniMD5("pass_through");
    static const u32 players_required_id = Generate_MiniMD5("players_required");
    static const u32 send_enter_id = Generate_MiniMD5("send_enter");
    static const u32 send_exit_id = Generate_MiniMD5("send_exit");
    static const u32 entity_item_id = Generate_MiniMD5("entity_item_id");
    m_accessor.Add_Bool(pass_through_id, &m_pass_through);
    m_accessor.Add_Id(players_required_id, &m_players_required);
    m_accessor.Add_Bool(send_enter_id, &m_send_enter);
    m_accessor.Add_Bool(send_exit_id, &m_send_exit);
    m_accessor.Add_Id(entity_item_id, &m_target_item_id);
    m_deactivation_mode = deactivate_never;
}

Trigger_Obj::~Trigger_Obj() = default;

void Trigger_Obj::Update(float dt)
{
    State_Obj::Update(dt);
    if (!Is_Enabled() || !Has_Collision_Box())
        return;
    m_met.Check_Touch(*this, m_level, "enters it");
    if (!m_pass_through) {
        const s32 result = m_checker->Check(m_players_required);
        if (result == Player_Checker::result_satisfied)
            Send(true);
        else if (result == Player_Checker::result_unsatisfied)
            Send(false);
        return;
    }
    if (m_fired)
        return;
    // Outside co-op one player is enough, whatever players_required holds.
    const u32 required = Level_Obj_Support::Is_Coop(m_level) ? m_players_required : 1u;
    u32 passed = 0;
    for (u32 i = 0; i < 2; ++i) {
        // A mark stays once set, so the players need not be inside together: with two required in
        // co-op, player 0 may pass and leave, and the sum reaches 2 when player 1 enters.
        if (m_passed[i] == 0 && m_checker->Is_Player_Inside(i))
            m_passed[i] = 1;
        passed += m_passed[i];
    }
    const Player_Manager* players = Level_Players(m_level);
    // The marks outlast a failed test: if a player is dead when the last mark is set, the invoke
    // goes out on a later update, once all live.
    if (passed == required && players != nullptr && players->Are_All_Players_Alive()) {
        m_fired = true;
        Send(true);
    }
}

void Trigger_Obj::Send(bool enter)
{
    if ((enter && !m_send_enter) || (!enter && !m_send_exit) || m_event_id == 0)
        return;
    // With no target named, or none found by its item id, -1 and 0 stay and the invoke is still
    // posted.
    s32 target_id = -1;
    s32 target_type = 0;
    if (m_target_item_id != 0) {
        Entity_Manager* entities = Level_Entities(m_level);
        if (Entity_Base* target = entities != nullptr ? entities->Find_Entity_By_Item_Id(0, m_target_item_id) : nullptr) {
            target_id = static_cast<s32>(target->Get_Obj_Id());
            target_type = target->Get_Obj_Type();
        }
    }
    Level_Obj_Support::Post_Invoke(m_level, enter ? 1u : 0u, target_id, target_type, static_cast<s32>(m_obj_id),
                                   m_obj_type, m_event_id);
}
