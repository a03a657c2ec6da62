// Actor_Enemy: construction from a definition, what a generator hands on, states and hits, and
// the operations its script calls.
#include "Game/Entities/Actor_Enemy.h"

#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Enemy_Movers.h"
#include "Game/Entities/Entity_Generator.h"

#include "Events/Event_Manager.h"
#include "Core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;

// Runs an enemy whose decisions come from its definition's Lua states. The constructor copies
// starting values from the definition, Inherit_From takes over a generator's path and direction,
// and Initialize starts the state handler. Update then advances the base, the movement, the queued
// attacks, the handler and the attached objects, in that order. Events gathered by On_Event stay
// readable through Check_Event until the end of Update. Deaths pass through On_Death, where
// m_is_dead keeps one from running twice. The definition is held by pointer and must outlive the
// enemy.
Actor_Enemy::Actor_Enemy(u32 obj_id, const Vec2& position, float rotation, const Actor_Def& def, lua_State* state)
    : Entity_Base(obj_id, position, rotation, 0), m_spawn_pos(position), m_move_speed(def.move_speed),
      m_accel_rate(def.accel_rate), m_def(&def), m_path_mover(obj_id), m_handler(state, this, def),
      m_move_mode(def.move_mode)
{
    m_obj_type = entity_type_enemy;
    m_scale = def.scale;
    m_entity_align = entity_align_enemies;
    // A definition without health still gives its actor some, so that it lives until killed.
    m_health = def.health != 0.0f ? def.health : 1.0f;
    m_health_max = m_health;
    m_contact_damage = def.damage;
    m_facing_dir = -1;
    m_move_dir = static_cast<float>(m_facing_dir);
    // One record per collision of the definition, in the same order, so one index serves both
    // lists. Each starts disabled, with its full health.
    for (u32 i = 0; i < def.collisions.Size(); ++i)
        m_col_objs.push_back(Col_Obj_Record{false, def.collisions[i].health});
    m_invocations.reserve(max_invocations);
    // The manager is remembered so that the destructor takes the listener off the same one it was
    // added to.
    m_invoke_events = Get_Event_Manager();
    if (m_invoke_events != nullptr)
        m_invoke_events->Add_Listener(&m_invoke_listener);
}

Actor_Enemy::~Actor_Enemy()
{
    if (m_invoke_events != nullptr)
        m_invoke_events->Remove_Listener(&m_invoke_listener);
}

void Actor_Enemy::Create_Attached_Objs()
{
    m_attached.clear();
    for (u32 i = 0; i < m_def->attached_objs.Size(); ++i)
        m_attached.push_back(std::make_unique<Attached_Obj>(this, m_def->attached_objs[i], m_def->has_dual_identity));
}

void Actor_Enemy::Set_Flow_Align_Raw(s32 value)
{
    Entity_Base::Set_Flow_Align_Raw(value);
    for (const std::unique_ptr<Attached_Obj>& object : m_attached)
        object->Apply_Flow_Align();
}

void Actor_Enemy::Initialize()
{
    // The definition names its scene; the base shows it once the enemy is on screen. The scene makes
    // no solid body: an enemy meets the level through its movers and its collision objects.
    if (m_def->protoscene_id != 0)
        Create_Protoscene_At(m_def->protoscene_id, m_def->global_protoscene, nullptr, 0, 0, m_scale);
    // A path-following enemy counts as on screen wherever on its path it is.
    m_view_radius = m_def->vis_radius;
    // The larger side of the path's bounding box widens the radius: a radius of 20 and a path 6
    // wide and 4 high give 26. The path must be assigned before this point to count.
    if (m_move_mode == move_mode_pattern) {
        const AA_Box_2D path = m_path_mover.Get_Bounds();
        m_view_radius += std::max(path.max_x - path.min_x, path.max_y - path.min_y);
    }
    Entity_Base::Initialize();
    // The script starts last, when the scene and the view radius are in place.
    m_handler.Restart();
}

void Actor_Enemy::Inherit_From(Entity_Base* spawner)
{
    Entity_Base::Inherit_From(spawner);
    // Set for any spawner; what follows applies to generators only.
    m_spawned_by_parent = spawner != nullptr;
    Entity_Generator* generator = dynamic_cast<Entity_Generator*>(spawner);
    if (generator == nullptr)
        return;
    m_path_mover.Assign(generator->Get_Mover());
    m_path_mover.Set_Speed(generator->Get_Move_Speed_Override() > 0.0f ? generator->Get_Move_Speed_Override()
                                                                       : m_def->move_speed);
    const float dir = generator->Get_Move_Dir();
    // Only the sign is kept: -2.5 becomes -1, and 0 stays 0.
    m_path_mover.Data().direction = dir > 0.0f ? 1 : (dir < 0.0f ? -1 : 0);
    m_entity_event_triggered = generator->Get_Entity_Event_Triggered();
    m_rotation = generator->Get_Rotation();
    m_spawned_by_generator = true;
    // Tested after the base has inherited, so the definition's polarity fills in only where none
    // was handed on.
    if (m_flow_align == Flow_Align::UNDEFINED)
        m_flow_align = m_def->flow_align;
}

void Actor_Enemy::Update(float dt)
{
    Entity_Base::Update(dt);
    // Movement comes before the handler, so the script sees this step's position.
    Move_Step(dt);
    // Queued attacks start once their delay has passed; the last record fills a freed place.
    for (u32 i = 0; i < m_delayed_attacks.size();) {
        Delayed_Attack& attack = m_delayed_attacks[i];
        attack.elapsed += dt;
        if (attack.elapsed > attack.delay) {
            // Copied before the last record overwrites the slot. The index then stays where it is,
            // so the record moved in still gets its time step in this pass.
            const Delayed_Attack started = attack;
            attack = m_delayed_attacks.back();
            m_delayed_attacks.pop_back();
            Init_Attack(started.index, started.alignment);
            continue;
        }
        ++i;
    }
    m_handler.Update(dt);
    for (const std::unique_ptr<Attached_Obj>& attached : m_attached)
        attached->Update(dt);
    // Cleared only after the script's update, its chance to ask Check_Event about them.
    m_invocations.clear();
}

void Actor_Enemy::Move_Step(float dt)
{
    // A hugger moves only while its behavior is the surface one; in any other it returns here and
    // never reaches the path code.
    if (m_move_mode == move_mode_hugger) {
        if (m_behavior == behavior_move_surface)
            Crawl_Surface(dt);
        return;
    }
    // The normal mode moves through the collision code's level-surface mover.
    if (m_move_mode != move_mode_pattern || m_behavior != behavior_move_path)
        return;
    // The results start as the current values, so anything the mover leaves unwritten stays as it
    // was.
    Vec2 position = m_position;
    float rotation = m_rotation;
    m_path_mover.Update(dt, m_position, &position, &rotation, nullptr);
    m_position = position;
    m_rotation = rotation;
}

void Actor_Enemy::Crawl_Surface(float dt)
{
    Enemy_Mover_Hug_Surface* mover = Surface_Mover();
    if (mover == nullptr)
        return;
    // Only the sign of m_move_dir counts. At 0 the distance is 0, but the mover is still asked,
    // which keeps m_hug_state and the position current.
    const float direction = m_move_dir > 0.0f ? 1.0f : (m_move_dir < 0.0f ? -1.0f : 0.0f);
    m_hug_state = mover->Move_Hug(m_def->move_speed * direction * dt).in_air ? 1 : 0;
    m_position = mover->m_location;
    // A tenth of the angle between the body's up and the surface's a frame: it settles smoothly
    // round corners whatever the step.
    const Vec2 up = {std::sin(m_rotation), std::cos(m_rotation)};
    const Vec2 surface_up = {-mover->m_down.x, -mover->m_down.y};
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
    // without the clamp that NaN would stay in m_rotation for good.
    float angle = std::acos(std::clamp(up.x * surface_up.x + up.y * surface_up.y, -1.0f, 1.0f));
    // Positive when the surface's up lies counter-clockwise of the body's; game angles turn
    // clockwise, so the rotation then falls.
    if (up.x * surface_up.y - up.y * surface_up.x < 0.0f)
        angle = -angle;
    // With rotation 0 the body's up is (0, 1). A surface up of (1, 0) makes the cross product -1
    // and the angle -1.571, so the rotation rises by 0.157 toward 1.571, where the body's up is
    // (1, 0) too.
    m_rotation -= angle * 0.1f;
}

Enemy_Mover_Hug_Surface* Actor_Enemy::Surface_Mover()
{
    Collision_Manager* collision = Get_Collision_Manager();
    if (collision == nullptr) {
        // The world it moved through has gone with its manager.
        m_surface_mover.Reset();
        return nullptr;
    }
    // Created on first use and kept, so the start values below are set once for each mover, not on
    // every call.
    if (!m_surface_mover) {
        m_surface_mover = collision->Create_Surface_Hugger();
        if (!m_surface_mover)
            return nullptr;
        m_surface_mover->m_location = m_position;
        // Down is the opposite of the body's up: rotation 0 gives (0, -1).
        if (m_move_mode == move_mode_hugger || m_move_mode == move_mode_none)
            m_surface_mover->m_down = {-std::sin(m_rotation), -std::cos(m_rotation)};
    }
    return m_surface_mover.Get();
}

void Actor_Enemy::Restart_Path()
{
    // A path of one point or none has nowhere to lead and is left alone.
    if (m_path_mover.Data().num_points > 1)
        m_path_mover.Restart(1);
}

void Actor_Enemy::Screen_Activate()
{
    // Back at the spawn point before the base activates, so the base already works with that
    // position.
    m_position = m_spawn_pos;
    Entity_Base::Screen_Activate();
    Restart_Path();
    // From here on On_Event accepts events; those that come while the enemy is off screen are
    // dropped, not kept for later.
    m_screen_active = true;
}

void Actor_Enemy::Screen_Deactivate()
{
    Entity_Base::Screen_Deactivate();
    // Each loop is stopped while its control is still held; after the clear nothing here could
    // reach it.
    for (Sfx_Loop& loop : m_sfx_loops)
        loop.control.Stop();
    m_sfx_loops.clear();
    Restart_Path();
    m_screen_active = false;
}

void Actor_Enemy::Apply_Damage(const Damage_Info& info)
{
    Entity_Base::Apply_Damage(info);
    // The hit is stored in the script's data before On_Hit runs. It stays there afterwards, and
    // Apply_Kill_Hit builds its blow from it.
    std::memcpy(&m_handler.Get_Actor_Data().m_damage, &info, sizeof(info));
    m_handler.Call_On_Hit();
}

void Actor_Enemy::On_Death(const Damage_Info& info)
{
    // A death the script's own damage started is not started again by the hit that led to it.
    if (m_is_dead)
        return;
    // Set before the calls below, so damage that the script deals from On_Killed cannot start a
    // second death.
    m_is_dead = true;
    m_facing_target = target_none;
    m_collision_mode = col_mode_none;
    Entity_Base::On_Death(info);
    std::memcpy(&m_handler.Get_Actor_Data().m_damage, &info, sizeof(info));
    m_handler.Call_On_Killed();
}

void Actor_Enemy::Change_State(u32 state_id)
{
    if (Is_Paused())
        Unpause();
    m_handler.Change_State(state_id);
}

void Actor_Enemy::Swap_Flow_Align()
{
    if (Flow_Align::Is_Aligned(m_flow_align))
        Request_Flow_Align(Flow_Align::SWAP);
}

void Actor_Enemy::Set_Behavior(s32 behavior)
{
    // Setting the same behavior again must not restart the path or clear the velocity.
    if (behavior == m_behavior)
        return;
    if (m_behavior == behavior_move_path)
        m_path_mover.Stop();
    m_behavior = behavior;
    if (behavior == behavior_idle) {
        m_velocity = Vec2{0.0f, 0.0f};
    } else if (behavior == behavior_move_path) {
        // A stopped path is resumed, so a behavior that interrupted it does not send the enemy
        // back to the beginning.
        if (m_path_mover.Has_Flag(Obj_Mover::Flag_Stopped))
            m_path_mover.Resume();
        else
            m_path_mover.Restart(1);
    } else if (behavior == behavior_move_surface) {
        // Set before Surface_Mover is called, since a new mover takes its down direction from the
        // rotation only in the hugger mode and the mode without movement.
        m_move_mode = move_mode_hugger;
        // An existing mover may still hold an old location; without this the next crawl would pull
        // the enemy back there.
        if (Enemy_Mover_Hug_Surface* mover = Surface_Mover())
            mover->m_location = m_position;
    }
}

void Actor_Enemy::Init_Flash(float seconds, s32 mode, s32 target)
{
    m_flash_seconds = seconds;
    // One pulse lasts a fifth of the whole flash: 2 seconds give pulses of 0.4, and so a fade rate
    // of 2.5 per second.
    Start_Flash(0.2f * seconds, mode, target);
}

void Actor_Enemy::Start_Flash(float duration, s32 mode, s32 target)
{
    // Comes before the duration test, so a request of no length still ends a running flash.
    if (m_is_flashing)
        End_Flash();
    // A pulse of no length would fade at an infinite rate.
    if (!(duration > 0.0f))
        return;
    m_flash_mode = mode;
    m_flash_value = 1.0f;
    m_is_flashing = true;
    m_flash_time = 0.0f;
    m_flash_rate = 1.0f / duration;
    m_flash_target = target;
}

void Actor_Enemy::End_Flash() { m_is_flashing = false; }

void Actor_Enemy::Apply_Damage(const Damage_Info& info, bool allow_death)
{
    // Changes health directly, without the script's On_Hit. Anything below 0.01 counts as dead, so
    // a rounding remainder keeps nobody alive; with allow_death false the health drops but no
    // death starts.
    Set_Health(m_health - info.m_damage);
    if (m_health < 0.01f && !m_is_dead && allow_death)
        On_Death(info);
}

void Actor_Enemy::Apply_Kill_Hit()
{
    if (m_is_dead)
        return;
    // A copy of the last stored hit, so the kill keeps its other fields and only the amount
    // changes.
    Damage_Info info = m_handler.Get_Actor_Data().m_damage;
    info.m_damage = kill_hit_damage;
    // Must precede Apply_Damage, because On_Death runs inside it.
    m_reward_points = false;
    Apply_Damage(info, true);
}

void Actor_Enemy::Set_Col_Obj(u32 index, bool on)
{
    // The index is not checked here or in the callers below; it must be less than the definition's
    // number of collisions.
    m_col_objs[index].enabled = on;
    m_has_hit_player = false;
}

void Actor_Enemy::Enable_Col_Obj(u32 index, bool on)
{
    // A mismatch is only reported: the object is set all the same and m_has_hit_player is cleared.
    // Enable_Col_Obj_Safe instead does nothing when the state already fits, and so leaves that
    // flag alone.
    if (m_col_objs[index].enabled == on)
        JQZ_LOG_ERROR("Error! Collision active mismatch for enemy: %08X", m_def->actor_type_md5);
    Set_Col_Obj(index, on);
}

void Actor_Enemy::Enable_Col_Obj_Safe(u32 index, bool on)
{
    if (m_col_objs[index].enabled != on)
        Set_Col_Obj(index, on);
}

void Actor_Enemy::Refill_Col_Obj_Health(u32 index) { m_col_objs[index].health = m_def->collisions[index].health; }

void Actor_Enemy::Init_Attack(u32 index, s32)
{
    // Without the barrages the record is the attack; a full list refuses more.
    if (m_active_attacks.size() >= max_attacks) {
        JQZ_LOG_ERROR("Too many active attacks for enemy: %08X", m_def->actor_type_md5);
        return;
    }
    m_active_attacks.push_back(index);
}

void Actor_Enemy::Add_Tracked_Barrage(u32 index, float delay, s32 alignment)
{
    // Queued and active attacks are limited separately, so a queued one can still be refused by
    // Init_Attack when its delay has passed.
    if (m_delayed_attacks.size() >= max_attacks) {
        JQZ_LOG_ERROR("Too many delayed attacks for enemy: %08X", m_def->actor_type_md5);
        return;
    }
    m_delayed_attacks.push_back(Delayed_Attack{index, delay, 0.0f, alignment});
}

void Actor_Enemy::End_Attack(u32 index, bool)
{
    // The order of the active list carries no meaning, so the last entry may fill the gap.
    const auto active = std::find(m_active_attacks.begin(), m_active_attacks.end(), index);
    if (active != m_active_attacks.end()) {
        *active = m_active_attacks.back();
        m_active_attacks.pop_back();
    }
    for (u32 i = 0; i < m_delayed_attacks.size(); ++i) {
        if (m_delayed_attacks[i].index != index)
            continue;
        m_delayed_attacks[i] = m_delayed_attacks.back();
        m_delayed_attacks.pop_back();
    }
}

bool Actor_Enemy::Is_Attack_Active(u32 index) const
{
    // A queued attack does not count until Update has started it.
    return std::find(m_active_attacks.begin(), m_active_attacks.end(), index) != m_active_attacks.end();
}

void Actor_Enemy::Allow_Flow_Swap(bool allow)
{
    // Repeating the current setting must not reset the swap timer.
    if (allow == m_allow_flow_swap)
        return;
    m_allow_flow_swap = allow;
    m_flow_swap_timer = 0.0f;
}

void Actor_Enemy::Play_Bone_Sfx(u32 sound_id, u32)
{
    // Bones are placed by the skeleton; until it answers, the sound plays at the body.
    Play_Sfx(sound_id);
}

void Actor_Enemy::Play_Sfx_Loop(u32 sound_id, bool play, u32 bone_id)
{
    // A loop is known by its sound and bone together, so one sound can loop on two bones at once.
    const auto loop = std::find_if(m_sfx_loops.begin(), m_sfx_loops.end(), [&](const Sfx_Loop& l) {
        return l.sound_id == sound_id && l.bone_id == bone_id;
    });
    if (play) {
        // Asking again for a loop that already plays is ignored, so copies do not pile up.
        if (loop == m_sfx_loops.end())
            m_sfx_loops.push_back(Sfx_Loop{sound_id, bone_id, Play_Sfx(sound_id)});
    } else if (loop != m_sfx_loops.end()) {
        loop->control.Stop();
        m_sfx_loops.erase(loop);
    }
}

void Actor_Enemy::Fade_Limbs(float seconds)
{
    m_limb_fade = true;
    // No time fades at once.
    if (seconds > 0.0f) {
        // Half a second gives a rate of 2 per second. The fade value is not reset here, so the
        // fade goes on from where it stands.
        m_limb_fade_rate = 1.0f / seconds;
    } else {
        m_limb_fade_rate = 0.0f;
        m_limb_fade_value = 0.0f;
    }
}

void Actor_Enemy::Set_Stunned(bool stunned, bool) { m_stunned = stunned; }

void Actor_Enemy::Set_Facing_Target(s32 target)
{
    if (target != m_facing_target)
        m_facing_timer = -1.0f;
    m_facing_target = target;
}

void Actor_Enemy::Face_Target(bool with_anim)
{
    // Starting from the enemy's own x makes a tie the fallback: an unknown target, or a path that
    // is not running, leaves both equal, and the choice below then starts from the current
    // direction.
    float target_x = m_position.x;
    switch (m_facing_target) {
    case target_none:
        return;
    case target_player:
        target_x += m_target_delta.x;
        break;
    case target_spawn_pos:
        target_x = m_spawn_pos.x;
        break;
    case target_path_node:
        if (m_path_mover.Has_Flag(Obj_Mover::Flag_Running))
            target_x = m_path_mover.Get_Target_Position().x;
        break;
    case target_facing_dir:
        target_x += static_cast<float>(m_facing_dir);
        break;
    case target_facing_right:
        target_x += 1.0f;
        break;
    case target_facing_left:
        target_x -= 1.0f;
        break;
    default:
        break;
    }
    s32 direction = target_x > m_position.x ? 1 : (target_x < m_position.x ? -1 : m_facing_dir);
    // Evading turns the back to the target: one on the right gives 1, which becomes -1.
    if (m_behavior == behavior_evade_target)
        direction = -direction;
    if (direction != m_facing_dir)
        Set_Facing_Dir(direction, with_anim);
}

bool Actor_Enemy::Is_Facing_Target(s32 target)
{
    // Every target other than the player is measured against the spawn point. A target at exactly
    // the same x gives side 0, which matches neither left nor right.
    const float dx = target == target_player ? m_target_delta.x : m_spawn_pos.x - m_position.x;
    const s32 side = dx > 0.0f ? 1 : (dx < 0.0f ? -1 : 0);
    return side == m_facing_dir;
}

void Actor_Enemy::Swap_Facing_Dir() { Set_Facing_Dir(-m_facing_dir, true); }

void Actor_Enemy::Set_Facing_Dir(s32 direction, bool with_anim)
{
    Set_Facing_Dir(direction);
    if (with_anim) {
        m_changing_dir = true;
        m_turn_anim_pending = true;
    }
}

void Actor_Enemy::Force_Anim_Input(u32 input_id, u32 symbol_id)
{
    // A forced input replaces a turn that is still pending, which could otherwise take the
    // animation over again.
    m_changing_dir = false;
    m_turn_anim_pending = false;
    Set_Anim_Input(input_id, symbol_id);
    // The new input shows at once, not only after the next frame's update.
    Step_Anim_Script(1.0f / 60.0f);
}

bool Actor_Enemy::Check_Event(u32 event_id) const
{
    for (const Event_Invoke& invoke : m_invocations)
        if (static_cast<u32>(invoke.m_event_id) == event_id)
            return true;
    return false;
}

void Actor_Enemy::On_Event(const Event_Invoke* invoke)
{
    if (!m_screen_active || !invoke->Is_On())
        return;
    // An event meant for one enemy must match both its object id and its type; a destination of -1
    // reaches every listening enemy that is on screen.
    const bool to_us = invoke->m_dest_id == static_cast<s32>(m_obj_id) && static_cast<s32>(invoke->m_value) == m_obj_type;
    if (!to_us && invoke->m_dest_id != -1)
        return;
    if (m_invocations.size() >= max_invocations) {
        JQZ_LOG_ERROR("Too many invoke events for enemy, buffer out of space!");
        return;
    }
    m_invocations.push_back(*invoke);
}

void Actor_Enemy::Move_To_Point(u32 index)
{
    m_position = m_path_mover.Point(index).position;
    // The mover keeps a position of its own, so both are set; otherwise the two would disagree
    // after the jump.
    m_path_mover.Data().position = m_position;
}
