// Player_Actor: holding ledge hooks and ladders, and the scripted moves onto hooks and walls.
#include "Game/Entities/Player/Player_Actor.h"

#include "Core/Log.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Ledge_Hook_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

// Ties the player to hooks and ladders and sets up the short moves that bring the body into place.
// A grab goes through Attach_To, which stores the object's id and asks for the matching state.
// Hang_Start, Ledge_Climb_Up and Ladder_Grab_Start then look that object up and start no move
// without it, so attaching must come first; Init_Wall_Attach relies on a ray instead. All of them
// use the body's one scripted move, which Step_Scripted_Move plays back into the position. Code
// here that writes the position itself calls Sync_Mover afterwards.
constexpr s32 Type_Ladder = 4;
constexpr u32 No_Object = Player_Body::no_object;

// Zero stays 0 instead of counting as a direction.
float Attach_Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

} // namespace

// Hooks and ladders choose the next state; an object of another type is stored as attached but
// changes no state.
void Player_Actor::Attach_To(Entity_Base& object)
{
    m_body.Set_Attached(object.Get_Obj_Id());
    // A ladder has no code of its own, and a hook only waits to be held: their meeting line is the
    // holder's.
    if (object.Get_Obj_Type() == Ledge_Hook_Obj::type_id) {
        Log_Player_Meeting("ledge_hook", object.Get_Obj_Id(), m_index, "hangs from it");
        m_states->Set_Next_State(Player_States::State_Hanging_Ledge);
    } else if (object.Get_Obj_Type() == Type_Ladder) {
        Log_Player_Meeting("ladder", object.Get_Obj_Id(), m_index, "climbs it");
        m_states->Set_Next_State(Player_States::State_Climbing_Ladder);
    }
}

// Looks the object up by id on each call instead of keeping a pointer. The result is null when
// nothing is attached or the level has no entity manager, so callers test it.
Entity_Base* Player_Actor::Get_Attached_Obj() const
{
    if (!m_body.Has_Attached())
        return nullptr;
    Entity_Manager* entities = Level_Entities(m_level);
    return entities != nullptr ? entities->Get_Entity(m_body.Get_Attached()) : nullptr;
}

// The scripted move stops along with the hold; otherwise it would go on pulling the player towards
// the object just released.
void Player_Actor::Release_Attached()
{
    m_body.Set_Attached(No_Object);
    m_body.Get_Scripted_Move().Stop();
    Sync_Mover();
}

void Player_Actor::Release_Ladder()
{
    m_body.Release_Ladder(g_ladder_grab_timeout);
}

// Grabs the first suitable hook the sensor overlaps. The grab timer must have dropped below zero;
// at exactly 0 the grab is still refused.
void Player_Actor::Check_Ledge_Grab()
{
    if (!m_sensor || m_body.Has_Attached() || !(m_controls->flags & Player_Control_Flags::Ledge_Grab) ||
        m_body.Get_Ledge_Grab_Timer() >= 0.0f)
        return;
    // A stick held down to the dead zone or beyond refuses the grab, unless the player is moving
    // up.
    if (!(m_input.Get_State().input_y > -g_input_dead_zone || m_velocity.y > 0.0f))
        return;
    const float facing = static_cast<float>(m_facing_dir);
    const float x = m_input.Get_State().input_x;
    for (Collision_Object* const* it = m_sensor->Overlaps_Begin(); it != m_sensor->Overlaps_End(); ++it) {
        Entity_Base* owner = (*it)->Get_Owner();
        if (owner == nullptr || owner->Get_Obj_Type() != Ledge_Hook_Obj::type_id || !owner->Is_Active())
            continue;
        const Ledge_Hook_Obj* hook = dynamic_cast<const Ledge_Hook_Obj*>(owner);
        if (hook == nullptr || hook->Is_Climb_Disabled())
            continue;
        const float side = hook->Get_Side();
        // A hook on the side the player faces is taken without any stick input. One on the other
        // side needs the stick pushed past the dead zone towards it: facing 1 with a hook at side
        // -1 needs x below minus the dead zone.
        if (side == facing || (std::fabs(x) > g_input_dead_zone && Attach_Sign(x) == side)) {
            Attach_To(*owner);
            return;
        }
    }
}

// Tests the body's collision box instead of the sensor and only reports an id. Facing, stick and
// grab timer play no part, and nothing is attached.
u32 Player_Actor::Find_Touched_Hook() const
{
    if (!m_collision_box)
        return No_Object;
    for (Collision_Object* const* it = m_collision_box->Overlaps_Begin(); it != m_collision_box->Overlaps_End(); ++it) {
        const Entity_Base* owner = (*it)->Get_Owner();
        if (owner == nullptr || owner->Get_Obj_Type() != Ledge_Hook_Obj::type_id || !owner->Is_Active())
            continue;
        const Ledge_Hook_Obj* hook = dynamic_cast<const Ledge_Hook_Obj*>(owner);
        if (hook != nullptr && !hook->Is_Climb_Disabled())
            return hook->Get_Obj_Id();
    }
    return No_Object;
}

// Attaches to a hook by id. The object is looked up and its type and active state tested again, so
// an id that no longer fits gives false. Unlike the search above, it does not ask whether climbing
// is disabled.
bool Player_Actor::Grab_Hook(u32 obj_id)
{
    Entity_Manager* entities = Level_Entities(m_level);
    Entity_Base* hook = entities != nullptr ? entities->Get_Entity(obj_id) : nullptr;
    if (hook == nullptr || hook->Get_Obj_Type() != Ledge_Hook_Obj::type_id || !hook->Is_Active())
        return false;
    Attach_To(*hook);
    return true;
}

void Player_Actor::Hang_Start(float t)
{
    const Entity_Base* hook = Get_Attached_Obj();
    if (hook == nullptr)
        return;
    // The hook's rotation decides the facing: above zero is 1, zero or less is -1. It is set
    // before Start_Hang, which is given that facing.
    Set_Facing_Dir(hook->Get_Rotation() > 0.0f ? 1 : -1);
    m_body.Start_Hang(m_position, hook->Get_Position(), static_cast<float>(m_facing_dir), t);
}

void Player_Actor::Ledge_Climb_Up()
{
    const Entity_Base* hook = Get_Attached_Obj();
    // Cleared before the null test, so the player stops even when the hook is gone.
    m_velocity = {0.0f, 0.0f};
    if (hook == nullptr)
        return;
    m_body.Start_Ledge_Climb(m_position, hook->Get_Position(), static_cast<float>(m_facing_dir));
}

// Lines the player up with the hook's present position. A running move is given the new target; a
// player already hanging is placed there directly. A climb with no move running is left alone.
void Player_Actor::Hang_Snap()
{
    const Entity_Base* hook = Get_Attached_Obj();
    if (hook == nullptr || hook->Get_Obj_Type() != Ledge_Hook_Obj::type_id)
        return;
    const Vec2 at = hook->Get_Position();
    const float facing = static_cast<float>(m_facing_dir);
    Scripted_Move& move = m_body.Get_Scripted_Move();
    if (m_states->Get_Cur_State_Id() == Player_States::State_Hanging_Ledge) {
        const Vec2 target = Player_Body::Hang_Point(at, facing);
        if (move.Is_Running()) {
            move.Translate(target);
        } else {
            m_position = target;
            Sync_Mover();
        }
    } else if (m_states->Get_Cur_State_Id() == Player_States::State_Climbing_Ledge && move.Is_Running()) {
        move.Translate(Player_Body::Ledge_Top_Point(at, facing));
    }
}

// Casts a ray 0.34 long from the front edge of the body, 0.75 above the position. False means no
// wall was found and no move was started.
bool Player_Actor::Init_Wall_Attach()
{
    const float facing = static_cast<float>(m_facing_dir);
    const Vec2 from = {m_position.x + 0.5f * g_player_width * facing, m_position.y + 0.75f};
    Collision_Manager* collision = Level_Collision(m_level);
    const Ray_Hit hit = collision != nullptr ? collision->Ray_Cast(from, {from.x + 0.34f * facing, from.y})
                                             : Ray_Hit{false, {0.0f, 0.0f}, {0.0f, 0.0f}};
    if (!hit.hit) {
        JQZ_LOG_ERROR("Error! Player wasn't close enough to wall for Init_Wall_Attach!\n");
        return false;
    }
    Scripted_Move& move = m_body.Get_Scripted_Move();
    move.Start(m_position);
    // Takes back the offsets of the ray's start. The ray is level, so y comes out unchanged and
    // only x moves, leaving the front edge of the body against the wall.
    move.Add_Point({hit.point.x - 0.5f * g_player_width * facing, hit.point.y - 0.75f}, 0.05f);
    return true;
}

void Player_Actor::Step_Scripted_Move(float dt)
{
    Scripted_Move& move = m_body.Get_Scripted_Move();
    // Without a running move the position is left to the other movement code.
    if (!move.Is_Running())
        return;
    m_position = move.Step(dt);
    Sync_Mover();
}

void Player_Actor::Ladder_Grab_Start()
{
    Entity_Base* ladder = Get_Attached_Obj();
    if (ladder == nullptr)
        return;
    const AA_Box_2D box = ladder->Get_Collision_Box();
    const float x = ladder->Get_Position().x;
    Scripted_Move& move = m_body.Get_Scripted_Move();
    move.Start(m_position);
    // Keeps the head from rising above the ladder. With a height of 2 and a top at 10, a player at
    // y = 9 would reach 11 and is brought to 8; one at y = 5 keeps that height and only moves to
    // the ladder's x.
    if (m_position.y + g_player_height > box.max_y)
        move.Add_Point({x, box.max_y - g_player_height}, 0.2f);
    else
        move.Add_Point({x, m_position.y}, 0.2f);
}

// Climbs for one step and returns the climb state from the body, or 3 with a change to falling
// when the ladder is missing or inactive.
u32 Player_Actor::Ladder_Climb(float dt)
{
    Entity_Base* ladder = Get_Attached_Obj();
    if (ladder == nullptr || !ladder->Is_Active()) {
        m_states->Set_Next_State(Player_States::State_Falling);
        return 3;
    }
    const AA_Box_2D box = ladder->Get_Collision_Box();
    const Player_Body::Ladder_Step step =
        m_body.Climb_Ladder(m_position, m_velocity, box, m_input.Get_State().input_y, dt);
    if (step.fell_off)
        m_states->Set_Next_State(Player_States::State_Falling);
    if (m_input.Get_State().jump_pressed) {
        const float x_in = m_input.Get_State().input_x;
        bool jump = false;
        if (std::fabs(x_in) > g_input_dead_zone) {
            Collision_Manager* collision = Level_Collision(m_level);
            const Vec2 from = {m_position.x, m_position.y + 1.2f};
            // A sideways jump needs 1.05 of free space at 1.2 above the position. Without a
            // collision manager the way counts as free.
            if (collision == nullptr || !collision->Ray_Cast(from, {from.x + Attach_Sign(x_in) * 1.05f, from.y}).hit) {
                m_velocity.x = Attach_Sign(x_in) * g_run_speed_max;
                jump = true;
            }
        }
        // Near the top a jump is allowed without a sideways push, or when the push was blocked.
        // With a height of 2, less than 2.2 of ladder must remain above the position. The
        // horizontal speed is not set here.
        if (!jump && box.max_y - m_position.y < 1.1f * g_player_height)
            jump = true;
        if (jump)
            m_states->Set_Next_State(Player_States::State_Jumping);
    }
    Sync_Mover();
    return step.state;
}
