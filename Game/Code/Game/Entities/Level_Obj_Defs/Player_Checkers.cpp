// Player checkers: the players of the player manager tested against an owner entity.
#include "Game/Entities/Level_Obj_Defs/Player_Checkers.h"

#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"

using namespace JQZ_ORVO;

namespace {

// Strict on both axes: touching boxes do not overlap.
bool Overlaps(const AA_Box_2D& a, const AA_Box_2D& b)
{
    return a.max_x > b.min_x && b.max_x > a.min_x && a.max_y > b.min_y && b.max_y > a.min_y;
}

bool Checker_Is_Light_Or_Dark(s32 flow)
{
    return flow == Flow_Align::LIGHT || flow == Flow_Align::DARK;
}

} // namespace

// A dead player whose flag is set counts whatever their flow, while a living one must match it. A
// flow other than light or dark puts no condition on the players, so the flags are not even read.
bool Checker_Util::Are_Enough_Players(const Level_Services* level, u32 required, const u8* flags, s32 flow)
{
    if (!Checker_Is_Light_Or_Dark(flow))
        return true;
    const Player_Manager* players = Level_Players(level);
    u32 n = 0;
    for (u32 i = 0; players != nullptr && i < players->Get_Player_Count() && i < 2; ++i) {
        const Player_Actor* player = players->Get_Player(i);
        if (flags[i] != 0 && player != nullptr && (!player->Is_Alive() || player->Get_Flow_Align() == flow))
            ++n;
    }
    // With required 2 on a light owner, one light and one dark living player, both flagged, give n
    // = 1: too few in co-op, enough otherwise.
    return n >= (Level_Obj_Support::Is_Coop(level) ? required : 1u);
}

void Ground_Checker::Update()
{
    // Both slots are cleared first because the loop ends at the player count, and a slot beyond it
    // would otherwise keep its old flag.
    m_on_object[0] = m_on_object[1] = 0;
    const Player_Manager* players = Level_Players(m_owner != nullptr ? m_owner->Get_Level() : nullptr);
    for (u32 i = 0; players != nullptr && i < players->Get_Player_Count() && i < 2; ++i) {
        const Player_Actor* player = players->Get_Player(i);
        m_on_object[i] = player != nullptr && player->Is_Alive() && m_owner != nullptr &&
                         player->Get_Object_Under() == m_owner;
    }
}

bool Ground_Checker::Is_Satisfied(u32 required) const
{
    // The count must match exactly: in co-op with required 1, a count of 2 does not satisfy.
    return Count() == (Level_Obj_Support::Is_Coop(m_owner != nullptr ? m_owner->Get_Level() : nullptr) ? required : 1u);
}

void Player_Checker::Update_Inside()
{
    const Player_Manager* players = Level_Players(m_owner != nullptr ? m_owner->Get_Level() : nullptr);
    const AA_Box_2D box = m_owner->Get_Collision_Box();
    for (u32 i = 0; i < 2; ++i) {
        Player_Actor* player = players != nullptr ? players->Get_Player(i) : nullptr;
        const u8 inside = player != nullptr && player->Is_Alive() && Overlaps(player->Get_Collision_Box(), box);
        // The change mark is only raised here and stays up until Check consumes it, so a refresh
        // made by Is_Player_Inside cannot hide a change from Check.
        if (inside != m_inside[i]) {
            m_inside[i] = inside;
            m_changed = true;
        }
    }
}

// Reports transitions, not the state: the call that finds the result changed returns it, and later
// calls return result_none until it flips again. The result is recomputed only after a change
// mark, so a different required alone has no effect.
s32 Player_Checker::Check(u32 required)
{
    const s32 old = m_result;
    Update_Inside();
    if (m_changed) {
        m_changed = false;
        m_result = result_unsatisfied;
        const u32 n = static_cast<u32>(m_inside[0] != 0) + (m_inside[1] != 0);
        const bool enough = Level_Obj_Support::Is_Coop(m_owner != nullptr ? m_owner->Get_Level() : nullptr) ? n >= required : n > 0;
        if (enough &&
            Checker_Util::Are_Enough_Players(m_owner->Get_Level(), required, m_inside, m_owner->Get_Flow_Align()))
            m_result = result_satisfied;
    }
    return m_result == old ? result_none : m_result;
}

bool Player_Checker::Is_Player_Inside(u32 i)
{
    Update_Inside();
    if (!Get_Flag(i))
        return false;
    const s32 flow = m_owner->Get_Flow_Align();
    if (!Checker_Is_Light_Or_Dark(flow))
        return true;
    const Player_Manager* players = Level_Players(m_owner != nullptr ? m_owner->Get_Level() : nullptr);
    const Player_Actor* player = players != nullptr ? players->Get_Player(i) : nullptr;
    return player != nullptr && player->Get_Flow_Align() == flow;
}

void Player_Checker::On_Event(const Entity_Changed_Flow_Align_Event* event)
{
    // A player can switch flow without crossing the box edge, which Update_Inside would not
    // notice, so the mark makes the next Check recompute.
    if (event->m_obj_type == entity_type_player)
        m_changed = true;
}
