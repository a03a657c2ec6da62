// The melee state of a player character.
#include "Game/Entities/Player/Player_States_Attack.h"

#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
namespace Ids = Player_States;
namespace Flags = Player_Control_Flags;
namespace Atk = Attack_Params;

namespace {

// An attack started this soon with jump buffered gives way to the jump.
constexpr float Jump_Grace = 0.05f;
// Seconds a jump press stays valid for cancelling an attack. A press made up to this long before
// the hit starts can still lead to a jump, slide or stomp.
constexpr float Jump_Cancel_Window = 0.1f;
// Hit time a combo waits before the next slash, and an air uppercut before it may land.
constexpr float Combo_Delay = 0.07f;
constexpr float Uppercut_Land = 0.12f;
constexpr float Attack_Jump_Buffer = 0.18f;

} // namespace

// Asks the handler on every call instead of keeping a copy, because Start can change the mode in
// the middle of this state.
bool State_Attack::Is_Air() const { return m_player->Get_Atk_Handler().Get_Attack_Mode() == Atk::atk_mode_air; }
bool State_Attack::Is_Crouch() const { return m_player->Get_Atk_Handler().Get_Attack_Mode() == Atk::atk_mode_crouch; }

void State_Attack::Start(u32 type) { m_player->Start_Attack(type, Atk::atk_mode_none); }

// Picks the first attack from the previous state. The default is a slash; an uppercut needs the
// stick up or a ground slide before it. From a ladder, or crouched without headroom, it stays a
// slash.
void State_Attack::Enter()
{
    Clear_Flags(Flags::Allow_Melee | Flags::Face_Input | Flags::Allow_Special);
    Set_Flags(Flags::Jump_Buffer);
    Controls().jump_buffer_time = Attack_Jump_Buffer;
    u32 type = Atk::attack_slash_1;
    // With gravity, move input and mover physics off and the speed at zero, the character stays in
    // place on the ladder while striking.
    if (m_prev_id == Ids::State_Climbing_Ladder) {
        Set_Vel(0.0f, 0.0f);
        Clear_Flags(Flags::Gravity | Flags::Move_Input | Flags::Mover_Physics);
    } else if (!(m_prev_id == Ids::State_Crouching && !Can_Stand())) {
        if (Input().input_y > 0.5f || m_prev_id == Ids::State_Ground_Slide)
            type = Atk::attack_uppercut;
        if (m_prev_id == Ids::State_Wall_Jump) {
            Set_Flags(Flags::Air_Move);
            Clear_Flags(Flags::Face_Input);
        }
    }
    Start(type);
    // Drops requests and time left from an earlier visit; an old combo request would otherwise
    // start a second attack unasked.
    m_combo_requested = 0;
    m_jump_cancel = 0.0f;
    m_time = 0.0f;
}

// Jump grace, a new attack and a combo return early. After them, several tests may write m_next_id
// in one call, and the last write wins.
void State_Attack::Update(float dt)
{
    const Player_Input_State& in = Input();
    const Player_Atk_Handler& handler = m_player->Get_Atk_Handler();
    m_time += dt;
    // m_time already includes this step. With steps of 0.02 s, the updates at 0.02 and 0.04 can
    // still give way to a jump, the one at 0.06 cannot.
    if (m_time < Jump_Grace && in.jump_counter > 0.0f && m_player->Is_On_Ground()) {
        m_next_id = Ids::State_Jumping;
        return;
    }
    if (handler.Has_Hit_Started())
        Set_Flags(Flags::Allow_Special | Flags::Ledge_Grab);
    // Remembers an early press until the handler accepts a combo.
    if (in.attack_pressed)
        m_combo_requested = 1;
    // Counts down before the press is read, so a new press gets the full window.
    m_jump_cancel -= dt;
    if (in.jump_pressed)
        m_jump_cancel = Jump_Cancel_Window;

    const bool crouch = Is_Crouch();
    const bool stand = Can_Stand();
    if (in.attack_pressed && handler.Is_Settled()) {
        Start(in.input_y > 0.5f && (!crouch || stand) ? Atk::attack_uppercut : Atk::attack_slash_1);
        m_combo_requested = 0;
        return;
    }
    // Up gives an uppercut and down on the ground a new slash; any other direction continues the
    // chain through Combo_Next.
    if (m_combo_requested && handler.Can_Combo_Attack() && handler.Get_Hit_Time() > Combo_Delay) {
        if (in.input_y > 0.5f)
            Start(Atk::attack_uppercut);
        else if (in.input_y < -g_input_action_zone && !Is_Air())
            Start(Atk::attack_slash_1);
        else
            m_player->Combo_Next();
        m_combo_requested = 0;
        return;
    }
    const bool air = Is_Air();
    if (!m_player->Is_On_Ground() && Vel_Y() > 0.0f) {
        // A hit stops the rise, jump held or not.
        if (handler.Get_Hit_Result().m_kind == Player_Hit_Result::kind_nothing)
            m_player->Jump_Hold(dt);
        else
            Set_Vel(Vel_X(), 0.0f);
    }
    const bool uppercut = handler.Get_Attack_Id() == Atk::attack_uppercut;
    if (Mover_Ground() && !m_player->Is_Paused()) {
        Clear_Flags(Flags::Move_Input);
        // An air attack that touches the ground ends once settled, or for an uppercut after 0.12 s
        // of hit time. Walking needs both speed and stick; otherwise the character stands.
        if (air) {
            if ((uppercut && handler.Get_Hit_Time() > Uppercut_Land) || handler.Is_Settled())
                m_next_id = std::fabs(Vel_X()) > g_run_speed_base && std::fabs(in.input_x) > 0.4f ? Ids::State_Walking
                                                                                                 : Ids::State_Standing;
        } else {
            m_player->Set_Land_Vel(0.0f);
        }
    }
    if (!air && handler.Is_Settled()) {
        const float mag = std::sqrt(in.input_x * in.input_x + in.input_y * in.input_y);
        if (std::fabs(in.input_x) > 0.4f && mag > g_input_zone_start_run_vec && (!crouch || stand))
            m_next_id = Ids::State_Walking;
        // Comes after the walking test and overrides it, so a character without headroom stays
        // crouched even with the stick pushed sideways.
        if ((crouch && !stand) || (in.input_y < -g_input_action_zone && Mover_Ground()))
            m_next_id = Ids::State_Crouching;
        if (!crouch || stand)
            Set_Flags(Flags::Allow_Special);
        else
            Clear_Flags(Flags::Allow_Special);
    }
    // Needs a recent jump press and a hit that has started. On the ground it also needs headroom,
    // and an uppercut must settle before it may turn into a slide. In the air the same press gives
    // a stomp, except from a ladder attack.
    if (m_jump_cancel > 0.0f && handler.Has_Hit_Started()) {
        if (Mover_Ground()) {
            if (!crouch || stand) {
                if (!m_player->Can_Ground_Slide(0.0f))
                    m_next_id = Ids::State_Jumping;
                else if (!uppercut || handler.Is_Settled())
                    m_next_id = Ids::State_Ground_Slide;
            }
        } else if (m_player->Can_Ground_Stomp() && handler.Get_Attack_Mode() != Atk::atk_mode_ladder) {
            m_next_id = Ids::State_Ground_Stomp;
        }
    }
    if (Anim_Event(Anim_Names().event_attack_complete)) {
        if (!air)
            m_next_id = in.input_y < -g_input_action_zone ? Ids::State_Crouching : Ids::State_Standing;
        else
            m_next_id = Ids::State_Falling;
    }
}

void State_Attack::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    Anim_Text(n.anim_state, n.none);
    Anim_Text(n.player_action, n.action_attack);
}

void State_Attack::Exit()
{
    Anim_Text(Anim_Names().player_action, Anim_Names().action_none);
    // An attack that is already over has the type none, so Stop_Attack is called just for one
    // still set.
    if (m_player->Get_Atk_Handler().Get_Attack_Id() != Atk::attack_type_none)
        m_player->Stop_Attack();
}
