// Player_State_Machine: building the state table, requests, changes of state and the per-step update.
#include "Game/Entities/Player/Player_State_Machine.h"

#include "Game/Entities/Actors/Static_Attributes.h"

#include "Core/Log.h"
#include "Exceptions/Assert.h"

using JQZ_ORVO::u32;

// Fills a table of state objects and moves the player from one to another. The constructor starts
// in State_Undefined and enters the first state through Change_State, so an initial id of 26
// enters nothing. Set_Next_State only records a request; Update carries it out, running the
// current state first when nothing was waiting. Ids are checked before they index the table.
Player_State_Machine::Player_State_Machine(Player_Actor* player, u32 initial_state, State_Factory factory)
    : m_cur_state_id(Player_States::State_Undefined),
      m_prev_id(Player_States::State_Undefined),
      m_next_id(Player_States::State_Undefined),
      m_player(player)
{
    Reset_Controls();
    // Every slot starts with one shared empty state, so that the table never holds a null and a
    // state that fails to register leaves "none" behind.
    const JQZ_ORVO::Ref_Ptr<Player_State> placeholder(new State_Undefined(*this));
    for (JQZ_ORVO::Ref_Ptr<Player_State>& slot : m_states)
        slot = placeholder;
    for (u32 id = 0; id < Player_States::Count; ++id) {
        const JQZ_ORVO::Ref_Ptr<Player_State> new_obj(factory(id, *this, player));
        if (!new_obj) {
            JQZ_LOG_ERROR("Player_State_Machine: no state object for %s", Player_States::Get_Name(id));
            continue;
        }
        if (!Check_Id(new_obj->m_state_id, "register"))
            continue;
        // A slot counts as free while its object still carries id 26. Slot 26 therefore accepts
        // the factory's own State_Undefined in place of the placeholder.
        const bool slot_free = m_states[new_obj->m_state_id]->m_state_id == Player_States::State_Undefined;
        JQZ_ASSERT(m_states[new_obj->m_state_id]->m_state_id == Player_States::State_Undefined);
        if (!slot_free) {
            JQZ_LOG_ERROR("Player_State_Machine: %s registered twice; the first one is kept",
                          Player_States::Get_Name(new_obj->m_state_id));
            continue;
        }
        m_states[new_obj->m_state_id] = new_obj;
    }
    Change_State(initial_state);
}

void Player_State_Machine::Reset_Controls()
{
    m_controls.flags = Player_Control_Flags::Defaults;
    m_controls.gravity_scale = 1.0f;
    m_controls.accel_scale = 1.0f;
    m_controls.decel_scale = 1.0f;
    m_controls.jump_buffer_time = g_jump_threshold_timeout;
}

bool Player_State_Machine::Check_Id(u32 id, const char* operation)
{
    // Count is 27, so 26 passes as a valid id and 27 is the first one refused.
    if (id < Player_States::Count)
        return true;
    JQZ_LOG_ERROR("Player_State_Machine: %s of state id %u refused (ids are 0 to %u)", operation, id,
                  static_cast<u32>(Player_States::State_Undefined));
    return false;
}

void Player_State_Machine::Set_Next_State(u32 id)
{
    if (!Check_Id(id, "request"))
        return;
    m_next_id = id;
    m_states[m_cur_state_id]->m_next_id = id;
}

void Player_State_Machine::Change_State(u32 id)
{
    if (!Check_Id(id, "change"))
        return;
    if (id == m_cur_state_id)
        return;
    const u32 old_id = m_cur_state_id;
    Player_State* old_state = m_states[old_id].Get();
    // Exit can tell where the character goes.
    old_state->m_next_id = id;
    // Exit runs while the ids and the control block still belong to the old state.
    old_state->Exit();
    m_prev_id = old_id;
    m_cur_state_id = id;
    m_next_id = Player_States::State_Undefined;
    // Must come before Enter, which adjusts single flags and scales on top of the defaults;
    // afterwards it would wipe those changes.
    Reset_Controls();
    Player_State* new_state = m_states[id].Get();
    // Drops a request left from the last time this state ran. Cleared before Enter, so that a
    // request made inside Enter survives until the next Update.
    new_state->m_next_id = Player_States::State_Undefined;
    new_state->m_prev_id = old_id;
    new_state->Enter();
    new_state->Apply_Anim_Vars();
}

void Player_State_Machine::Update(float dt)
{
    // A request made from outside before this step (damage, contacts, input) wins over whatever
    // the current state would have decided.
    if (m_next_id == Player_States::State_Undefined) {
        Player_State* state = m_states[m_cur_state_id].Get();
        state->Update(dt);
        // Also picks up a request the state made in Enter, since nothing clears it in between.
        const u32 requested = state->m_next_id;
        if (requested != Player_States::State_Undefined) {
            if (Check_Id(requested, "request"))
                Set_Next_State(requested);
            else
                state->m_next_id = Player_States::State_Undefined; // not asked again every step
        }
    }
    if (m_next_id != Player_States::State_Undefined)
        Change_State(m_next_id);
    // Change_State returns early for the current id without clearing the request. Left pending, it
    // would skip the state's Update on every later step.
    m_next_id = Player_States::State_Undefined;
}

void Player_State_Machine::Apply_Anim_Vars()
{
    m_states[m_cur_state_id]->Apply_Anim_Vars();
}

Player_State* Player_State_Machine::Get_State(u32 id) const
{
    if (!Check_Id(id, "lookup"))
        return nullptr;
    return m_states[id].Get();
}
