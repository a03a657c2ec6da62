// The states of a hurt player character.
#include "Game/Entities/Player/Player_States_Hurt.h"

#include "Core/MiniMD5.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <cmath>

using namespace JQZ_ORVO;
namespace Ids = Player_States;
namespace Flags = Player_Control_Flags;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Hit behaviour bits of Damage_Info::m_damage_type.
constexpr u32 Hit_From_Facing = 0x1;
// The hit bits can be combined. Enter tests them in a fixed order, so when several set the
// velocity the later one decides.
constexpr u32 Hit_Side = 0x4;
constexpr u32 Hit_Knockback = 0x10;
constexpr u32 Hit_Impulse = 0x80;
constexpr u32 Hit_Knockback_Left = 0x100;
constexpr u32 Hit_Knockback_Right = 0x200;
// Two bits wide, and either bit alone is enough, because the test is for a result other than zero.
// The freeze mask works the same way.
constexpr u32 Hit_Knock_Down = 0xC00;
constexpr u32 Hit_Freeze = 0x3000;
// The blink of a knocked-down character, held until it gets up.
constexpr u32 Blink_Knocked_Down = 1;
// Only has to outlast the longest knock-down, since State_Hit::Exit stops the blink.
constexpr float Hurt_Blink_Hold = 1000.0f;

struct Hurt_Names {
    u32 hit_knockback = Generate_MiniMD5("hit_knockback");
    u32 hit_front = Generate_MiniMD5("hit_front");
    u32 hit_back = Generate_MiniMD5("hit_back");
};

const Hurt_Names& Hurt_Names_Of()
{
    static const Hurt_Names names;
    return names;
}

} // namespace

// State 18 ---------------------------------------------------------------------------------------

void State_Hit::Enter()
{
    Clear_Flags(Flags::Ledge_Grab | Flags::Face_Input | Flags::Move_Input | Flags::Allow_Melee);
    const Damage_Info& info = m_player->Get_Last_Damage_Info();
    // Copied, so that Update and the animation keep using the hit that started this state even if
    // the player's last damage changes meanwhile.
    m_hit_flags = info.m_damage_type;
    const bool has_impulse = info.m_attack_impulse.x != 0.0f || info.m_attack_impulse.y != 0.0f;
    if (m_hit_flags & Hit_Knockback) {
        float vx;
        // A fixed side wins over the facing, and left is tested before right. With neither bit, a
        // player facing 1 is pushed to -g_hit_vel_x by a hit with Hit_From_Facing and to
        // +g_hit_vel_x without it.
        if (m_hit_flags & Hit_Knockback_Left)
            vx = -g_hit_vel_x;
        else if (m_hit_flags & Hit_Knockback_Right)
            vx = g_hit_vel_x;
        else
            vx = Facing() * g_hit_vel_x * ((m_hit_flags & Hit_From_Facing) ? -1.0f : 1.0f);
        Set_Vel(vx, g_hit_vel_y);
        // An impulse other than zero replaces both parts of the standard knockback; it is not
        // added to them.
        if (has_impulse)
            Set_Vel(info.m_attack_impulse.x, info.m_attack_impulse.y);
    } else if (m_hit_flags & Hit_Impulse) {
        Set_Vel(info.m_attack_impulse.x, info.m_attack_impulse.y);
    }
    m_knocked_down = (m_hit_flags & Hit_Knock_Down) ? 1 : 0;
    if (m_knocked_down) {
        Set_Vel(((m_hit_flags & Hit_From_Facing) ? Facing() : -Facing()) * 4.0f, 14.0f);
        m_player->Start_Blink(Blink_Knocked_Down, Hurt_Blink_Hold, true);
    }
    // Comes after the velocity choices above, so a frozen hit stays in place whatever other bits
    // are set.
    if (m_hit_flags & Hit_Freeze) {
        Set_Vel(0.0f, 0.0f);
        Clear_Flags(Flags::Mover_Physics);
    }
    m_side = (m_hit_flags & Hit_Side) ? 1 : 0;
    if (m_side) {
        m_player->Set_Crouch_Box(true);
        Set_Vel(0.0f, 0.0f);
    }
    m_time = 0.0f;
}

void State_Hit::Update(float dt)
{
    const Player_Input_State& in = Input();
    if (Anim_Event(Anim_Names().event_hit_complete)) {
        if (m_player->Is_On_Ground()) {
            const Character_Mover* mover = m_player->Get_Mover();
            // A side hit has put the player in the crouch box. The box is reset here first, and
            // the crouching state then takes over.
            if (mover != nullptr && mover->Is_Crouched()) {
                m_player->Set_Crouch_Box(false);
                m_next_id = Ids::State_Crouching;
            } else {
                m_next_id = Ids::State_Standing;
            }
        } else {
            if (m_knocked_down && std::fabs(in.input_x) <= g_input_dead_zone)
                Set_Vel(0.0f, Vel_Y());
            m_next_id = Ids::State_Falling;
        }
    }
    m_time += dt;
    // An ordinary hit ends here with melee blocked for the first half second; the code below runs
    // for knocked-down players only.
    if (!m_knocked_down) {
        if (m_time > 0.5f)
            Set_Flags(Flags::Allow_Melee);
        else
            Clear_Flags(Flags::Allow_Melee);
        return;
    }
    if (m_time > 0.5f) {
        if (Mover_Ground()) {
            m_player->Move_Ground(0.0f, 0.0f, dt);
        } else {
            Controls().accel_scale = 0.5f;
            // In the air the stick must be pushed nearly all the way: 0.6 and 0.6 give about 0.85
            // and do nothing, 0.7 and 0.6 give about 0.92 and steer, at half acceleration.
            if (std::fabs(in.input_x) > g_input_dead_zone &&
                std::sqrt(in.input_x * in.input_x + in.input_y * in.input_y) > 0.9f)
                m_player->Move_Ground(in.input_x, in.input_y, dt);
        }
    }
    if (m_time > 0.32f)
        Set_Flags(Flags::Allow_Melee);
    // Tested last, so a stomp replaces the state picked when the hit animation ended.
    if (in.jump_pressed && m_player->Can_Ground_Stomp())
        m_next_id = Ids::State_Ground_Stomp;
}

void State_Hit::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    Anim_Text(n.anim_state, n.none);
    Anim_Text(n.player_action, n.action_hit);
    const u32 right = Facing_Right() ? 2 : 0;
    if (m_knocked_down) {
        Anim_Text(n.hit_state, Hurt_Names_Of().hit_knockback);
        // Hit_From_Facing is bit 0x1, so the masked value is already 0 or 1 and can be added
        // directly. With 2 for facing right the index runs from 0 to 3; another bit value would
        // break this.
        Anim_Number(n.anim_index, static_cast<float>((m_hit_flags & Hit_From_Facing) + right));
    } else {
        Anim_Text(n.hit_state, (m_hit_flags & Hit_From_Facing) ? Hurt_Names_Of().hit_front : Hurt_Names_Of().hit_back);
        Anim_Number(n.anim_index, static_cast<float>(m_side + right));
    }
}

void State_Hit::Exit()
{
    if (m_knocked_down)
        m_player->Stop_Blink();
    m_player->Set_Land_Vel(0.0f);
}

// State 19 ---------------------------------------------------------------------------------------

void State_Dying::Enter()
{
    Clear_Flags(Flags::Face_Input | Flags::Flow_Switch | Flags::Move_Input | Flags::Allow_Melee);
    const float dir = m_player->Get_Last_Damage_Info().m_attack_dir;
    Set_Vel(-4.0f * dir, 14.0f);
    // An exact float comparison: it holds only when the attack direction has the very value
    // Facing() returns, so a direction of 0 gives 0.
    m_fell_forward = dir == Facing() ? 1 : 0;
    // Fixed on entry, so the midair animation stays chosen after the body has landed.
    m_died_in_air = Mover_Ground() ? 0 : 1;
    m_time = 0.0f;
    m_player->Set_Crouch_Box(true);
}

void State_Dying::Update(float dt)
{
    m_time += dt;
    if (m_time > g_resurrect_chance_duration)
        Clear_Flags(Flags::Allow_Revive);
    // Health alone ends this state. The time limit above only withdraws the revive flag and does
    // not stop a player whose health is back above zero.
    if (m_player->Get_Health() > 0.0f)
        m_next_id = Ids::State_Standing;
    if (Mover_Ground())
        m_player->Move_Ground(0.0f, 0.0f, dt);
}

void State_Dying::Apply_Anim_Vars()
{
    const Player_Anim_Names& n = Anim_Names();
    Anim_Number(n.anim_index, static_cast<float>(m_fell_forward + (Facing_Right() ? 2 : 0)));
    Anim_Text(n.player_action, m_died_in_air ? n.action_dying_midair : n.action_dying);
}

void State_Dying::Exit()
{
    m_player->Set_Crouch_Box(false);
    // Leaving by any route marks the player alive again, so no state should follow this one while
    // the player is meant to stay dead.
    m_player->Set_Alive(true);
    Anim_Text(Anim_Names().player_action, Anim_Names().action_none);
}
