// The ground states of a player character.
#include "Game/Entities/Player/Player_States_Ground.h"

#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Combat_Effects.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
namespace Ids = Player_States;
namespace Flags = Player_Control_Flags;

namespace {

// Runs standing, crouching, walking, stopping and wall pushing. Enter sets the control flags and
// picks a variant from the previous state, the speed or the character's condition. Update writes
// m_next_id in a series of tests where a later one overrides an earlier one. Apply_Anim_Vars turns
// the variant into a hashed animation name. The landing speed stored on the player links the
// states: it decides whether an arrival counts as a soft landing, so several of them clear it.
constexpr u32 Effect_Soft_Landing = 101;
constexpr u32 Effect_Footstep = 99;
constexpr s32 Sound_Footstep = 40;
constexpr s32 Sound_Footstep_Alt = 41;
constexpr s32 Sound_Braking = 100;
constexpr s32 Sound_Ledge = 43;
// Footsteps on objects of this type sound different.
constexpr s32 Type_Alt_Footstep = 22;
// A fall faster than this shows the soft landing.
constexpr float Soft_Landing_Speed = 17.0f;

// Hashes of the animation names. The states store plain numbers that index these arrays, so
// reordering an array changes which animation a state shows.
struct Ground_Names {
    // Indexed by m_stand_type: 0 normal, 1 injured, 2 ledge, 3 soft landing, 4 ethereal, 5 coming
    // from a wall push.
    u32 stand[6] = {
        JQZ_Core_Dec_2005::Generate_MiniMD5("standing_normal"), JQZ_Core_Dec_2005::Generate_MiniMD5("standing_injured"),
        JQZ_Core_Dec_2005::Generate_MiniMD5("standing_ledge"),  JQZ_Core_Dec_2005::Generate_MiniMD5("landing_soft"),
        JQZ_Core_Dec_2005::Generate_MiniMD5("landing_ethereal"),
        JQZ_Core_Dec_2005::Generate_MiniMD5("stand_from_push_wall"),
    };
    u32 crouching = JQZ_Core_Dec_2005::Generate_MiniMD5("crouching");
    u32 stopping_crouch = JQZ_Core_Dec_2005::Generate_MiniMD5("stopping_crouch");
    u32 walk[4] = {
        JQZ_Core_Dec_2005::Generate_MiniMD5("walking_normal"), JQZ_Core_Dec_2005::Generate_MiniMD5("walking_start"),
        JQZ_Core_Dec_2005::Generate_MiniMD5("running_normal"), JQZ_Core_Dec_2005::Generate_MiniMD5("running_start"),
    };
    u32 stop[5] = {
        JQZ_Core_Dec_2005::Generate_MiniMD5("stopping_normal"), JQZ_Core_Dec_2005::Generate_MiniMD5("stopping_slow"),
        JQZ_Core_Dec_2005::Generate_MiniMD5("stopping_ledge_low"),
        JQZ_Core_Dec_2005::Generate_MiniMD5("stopping_ledge_high"), JQZ_Core_Dec_2005::Generate_MiniMD5("stopping_wall"),
    };
    u32 push[2] = {JQZ_Core_Dec_2005::Generate_MiniMD5("pushing_wall_start"),
                   JQZ_Core_Dec_2005::Generate_MiniMD5("pushing_wall")};
};

// The static is built on the first call, so the names are hashed once and then shared.
const Ground_Names& Ground_Names_Of()
{
    static const Ground_Names names;
    return names;
}

// A null manager counts as a miss, so callers need no check of their own.
bool Ground_Ray_Hits_Level(Collision_Manager* collision, const Vec2& from, const Vec2& to)
{
    return collision != nullptr && collision->Ray_Cast(from, to).hit;
}

} // namespace

// State 0 ----------------------------------------------------------------------------------------

void State_Standing::Enter()
{
    Set_Flags(Flags::Jump_Buffer);
    Clear_Flags(Flags::Move_Input | Flags::Face_Input);
    // Update keeps the landing speed for this long before clearing it.
    m_settle_timer = 0.15f;
    m_second_player = m_player->Get_Index() == 1 ? 1 : 0;
    // The first match wins, so the way of arriving outranks injury and ledge. An injured character
    // who falls at speed 20 gets type 3 and the effect; when the intro event comes, Update
    // switches to type 1.
    if (m_prev_id == Ids::State_Tractor_Beam) {
        m_stand_type = 4;
    } else if (m_prev_id == Ids::State_Pushing_Wall) {
        m_stand_type = 5;
    } else if (m_prev_id == Ids::State_Falling && std::fabs(m_player->Get_Land_Vel()) > Soft_Landing_Speed) {
        m_stand_type = 3;
        Combat_Effects::Spawn(m_player->Get_Level(), Effect_Soft_Landing, m_player->Get_Position(), 0.0f);
    } else if (m_player->Is_Injured()) {
        m_stand_type = 1;
    } else if (m_player->Is_At_Ledge_Edge()) {
        m_stand_type = 2;
    } else {
        m_stand_type = 0;
    }
    if (m_prev_id == Ids::State_Ground_Slide)
        Blend_Time(0.15f);
    else if (m_stand_type != 1 && m_second_player)
        Blend_Time(0.3f);
    else
        Blend_Time(0.2f);
    Set_Vel(0.0f, 0.0f);
}

// Leaving the ground overrides walking or crouching, and a slide or jump overrides both. With the
// stick at 0.8 and jump pressed, Walking is set first and Jumping replaces it.
void State_Standing::Update(float dt)
{
    const Player_Input_State& in = Input();
    if (std::fabs(in.input_x) > 0.6f)
        m_next_id = m_player->Is_Wall_Ahead(Sign_Of(in.input_x)) ? Ids::State_Pushing_Wall : Ids::State_Walking;
    else if (in.input_y < -g_input_zone_crouch)
        m_next_id = Ids::State_Crouching;
    if (!m_player->Is_On_Ground())
        m_next_id = Ids::State_Falling;
    if (m_player->Can_Ground_Slide(0.0f))
        m_next_id = Ids::State_Ground_Slide;
    else if (in.jump_pressed)
        m_next_id = Ids::State_Jumping;
    m_settle_timer -= dt;
    if (m_settle_timer <= 0.0f)
        m_player->Set_Land_Vel(0.0f);
    // Tested every update, so the ledge pose comes back one update after the intro event below has
    // set type 0 or 1.
    if (m_player->Is_At_Ledge_Edge())
        m_stand_type = 2;
    if (m_stand_type == 1 && !m_player->Is_Injured())
        m_stand_type = 0;
    if (Anim_Event(Anim_Names().event_stand_intro_done))
        m_stand_type = m_player->Is_Injured() ? 1 : 0;
}

void State_Standing::Apply_Anim_Vars()
{
    Anim_Text(Anim_Names().player_state, Ground_Names_Of().stand[m_stand_type < 6 ? m_stand_type : 0]);
    // The second player adds 1 and facing right adds 2, so the second player facing right uses 3.
    Anim_Number(Anim_Names().anim_index, static_cast<float>(m_second_player + (Facing_Right() ? 2 : 0)));
}

void State_Standing::Exit()
{
    Anim_Text(Anim_Names().player_state, Anim_Names().none);
    // Walking is the one successor that still receives the landing speed.
    if (m_next_id != Ids::State_Walking)
        m_player->Set_Land_Vel(0.0f);
}

// State 1 ----------------------------------------------------------------------------------------

void State_Crouching::Enter()
{
    Clear_Flags(Flags::Move_Input | Flags::Face_Input | Flags::Allow_Special);
    Set_Flags(Flags::Jump_Buffer);
    Controls().decel_scale = 1.5f;
    m_player->Set_Crouch_Box(true);
    // After a ground slide the next one must wait 0.1 s. From other states the delay is zero and
    // runs out on the first step.
    m_slide_delay = m_prev_id == Ids::State_Ground_Slide ? 0.1f : 0.0f;
    // A jump still buffered on entry counts as a press, so a slide can follow without pressing
    // again.
    m_jump_held = Input().jump_counter > 0.0f ? 1 : 0;
    m_braking_out = std::fabs(Vel_X()) > 10.5f ? 1 : 0;
}

void State_Crouching::Update(float dt)
{
    const Player_Input_State& in = Input();
    const bool can_stand = Can_Stand();
    if (can_stand)
        Set_Flags(Flags::Allow_Special);
    else
        Clear_Flags(Flags::Allow_Special);
    // The character may turn only at a standstill; while it still slides along, the facing stays.
    if (Vel_X() == 0.0f)
        Set_Flags(Flags::Face_Input);
    else
        Clear_Flags(Flags::Face_Input);
    if (Anim_Event(Anim_Names().event_stopped_complete))
        m_braking_out = 0;
    // Standing, walking and falling all need headroom. Without it, the slide below is the only
    // exit this method offers.
    if (can_stand) {
        // State_Standing crouches below the full zone, but this lets go at nine tenths of it. For
        // a zone of 0.5 that is down at -0.5 and up at -0.45, so a stick trembling at the limit
        // does not flip the state.
        if (in.input_y > -0.9f * g_input_zone_crouch)
            m_next_id = Ids::State_Standing;
        if (std::fabs(in.input_x) > 1.05f * g_input_action_zone && std::fabs(in.input_x) > std::fabs(in.input_y))
            m_next_id = Ids::State_Walking;
        if (!m_player->Is_On_Ground())
            m_next_id = Ids::State_Falling;
    }
    m_player->Move_Ground(0.0f, 0.0f, dt);
    if (Vel_X() == 0.0f && std::fabs(in.input_x) > g_input_dead_zone_upper)
        m_player->Set_Facing_Dir(in.input_x > 0.0f ? 1 : -1);
    // Stays set until the next Enter, so a press made during the delay is not lost.
    if (in.jump_pressed)
        m_jump_held = 1;
    if (m_player->Has_Ability(Player_Ability::at_ground_slide)) {
        m_slide_delay -= dt;
        // Normally the stick must be held down, but under a low ceiling the jump press alone is
        // enough.
        if (m_slide_delay < 0.0f && m_jump_held && (in.input_y < -0.45f || !can_stand))
            m_next_id = Ids::State_Ground_Slide;
    }
}

void State_Crouching::Apply_Anim_Vars()
{
    Anim_Text(Anim_Names().player_state, m_braking_out ? Ground_Names_Of().stopping_crouch : Ground_Names_Of().crouching);
}

void State_Crouching::Exit()
{
    // The crouching attack keeps the low box.
    if (m_next_id != Ids::State_Attack)
        m_player->Set_Crouch_Box(false);
}

// State 2 ----------------------------------------------------------------------------------------

void State_Walking::Enter()
{
    const Player_Input_State& in = Input();
    Set_Flags(Flags::Jump_Buffer);
    Clear_Flags(Flags::Face_Input);
    Controls().decel_scale = 1.2f;
    m_last_speed = std::fabs(Vel_X());
    m_phase_change = 1;
    // Phases 0 to 7 are run intros, 8 is the plain start and 9 the turn. The tests below refine
    // the choice, later ones overriding earlier ones.
    m_phase = m_prev_id == Ids::State_Stopping ? 3 : 8;
    if (m_prev_id != Ids::State_Standing && std::fabs(in.input_x) > 0.7f * g_input_action_zone &&
        std::fabs(Vel_X()) > 0.7f * g_run_speed_max)
        m_phase = std::fabs(m_player->Get_Land_Vel()) > Soft_Landing_Speed ? 1 : 2;
    if (m_prev_id == Ids::State_Landing)
        m_phase = 0;
    // Must stay before the tests below. Coming fast out of an attack with a landing speed above 17
    // gives phase 1 and the effect here, and then phase 6.
    if (m_phase <= 1)
        Combat_Effects::Spawn(m_player->Get_Level(), Effect_Soft_Landing, m_player->Get_Position(), 0.0f);
    if (m_prev_id == Ids::State_Climbing_Ledge || m_prev_id == Ids::State_Ground_Slide)
        m_phase = 5;
    if (m_prev_id == Ids::State_Attack || m_prev_id == Ids::State_Charge_Attack || m_prev_id == Ids::State_Special_Smite_Attack)
        m_phase = 6;
    // Starting from a stand against the current facing turns the character at once and plays the
    // turn.
    if (m_prev_id == Ids::State_Standing && in.input_x != 0.0f && Sign_Of(in.input_x) != Facing()) {
        m_phase = 9;
        m_player->Set_Facing_Dir(in.input_x > 0.0f || Vel_X() > 0.0f ? 1 : -1);
    }
    m_player->Turn_Check();
}

void State_Walking::Update(float)
{
    const Player_Input_State& in = Input();
    const float speed = std::fabs(Vel_X());
    if (Vel_X() == 0.0f)
        m_next_id = Ids::State_Standing;
    if (!m_player->Is_On_Ground())
        m_next_id = Ids::State_Falling;
    if (in.input_y < -0.65f)
        m_next_id = Ids::State_Crouching;
    // Catches a walk that speeds up into a run. With a base of 10, going from 10.5 to 11
    // qualifies. Phase 4 is not above 7, so the intro does not restart while it plays.
    if (m_last_speed > g_run_speed_base && m_last_speed < 1.2f * g_run_speed_base && speed > m_last_speed && m_phase > 7) {
        m_phase_change = 1;
        m_phase = 4;
    }
    if (m_player->Is_Wall_Ahead(Facing()))
        m_next_id = Ids::State_Pushing_Wall;
    m_player->Turn_Check();
    // Releasing the stick at speed brakes through State_Stopping instead of just slowing down.
    if (m_last_speed > g_run_speed_base && std::fabs(in.input_x) < g_input_dead_zone_lower && speed > 0.4f * g_run_speed_max)
        m_next_id = Ids::State_Stopping;
    if (in.jump_counter > 0.0f)
        m_next_id = m_player->Can_Ground_Slide(0.55f) ? Ids::State_Ground_Slide : Ids::State_Jumping;
    // Stored last, because the tests above compare against the speed of the previous update.
    m_last_speed = speed;
}

void State_Walking::Apply_Anim_Vars()
{
    // One blend time for each phase from 0 to 8.
    static const float Run_Blend[9] = {0.0f, 0.0f, 0.1f, 0.44f, 0.0f, 0.35f, 0.35f, 0.2f, 0.0f};
    const Player_Anim_Names& n = Anim_Names();
    const Player_Input_State& in = Input();
    if (Anim_Event(n.anim_footstep)) {
        Combat_Effects::Spawn_Facing(m_player->Get_Level(), Effect_Footstep, m_player->Get_Position(), {Facing(), 0.0f});
        const Entity_Base* under = m_player->Get_Object_Under();
        m_player->Play_Audio_Event(under != nullptr && under->Get_Obj_Type() == Type_Alt_Footstep ? Sound_Footstep_Alt
                                                                                                 : Sound_Footstep);
    }
    const float speed = std::fabs(Vel_X());
    const bool running =
        std::sqrt(in.input_x * in.input_x + in.input_y * in.input_y) > g_input_zone_start_run_vec || speed > g_run_speed_base;
    if (m_phase_change) {
        if (running) {
            // Phase 9 can arrive here when a turn starts with a run; the cap keeps the index
            // inside the nine blend times.
            m_phase = std::min<u32>(m_phase, 8);
            Blend_Time(Run_Blend[m_phase]);
            // The left-facing intros take 0 to 8 and the right-facing ones 9 to 17, so phase 5
            // facing right is 14.
            Anim_Number(n.anim_index, static_cast<float>(m_phase + (Facing_Right() ? 9 : 0)));
            Anim_Number(n.anim_speed, 1.0f);
        } else {
            m_phase = std::max<u32>(m_phase, 8);
            Blend_Time(0.08f);
            // Ties playback to movement so the feet match the ground. The plain start plays at
            // rate 1 at a speed of about 3.7, the turn at about 1.4.
            Anim_Number(n.anim_speed, speed * (m_phase == 8 ? 0.27027026f : 0.71428573f));
            Anim_Number(n.anim_index, static_cast<float>((m_phase == 8 ? 1 : 0) + (Facing_Right() ? 2 : 0)));
        }
        // Phase 10 means no intro is running. It is above 7, so a later speed-up can still start
        // the run intro.
        if (Anim_Event(n.event_walk_start_complete)) {
            m_phase_change = 0;
            m_phase = 10;
        }
    }
    // Running adds 2 and an active intro adds 1, so a run intro is entry 3 and a steady walk entry
    // 0. m_phase_change must therefore stay 0 or 1.
    Anim_Text(n.player_state, Ground_Names_Of().walk[(running ? 2 : 0) + m_phase_change]);
}

// State 3 ----------------------------------------------------------------------------------------

void State_Stopping::Enter()
{
    Set_Flags(Flags::Jump_Buffer);
    Clear_Flags(Flags::Face_Input);
    m_braking_sound = m_player->Play_Audio_Event(Sound_Braking);
    m_braking_sound.Set_Volume(1.0f);
    m_start_facing = m_player->Get_Facing_Dir();
    // Below a speed of 8 the slow stop is final, since Update refines type 0 alone.
    m_stop_type = std::fabs(Vel_X()) < 8.0f ? 1 : 0;
    m_refined = 0;
}

// Looks ahead once per stop and replaces the normal stop with a wall or ledge variant. A wall
// within one unit in front wins and skips the ledge test.
void State_Stopping::Refine_Stop_Type()
{
    m_refined = 1;
    const Vec2 p = m_player->Get_Position();
    const Vec2 centre = m_player->Get_Center_Pos();
    const float facing = Facing();
    Collision_Manager* collision = Level_Collision(m_player->Get_Level());
    if (Ground_Ray_Hits_Level(collision, centre, {centre.x + facing, centre.y})) {
        m_stop_type = 4;
        return;
    }
    const Vec2 from = {p.x + facing * 0.5f, p.y + 0.5f};
    // Both rays start half a unit ahead; one ends 0.5 below the feet, the other 14 below. Flat
    // ground stops both, which gives 2 and no change. A drop of 3 stops just the long one, giving
    // type 2, and a drop beyond 14 stops neither, giving type 3.
    const int hits = (Ground_Ray_Hits_Level(collision, from, {from.x, p.y - 0.5f}) ? 1 : 0) + (Ground_Ray_Hits_Level(collision, from, {from.x, p.y - 14.0f}) ? 1 : 0);
    if (hits < 2 && Vel_X() != 0.0f) {
        m_stop_type = hits == 1 ? 2 : 3;
        const float x = Input().input_x;
        // Holding the stick against the motion at a ledge gets the larger scale.
        Controls().decel_scale = std::fabs(x) > g_input_dead_zone && Sign_Of(x) != Sign_Of(Vel_X()) ? 4.5f : 2.8f;
    }
}

void State_Stopping::Update(float)
{
    const Player_Input_State& in = Input();
    const Player_Anim_Names& n = Anim_Names();
    const Vec2 p = m_player->Get_Position();
    m_braking_sound.Set_3D_Attributes({p.x, p.y, 0.0f}, {Vel_X(), Vel_Y(), 0.0f});
    if (m_stop_type == 0 && !m_refined)
        Refine_Stop_Type();
    if (Anim_Event(n.anim_ledge_play_sound))
        m_player->Play_Audio_Event(Sound_Ledge);
    if (Anim_Event(n.event_stopped_complete)) {
        if (in.input_y < -g_input_action_zone)
            m_next_id = Ids::State_Crouching;
        else if (std::fabs(in.input_x) < g_input_dead_zone)
            m_next_id = Ids::State_Standing;
        else
            m_next_id = Ids::State_Walking;
    }
    if (std::fabs(in.input_x) > g_input_dead_zone && Sign_Of(in.input_x) == Facing())
        m_next_id = Ids::State_Walking;
    // The speed now points against the facing at the start: begun at 1, a speed of -0.5 matches.
    // The stick picks the new side, or the speed when the stick is at zero.
    if (Sign_Of(Vel_X()) == -static_cast<float>(m_start_facing)) {
        const float side = in.input_x != 0.0f ? Sign_Of(in.input_x) : Sign_Of(Vel_X());
        m_player->Set_Facing_Dir(side > 0.0f ? 1 : -1);
        m_next_id = Ids::State_Walking;
    }
    if (in.input_y < -g_input_action_zone)
        m_next_id = Ids::State_Crouching;
    if (!Mover_Ground())
        m_next_id = Ids::State_Falling;
    // Tested last, so a slide or jump wins even over falling.
    if (m_player->Can_Ground_Slide(g_walking_input_y_slide))
        m_next_id = Ids::State_Ground_Slide;
    else if (in.jump_pressed)
        m_next_id = Ids::State_Jumping;
}

void State_Stopping::Apply_Anim_Vars()
{
    Anim_Text(Anim_Names().player_state, Ground_Names_Of().stop[m_stop_type < 5 ? m_stop_type : 0]);
}

void State_Stopping::Exit()
{
    m_player->Set_Land_Vel(0.0f);
    // Done here so the braking sound ends whichever state follows.
    m_braking_sound.Stop();
}

// State 4 ----------------------------------------------------------------------------------------

void State_Pushing_Wall::Enter()
{
    Set_Flags(Flags::Jump_Buffer);
    Clear_Flags(Flags::Face_Input);
    // At a speed of 2.3 or less the start animation is skipped and the steady push shows at once.
    m_push_phase = std::fabs(Vel_X()) <= 2.3f ? 1 : 0;
}

void State_Pushing_Wall::Update(float)
{
    const Player_Input_State& in = Input();
    const bool outside = std::fabs(in.input_x) > g_input_dead_zone;
    if ((outside && Sign_Of(in.input_x) != Facing()) || !outside)
        m_next_id = Ids::State_Standing;
    if (in.jump_pressed)
        m_next_id = m_player->Can_Ground_Slide(0.0f) ? Ids::State_Ground_Slide : Ids::State_Jumping;
    // With the wall gone, the product is positive while the stick still points the way the
    // character faces: -0.8 times -1 is 0.8, so it walks on. This also replaces a jump chosen
    // above, and falling below replaces both.
    if (!m_player->Is_Wall_Ahead(Facing()))
        m_next_id = in.input_x * Facing() > 0.0f ? Ids::State_Walking : Ids::State_Standing;
    if (!m_player->Is_On_Ground())
        m_next_id = Ids::State_Falling;
    if (Anim_Event(Anim_Names().event_stop_wall_complete))
        m_push_phase = 1;
}

void State_Pushing_Wall::Apply_Anim_Vars()
{
    Anim_Text(Anim_Names().player_state, Ground_Names_Of().push[m_push_phase ? 1 : 0]);
}
