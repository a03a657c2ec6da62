// The ledge, ladder, wall and tractor-beam states of a player character.
#include "Game/Entities/Player/Player_States_Hold.h"

#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Ledge_Hook_Obj.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
namespace Ids = Player_States;
namespace Flags = Player_Control_Flags;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

constexpr s32 Sound_Hang_Fast_Fall = 43;
constexpr s32 Sound_Grab = 53;
constexpr s32 Sound_Climb_Fast = 39;
constexpr s32 Sound_Ladder_Grab = 65;
constexpr s32 Sound_Ladder_Slide = 66;
constexpr s32 Sound_Wall_Slide = 57;
constexpr s32 Sound_Wall_Release = 52;
constexpr s32 Sound_Wall_Jump = 55;
constexpr s32 Sound_Wall_Jump_Voice = 56;
constexpr u32 Effect_Wall_Jump = 103;
constexpr u32 Effect_Wall_Attach = 104;

// Seconds after a grab in which a climb input is stored in m_climb_requested instead of having to
// be held; a stored request also makes the climb a fast one.
constexpr float Hang_Input_Lock = 0.25f;
// Seconds an attack press stays valid during the climb, so that a press shortly before the
// scripted move ends still counts.
constexpr float Climb_Attack_Window = 0.3f;
// Counts down only once the scripted move onto the wall has ended, and a requested jump waits for
// it to drop below zero.
constexpr float Wall_Attach_Delay = 0.08f;
constexpr float Wall_Near = 0.1f;
constexpr float Wall_Jump_Attack_Delay = 0.16f;
constexpr float Wall_Jump_Steer_Delay = 0.23f;

// Hashes of the animation variable, value and event names. The strings are hashed as spelled, so a
// changed letter gives a different key and the match with the animation data is lost.
struct Hold_Names {
    u32 ledge_state = Generate_MiniMD5("ledge_state");
    u32 ladder_state = Generate_MiniMD5("ladder_state");
    u32 player_vel_y = Generate_MiniMD5("player_vel_y");
    u32 action_hang_ledge = Generate_MiniMD5("action_hang_ledge");
    u32 action_grab_ladder = Generate_MiniMD5("action_grab_ladder");
    u32 action_attach_wall = Generate_MiniMD5("action_attach_wall");
    u32 wall_attach_lol = Generate_MiniMD5("wall_attach_lol");
    u32 wall_jumping = Generate_MiniMD5("wall_jumping");
    u32 falling_ethereal = Generate_MiniMD5("falling_ethereal");
    u32 hanging_wall = Generate_MiniMD5("hanging_wall");
    u32 hanging_normal = Generate_MiniMD5("hanging_normal");
    u32 prep_wall = Generate_MiniMD5("prep_wall");
    u32 prep_normal = Generate_MiniMD5("prep_normal");
    u32 climbing_fast = Generate_MiniMD5("climbing_fast");
    u32 climbing_normal_feet = Generate_MiniMD5("climbing_normal_feet");
    u32 climbing_normal = Generate_MiniMD5("climbing_normal");
    // Indexed by m_ladder_state, so the order is fixed: 0 climbing, 1 sliding, 2 on_top, 3
    // hanging. Index 1 is also the one that makes the slide sound audible.
    u32 ladder[4] = {Generate_MiniMD5("climbing"), Generate_MiniMD5("sliding"), Generate_MiniMD5("on_top"),
                     Generate_MiniMD5("hanging")};
    u32 event_ledge_prep_complete = Generate_MiniMD5("event_ledge_prep_complete");
    u32 event_ledge_climb_complete = Generate_MiniMD5("event_ledge_climb_complete");
    u32 anim_grab_ladder = Generate_MiniMD5("anim_grab_ladder");
    u32 event_attach_dropped = Generate_MiniMD5("event_attach_dropped");
    u32 anim_start_falling = Generate_MiniMD5("anim_start_falling");
    u32 event_wall_jump_complete = Generate_MiniMD5("event_wall_jump_complete");
};

// The function-local static is built on the first call and shared from then on, so the strings are
// hashed once and not on each frame.
const Hold_Names& Hold_Names_Of()
{
    static const Hold_Names names;
    return names;
}

// Level geometry across the wall under the held hook (the feet find a wall to push on).
bool Wall_Below(Player_Actor& player)
{
    const Entity_Base* hook = player.Get_Attached_Obj();
    Collision_Manager* collision = Level_Collision(player.Get_Level());
    if (hook == nullptr || collision == nullptr)
        return false;
    const Vec2 at = hook->Get_Position();
    // Facing gives the reach its sign, so the ray starts behind the hook and ends in front of it:
    // with the hook at x 10 and a width of 1 it runs from 9 to 11 facing right and from 11 to 9
    // facing left.
    const float reach = static_cast<float>(player.Get_Facing_Dir()) * g_player_width;
    return collision->Ray_Cast({at.x - reach, at.y - 1.1f}, {at.x + reach, at.y - 1.1f}).hit;
}

} // namespace

// State 20 ---------------------------------------------------------------------------------------

void State_Hanging_Ledge::Enter()
{
    Clear_Flags(Flags::Face_Input | Flags::Gravity | Flags::Allow_Melee | Flags::Move_Input | Flags::Allow_Special);
    const bool from_slide = m_prev_id == Ids::State_Ground_Slide;
    m_player->Hang_Start(from_slide ? 0.25f : 0.1f);
    m_climb_requested = 0;
    m_input_lock = Hang_Input_Lock;
    m_drop_delay = 0.0f;
    m_hang_type = 0;
    // The speeds are read before Set_Vel clears them further down, and the later test wins: 9
    // sideways with -15 vertical ends as type 2, and coming from a slide replaces both with type
    // 3.
    if (std::fabs(Vel_X()) > 8.0f)
        m_hang_type = 1;
    if (Vel_Y() < -14.0f) {
        m_hang_type = 2;
        m_player->Play_Audio_Event(Sound_Hang_Fast_Fall);
    }
    if (from_slide) {
        m_hang_type = 3;
        // For 0.2 seconds after a slide the release checks in Update are skipped, so a stick still
        // held down does not drop the player straight off the ledge.
        m_drop_delay = 0.2f;
    }
    Blend_Time(from_slide ? 0.4f : 0.2f);
    Set_Vel(0.0f, 0.0f);
    m_player->Play_Audio_Event(Sound_Grab);
    m_wall_below = Wall_Below(*m_player) ? 1 : 0;
}

void State_Hanging_Ledge::Update(float dt)
{
    const Player_Input_State& in = Input();
    const float facing = Facing();
    const bool dead = std::fabs(in.input_x) <= g_input_dead_zone;
    // A neutral stick counts as toward the ledge, so pushing straight up climbs. With input_y at
    // 0.7 and the stick pointing away, only a jump press asks for the climb.
    const bool toward = dead || Sign_Of(in.input_x) == facing;
    const bool climb = (in.input_y > 0.6f && toward) || in.jump_pressed;
    // Stored before the early return below, otherwise a press made while the scripted move is
    // still running would be lost.
    if (m_input_lock > 0.0f && climb)
        m_climb_requested = 1;
    m_input_lock -= dt;
    if (m_player->Is_Scripted_Move_Running())
        return;
    Entity_Base* held = m_player->Get_Attached_Obj();
    // The cast gives null both when nothing is held and when the held object is not a ledge hook.
    // Null does not block the climb here, but the release check further down then chooses Falling
    // once the drop delay is over.
    const Ledge_Hook_Obj* hook = dynamic_cast<const Ledge_Hook_Obj*>(held);
    if (!(hook != nullptr && hook->Is_Climb_Disabled()) && (climb || m_climb_requested))
        m_next_id = Ids::State_Climbing_Ledge;
    // A jump press also counts as a climb, so this test has to come after it: with the stick
    // pointing away, the wall jump replaces the climb just chosen. It works on hooks that forbid
    // climbing too.
    if (!dead && Sign_Of(in.input_x) != facing && in.jump_pressed)
        m_next_id = Ids::State_Wall_Jump;
    m_drop_delay -= dt;
    if (m_drop_delay < 0.0f) {
        // Pulling down, or a hook that is gone, inactive or no longer grabbable, lets go. This
        // overrides a climb or wall jump chosen above, and the grab timer is set in the same step
        // as the fall.
        if (in.input_y < -g_input_action_zone || hook == nullptr || !hook->Is_Active() || !hook->Is_Grabbable()) {
            m_player->Set_Ledge_Grab_Timer(g_ledge_hook_grab_timeout);
            m_next_id = Ids::State_Falling;
        } else if (const Entity_Base* under = m_player->Get_Object_Under()) {
            const s32 type = under->Get_Obj_Type();
            if (type == 9 || type == 10 || type == 11)
                m_next_id = Ids::State_Standing;
        }
    }
    // Set again on each update: a slight push toward the ledge and no vertical speed, followed by
    // the snap to the hook.
    Set_Vel(facing * 0.5f, 0.0f);
    m_player->Hang_Snap();
}

void State_Hanging_Ledge::Apply_Anim_Vars()
{
    const Hold_Names& h = Hold_Names_Of();
    // Types 2 and 3 show their pose at once. The others wait until the point 2.0 above the
    // player's position is within 0.6 of the hook, and until then no variable is written. The
    // distance is compared squared: an offset of 0.3 and 0.4 gives 0.25, which is below 0.36 and
    // passes.
    if (m_hang_type != 2 && m_hang_type != 3) {
        const Entity_Base* hook = m_player->Get_Attached_Obj();
        const Vec2 p = m_player->Get_Position();
        if (hook != nullptr) {
            const float dx = hook->Get_Position().x - p.x, dy = hook->Get_Position().y - (p.y + 2.0f);
            if (dx * dx + dy * dy > 0.6f * 0.6f)
                return;
        }
    }
    Anim_Text(Anim_Names().player_action, h.action_hang_ledge);
    if (m_hang_type == 4) {
        Anim_Text(h.ledge_state, m_wall_below ? h.hanging_wall : h.hanging_normal);
        return;
    }
    // Only types 0 to 3 get here, so adding 4 for facing right keeps the two sides apart: type 2
    // gives index 2 facing left and 6 facing right.
    Anim_Number(Anim_Names().anim_index, static_cast<float>(m_hang_type + (Facing_Right() ? 4 : 0)));
    Anim_Text(h.ledge_state, m_wall_below ? h.prep_wall : h.prep_normal);
    // Once the preparing animation reports its end, type 4 switches the next call to the steady
    // hanging pose.
    if (Anim_Event(h.event_ledge_prep_complete))
        m_hang_type = 4;
}

void State_Hanging_Ledge::Exit()
{
    // The hook stays attached on the way into the climb, because State_Climbing_Ledge still looks
    // for a wall below it and lets go of it in its own Exit. Every other way out releases it here.
    if (m_next_id == Ids::State_Climbing_Ledge) {
        // A climb asked for while the grab was still settling is a fast one.
        m_player->Set_Climbing_Fast(m_climb_requested != 0);
        return;
    }
    Anim_Text(Hold_Names_Of().ledge_state, Anim_Names().none);
    m_player->Release_Attached();
}

// State 21 ---------------------------------------------------------------------------------------

void State_Climbing_Ledge::Enter()
{
    Clear_Flags(Flags::Allow_Melee | Flags::Ledge_Grab | Flags::Face_Input | Flags::Mover_Physics | Flags::Move_Input);
    m_wall_below = Wall_Below(*m_player) ? 1 : 0;
    m_player->Ledge_Climb_Up();
    // Reads the choice that State_Hanging_Ledge::Exit stored on the player, so that Exit has to
    // run before this Enter.
    m_fast = m_player->Is_Climbing_Fast() ? 1 : 0;
    if (m_fast)
        m_player->Play_Audio_Event(Sound_Climb_Fast);
    m_released = 0;
    m_attack_timer = 0.0f;
}

void State_Climbing_Ledge::Update(float dt)
{
    const Player_Input_State& in = Input();
    const bool moving = std::fabs(in.input_x) > g_input_dead_zone;
    // The event is the regular end of the climb, but the input checks below run afterwards and can
    // replace this choice in the same update.
    if (Anim_Event(Hold_Names_Of().event_ledge_climb_complete)) {
        m_player->Sync_Mover();
        m_next_id = moving ? Ids::State_Walking : Ids::State_Standing;
    }
    // Counted down before the press is read, so a new press starts with the full window. A press
    // 0.2 seconds before the move ends still has about 0.1 left.
    m_attack_timer -= dt;
    if (in.attack_pressed)
        m_attack_timer = Climb_Attack_Window;
    if (!m_player->Is_Scripted_Move_Running()) {
        // Mover physics was switched off for the scripted move. It comes back once, together with
        // a sync of the mover, and m_released keeps later updates from repeating this.
        if (!m_released) {
            Set_Flags(Flags::Mover_Physics);
            m_player->Sync_Mover();
            m_released = 1;
        }
        // Attack is chosen first and the inputs below overwrite it, so it stands only when there
        // is no jump press, no sideways input and no downward input.
        if (m_attack_timer > 0.0f && m_player->Can_Attack())
            m_next_id = Ids::State_Attack;
        if (in.jump_pressed)
            m_next_id = Ids::State_Jumping;
        else if (moving)
            m_next_id = Ids::State_Walking;
        else if (in.input_y < -g_input_dead_zone)
            m_next_id = Ids::State_Crouching;
    }
    m_player->Hang_Snap();
}

void State_Climbing_Ledge::Apply_Anim_Vars()
{
    const Hold_Names& h = Hold_Names_Of();
    Anim_Text(Anim_Names().player_action, h.action_hang_ledge);
    Anim_Text(h.ledge_state, m_fast ? h.climbing_fast : (m_wall_below ? h.climbing_normal_feet : h.climbing_normal));
}

void State_Climbing_Ledge::Exit()
{
    Anim_Text(Hold_Names_Of().ledge_state, Anim_Names().none);
    m_player->Release_Attached();
    m_player->Set_Crouch_Box(false);
}

// State 22 ---------------------------------------------------------------------------------------

void State_Climbing_Ladder::Enter()
{
    Clear_Flags(Flags::Move_Input | Flags::Mover_Physics | Flags::Gravity | Flags::Allow_Special);
    Set_Flags(Flags::Allow_Melee);
    Set_Vel(0.0f, 0.0f);
    m_player->Play_Audio_Event(Sound_Ladder_Grab);
    // The slide sound starts silent and keeps running for the whole stay on the ladder.
    // Apply_Anim_Vars then only has to change its volume, and Exit stops it.
    m_slide_sound = m_player->Play_Audio_Event(Sound_Ladder_Slide);
    m_slide_sound.Set_Volume(0.0f);
    m_player->Ladder_Grab_Start();
    m_ladder_state = 0;
}

void State_Climbing_Ladder::Update(float dt)
{
    // The actor does the climbing and returns the code used as the index into the ladder names;
    // this method picks no next state itself.
    m_ladder_state = m_player->Ladder_Climb(dt);
}

void State_Climbing_Ladder::Apply_Anim_Vars()
{
    const Hold_Names& h = Hold_Names_Of();
    // A code of 4 or more falls back to the climbing name instead of reading past the array.
    Anim_Text(h.ladder_state, h.ladder[m_ladder_state < 4 ? m_ladder_state : 0]);
    Anim_Text(Anim_Names().player_action, h.action_grab_ladder);
    // A share of the top climbing speed without its sign: half speed gives 0.5 both up and down.
    Anim_Number(h.player_vel_y, std::fabs(Vel_Y()) / g_ladder_climb_speed_max);
    const Vec2 p = m_player->Get_Position();
    m_slide_sound.Set_3D_Attributes({p.x, p.y, 0.0f}, {0.0f, 0.0f, 0.0f});
    m_slide_sound.Set_Volume(m_ladder_state == 1 ? 1.0f : 0.0f);
    if (Anim_Event(h.anim_grab_ladder))
        m_player->Play_Audio_Event(Sound_Ladder_Grab);
}

void State_Climbing_Ladder::Exit()
{
    m_player->Release_Ladder();
    Anim_Text(Hold_Names_Of().ladder_state, Anim_Names().none);
    Anim_Text(Anim_Names().player_action, Anim_Names().action_none);
    m_slide_sound.Stop();
}

// State 23 ---------------------------------------------------------------------------------------

void State_Wall_Attach::Enter()
{
    m_attach_timer = Wall_Attach_Delay;
    m_sliding = 0;
    // A jump still buffered from before the attach counts as a request, so the player can bounce
    // off without pressing again.
    m_jump_requested = Input().jump_counter > 0.0f ? 1 : 0;
    Set_Flags(Flags::Jump_Buffer);
    Clear_Flags(Flags::Move_Input | Flags::Face_Input | Flags::Gravity | Flags::Allow_Melee | Flags::Allow_Special);
    if (Vel_Y() > 0.5f * g_fall_speed_max) {
        Set_Vel(Vel_X(), 0.0f);
    } else {
        // Only this branch keeps some vertical speed and starts the slide sound: a speed of -20
        // becomes -2.
        Set_Vel(Vel_X(), Vel_Y() * 0.1f);
        m_slide_sound = m_player->Play_Audio_Event(Sound_Wall_Slide);
    }
    m_dropped = 0;
    const Vec2 p = m_player->Get_Position();
    Combat_Effects::Start(m_player->Get_Level(), m_attach_effect, Effect_Wall_Attach, {p.x + Facing() * 0.3f, p.y - 0.1f}, 0.0f);
    m_player->Play_Audio_Event(Sound_Grab);
    m_player->Init_Wall_Attach();
}

void State_Wall_Attach::Update(float dt)
{
    const Hold_Names& h = Hold_Names_Of();
    const Player_Input_State& in = Input();
    // The event and the jump are recorded before the return below, so that neither is missed while
    // the scripted move runs.
    if (Anim_Event(h.event_attach_dropped))
        m_dropped = 1;
    if (in.jump_counter > 0.0f)
        m_jump_requested = 1;
    if (m_player->Is_Scripted_Move_Running())
        return;
    if (m_dropped || m_player->Get_Object_Under() != nullptr)
        m_next_id = Ids::State_Falling;
    // With steps of 1/60 second the 0.08 delay drops below zero on the fifth update after the
    // scripted move, and a pending jump fires then, even over a fall chosen just above. While a
    // jump is pending, the wall distance and the down input are not checked.
    m_attach_timer -= dt;
    if (m_jump_requested) {
        if (m_attach_timer < 0.0f)
            m_next_id = Ids::State_Wall_Jump;
    } else if (!m_player->Is_Wall_Within(Wall_Near) || in.input_y < -g_input_action_zone) {
        m_next_id = Ids::State_Falling;
    }
    // Latched, because the event marks one moment while the slide has to go on. Gravity is off in
    // this state, so the vertical speed is built up here, scaled by dt.
    if (Anim_Event(h.anim_start_falling))
        m_sliding = 1;
    if (m_sliding)
        Set_Vel(Vel_X(), Vel_Y() + g_wall_jump_attach_fall_rate * dt);
}

void State_Wall_Attach::Apply_Anim_Vars()
{
    const Hold_Names& h = Hold_Names_Of();
    Anim_Text(Anim_Names().player_state, m_player->Is_Alt_Anim() ? h.wall_attach_lol : h.action_attach_wall);
    Anim_Text(Anim_Names().player_action, h.action_attach_wall);
    Anim_Text(Anim_Names().anim_state, Anim_Names().none);
}

void State_Wall_Attach::Exit()
{
    m_slide_sound.Stop();
    Combat_Effects::Stop(m_attach_effect);
    // The release sound belongs to dropping off only; a jump off the wall plays its own sounds in
    // State_Wall_Jump::Enter.
    if (m_next_id == Ids::State_Falling)
        m_player->Play_Audio_Event(Sound_Wall_Release);
    m_player->Stop_Scripted_Move();
    m_player->Sync_Mover();
}

// State 24 ---------------------------------------------------------------------------------------

void State_Wall_Jump::Enter()
{
    Set_Flags(Flags::Jump_Buffer);
    Clear_Flags(Flags::Face_Input | Flags::Move_Input | Flags::Allow_Melee);
    // Has to come before the velocity and the effect, since both use Facing(): a player facing 1
    // toward the wall turns to -1 and is launched away from it.
    m_player->Set_Facing_Dir(-m_player->Get_Facing_Dir());
    m_player->Start_Jump();
    Set_Vel(Facing() * g_wall_jump_vel_x, g_wall_jump_vel_y);
    Combat_Effects::Spawn_Facing(m_player->Get_Level(), Effect_Wall_Jump, m_player->Get_Position(), {Facing(), 0.0f});
    m_player->Play_Audio_Event(Sound_Wall_Jump);
    m_player->Play_Audio_Event(Sound_Wall_Jump_Voice);
    m_time = 0.0f;
    m_attack_requested = 0;
    m_wall_touched = 0;
}

void State_Wall_Jump::Update(float dt)
{
    const Player_Input_State& in = Input();
    m_player->Jump_Hold(dt);
    if (Anim_Event(Hold_Names_Of().event_wall_jump_complete))
        m_next_id = Ids::State_Falling;
    if (in.jump_pressed) {
        if (m_player->Can_Wall_Attach())
            m_next_id = Ids::State_Wall_Attach;
        else if (m_player->Can_Ground_Stomp())
            m_next_id = Ids::State_Ground_Stomp;
    }
    // Remembered for the rest of the jump, so leaning on a wall on the way up still counts when
    // the rise ends.
    if (Wall_Lean())
        m_wall_touched = 1;
    // Once the rise is over this picks a next state on each update and replaces one chosen by the
    // event or the jump press above. Attaching needs an earlier lean, the actor's permission and a
    // wall within 0.1.
    if (Vel_Y() <= 0.0f)
        m_next_id = m_wall_touched && m_player->Wall_Attach_Allowed() && m_player->Is_Wall_Within(Wall_Near)
                        ? Ids::State_Wall_Attach
                        : Ids::State_Falling;
    if (in.attack_pressed)
        m_attack_requested = 1;
    m_time += dt;
    // An early attack press is kept until 0.16 seconds have passed. This check comes last, so the
    // attack wins over the states chosen above.
    if (m_attack_requested && m_time > Wall_Jump_Attack_Delay && m_player->Can_Attack())
        m_next_id = Ids::State_Attack;
    // Until 0.23 seconds have passed Move_Air is not called, which leaves the launch speed alone
    // at the start of the jump.
    if (m_time > Wall_Jump_Steer_Delay)
        m_player->Move_Air(0.0f, 0.0f, dt);
}

void State_Wall_Jump::Apply_Anim_Vars() { Anim_Text(Anim_Names().player_state, Hold_Names_Of().wall_jumping); }

// State 25 ---------------------------------------------------------------------------------------

void State_Tractor_Beam::Enter()
{
    Clear_Flags(Flags::Ledge_Grab | Flags::Face_Input | Flags::Allow_Melee | Flags::Allow_Revive | Flags::Allow_Special |
                Flags::Launch | Flags::Move_Input);
}

void State_Tractor_Beam::Update(float)
{
    // Ground contact is the only exit chosen here. Sideways speed is dropped on landing, while the
    // vertical speed is passed on unchanged.
    if (!Mover_Ground())
        return;
    Set_Vel(0.0f, Vel_Y());
    m_next_id = Ids::State_Standing;
}

void State_Tractor_Beam::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    Anim_Text(n.player_state, Hold_Names_Of().falling_ethereal);
    Anim_Text(n.anim_state, n.state_midair);
    Anim_Text(n.player_action, n.action_none);
}
