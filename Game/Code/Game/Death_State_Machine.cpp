// Death_State_Machine: waits, aborts when a player revives, and requests the restart once.
#include "Game/Death_State_Machine.h"

#include "Core/Log.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/World/Game_Events.h"
#include "Game/Level_Flow_Host.h"
#include "System/Save_Game_Data.h"

using namespace JQZ_ORVO;

namespace {

// Turns a lasting death condition, asked of the player manager in each step, into a single
// transition request. Update first arms a timer, then counts it down while asking again, and at
// the end picks the destination: a stored challenge teleporter, the last checkpoint's level or the
// current level. m_waiting marks the countdown, while m_latched outlives it, so a machine that has
// fired stays quiet until Reset.
bool Death_Conditions_Met(Level_Flow_Host& host)
{
    const Player_Manager* players = host.Get_Player_Manager();
    return players != nullptr && players->Are_Death_Conditions_Met();
}

} // namespace

void Death_State_Machine::Update(float dt)
{
    if (!m_waiting) {
        if (m_latched || !Death_Conditions_Met(m_host))
            return;
        JQZ_LOG_WARNING("Death conditions met. Waiting...");
        m_waiting = true;
        m_latched = true;
        m_timer = restart_delay;
        return;
    }
    m_timer -= dt;
    // Asked before the expiry test, so a revival in the very step the delay runs out still
    // cancels. Clearing the latch as well lets a later death arm the timer again.
    if (!Death_Conditions_Met(m_host)) {
        JQZ_LOG("Aborting death");
        m_waiting = false;
        m_latched = false;
        return;
    }
    // A cutscene only holds the request back: the timer keeps falling below zero meanwhile, so no
    // new delay starts when the cutscene ends.
    if (m_timer >= 0.0f || m_host.Is_Cutscene_Active())
        return;
    if (!m_host.Is_Story() && !(m_host.Get_Time_Left() > min_time_left))
        return;
    m_waiting = false;
    Save_Game_Data* save = m_host.Get_Current_Save_Data();
    if (save != nullptr && save->Get_Last_Challenge_Teleporter().Get().m_words[0] != 0) {
        const Saved_Location teleporter = save->Get_Last_Challenge_Teleporter().Get();
        m_host.Request_Transition(teleporter.m_words[0], teleporter.m_words[1], Transition_Type::leave_challenge);
        // The saved teleporter is used up here; unless it is set again, the next death goes to the
        // checkpoint.
        save->Get_Last_Challenge_Teleporter().Set(Saved_Location{{0, 0}});
        return;
    }
    u32 level = save != nullptr ? save->Get_Last_Checkpoint().Get().m_words[0] : 0;
    if (level == 0)
        level = m_host.Get_Current_Level_Id();
    m_host.Request_Transition(level, 0, Transition_Type::death_restart);
}

void Death_State_Machine::Revert()
{
    if (!m_waiting)
        return;
    JQZ_LOG_WARNING("Death_State_Machine: Reverted.");
    m_waiting = false;
    m_latched = false;
}

void Death_State_Machine::Reset()
{
    m_timer = 0.0f;
    m_waiting = false;
    m_latched = false;
}

void Death_State_Machine::Record_State(Entity_State_Recorder& recorder, u32 owner_id) const
{
    const u32 state[3] = {State_Bits(m_timer), u32(m_waiting), u32(m_latched)};
    recorder.Record(owner_id, 1, state, sizeof state, 0);
}
