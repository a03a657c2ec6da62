// Player_Actor: what drives the body (Player_Body): the input and the contacts of a step, the
// physics step around the mover, the centre, and the helpers the states ask about the level.
#include "Game/Entities/Player/Player_Actor.h"

#include "Core/Log.h"
#include "Events/Event_Manager.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Bosses/Chaos_Parts.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Damage_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Launchpad_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"
#include "Game/Entities/Level_Obj_Defs/Ledge_Hook_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Shrine_Obj.h"
#include "Game/Entities/Player/Player_Charge_Meter.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/Entities/Actors/Static_Attributes.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

// The gravity the physics uses: the tunable's value when the program started, so a definition
// script that changes "gravity" later does not change how far a character falls.
const float g_physics_gravity = g_gravity;

// Seconds the character takes to ease onto a launch pad.
constexpr float Launch_Ease_Time = 0.17f;
// The specials that run into enemies on purpose (charged attack, ground stomp, ground slide): an
// enemy's body does not hurt the character while one runs.
constexpr u32 Ramming_Specials = Attack_Params::special_attack_charge | Attack_Params::special_move_ground_stomp |
                                 Attack_Params::special_move_ground_slide;
constexpr s32 Sound_Jump = 39;
constexpr s32 Sound_Land = 42;

// Zero gives 0, so in Update_Facing a character that faces its velocity but stands still keeps the
// way it faces.
float Movement_Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// Without a collision manager nothing is hit: Is_Wall_Ahead then says no, while Is_At_Ledge_Edge
// says yes.
bool Movement_Ray_Hits_Level(Collision_Manager* collision, const Vec2& from, const Vec2& to)
{
    return collision != nullptr && collision->Ray_Cast(from, to).hit;
}

} // namespace

// Turns the step's input into velocity, facing and requests for the next state. Velocity comes
// before facing because Update_Facing may take its direction from the velocity just computed.
void Player_Actor::Update_Input_Control(float dt)
{
    // A character without health leaves before Run_Down_Buffers, so its input buffers stand still
    // as well.
    if (m_health <= 0.0f) {
        m_charge_meter->Reset();
        return;
    }
    // This copy decides movement, flow switch, melee and revive for the whole call. Update_Facing
    // and the test for specials read the control block again, so a flag changed on the way counts
    // only there.
    const u32 flags = m_controls->flags;
    const float x = m_input.Get_State().input_x;
    const float y = m_input.Get_State().input_y;
    if (flags & Player_Control_Flags::Move_Input) {
        if (flags & Player_Control_Flags::Air_Move)
            Move_Air(x, y, dt);
        else
            Move_Ground(x, y, dt);
    }
    Update_Facing(x, false);
    if (m_input.Get_State().flow_switch_pressed && (flags & Player_Control_Flags::Flow_Switch)) {
        // The alignment is not changed here; the swap is only posted, under this player's index.
        const Player_Flow_Align_Change_Event event = {m_index, Flow_Align::SWAP};
        if (Event_Manager* events = Level_Events(m_level))
            events->Post(Event_Ids::player_flow_align_change, &event, sizeof(event), Event_Post_Local);
    }
    // A jump already chosen as the next state goes before an attack pressed in the same step.
    if (m_states->Get_Next_State_Id() != Player_States::State_Jumping && m_input.Get_State().attack_pressed &&
        (flags & Player_Control_Flags::Allow_Melee) && Can_Attack())
        m_states->Set_Next_State(Player_States::State_Attack);
    Update_Charge(dt);
    if (m_controls->flags & Player_Control_Flags::Allow_Special)
        Update_Special_Buttons();
    if (flags & Player_Control_Flags::Allow_Revive)
        Update_Revive_Request();
    // Runs last, so the checks above see the buffers before this step's time is taken off.
    m_input.Run_Down_Buffers(dt);
}

void Player_Actor::Move_Ground(float a, float b, float dt)
{
    m_velocity.x = m_body.Ground_Velocity_X(m_velocity.x, a, b, dt, m_controls->accel_scale, m_controls->decel_scale);
}

void Player_Actor::Move_Air(float a, float b, float dt)
{
    m_velocity.x = m_body.Air_Velocity_X(m_velocity.x, a, b, dt);
}

// The force argument gets past a missing Face_Input flag, but Face_Velocity still replaces x. At a
// velocity of -3, x becomes -1 and the character turns left, given a dead zone below 1. Inside the
// dead zone the facing stays.
void Player_Actor::Update_Facing(float x, bool force)
{
    const u32 flags = m_controls->flags;
    if (!(flags & Player_Control_Flags::Face_Input) && !force)
        return;
    if (flags & Player_Control_Flags::Face_Velocity)
        x = Movement_Sign(m_velocity.x);
    if (x > g_input_dead_zone)
        Set_Facing_Dir(1);
    else if (x < -g_input_dead_zone)
        Set_Facing_Dir(-1);
}

// Gathers what the body touches in this step: the ground first, then the overlapping objects,
// ledges and the special's box, and last the launch, which needs the pad found among the overlaps.
// An ethereal character touches nothing.
void Player_Actor::Update_Contacts(float dt)
{
    if (m_body.Is_Ethereal())
        return;
    m_body.Run_Down_Grab_Timers(dt);
    m_body.Set_Object_Under(Find_Object_Under());
    m_body.Update_Ground(dt);
    // The ground is still followed for a character without health, but it takes no damage, grabs
    // nothing and launches from no pad.
    if (m_health <= 0.0f)
        return;
    // These three hold for one pass only. Contact_Rule and the calls below it set them again while
    // the contact lasts; uncleared, a pad left behind could still launch, and a single hit would
    // block later contact damage.
    m_body.Set_Launch_Pad(Player_Body::no_object);
    m_contact_damage_sent = 0;
    m_body.Set_Walk_Only(false);
    if (!m_collision_box)
        return;
    // A listener may end an overlap while the pass runs: walk a copy of the list.
    Collision_Object* overlaps[Collision_Object::max_overlaps];
    u32 count = 0;
    for (Collision_Object* const* it = m_collision_box->Overlaps_Begin(); it != m_collision_box->Overlaps_End(); ++it)
        overlaps[count++] = *it;
    for (u32 i = 0; i < count; ++i) {
        // Owner and activity are asked at the entry's own turn, so an entity switched off by an
        // earlier contact of this pass is skipped.
        Entity_Base* entity = overlaps[i]->Get_Owner();
        if (entity != nullptr && entity->Is_Active())
            Contact_Rule(*entity, *overlaps[i]);
    }
    Check_Ledge_Grab();
    if (m_special_box) {
        Player_Hit_Result dropped;
        Hit_Pass(dropped, *m_special_box, Player_Hit_Result::kind_nothing);
    }
    // A jump in mid-air on a launch pad (or one still buffered) launches the power dash.
    const s32 state = m_states->Get_Cur_State_Id();
    // Must follow the loop, which sets the pad. A buffer counter of exactly 0 still counts as
    // buffered. The dash itself and the wall attach state are left out so that neither is broken
    // off by a new launch.
    if ((m_controls->flags & Player_Control_Flags::Launch) && Has_Ability(Player_Ability::at_power_dash) &&
        m_body.Get_Launch_Pad() != Player_Body::no_object && state != Player_States::State_Power_Dash &&
        state != Player_States::State_Wall_Attach && !m_body.Is_On_Ground() &&
        (m_input.Get_State().jump_pressed || m_input.Get_State().launch_jumping_counter >= 0.0f))
        m_states->Set_Next_State(Player_States::State_Power_Dash);
}

// Gives 0xFFFFFFFF when the ground belongs to no object, when there is no entity manager, or when
// the id no longer finds an entity.
u32 Player_Actor::Find_Object_Under() const
{
    // The bodies of level objects carry their owner's id (0: a body of no object).
    const u32 ground = m_body.Get_Ground_Value();
    if (ground == 0)
        return 0xFFFFFFFFu;
    Entity_Manager* entities = Level_Entities(m_level);
    const Entity_Base* entity = entities != nullptr ? entities->Get_Entity(ground) : nullptr;
    return entity != nullptr ? entity->Get_Obj_Id() : 0xFFFFFFFFu;
}

// Type and damage are read before On_Player_Touch, so a change made by the touch does not alter
// which rule applies. An object with contact damage ends in the first branch; ladders, pads,
// boxes, shrines and collectables are handled only when their damage is not above 0.
void Player_Actor::Contact_Rule(Entity_Base& other, Collision_Object& object)
{
    const s32 type = other.Get_Obj_Type();
    const float damage = other.Get_Contact_Damage();
    other.On_Player_Touch(m_index);
    if (damage > 0.0f) {
        if (type == entity_type_enemy) {
            Enemy_Contact(static_cast<Actor_Enemy&>(other), object);
            return;
        }
        // Holds even while blinking keeps the damage itself away, since it is set before that
        // test.
        if (type == type_damage_obj && g_spikes_limit_movement)
            m_body.Set_Walk_Only(true);
        // A damaging object hurts with its own hit behaviour.
        const Damage_Obj* hazard = type == type_damage_obj ? dynamic_cast<const Damage_Obj*>(&other) : nullptr;
        // A chaos beam of the character's own flow passes through it.
        const bool own_beam = type == Chaos_Beam::obj_type && other.Get_Flow_Align() == m_flow_align;
        // Bit 4 of the blink kind holds this damage back. Enemy_Contact tests bit 1 instead, and
        // only for body parts.
        if (!(m_blink.Get_Kind() & 4) && !own_beam)
            Send_Contact_Damage(other, object, damage, hazard != nullptr ? hazard->Get_Behavior() : 24u, {0.0f, 0.0f});
        return;
    }
    // The ladder already held is not grabbed again. Is_Active is asked once more because
    // On_Player_Touch has run since the caller's check.
    if (type == type_ladder && m_body.Get_Attached() != other.Get_Obj_Id() && m_body.May_Grab_Ladder() &&
        m_states->Get_Cur_State_Id() != Player_States::State_Hanging_Ledge &&
        m_states->Get_Cur_State_Id() != Player_States::State_Climbing_Ledge && other.Is_Active())
        Attach_To(other);
    // A pad of a flow launches only a character of that flow.
    if (type == Launchpad_Obj::type_id) {
        // A pad that is neither LIGHT nor DARK launches anyone. With several fitting pads in the
        // overlaps, the last one stays set.
        const s32 flow = other.Get_Flow_Align();
        if ((flow != Flow_Align::LIGHT && flow != Flow_Align::DARK) || flow == m_flow_align)
            m_body.Set_Launch_Pad(other.Get_Obj_Id());
    }
    if (type == type_push_out_box)
        Push_Out_Of_Box(other);
    if (type == Upgrade_Shrine::type_id && m_input.Get_State().attack_pressed)
        if (auto* shrine = dynamic_cast<Upgrade_Shrine*>(&other))
            Start_Upgrade(*shrine);
    if (type == Collectable_Obj::type_id) {
        auto& collectable = static_cast<Collectable_Obj&>(other);
        const s32 tip = collectable.Offer_To_Player(m_index, m_health < m_health_max);
        if (tip != Collectable_Obj::tip_none)
            Show_Tip(static_cast<u32>(tip), false);
    }
}

// The collision object's id is the index of its part in the enemy's definition. The damage comes
// from that part; the entity's own contact damage only led here.
void Player_Actor::Enemy_Contact(Actor_Enemy& enemy, Collision_Object& object)
{
    const s32 id = object.Get_Id();
    const auto& parts = enemy.Get_Def().collisions;
    if (id < 0 || static_cast<u32>(id) >= parts.Size())
        return;
    const Collision_Info& part = parts[static_cast<u32>(id)];
    // An explosion always hurts; a strike only while the enemy attacks; its body only while it may
    // touch players, the character is not blinking and no move that rams enemies runs.
    bool hurts = false;
    switch (object.Get_Group()) {
    case group_enemy_explosion:
        hurts = true;
        break;
    case group_enemy_attack:
        hurts = (enemy.m_collision_mode & col_mode_attack) != 0;
        break;
    case group_enemy_part:
        hurts = (enemy.m_collision_mode & col_mode_player) != 0 && !(m_blink.Get_Kind() & 1) &&
                (m_cur_special_attack & Ramming_Specials) == 0;
        break;
    default:
        break;
    }
    if (!hurts || part.damage <= 0.0f)
        return;
    // A part with do_atk_damage sends 0x2008 in place of its own damage type.
    const u32 damage_type = part.do_atk_damage ? 0x2008u : static_cast<u32>(part.damage_type);
    // The sideways impulse is written for an enemy facing right and mirrored by its facing: 5
    // becomes -5 when it faces left. The upward part stays.
    const Vec2 impulse = {static_cast<float>(enemy.Get_Facing_Dir()) * part.hit_impulse.x, part.hit_impulse.y};
    Send_Contact_Damage(enemy, object, part.damage, damage_type, impulse);
}

// Posts at most one contact damage event in a pass of Update_Contacts. The first contact that gets
// here wins, not the strongest, so the order of the overlaps decides. Health is not touched here.
void Player_Actor::Send_Contact_Damage(Entity_Base& other, Collision_Object& object, float damage, u32 damage_type,
                                       const Vec2& impulse)
{
    if (m_contact_damage_sent || !m_alive)
        return;
    const s32 type = other.Get_Obj_Type();
    const AA_Box_2D box = object.Get_World_Box();
    const Vec2 point = box.Get_Center();
    Entity_Damage_Event event;
    event.m_obj_type = entity_type_player;
    event.m_obj_id = m_index;
    event.m_info = Default_Damage_Info();
    event.m_info.m_damage = damage;
    event.m_info.m_attacker_id = static_cast<s32>(other.Get_Obj_Id());
    // Tells on which side the source lies, not which way it pushes: a box centred at x 6 gives 1
    // for a character at 5. Equal x gives -1.
    event.m_info.m_attack_dir = point.x > m_position.x ? 1.0f : -1.0f;
    event.m_info.m_attack_type = type;
    event.m_info.m_hit_pos = point;
    event.m_info.m_attack_impulse = impulse;
    event.m_info.m_damage_type = damage_type;
    // Crouched with no room to stand adds bit 4 and keeps the others: 24 becomes 28.
    if (m_body.Get_Mover() && m_body.Get_Mover()->Is_Crouched() && !m_body.Get_Mover()->Can_Stand_Up())
        event.m_info.m_damage_type |= 4;
    if (Event_Manager* events = Level_Events(m_level))
        events->Post(Event_Ids::entity_damage, &event, sizeof(event), Event_Post_Local);
    m_contact_damage_sent = 1;
}

void Player_Actor::Push_Out_Of_Box(Entity_Base& wall)
{
    const AA_Box_2D box = wall.Get_Collision_Box();
    // Only a box whose top is at most 0.1 above the character's centre pushes. With the centre at
    // 1.0, a top at 1.05 pushes and one at 1.2 does not.
    if (box.max_y > Get_Center_Pos().y + 0.1f)
        return;
    const float side = m_position.x > box.Get_Center().x ? 1.0f : -1.0f;
    const float edge = side > 0.0f ? box.max_x : box.min_x;
    // Half the character's width plus a gap of a twentieth. For a width of 1 and a right edge at 4
    // the target is 4.55.
    const float target = edge + side * 0.55f * g_collision_width;
    m_velocity.x = 0.0f;
    // A fixed step of about 0.133 for each call, whatever the frame time. From 0.3 away it takes
    // two full steps and then the rest exactly, so the character does not swing around the target.
    const float step = 8.0f / 60.0f;
    const float left = target - m_position.x;
    m_position.x += std::fabs(left) < step ? left : Movement_Sign(left) * step;
    Sync_Mover();
}

// Gravity goes into the velocity first, so this step's move already uses it. A move that did not
// go through the level ends the step without push, landing sound or tracked point.
void Player_Actor::Physics_Step(float dt)
{
    if (!(m_controls->flags & Player_Control_Flags::Mover_Physics) || !m_body.Is_Mover_Enabled() || !m_body.Get_Mover())
        return;
    // Paused, the body is held still and the velocity gains no gravity.
    if (m_is_paused) {
        m_body.Hold_Still();
        return;
    }
    if (m_controls->flags & Player_Control_Flags::Gravity)
        m_body.Fall(m_velocity, m_controls->gravity_scale * g_physics_gravity, dt);
    const Player_Body::Move_Outcome moved = m_body.Move(m_position, m_velocity, dt);
    if (!moved.through_level)
        return;
    Push_Out_Of_Enemies(false);
    if (moved.loud_landing)
        Play_Audio_Event(Sound_Land);
    // Added after the push out of enemies, so the tracker gets the final position of the step.
    m_position_tracker.Add_Point(dt, m_position);
}

// Moves the character sideways out of solid enemy parts, either at once or by a fifth of the way
// in each call. A dead character is left alone once it lies on the ground, but is still pushed in
// the air.
void Player_Actor::Push_Out_Of_Enemies(bool instant)
{
    if ((!m_alive && m_body.Is_On_Ground()) || !m_collision_box)
        return;
    for (Collision_Object* const* it = m_collision_box->Overlaps_Begin(); it != m_collision_box->Overlaps_End(); ++it) {
        Entity_Base* owner = (*it)->Get_Owner();
        if (owner == nullptr || owner->Get_Obj_Type() != entity_type_enemy || owner->Get_Health() <= 0.0f)
            continue;
        Actor_Enemy& enemy = static_cast<Actor_Enemy&>(*owner);
        if (!(enemy.m_collision_mode & col_mode_player))
            continue;
        const s32 id = (*it)->Get_Id();
        // The id is checked against both lists before it indexes them, so the order of these tests
        // matters. Only a part that is enabled and solid pushes.
        if (id < 0 || static_cast<u32>(id) >= enemy.Get_Col_Obj_Count() || !enemy.Get_Col_Obj_State(static_cast<u32>(id)).enabled ||
            static_cast<u32>(id) >= enemy.Get_Def().collisions.Size() || !enemy.Get_Def().collisions[static_cast<u32>(id)].is_solid)
            continue;
        const AA_Box_2D box = (*it)->Get_World_Box();
        const bool left = m_position.x < box.Get_Center().x;
        // Half a width outside the nearer side. For a box from 4 to 6, a width of 1 and a
        // character at 4.2, the target is 3.5 and a soft push goes to 4.06. Further boxes push
        // from there.
        const float target = left ? box.min_x - 0.5f * g_collision_width : box.max_x + 0.5f * g_collision_width;
        m_position.x = instant ? target : m_position.x + (target - m_position.x) * 0.2f;
        Sync_Mover();
    }
}

// Picks the centre's offset from the position by posture. For a height of 2 it is 0.5 up when low,
// 1.7 when hanging and 1 when standing; a dead character's lies 1 ahead and 0.25 up. The low
// posture is tested first and so wins over the others.
void Player_Actor::Update_Center(float)
{
    Vec2 target;
    if (Is_Low_Posture())
        target = {0.0f, 0.25f * g_player_height};
    else if (m_states->Get_Cur_State_Id() == Player_States::State_Hanging_Ledge)
        target = {0.0f, 0.85f * g_player_height};
    else if (m_alive)
        target = {0.0f, 0.5f * g_player_height};
    else
        target = {static_cast<float>(m_facing_dir) * 0.5f * g_player_height, 0.25f};
    m_body.Ease_Center(target);
}

// The offset is the eased one, so the centre follows a change of posture gradually, and so do the
// rays that start from it.
Vec2 Player_Actor::Get_Center_Pos() const
{
    const Vec2& offset = m_body.Get_Center_Modifier();
    return {m_position.x + offset.x, m_position.y + offset.y};
}

void Player_Actor::Teleport(const Vec2& position, bool keep_state)
{
    m_velocity = {0.0f, 0.0f};
    // The position is what Place returns, not the argument; the sensor below is set to the same
    // one.
    m_position = m_body.Place(position);
    if (!keep_state) {
        m_body.Set_Airborne();
        m_states->Set_Next_State(Player_States::State_Falling);
    }
    // Comes after the falling request, so a character without health goes to dying instead, even
    // when keep_state is set.
    if (m_health <= 0.0f)
        m_states->Set_Next_State(Player_States::State_Dying);
    // A character put elsewhere holds nothing: the hook or ladder stays where it was.
    m_body.Set_Attached(Player_Body::no_object);
    if (m_sensor)
        m_sensor->Set_Transform(m_position, 0.0f);
    Update_Transform();
}

// The tractor state is asked for whether the switch goes on or off; only a living character enters
// it.
void Player_Actor::Set_Ethereal(bool on, bool enter_tractor_state)
{
    m_body.Set_Ethereal(on);
    if (enter_tractor_state && m_alive)
        m_states->Set_Next_State(Player_States::State_Tractor_Beam);
}

// State operations ----------------------------------------------------------------------------

bool Player_Actor::Can_Ground_Slide(float threshold) const
{
    // A threshold of 0 stands for the default 0.45. Down is negative: an input of -0.5 passes and
    // -0.4 does not. The slide also needs a jump press still in its buffer.
    const float t = threshold == 0.0f ? 0.45f : threshold;
    return Has_Ability(Player_Ability::at_ground_slide) && m_input.Get_State().input_y < -t && m_input.Get_State().jump_counter > 0.0f;
}

bool Player_Actor::Can_Ground_Stomp() const
{
    // The ray refuses a stomp with level closer than 0.55 below the position.
    return Has_Ability(Player_Ability::at_ground_stomp) && m_input.Get_State().input_y < -0.45f &&
           !Movement_Ray_Hits_Level(Level_Collision(m_level), m_position, {m_position.x, m_position.y - 0.55f});
}

bool Player_Actor::Is_Wall_Ahead(float dir) const
{
    const Vec2 centre = Get_Center_Pos();
    return Movement_Ray_Hits_Level(Level_Collision(m_level), centre, {centre.x + 0.65f * dir, centre.y});
}

bool Player_Actor::Is_At_Ledge_Edge() const
{
    // The ray starts 0.3 ahead and 0.5 up and ends 0.4 below the feet, so a step down of 0.3 is
    // still floor and a drop of 1 is an edge.
    const Vec2 from = {m_position.x + static_cast<float>(m_facing_dir) * 0.3f, m_position.y + 0.5f};
    return !Movement_Ray_Hits_Level(Level_Collision(m_level), from, {from.x, m_position.y - 0.4f});
}

bool Player_Actor::Is_Low_Posture() const
{
    // A slide-off counts as low in any state, and is asked before the state machine, which may not
    // exist yet.
    if (m_body.Is_Slide_Off())
        return true;
    if (!m_states)
        return false;
    const u32 state = m_states->Get_Cur_State_Id();
    return state == Player_States::State_Crouching || state == Player_States::State_Landing ||
           state == Player_States::State_Ground_Slide || state == Player_States::State_Climbing_Ledge ||
           (m_atk_handler && m_atk_handler->Get_Attack_Mode() == Attack_Params::atk_mode_crouch);
}

bool Player_Actor::Mover_Blocked_Ahead() const
{
    return Is_Wall_Within(0.29f);
}

void Player_Actor::Start_Jump()
{
    m_body.Start_Jump(m_velocity);
    Play_Audio_Event(Sound_Jump);
}

void Player_Actor::Jump_Hold(float dt)
{
    m_body.Jump_Hold(m_velocity, m_input.Get_State().jump_held, dt);
}

void Player_Actor::Turn_Check()
{
    // The facing is not flipped here: a stick pushed past the upper dead zone against it leads to
    // the stopping state.
    const float x = m_input.Get_State().input_x;
    if (std::fabs(x) > g_input_dead_zone_upper && Movement_Sign(x) != static_cast<float>(m_facing_dir))
        m_states->Set_Next_State(Player_States::State_Stopping);
}

bool Player_Actor::Is_Wall_Within(float distance) const
{
    return m_body.Get_Mover() && m_body.Get_Mover()->Is_Facing_Wall(static_cast<float>(m_facing_dir), distance);
}

// Prepares the power dash from the pad touched last. The id is looked up anew, and if it no longer
// gives a launch pad, the jump buffer is set to 0 and false tells the caller that nothing was
// prepared.
bool Player_Actor::Launch_Start()
{
    Entity_Manager* entities = Level_Entities(m_level);
    const u32 pad_id = m_body.Get_Launch_Pad();
    const Launchpad_Obj* pad = entities != nullptr && pad_id != Player_Body::no_object
                                   ? dynamic_cast<const Launchpad_Obj*>(entities->Get_Entity(pad_id))
                                   : nullptr;
    if (pad == nullptr) {
        m_input.Get_State().launch_jumping_counter = 0.0f;
        return false;
    }
    // A pad only waits to be used: its meeting line is the user's.
    Log_Player_Meeting("launchpad", pad->Get_Obj_Id(), m_index, "dashes from it");
    // The dash starts from the pad, the character's centre on it.
    m_body.Set_Launch({pad->Get_Position().x, pad->Get_Position().y - 0.5f * g_player_height}, pad->Is_Super());
    // The character eases onto the pad while the dash gets ready.
    Scripted_Move& move = m_body.Get_Scripted_Move();
    move.Start(m_position);
    move.Add_Point(m_body.Get_Launch_Target(), Launch_Ease_Time);
    return true;
}
