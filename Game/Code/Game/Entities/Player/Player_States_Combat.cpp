// Attack-like states of a player character: the charged attack, the smite and healing.
#include "Game/Entities/Player/Player_States_Combat.h"

#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
namespace Ids = Player_States;
namespace Flags = Player_Control_Flags;

namespace {

// Runs the charged attack, the smite and healing as states that choose their successor through
// m_next_id. The two attacks start a special on the player in Enter, measure time in m_time and
// end the special in Exit through this helper, which does nothing when none is running. Healing
// starts no special and waits for an animation event. In the attacks' Update methods later tests
// overwrite earlier ones, so their order sets the priority.
void Combat_End_Running_Special(Player_Actor& player)
{
    if (player.Get_Cur_Special_Attack() != Attack_Params::attack_type_none)
        player.End_Special();
}

} // namespace

// State 12 ---------------------------------------------------------------------------------------

void State_Charge_Attack::Enter()
{
    Controls().decel_scale = 1.35f;
    Clear_Flags(Flags::Ledge_Grab | Flags::Face_Input | Flags::Allow_Melee);
    Set_Flags(Flags::Gravity | Flags::Jump_Buffer);
    m_player->Start_Special(Attack_Params::special_attack_charge);
    m_time = 0.0f;
}

// Melee opens after 0.1 s, and moving or stomping out after 0.35 s. A buffered jump on the ground
// is tested last: at 0.5 s with the stick pushed, Walking is chosen first and then replaced by a
// slide or jump.
void State_Charge_Attack::Update(float dt)
{
    const Player_Input_State& in = Input();
    m_time += dt;
    if (m_time > 0.1f)
        Set_Flags(Flags::Allow_Melee);
    else
        Clear_Flags(Flags::Allow_Melee);
    if (m_time > 0.35f) {
        if (std::fabs(in.input_x) > g_input_action_zone) {
            if (Mover_Ground()) {
                // State_Walking reads the landing speed in Enter and may show a soft landing for
                // it; zero keeps an old fall from counting.
                m_player->Set_Land_Vel(0.0f);
                m_next_id = Ids::State_Walking;
            } else {
                m_next_id = Ids::State_Falling;
            }
        } else if (m_player->Can_Ground_Stomp() && in.jump_pressed) {
            m_next_id = Ids::State_Ground_Stomp;
        }
    }
    if (Anim_Event(Anim_Names().event_attack_complete)) {
        if (Mover_Ground())
            m_next_id = std::fabs(in.input_x) > g_input_action_zone ? Ids::State_Walking : Ids::State_Standing;
        else
            m_next_id = Ids::State_Falling;
    }
    if (m_time > 0.1f && m_player->Is_On_Ground() && in.jump_counter > 0.0f)
        m_next_id = m_player->Can_Ground_Slide(0.0f) ? Ids::State_Ground_Slide : Ids::State_Jumping;
    // Runs with no input even when a next state has been chosen, and in the air too; the smite
    // below checks for ground first.
    m_player->Move_Ground(0.0f, 0.0f, dt);
}

void State_Charge_Attack::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    Anim_Text(n.anim_state, n.none);
    Anim_Text(n.player_action, n.action_attack);
    // Air adds 1 and facing right adds 2, so the four cases get 0 to 3. In the air facing right
    // gives 1 + 2 = 3.
    Anim_Number(n.anim_index, static_cast<float>((m_player->Is_On_Ground() ? 0 : 1) + (Facing_Right() ? 2 : 0)));
}

void State_Charge_Attack::Exit()
{
    Combat_End_Running_Special(*m_player);
}

// State 15 ---------------------------------------------------------------------------------------

void State_Special_Smite_Attack::Enter()
{
    Controls().decel_scale = 1.55f;
    Clear_Flags(Flags::Ledge_Grab | Flags::Face_Input | Flags::Allow_Melee);
    Set_Flags(Flags::Jump_Buffer);
    m_player->Start_Special(Attack_Params::special_attack_smite);
    m_time = 0.0f;
    // Remembers where the smite began, since the character may have landed by the time Update
    // needs to know.
    m_air_smite = Mover_Ground() ? 0 : 1;
}

void State_Special_Smite_Attack::Update(float dt)
{
    const Player_Input_State& in = Input();
    m_time += dt;
    if (Anim_Event(Anim_Names().event_attack_complete)) {
        if (Mover_Ground())
            m_next_id = std::fabs(Vel_X()) > g_run_speed_base ? Ids::State_Walking : Ids::State_Standing;
        else
            m_next_id = Ids::State_Falling;
    }
    // From 0.6 s a grounded character may leave early, with moving before sliding before jumping.
    // With no input, a smite begun in the air goes to standing here, while one begun on the ground
    // waits for its animation event.
    if (m_time > 0.6f && Mover_Ground()) {
        if (std::fabs(in.input_x) > g_input_action_zone)
            m_next_id = Ids::State_Walking;
        else if (m_player->Can_Ground_Slide(0.0f))
            m_next_id = Ids::State_Ground_Slide;
        else if (in.jump_counter > 0.0f)
            m_next_id = Ids::State_Jumping;
        else if (m_air_smite)
            m_next_id = Ids::State_Standing;
    }
    if (m_player->Is_On_Ground())
        m_player->Move_Ground(0.0f, 0.0f, dt);
}

void State_Special_Smite_Attack::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    Anim_Text(n.anim_state, n.none);
    Anim_Text(n.player_action, n.action_attack);
    Anim_Number(n.anim_index, static_cast<float>((Mover_Ground() ? 0 : 1) + (Facing_Right() ? 2 : 0)));
}

void State_Special_Smite_Attack::Exit()
{
    Anim_Text(Anim_Names().player_action, Anim_Names().action_none);
    Combat_End_Running_Special(*m_player);
    m_player->Set_Land_Vel(0.0f);
}

// State 16 ---------------------------------------------------------------------------------------

void State_Healing::Enter()
{
    // Without gravity and move input, and with the speed set to zero, the character holds its
    // position while healing, in the air as well.
    Clear_Flags(Flags::Ledge_Grab | Flags::Face_Input | Flags::Move_Input | Flags::Gravity | Flags::Allow_Melee);
    Set_Vel(0.0f, 0.0f);
}

// The healing event is the one way out that this method offers; until it arrives, input is not
// even read.
void State_Healing::Update(float)
{
    if (!Anim_Event(Anim_Names().event_healing_complete))
        return;
    if (m_player->Is_On_Ground())
        m_next_id = Input().input_x > g_input_action_zone ? Ids::State_Walking : Ids::State_Standing;
    else
        m_next_id = Ids::State_Falling;
}

void State_Healing::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    // The weights are swapped against the two attacks: air adds 2 and facing right adds 1.
    // Airborne facing left is 2, grounded facing right is 1.
    Anim_Number(n.anim_index, static_cast<float>((Mover_Ground() ? 0 : 2) + (Facing_Right() ? 1 : 0)));
    Anim_Text(n.player_action, n.healing);
    Anim_Text(n.anim_state, n.none);
}

void State_Healing::Exit()
{
    Anim_Text(Anim_Names().player_action, Anim_Names().none);
}
