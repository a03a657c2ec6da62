// Player_Actor: the input read each step, and the deterministic members.
#include "Game/Entities/Player/Player_Actor.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Player/Player_Beam_Attack.h"
#include "Game/Entities/Player/Player_Bullet_Absorber.h"
#include "Game/Entities/Player/Player_Charge_Meter.h"
#include "Game/Entities/Player/Player_States.h"

#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// The deterministic members, named once.
struct Visit_Names {
    // Each id is a hash of its string, so the string is what identifies a member to the visitor:
    // renaming a field here changes no id, editing a string does. The two can differ, as with
    // damage_flow, which hashes the flow_align name.
    u32 cur_state = Generate_MiniMD5("m_states->Get_Cur_State_Id()");
    u32 next_state = Generate_MiniMD5("m_states->Get_Next_State_Id()");
    u32 input_enabled = Generate_MiniMD5("m_input_enabled");
    u32 is_injured = Generate_MiniMD5("m_is_injured");
    u32 is_awesome = Generate_MiniMD5("m_is_awesome");
    u32 input_state = Generate_MiniMD5("m_input_state");
    u32 input_x = Generate_MiniMD5("m_input_state.input_x");
    u32 input_y = Generate_MiniMD5("m_input_state.input_y");
    u32 jump_counter_input = Generate_MiniMD5("m_input_state.jump_counter");
    u32 launch_counter = Generate_MiniMD5("m_input_state.launch_jumping_counter");
    u32 attacker_id = Generate_MiniMD5("m_last_damage_info.attacker_id");
    u32 attack_dir = Generate_MiniMD5("m_last_damage_info.attack_dir");
    u32 attack_type = Generate_MiniMD5("m_last_damage_info.attack_type");
    u32 damage_type = Generate_MiniMD5("m_last_damage_info.damage_type");
    u32 col_obj_id = Generate_MiniMD5("m_last_damage_info.col_obj_id");
    u32 attacker_pos = Generate_MiniMD5("m_last_damage_info.attacker_pos");
    u32 hit_pos = Generate_MiniMD5("m_last_damage_info.hit_pos");
    u32 attack_vel = Generate_MiniMD5("m_last_damage_info.attack_vel");
    u32 attack_impulse = Generate_MiniMD5("m_last_damage_info.attack_impulse");
    u32 damage_flow = Generate_MiniMD5("m_last_damage_info.flow_align");
    u32 doom_timer = Generate_MiniMD5("m_doom_timer");
    u32 doomed = Generate_MiniMD5("m_doomed");
};

// The ids are computed on the first call and shared by later ones, so repeated visits hash no
// names.
const Visit_Names& Input_Names()
{
    static const Visit_Names names;
    return names;
}

} // namespace

void Player_Actor::Read_Input(Game_Controller* controller)
{
    // The third argument lets a jump press fill the launch buffer: true in mid-air, false on the
    // ground, and false in State_Wall_Attach even when the body reports no ground.
    m_input.Read(controller, m_controls,
                 !m_body.Get_Result().on_ground && m_states->Get_Cur_State_Id() != Player_States::State_Wall_Attach);
}

void Player_Actor::Set_Input_Enabled(bool on)
{
    // Turning input off also zeroes the input state with its buffers, so a jump buffered just
    // before does not carry over to when input returns.
    m_input.Set_Enabled(on);
}

// Hands the visitor an id, an address and a byte count for each member, then passes it on to the
// parts that hold state of their own. The counts are literals, so a member that changes size needs
// its count changed here too.
void Player_Actor::Visit_State(Entity_State_Visitor& visitor)
{
    // The statistic belongs to this machine's user: the partner's coins are not theirs. A visit
    // that only gathers values (the step hash) leaves it alone.
    if (!visitor.m_gather_only && Is_Local_Player())
        Raise_Money_Statistic();
    Entity_Base::Visit_State(visitor);
    const Visit_Names& n = Input_Names();
    // Copied into locals to have an address to pass; those addresses hold only until this method
    // returns.
    u32 cur_state = m_states->Get_Cur_State_Id();
    u32 next_state = m_states->Get_Next_State_Id();
    visitor.Add_Deterministic(n.cur_state, &cur_state, 4);
    visitor.Add_Deterministic(n.next_state, &next_state, 4);
    visitor.Add_Deterministic(n.input_enabled, m_input.Get_Enabled_Flag(), 1);
    visitor.Add_Deterministic(n.is_injured, m_vitals.Get_Injured_Flag(), 1);
    visitor.Add_Deterministic(n.is_awesome, &m_is_awesome, 1);
    // The whole record goes in first, padding included, then four of its fields again under their
    // own ids. attack_counter and the press flags are covered only by the 36 bytes, a size
    // Player_Input_State.h asserts.
    visitor.Add_Deterministic(n.input_state, &m_input.Get_State(), 36);
    visitor.Add_Deterministic(n.input_x, &m_input.Get_State().input_x, 4);
    visitor.Add_Deterministic(n.input_y, &m_input.Get_State().input_y, 4);
    visitor.Add_Deterministic(n.jump_counter_input, &m_input.Get_State().jump_counter, 4);
    visitor.Add_Deterministic(n.launch_counter, &m_input.Get_State().launch_jumping_counter, 4);
    m_body.Visit_Landing(visitor);
    const Damage_Info& last_hit = m_vitals.Get_Last_Hit();
    visitor.Add_Deterministic(n.attacker_id, &last_hit.m_attacker_id, 4);
    visitor.Add_Deterministic(n.attack_dir, &last_hit.m_attack_dir, 4);
    visitor.Add_Deterministic(n.attack_type, &last_hit.m_attack_type, 4);
    visitor.Add_Deterministic(n.damage_type, &last_hit.m_damage_type, 4);
    visitor.Add_Deterministic(n.col_obj_id, &last_hit.m_col_obj_id, 4);
    visitor.Add_Deterministic(n.attacker_pos, &last_hit.m_attacker_pos, 8);
    visitor.Add_Deterministic(n.hit_pos, &last_hit.m_hit_pos, 8);
    visitor.Add_Deterministic(n.attack_vel, &last_hit.m_attack_vel, 8);
    visitor.Add_Deterministic(n.attack_impulse, &last_hit.m_attack_impulse, 8);
    visitor.Add_Deterministic(n.damage_flow, &last_hit.m_flow_align, 4);
    // The body's members go in three separate calls: landing before the last hit, ground after it,
    // mover after the doom members. Joining them would change the order the visitor sees.
    m_body.Visit_Ground(visitor);
    visitor.Add_Deterministic(n.doom_timer, m_revive.Get_Doom_Timer_Slot(), 4);
    visitor.Add_Deterministic(n.doomed, m_revive.Get_Doomed_Flag(), 1);
    m_body.Visit_Mover(visitor);
    // The specials' machines and the pickup balls on their way to this character.
    if (m_charge_meter)
        m_charge_meter->Visit_State(visitor);
    // A part that does not exist adds nothing, so what the visitor gets depends on which of these
    // three pointers are set.
    if (m_beam)
        m_beam->Visit_State(visitor);
    if (m_absorber)
        m_absorber->Visit_State(visitor);
    m_attraction.Visit_State(visitor);
}
