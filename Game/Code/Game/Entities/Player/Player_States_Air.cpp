// The air and impact states of a player character.
#include "Game/Entities/Player/Player_States_Air.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Player/Attack_Params.h"
#include "Game/Entities/Player/Combat_Effects.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
namespace Ids = Player_States;
namespace Flags = Player_Control_Flags;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Carries the character through jumping, falling, landing, stomping, sliding and dashing. Each
// Enter shapes the freshly reset controls, and each Update reads input, velocity and contacts and
// writes m_next_id. The tests in an Update stand in rising priority, because a later assignment in
// the same step replaces an earlier one. Apply_Anim_Vars feeds the animation graph, whose events
// in turn drive phases and exits. Exit undoes what would outlast the state, such as a running
// special or the crouch box.
constexpr s32 Sound_Landing = 62;
constexpr s32 Sound_Stomp_Impact = 63;
constexpr s32 Sound_Slide = 64;
constexpr s32 Sound_Dash = 106;
constexpr u32 Effect_Landing = 102;
// A landing at or below this vertical speed plays the landing state.
constexpr float Hard_Landing = -30.0f;
// Vertical speeds are negative downwards, so this drives the character down.
constexpr float Stomp_Speed = -32.0f;
// Speed lost per second of sliding: a full 0.73 second slide loses about 5.1.
constexpr float Slide_Brake = 7.0f;
constexpr float Dash_Duration = 0.3f;
constexpr float Long_Dash_Speed = 47.0f;

struct Air_Names {
    u32 jump_jumping = Generate_MiniMD5("jump_jumping");
    u32 jump_squashing = Generate_MiniMD5("jump_squashing");
    // Indexed by State_Falling's m_phase, so the order of these four names matters.
    u32 fall[4] = {Generate_MiniMD5("falling_jump"), Generate_MiniMD5("falling_normal"), Generate_MiniMD5("falling_fast"),
                   Generate_MiniMD5("falling_very_fast")};
    u32 landing_fast = Generate_MiniMD5("landing_fast");
    u32 midair_dash_prep = Generate_MiniMD5("midair_dash_prep");
    u32 midair_dash = Generate_MiniMD5("midair_dash");
    u32 ground_sliding = Generate_MiniMD5("ground_sliding");
};

// The static is built on the first call, so the names are hashed once and not on every frame.
const Air_Names& Air_Names_Of()
{
    static const Air_Names names;
    return names;
}

// Shared by the Exit methods, so a special started by a state ends however that state is left.
void Air_End_Running_Special(Player_Actor& player)
{
    if (player.Get_Cur_Special_Attack() != Attack_Params::attack_type_none)
        player.End_Special();
}

} // namespace

// State 5 ----------------------------------------------------------------------------------------

void State_Jumping::Enter()
{
    Set_Flags(Flags::Jump_Buffer | Flags::Air_Move);
    // Update does these jobs itself here: it turns the character, starts the attack and enables
    // ledge grabbing after a delay.
    Clear_Flags(Flags::Ledge_Grab | Flags::Allow_Melee | Flags::Face_Input);
    Controls().jump_buffer_time = 0.12f;
    m_player->Start_Jump();
    // Sampled once at take-off, so the animation variant stays the same when the speed changes in
    // the air.
    m_running = std::fabs(Vel_X()) > g_run_speed_base ? 1 : 0;
    m_phase = 0;
    m_turn_timer = 0.0f;
    m_late_turn = 0;
    m_wall_touched = 0;
    m_re_pressed = 0;
    m_air_time = 0.0f;
    // Uses up the press that started this jump; otherwise it could count towards a stomp or wall
    // attach.
    Input().jump_counter = 0.0f;
    Blend_Time(0.1f);
}

void State_Jumping::Update(float dt)
{
    Player_Input_State& in = Input();
    m_player->Jump_Hold(dt);
    m_air_time += dt;
    m_turn_timer -= dt;
    // For the first 0.07 seconds ledge hooks are ignored, so one beside the take-off point does
    // not catch the jump at once.
    if (m_air_time > 0.07f)
        Set_Flags(Flags::Ledge_Grab);
    // Turns only early in the jump, and only when the character already moves the way the input
    // points but still faces the other way. The timer lets Apply_Anim_Vars see that the turn was
    // recent.
    if (m_phase == 0 && std::fabs(in.input_x) > g_input_dead_zone && Sign_Of(Vel_X()) == Sign_Of(in.input_x) &&
        Sign_Of(in.input_x) != Facing()) {
        m_player->Set_Facing_Dir(in.input_x > 0.0f ? 1 : -1);
        Blend_Time(0.25f);
        m_turn_timer = 0.25f;
    }
    // Remembered for the rest of the jump: a wall touched while rising still counts at the top, if
    // it is then within 0.1.
    if (Wall_Lean())
        m_wall_touched = 1;
    if (Vel_Y() <= 0.0f) {
        if (m_wall_touched && m_player->Wall_Attach_Allowed() && m_player->Is_Wall_Within(0.1f)) {
            in.jump_counter = 0.0f;
            m_next_id = Ids::State_Wall_Attach;
        } else {
            m_next_id = Ids::State_Falling;
        }
    }
    if (in.jump_pressed)
        m_re_pressed = 1;
    // Needs a press made during this jump that is also still in the buffer. Wall attach is tried
    // before the stomp.
    if (in.jump_counter > 0.0f && m_re_pressed) {
        if (m_player->Can_Wall_Attach())
            m_next_id = Ids::State_Wall_Attach;
        else if (m_player->Can_Ground_Stomp())
            m_next_id = Ids::State_Ground_Stomp;
    }
    // Tested last, so an attack wins over falling, wall attach and stomp. The buffered jump is
    // dropped so that it does not carry over into the attack.
    if (in.attack_counter > 0.0f && m_player->Can_Attack()) {
        in.jump_counter = 0.0f;
        m_next_id = Ids::State_Attack;
    }
}

void State_Jumping::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    // The phase advances once, when the upward speed drops below 10. If the turn timer is still
    // running then, the turn counts as late, which Exit passes on to the fall.
    if (m_phase == 0 && Vel_Y() < 10.0f) {
        m_phase = 1;
        if (m_turn_timer > 0.0f) {
            m_late_turn = 1;
            Blend_Time(0.2f);
        } else {
            Blend_Time(0.1f);
        }
    }
    // Facing matters only in the second phase: running and facing right gives 1 in phase 0 and 3
    // in phase 1.
    Anim_Number(n.anim_index, static_cast<float>(m_running + (m_phase == 1 && Facing_Right() ? 2 : 0)));
    Anim_Text(n.player_state, m_phase == 0 ? Air_Names_Of().jump_jumping : Air_Names_Of().jump_squashing);
}

void State_Jumping::Exit()
{
    // Change_State has already stored the destination in m_next_id. Jump type 2 makes
    // State_Falling::Enter choose its 0.2 blend and skip its own turn.
    if (m_late_turn && m_next_id == Ids::State_Falling)
        m_player->Set_Jump_Type(2);
}

// State 6 ----------------------------------------------------------------------------------------

void State_Falling::Enter()
{
    const Player_Input_State& in = Input();
    // After a hit the facing does not follow the velocity, so being knocked back does not turn the
    // character round.
    if (m_prev_id != Ids::State_Hit)
        Set_Flags(Flags::Face_Velocity);
    Set_Flags(Flags::Face_Input | Flags::Jump_Buffer | Flags::Air_Move | Flags::Ledge_Grab);
    Controls().jump_buffer_time = 0.12f;
    m_phase = 1;
    m_running = 0;
    m_slide_off_timer = 0.0f;
    m_low_box = 0;
    // Seconds before a wall may be caught: 999 in effect rules it out for the whole fall after
    // letting go of a wall, and 0.2 gives time to drop clear of a ledge.
    m_wall_delay = m_prev_id == Ids::State_Wall_Attach ? 999.0f : (m_prev_id == Ids::State_Hanging_Ledge ? 0.2f : 0.0f);
    float blend = 0.5f;
    switch (m_prev_id) {
    case Ids::State_Jumping:
        // Type 1 uses the normal fall; any other type continues the jump with phase 0,
        // falling_jump.
        if (m_player->Get_Jump_Type() == 1) {
            m_phase = 1;
            blend = 0.5f;
        } else {
            m_running = std::fabs(Vel_X()) > g_run_speed_base ? 1 : 0;
            m_phase = 0;
            if (m_player->Get_Jump_Type() == 2) {
                blend = 0.2f;
            } else if (std::fabs(in.input_x) > g_input_dead_zone && Sign_Of(in.input_x) != Facing()) {
                m_player->Set_Facing_Dir(in.input_x > 0.0f ? 1 : -1);
                blend = 0.3f;
            } else {
                blend = 0.1f;
            }
        }
        break;
    case Ids::State_Special_Smite_Attack:
        blend = 0.2f;
        break;
    case Ids::State_Ground_Slide:
        // State_Ground_Slide::Exit has just switched the crouch box off. It goes back on for 0.25
        // seconds, so the character leaves the edge with the low box.
        m_player->Set_Crouch_Box(true);
        m_player->Set_Slide_Off(true);
        m_low_box = 1;
        m_slide_off_timer = 0.25f;
        blend = 0.25f;
        break;
    case Ids::State_Crouching:
    case Ids::State_Walking:
        blend = 0.25f;
        break;
    case Ids::State_Hit:
        // Thrown down: straight into the normal fall.
        if (m_player->Get_Last_Damage_Info().m_damage_type & Player_Vitals::damage_bounce) {
            m_phase = 1;
            blend = 0.2f;
        }
        break;
    case Ids::State_Wall_Jump:
        blend = 0.8f;
        break;
    default:
        break;
    }
    Blend_Time(blend);
}

void State_Falling::Update(float dt)
{
    const Player_Input_State& in = Input();
    if (Mover_Ground()) {
        // A landing speed of -20 is soft and goes straight to walking, standing or stopping; -30
        // or -35 goes through State_Landing.
        if (m_player->Get_Land_Vel() > Hard_Landing) {
            if (std::fabs(in.input_x) > g_input_dead_zone) {
                m_next_id = Ids::State_Walking;
            } else if (std::fabs(Vel_X()) < 3.5f) {
                Set_Vel(0.0f, Vel_Y());
                m_next_id = Ids::State_Standing;
            } else {
                m_next_id = Ids::State_Stopping;
            }
        } else {
            m_next_id = Ids::State_Landing;
        }
    } else if (m_low_box) {
        // Counts only in the air; if the character lands or changes state sooner, Exit restores
        // the box.
        m_slide_off_timer -= dt;
        if (m_slide_off_timer <= 0.0f) {
            m_player->Set_Crouch_Box(false);
            m_player->Set_Slide_Off(false);
            m_low_box = 0;
        }
    }
    m_wall_delay -= dt;
    // Catches a wall the character leans on, or one within 0.29 if the wall timer runs or a jump
    // is buffered. That wider reach is denied after a ledge hang. Standing after the ground tests,
    // it can replace a landing chosen in this step.
    if (m_wall_delay < 0.0f && m_player->Wall_Attach_Allowed() &&
        (Wall_Lean() || (m_player->Is_Wall_Within(0.29f) && m_prev_id != Ids::State_Hanging_Ledge &&
                         (m_player->Get_Wall_Timer() > 0.0f || in.jump_counter > 0.0f))))
        m_next_id = Ids::State_Wall_Attach;
    if (in.jump_counter > 0.0f && !m_player->Is_On_Ground() && m_player->Can_Ground_Stomp())
        m_next_id = Ids::State_Ground_Stomp;
    // Only phase 2 can speed up to phase 3, and phase 2 begins when the graph reports that an
    // earlier fall animation is complete.
    if (m_phase == 2 && Vel_Y() < -39.0f) {
        m_phase = 3;
        Blend_Time(0.6f);
    }
}

void State_Falling::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    if (Anim_Event(n.event_jump_fall_complete) || Anim_Event(n.event_normal_fall_complete)) {
        m_phase = 2;
        Blend_Time(0.8f);
    }
    Anim_Text(n.anim_state, n.state_midair);
    Anim_Text(n.player_action, n.action_none);
    Anim_Text(n.player_state, Air_Names_Of().fall[m_phase < 4 ? m_phase : 1]);
    // Here facing adds 1 and running adds 2, the reverse of State_Jumping's weights.
    Anim_Number(n.anim_index, static_cast<float>((Facing_Right() ? 1 : 0) + m_running * 2));
}

void State_Falling::Exit()
{
    // Covers a fall that ends before the slide-off timer has run out.
    if (m_low_box) {
        m_player->Set_Crouch_Box(false);
        m_player->Set_Slide_Off(false);
        m_low_box = 0;
    }
}

// State 7 ----------------------------------------------------------------------------------------

void State_Landing::Enter()
{
    Clear_Flags(Flags::Move_Input | Flags::Face_Input);
    Set_Flags(Flags::Jump_Buffer | Flags::Allow_Melee);
    Set_Vel(0.0f, 0.0f);
    m_time = 0.0f;
    // A jump pressed shortly before touchdown is still in the buffer and is taken over here.
    m_jump_queued = Input().jump_counter > 0.0f ? 1 : 0;
    // After a stomp or dash the usual landing sound and effect are skipped; the value also selects
    // the animation index.
    m_quiet = m_prev_id == Ids::State_Ground_Stomp || m_prev_id == Ids::State_Power_Dash ? 1 : 0;
    if (!m_quiet) {
        m_player->Play_Audio_Event(Sound_Landing);
        Combat_Effects::Spawn(m_player->Get_Level(), Effect_Landing, m_player->Get_Position(), 0.0f);
    }
}

void State_Landing::Update(float dt)
{
    const Player_Input_State& in = Input();
    const Player_Anim_Names& n = Anim_Names();
    m_time += dt;
    if (Anim_Event(n.anim_attack_start)) {
        m_player->Play_Audio_Event(Sound_Stomp_Impact);
        m_player->Start_Special(Attack_Params::special_move_stomp_impact);
    }
    const bool crouch = in.input_y < -g_input_action_zone;
    if (Anim_Event(n.event_land_complete)) {
        if (m_player->Is_On_Ground())
            m_next_id = crouch ? Ids::State_Crouching : Ids::State_Standing;
        else
            m_next_id = Ids::State_Falling;
    }
    // Lets the player cut the landing short, but only with crouch or horizontal input; otherwise
    // the state waits for the completed event.
    if (Anim_Event(n.anim_interrupt)) {
        if (!m_player->Is_On_Ground())
            m_next_id = Ids::State_Falling;
        else if (crouch)
            m_next_id = Ids::State_Crouching;
        else if (std::fabs(in.input_x) > g_input_dead_zone)
            m_next_id = Ids::State_Walking;
    }
    if (in.jump_pressed)
        m_jump_queued = 1;
    // Tested last, so a queued jump wins over the other exits, though not within the first 0.05
    // seconds. With input_y at -0.5 and the slide ability it becomes a slide.
    if (m_jump_queued && m_time > 0.05f)
        m_next_id = in.input_y < -0.45f && m_player->Has_Ability(Player_Ability::at_ground_slide) ? Ids::State_Ground_Slide
                                                                                                  : Ids::State_Jumping;
}

void State_Landing::Apply_Anim_Vars()
{
    Blend_Time(0.0f);
    Anim_Number(Anim_Names().anim_index, static_cast<float>(m_quiet + (Facing_Right() ? 2 : 0)));
    Anim_Text(Anim_Names().player_state, Air_Names_Of().landing_fast);
}

void State_Landing::Exit()
{
    Air_End_Running_Special(*m_player);
    // Clears the speed that State_Falling compares with Hard_Landing.
    m_player->Set_Land_Vel(0.0f);
}

// State 8 ----------------------------------------------------------------------------------------

void State_Ground_Stomp::Enter()
{
    // Gravity is off because Update sets the velocity itself on every step.
    Clear_Flags(Flags::Move_Input | Flags::Allow_Melee | Flags::Gravity | Flags::Face_Input | Flags::Allow_Special);
    const float x = Input().input_x;
    if (std::fabs(x) > g_gnd_stomp_input_x_change_dir && Sign_Of(x) == -Facing())
        m_player->Set_Facing_Dir(x > 0.0f ? 1 : -1);
    // The character hangs still in this phase until the animation sends its launch event.
    m_phase = phase_preparing;
    m_prep_time = 0.0f;
    m_ground_steps = 0;
}

void State_Ground_Stomp::Update(float dt)
{
    if (Anim_Event(Player_Anim_Names::launch)) {
        m_phase = 0;
        Set_Flags(Flags::Jump_Buffer);
        m_player->Start_Special(Attack_Params::special_move_ground_stomp);
    }
    if (m_phase == phase_preparing) {
        m_prep_time += dt;
        Set_Vel(0.0f, 0.0f);
    } else {
        // Written anew each step, so the fall keeps a constant speed and does not accelerate.
        Set_Vel(Vel_X(), Stomp_Speed);
    }
    // The counter moves only on steps with ground contact, and the third such step ends the stomp.
    // It is not reset when contact is lost.
    if (Mover_Ground() && ++m_ground_steps > 2)
        m_next_id = Ids::State_Landing;
    if (Wall_Lean() && m_player->Wall_Attach_Allowed())
        m_next_id = Ids::State_Wall_Attach;
}

void State_Ground_Stomp::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    Anim_Text(n.anim_state, n.state_midair);
    Anim_Text(n.player_state, m_phase == phase_preparing ? Air_Names_Of().midair_dash_prep : Air_Names_Of().midair_dash);
    // Same numbering as State_Power_Dash with phase 0; both use the midair_dash names.
    Anim_Number(n.anim_index, Facing_Right() ? 3.0f : 0.0f);
}

void State_Ground_Stomp::Exit()
{
    Air_End_Running_Special(*m_player);
    Anim_Text(Anim_Names().midair_dash_state, Anim_Names().none);
}

// State 9 ----------------------------------------------------------------------------------------

void State_Ground_Slide::Enter()
{
    Clear_Flags(Flags::Move_Input | Flags::Allow_Melee | Flags::Face_Input | Flags::Allow_Special);
    Set_Flags(Flags::Jump_Buffer);
    Controls().jump_buffer_time = 0.1f;
    Set_Vel(Facing() * g_ground_slide_vel, 0.0f);
    m_slide_sound = m_player->Play_Audio_Event(Sound_Slide);
    m_player->Start_Special(Attack_Params::special_move_ground_slide);
    m_player->Set_Crouch_Box(true);
    m_slide_time = 0.0f;
    m_attack_queued = 0;
    m_reverse_timer = 0.0f;
    // All bits set means that no hook has been touched yet.
    m_ledge_hook = 0xFFFFFFFFu;
}

void State_Ground_Slide::Update(float dt)
{
    const Player_Input_State& in = Input();
    // Every exit to an upright state depends on this, so the character does not rise under a low
    // ceiling.
    const bool can_stand = Can_Stand();
    if (can_stand)
        Set_Flags(Flags::Allow_Special);
    else
        Clear_Flags(Flags::Allow_Special);
    // Each step of pushing against the slide restarts the 0.15 seconds in which the edge hook
    // below can be caught.
    if (std::fabs(in.input_x) > g_input_dead_zone && Sign_Of(in.input_x) == -Sign_Of(Vel_X()))
        m_reverse_timer = 0.15f;
    const u32 touched = m_player->Find_Touched_Hook();
    if (touched != 0xFFFFFFFFu)
        m_ledge_hook = touched;
    if (!m_player->Is_Paused() && Vel_X() != 0.0f) {
        const float vx = Vel_X() - Sign_Of(Vel_X()) * Slide_Brake * dt;
        // A change of sign means the brake overshot, so the slide stops instead of reversing. With
        // a step of 0.1 seconds, 10 becomes 9.3, while 0.5 would become -0.2 and is set to 0.
        Set_Vel(Sign_Of(vx) == Sign_Of(Vel_X()) ? vx : 0.0f, Vel_Y());
    }
    if (in.attack_pressed)
        m_attack_queued = 1;
    m_slide_time += dt;
    // The slide has run its time. Without room to stand it must go on as a crouch, whatever the
    // input says.
    if (m_slide_time > 0.73f) {
        if (!can_stand || in.input_y < -0.65f)
            m_next_id = Ids::State_Crouching;
        else if (std::fabs(in.input_x) > 0.6f)
            m_next_id = Ids::State_Walking;
        else if (in.jump_counter > 0.0f && in.input_y > -g_input_dead_zone)
            m_next_id = Ids::State_Jumping;
        else
            m_next_id = Ids::State_Standing;
    }
    // An attack pressed at any time in the slide is kept and may cut it short after 0.1 seconds.
    if (m_slide_time > 0.1f && can_stand && m_attack_queued && m_player->Can_Attack())
        m_next_id = Ids::State_Attack;
    // A fresh jump press needs no minimum time and wins over the attack, but not while down is
    // held.
    if (in.jump_pressed && in.input_y >= -g_input_dead_zone && can_stand)
        m_next_id = Ids::State_Jumping;
    m_reverse_timer -= dt;
    if (!Mover_Ground()) {
        // Sliding off an edge while turning back catches the hook at its lip.
        if (m_ledge_hook != 0xFFFFFFFFu && m_reverse_timer > 0.0f && m_player->Grab_Hook(m_ledge_hook)) {
            Set_Vel(0.0f, 0.0f);
        } else if (m_slide_time > 0.2f && can_stand) {
            // Waits out the first 0.2 seconds, so a brief loss of ground at the start does not end
            // the slide.
            m_next_id = Ids::State_Falling;
        }
    }
}

void State_Ground_Slide::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    Blend_Time(0.2f);
    Anim_Number(n.anim_speed, 1.0f);
    Anim_Text(n.anim_state, n.state_on_ground);
    Anim_Text(n.player_state, Air_Names_Of().ground_sliding);
}

void State_Ground_Slide::Exit()
{
    Air_End_Running_Special(*m_player);
    m_player->Set_Crouch_Box(false);
    m_player->Set_Land_Vel(0.0f);
    // Stops the sound through the handle kept from Enter, as the slide may end at any moment.
    m_slide_sound.Stop();
}

// State 10 ---------------------------------------------------------------------------------------

void State_Power_Dash::Enter()
{
    Clear_Flags(Flags::Move_Input | Flags::Allow_Melee | Flags::Gravity | Flags::Face_Input | Flags::Allow_Special);
    Set_Flags(Flags::Jump_Buffer);
    Set_Vel(0.0f, 0.0f);
    m_phase = phase_preparing;
    m_launched = 0;
    m_started = 0;
    m_dash_time = 0.0f;
    m_dash_vel = {0.0f, 0.0f};
    m_dash_dir = {0.0f, 0.0f};
    m_long_dash = 0;
    if (!m_player->Launch_Start()) {
        // The request stays in m_next_id and the machine acts on it after the next Update.
        m_next_id = Ids::State_Falling;
        return;
    }
    m_long_dash = m_player->Is_Super_Launch() ? 1 : 0;
    // A first aim, kept if the stick is at rest when the dash launches.
    m_player->Power_Dash_Aim();
    m_dash_vel = m_player->Get_Power_Dash_Vector();
}

void State_Power_Dash::Launch()
{
    m_started = 1;
    const Player_Input_State& in = Input();
    // The stick may have moved since Enter, so a clear push aims again.
    if (std::fabs(in.input_x) > g_input_action_zone || std::fabs(in.input_y) > g_input_action_zone) {
        m_player->Power_Dash_Aim();
        m_dash_vel = m_player->Get_Power_Dash_Vector();
    }
    if (m_long_dash) {
        // A long dash ignores the aim and goes straight up.
        m_dash_vel = {0.0f, Long_Dash_Speed};
        m_player->Set_Ethereal(true, false);
    }
    // The ease onto the pad ends at once: the dash starts from the pad.
    m_player->Stop_Scripted_Move();
    m_player->Set_Position(m_player->Get_Launch_Target());
    // Follows the new position at once, so the mover starts from the pad and not from where the
    // character stood.
    m_player->Sync_Mover();
    Set_Flags(Flags::Mover_Physics);
    Set_Vel(m_dash_vel.x, m_dash_vel.y);
    m_player->Set_Power_Dash_Vector(m_dash_vel);
    const float length = std::sqrt(m_dash_vel.x * m_dash_vel.x + m_dash_vel.y * m_dash_vel.y);
    // Scales the velocity to length 1: (3, 4) has length 5 and gives (0.6, 0.8). A zero vector
    // would divide by zero, so it counts as up.
    m_dash_dir = length > 0.0f ? Vec2(m_dash_vel.x / length, m_dash_vel.y / length) : Vec2(0.0f, 1.0f);
    // Picks the animation: 1 for straight up, 2 for level, 0 for diagonals and straight down.
    if (m_dash_vel.x == 0.0f && m_dash_vel.y > 0.0f)
        m_phase = 1;
    else if (m_dash_vel.y == 0.0f)
        m_phase = 2;
    else
        m_phase = 0;
    m_player->Start_Special(Attack_Params::special_move_power_dash);
    m_player->Play_Audio_Event(Sound_Dash);
}

void State_Power_Dash::Update(float dt)
{
    if (Anim_Event(Player_Anim_Names::launch))
        m_launched = 1;
    // Nothing moves or ends here before the animation's launch event; Launch then runs once.
    if (!m_launched)
        return;
    if (!m_started)
        Launch();
    // Only a downward dash can land; the others may still touch the ground they start from.
    if (Mover_Ground() && m_dash_vel.y < 0.0f)
        m_next_id = Ids::State_Landing;
    if (Wall_Lean() && m_player->Wall_Attach_Allowed())
        m_next_id = Ids::State_Wall_Attach;
    m_dash_time += dt;
    const bool over = m_dash_time > Dash_Duration;
    if (m_long_dash) {
        constexpr u32 held = Flags::Gravity | Flags::Allow_Melee | Flags::Move_Input | Flags::Face_Input | Flags::Face_Velocity;
        // The long dash takes control away for 0.3 seconds, then gives it back while the character
        // is still rising.
        if (!over) {
            Clear_Flags(held);
        } else {
            Set_Flags(held);
            // The exact comparison makes the halving happen once: 47 becomes 23.5, which no longer
            // matches.
            if (Vel_Y() == Long_Dash_Speed)
                Set_Vel(Vel_X(), 0.5f * Vel_Y());
        }
        // The long dash lasts until the character starts to descend, not until a fixed time.
        if (Vel_Y() < 0.0f)
            m_next_id = Ids::State_Falling;
    } else if (over) {
        // A dash straight up would carry on too high at full speed, so half of it is dropped.
        if (m_phase == 1)
            Set_Vel(Vel_X(), 0.5f * Vel_Y());
        // Brings the sideways speed back within running speed before the fall takes over.
        Set_Vel(std::clamp(Vel_X(), -g_run_speed_max, g_run_speed_max), Vel_Y());
        m_next_id = Ids::State_Falling;
    }
}

void State_Power_Dash::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    Anim_Text(n.anim_state, n.state_midair);
    Anim_Text(n.player_state, m_launched ? Air_Names_Of().midair_dash : Air_Names_Of().midair_dash_prep);
    // Three phases for each facing: a level dash to the right gives 2 + 3 = 5.
    Anim_Number(n.anim_index, static_cast<float>(m_phase + (Facing_Right() ? 3 : 0)));
}

void State_Power_Dash::Exit()
{
    Air_End_Running_Special(*m_player);
    // Undoes what Launch switched on for a long dash; it runs after a normal dash as well.
    m_player->Set_Ethereal(false, false);
    Anim_Text(Anim_Names().midair_dash_state, Anim_Names().none);
}
