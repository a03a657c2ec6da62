// Actor_Enemy: construction from a definition, what a generator hands on, the frame's order,
// movement and facing, and the operations its script calls.
#include "Game/Entities/Actors/Actor_Enemy.h"

#include "Game/Entities/Core/Level_Services.h"

#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Enemy_Movers.h"
#include "Game/Entities/Actors/Entity_Generator.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"
#include "Game/Entities/Core/Player_Contact.h"
#include "Game/Entities/Core/Player_Roster.h"
#include "Game/Entities/Proto/Proto_Pool.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/World/Particle_Manager.h"
#include "System/Audio/Audio_Event.h"

#include "Events/Event_Manager.h"
#include "Core/Log.h"
#include "Core/MiniMD5.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;
using JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance;

namespace {

// The delta to the engaged player when there is none: far beyond any level.
constexpr float no_player_delta = 9999.9f;

// The offset goes into elements 12 and 13, the same two that Sound_Position reads back from a
// bone's world matrix. The rest stays identity, which lets Fire_Pfx write a rotation into the
// upper left afterwards.
Mtx44 Translation(const Vec2& at)
{
    Mtx44 m = Mtx44::Identity();
    m.m[12] = at.x;
    m.m[13] = at.y;
    return m;
}

} // namespace

// The definition is kept by address, so it must outlive the enemy: nearly each later step reads
// m_def again. The script handler receives this pointer before the body below has run, when
// health, scale and collision records are not filled in yet. Scene, shapes and attached objects
// are not made here but in Initialize.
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
    // Facing and moving are kept apart: facing is an integer, -1 for left and 1 for right, while
    // m_move_dir is a float whose sign steers a crawler. They may disagree, as they do here at the
    // start.
    m_facing_dir = -1;
    m_move_dir = 1.0f;
    // Definitions, templates and level objects may set the way a crawler first goes by name.
    m_accessor.Add_Float(Generate_MiniMD5("move_dir"), &m_move_dir);
    m_flow_align = def.flow_align;
    // One record per collision entry, at the same index and without a shape yet.
    // Set_Flow_Align_Raw relies on the matching indices when it reads the definition's flags for a
    // record.
    for (u32 i = 0; i < def.collisions.Size(); ++i)
        m_col_objs.push_back(Col_Obj_Record{false, def.collisions[i].health, {}});
    // On_Invoke_Event turns events away once this many are queued, so its push_back stays within
    // the reserved space and never has to reallocate during play.
    m_invocations.reserve(max_invocations);
    // Zero in the definition means the game-wide interval, not swapping without pause.
    m_flow_swap_interval = def.flow_swap_interval != 0.0f ? def.flow_swap_interval : g_default_entity_flow_swap_freq;
    // This is how far below the enemy's position Probe_Ledge looks for ground. Zero or a negative
    // value would end the ray at or above the feet, so both become 1.
    m_check_gnd_dist = def.check_gnd_dist > 0.0f ? def.check_gnd_dist : 1.0f;
}

// Teardown hands back or cuts off whatever others may still hold: the pooled scene, running
// effects, sound loops, collision shapes and the event listeners. A scene whose serial is
// no_serial did not come from the pool and must not be released to it.
Actor_Enemy::~Actor_Enemy()
{
    // A pooled scene goes back to the level's pool for the next enemy of its kind.
    if (Protoscene_Helper* proto = Get_Proto(); proto != nullptr && proto->Get_Pool_Serial() != Proto_Pool::no_serial)
        if (Proto_Pool* pool = m_level != nullptr ? m_level->proto_pool : nullptr)
            pool->Release(proto);
    Release_Pfx(m_flow_pfx);
    Release_Pfx(m_death_pfx);
    Release_Pfx(m_stun_pfx);
    for (Sfx_Loop& loop : m_sfx_loops)
        loop.control.Stop();
    // The shapes leave the overlap pass before the listener they name goes.
    for (Col_Obj_Record& record : m_col_objs) {
        // Disabling comes first, then the owner is cleared. Other enemies read the owner of shapes
        // they overlap in Auto_Change_Dir and test it for null, so a shape that outlives us must
        // not keep a pointer to a destroyed enemy.
        if (record.object) {
            record.object->Disable();
            record.object->Set_Owner(nullptr);
        }
    }
    if (m_bounds_col_obj) {
        m_bounds_col_obj->Disable();
        m_bounds_col_obj->Set_Owner(nullptr);
    }
    // Both listeners are members of this object and the event manager holds their addresses, so
    // they have to be removed before the members are destroyed.
    if (m_invoke_events != nullptr) {
        m_invoke_events->Remove_Listener(&m_invoke_listener);
        m_invoke_events->Remove_Listener(&m_barrage_listener);
    }
}

void Actor_Enemy::On_Added_To_Level()
{
    Entity_Base::On_Added_To_Level();
    // The level's default is read here, not in the constructor: an enemy has no level until its
    // manager hands it one, right after making it and before its script's Init.
    if (Entity_Manager* entities = Level_Entities(m_level); entities != nullptr && entities->Get_Enemy_Flow_Swapping())
        Allow_Flow_Swap(true);
    // This may run more than once. The same event manager as before means the listeners are
    // already registered, and adding them again would deliver each event twice. A different
    // manager, or none, first loses the old registration.
    Event_Manager* events = Level_Events(m_level);
    if (events == m_invoke_events)
        return;
    if (m_invoke_events != nullptr) {
        m_invoke_events->Remove_Listener(&m_invoke_listener);
        m_invoke_events->Remove_Listener(&m_barrage_listener);
    }
    m_invoke_events = events;
    if (m_invoke_events != nullptr) {
        m_invoke_events->Add_Listener(&m_invoke_listener);
        m_invoke_events->Add_Listener(&m_barrage_listener);
    }
}

// The list is rebuilt in the definition's order, so an object's index here equals its index in
// attached_objs. Set_Body_Colors takes such an index as its flash target.
void Actor_Enemy::Create_Attached_Objs()
{
    m_attached.clear();
    for (u32 i = 0; i < m_def->attached_objs.Size(); ++i) {
        m_attached.push_back(std::make_unique<Attached_Obj>(this, m_def->attached_objs[i], m_def->has_dual_identity));
        // The object asks this enemy for its transform first (a boss may aim one).
        m_attached.back()->Set_Transform_Source(this);
    }
}

void Actor_Enemy::Fire_Pfx(u32 effect_id, const Vec2& at, float angle)
{
    Mtx44 m = Translation(at);
    // Game angles turn clockwise, hence the minus sign on element 1. For an angle of a quarter
    // turn, c is 0 and s is 1, so the effect's x axis becomes (0, -1) and points down.
    if (angle != 0.0f) {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        m.m[0] = c;
        m.m[1] = -s;
        m.m[4] = s;
        m.m[5] = c;
    }
    if (Particle_Manager* particles = Level_Particles(m_level))
        particles->Spawn_One_Shot_Current(effect_id, m, -1);
}

void Actor_Enemy::Release_Pfx(Ref_Ptr<Particle_Effect_Instance>& effect)
{
    // Stopping comes before Reset because Reset drops just our reference: an effect that is still
    // held elsewhere would otherwise keep running.
    if (effect) {
        effect->Stop();
        effect.Reset();
    }
}

// The result is empty when the level has no particle manager or the effect could not be spawned,
// so callers must test it. The caller owns the effect, moves it in Update_Graphics and ends it
// with Release_Pfx.
Ref_Ptr<Particle_Effect_Instance> Actor_Enemy::Start_Own_Pfx(u32 effect_id, const Vec2& at)
{
    Ref_Ptr<Particle_Effect_Instance> effect;
    if (Particle_Manager* particles = Level_Particles(m_level))
        particles->Spawn_Attached_Current(effect, effect_id, -1);
    if (effect) {
        effect->Set_Transform(Translation(at));
        effect->Set_Rate(1.0f);
    }
    return effect;
}

// A hidden enemy's glow is turned down to rate 0 instead of being released, so it can come back
// without a new spawn. It needs both the script's switch and visibility, and whoever changes
// either one has to call this.
void Actor_Enemy::Refresh_Flow_Pfx()
{
    if (m_flow_pfx)
        m_flow_pfx->Set_Rate(m_flow_pfx_on && m_visible ? 1.0f : 0.0f);
}

void Actor_Enemy::Set_Flow_Pfx_On(bool on)
{
    m_flow_pfx_on = on;
    Refresh_Flow_Pfx();
}

Vec2 Actor_Enemy::Stun_Pfx_Position() const
{
    // The x offset is mirrored with the facing, the y offset is not. At x 10 with an offset of
    // 0.5, an enemy facing left shows the effect at 9.5 and one facing right at 10.5.
    return {m_position.x + static_cast<float>(m_facing_dir) * m_def->stun_pfx_offset.x,
            m_position.y + m_def->stun_pfx_offset.y};
}

void Actor_Enemy::Set_Flow_Align_Raw(s32 value)
{
    // The comparison must be made before the base call further down stores the new value. The
    // attached objects come after that call, since Apply_Flow_Align takes no argument and has to
    // find the new alignment already in place.
    const bool changed = value != m_flow_align;
    // A call with the unchanged value still starts a missing glow, but fires no burst. For a value
    // that is not aligned the glow is released and none takes its place.
    if (changed || !m_flow_pfx) {
        Release_Pfx(m_flow_pfx);
        if (Flow_Align::Is_Aligned(value)) {
            m_flow_pfx = Start_Own_Pfx(Generate_MiniMD5(value == Flow_Align::DARK ? "EnemyAlignDark" : "EnemyAlignLight"),
                                      m_position);
            Refresh_Flow_Pfx();
        }
    }
    if (changed) {
        // Any value other than LIGHT takes the dark burst, so a change to an unaligned value shows
        // the dark one too.
        const u32 burst =
            Generate_MiniMD5(value == Flow_Align::LIGHT ? "EnemySwapAlignmentLight" : "EnemySwapAlignmentDark");
        if (m_def->multi_flow_swap_pfx) {
            // Each body part bursts; what hits or explodes is no part of the body.
            for (u32 i = 0; i < m_col_objs.size() && i < m_def->collisions.Size(); ++i)
                if (!m_def->collisions[i].is_attack && !m_def->collisions[i].is_explosion)
                    Fire_Pfx(burst, Col_Obj_Centre(static_cast<s32>(i)));
        } else {
            Fire_Pfx(burst, m_position);
        }
    }
    Entity_Base::Set_Flow_Align_Raw(value);
    for (const std::unique_ptr<Attached_Obj>& object : m_attached)
        object->Apply_Flow_Align();
    if (m_def->has_dual_identity)
        if (Protoscene_Helper* proto = Get_Proto())
            proto->Set_Visible_Subset(Generate_MiniMD5(value == Flow_Align::DARK    ? "dark"
                                                       : value == Flow_Align::LIGHT ? "light"
                                                                                    : "Neutral"));
}

// The order matters: the scene comes first because the blend animation, limbs and attached objects
// need it, then the shapes, then the alignment that colours them all. The script restarts last so
// that its first state finds a finished enemy. Calling this again keeps a scene that already has
// the right id and attached objects that already exist.
void Actor_Enemy::Initialize()
{
    // The definition names its scene, taken from the level's pool; the base shows it once the enemy
    // is on screen. The scene makes no solid body, pooled or not: an enemy meets the level through
    // its movers and its collision objects, so the pool is given no owner for one.
    if (m_def->protoscene_id != 0 && !(m_proto && m_proto->Get_Name_Id() == m_def->protoscene_id)) {
        if (Proto_Pool* pool = m_level != nullptr ? m_level->proto_pool : nullptr)
            m_proto = pool->Acquire(m_def->protoscene_id, m_def->global_protoscene, nullptr, Actor_Mesh_Id_Attribute,
                                    Actor_Subset_Attribute);
        else
            Create_Protoscene_At(m_def->protoscene_id, m_def->global_protoscene, nullptr, Actor_Mesh_Id_Attribute,
                                 Actor_Subset_Attribute, m_scale);
    }
    if (Protoscene_Helper* proto = Get_Proto()) {
        // A pooled scene may come back with the last user's faded limbs.
        static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        static const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // The override is switched on while the colours are written and then off again. Fade_Limbs
        // switches it on once more when the limbs are meant to fade.
        for (u32 i = 0; i < m_def->limb_ids.Size(); ++i) {
            proto->Set_Mesh_Override(m_def->limb_ids[i], true);
            proto->Set_Mesh_Colors(m_def->limb_ids[i], white, zero);
            proto->Set_Mesh_Override(m_def->limb_ids[i], false);
        }
        // A body that reaches far beyond its meshes' own boxes is not culled while part of it shows.
        if (m_def->mesh_bb_size != 0.0f)
            proto->Set_Mesh_Bounds({m_def->mesh_bb_size, m_def->mesh_bb_size, m_def->mesh_bb_size});
        if (m_def->blend_anim_id != 0 && !m_blend_anim)
            Find_Attached_Blend_Animation(m_blend_anim, *proto, m_def->blend_anim_id, m_def->global_protoscene,
                                          m_level);
    }
    // The attached objects sit on the scene's bones: without a scene they wait for one.
    if (m_attached.empty() && Has_Proto())
        Create_Attached_Objs();
    Create_Collision_Objects();
    // Again now that the attached objects can show it.
    Set_Flow_Align(m_flow_align);
    // A path-following enemy counts as on screen wherever on its path it is.
    m_view_radius = m_def->vis_radius;
    // The longer side of the path's bounds is added to the view radius. With a radius of 20 and a
    // path 30 wide and 10 high the result is 50, which reaches any point of the path from any
    // other.
    if (m_move_mode == move_mode_pattern) {
        const AA_Box_2D path = m_path_mover.Get_Bounds();
        m_view_radius += std::max(path.max_x - path.min_x, path.max_y - path.min_y);
    }
    Entity_Base::Initialize();
    m_handler.Restart();
}

// Runs after construction to take over what the spawner hands on. Without a spawner just the
// base's part applies. A spawner that is neither a generator nor an enemy gives its rotation and
// nothing more, and the path speed and direction then stay as they were.
void Actor_Enemy::Inherit_From(Entity_Base* spawner)
{
    Entity_Base::Inherit_From(spawner);
    m_spawned_by_parent = spawner != nullptr;
    if (spawner == nullptr)
        return;
    m_rotation = spawner->Get_Rotation();
    // What a spawner hands on: a generator its path, speed override, direction and event flag; an
    // enemy spawning another the same from its own members.
    float spawner_speed = 0.0f;
    float spawner_dir = m_move_dir;
    if (Entity_Generator* generator = dynamic_cast<Entity_Generator*>(spawner)) {
        m_path_mover.Assign(generator->Get_Mover());
        spawner_speed = generator->Get_Move_Speed_Override();
        spawner_dir = generator->Get_Move_Dir();
        m_entity_event_triggered = generator->Get_Entity_Event_Triggered();
        m_spawned_by_generator = true;
    } else if (Actor_Enemy* parent = dynamic_cast<Actor_Enemy*>(spawner)) {
        m_path_mover.Assign(parent->Get_Path_Mover());
        spawner_speed = parent->m_move_speed;
        spawner_dir = parent->m_move_dir;
        m_entity_event_triggered = parent->m_entity_event_triggered;
    } else {
        return;
    }
    // A spawner speed of zero or less means no override, and the enemy's own speed drives the
    // path. Of the direction just the sign survives: 0.3 becomes 1, -2 becomes -1 and 0 stays 0,
    // which leaves a crawler standing.
    m_path_mover.Set_Speed(spawner_speed > 0.0f ? spawner_speed : m_move_speed);
    m_move_dir = spawner_dir > 0.0f ? 1.0f : (spawner_dir < 0.0f ? -1.0f : 0.0f);
    if (m_flow_align == Flow_Align::UNDEFINED)
        m_flow_align = m_def->flow_align;
}

void Actor_Enemy::Pause_Game(bool from_game)
{
    Entity_Base::Pause_Game(from_game);
    // The base decides whether the pause takes hold, so the state is asked for after its call. An
    // enemy that did not pause keeps its sounds and its death effect.
    if (!Is_Paused_Game())
        return;
    for (Sfx_Loop& loop : m_sfx_loops)
        loop.control.Set_Paused(true);
    // The death effect is dropped for the game's pause and started afresh by Unpause_Game,
    // provided the enemy is still fading by then.
    if (from_game && m_death_fading)
        Release_Pfx(m_death_pfx);
}

void Actor_Enemy::Unpause_Game(bool from_game)
{
    if (from_game && !Is_Pausable())
        return;
    Entity_Base::Unpause_Game(from_game);
    // A hit stop that the game's pause interrupted still holds the figure.
    if (Is_Paused())
        Set_Anim_Paused(true);
    for (Sfx_Loop& loop : m_sfx_loops)
        loop.control.Set_Paused(false);
    if (from_game && m_death_fading && !m_death_pfx)
        m_death_pfx = Start_Own_Pfx(Death_Pfx_Id(), m_position);
}

// This is the hit stop, separate from the game's pause. Whether the animation script had events
// waiting is noted before the script is frozen.
void Actor_Enemy::Pause(float time)
{
    Entity_Base::Pause(time);
    if (Has_Anim_Script()) {
        m_has_anim_events = Get_Proto()->Get_Anim_Script()->Has_Events();
        Set_Anim_Paused(true);
    }
}

void Actor_Enemy::Unpause()
{
    Entity_Base::Unpause();
    // The end of a hit stop lets the figure move again just when it is visible and the game is not
    // paused. Unpause_Game does the reverse check, so the two kinds of pause may end in either
    // order.
    if (Has_Anim_Script() && Is_Visible() && !Is_Paused_Game())
        Set_Anim_Paused(false);
}

void Actor_Enemy::Set_Visible(bool visible)
{
    Entity_Base::Set_Visible(visible);
    // A turn is abandoned on any change of visibility. Update_Graphics posts the turn event for a
    // visible figure only, so a turn left pending on a hidden one would hold the enemy in
    // Behavior_Step, waiting for an event that its animation never raises.
    m_changing_dir = false;
    m_turn_anim_pending = false;
    for (const std::unique_ptr<Attached_Obj>& attached : m_attached)
        attached->Set_Visible(visible);
    Refresh_Flow_Pfx();
}

// Behaviour sets the velocity, movement applies it, and then the script runs, so it sees this
// frame's ground and wall contacts. Attacks, death and alignment swaps follow. Queued invokes are
// cleared at the very end, after everything that may ask Check_Event.
void Actor_Enemy::Update(float dt)
{
    // These two are renewed even during a hit stop. The player hit timers and the lifetime below
    // stand still until it ends.
    m_hit_cooldown -= dt;
    m_hit_priority = 0;
    // A hit-stopped enemy keeps the invokes it got until its next full update.
    if (Update_Pause(dt))
        return;
    m_player_hit_timer[0] -= dt;
    m_player_hit_timer[1] -= dt;
    m_lifetime += dt;
    m_rot_y += m_def->rotation_y * dt;
    // The enemy's own time scale slows behaviour, movement, script, attacks, death and swaps. The
    // hit timers, the lifetime and the spin about y above use the unscaled time.
    const float s = m_time_scale * dt;
    Behavior_Step(s);
    Move_Step(s);
    if ((!m_changing_dir || m_def->update_when_facing_dir) && !m_handler.Is_State_Update_Disabled()) {
        if (m_allow_auto_change_dir)
            Auto_Change_Dir();
        m_handler.Update(s);
        // The turn and stop flags are cleared once the script has had its update. While a turn
        // holds the script back they stay set, so it still learns of them afterwards.
        m_auto_changed_dir = false;
        m_stop_flags = 0;
    }
    // The events of the figure's last update have been seen: a later update of this enemy that
    // comes before the figure's next one must not take them again. The fade is still owed.
    const bool fade_event = Has_Anim_Event(Death_Fade_Event_Id);
    if (Has_Anim_Script())
        Get_Proto()->Get_Anim_Script()->Clear_Events();
    Attack_Step(s);
    Death_Step(s, fade_event);
    Flow_Swap_Step(s);
    m_invocations.clear();
}

void Actor_Enemy::Update_Graphics(float dt)
{
    // The flash runs on unscaled time, so a slowed enemy flashes at normal speed. Its value falls
    // in a straight line from 1 to 0: a pulse of 0.2 seconds has a rate of 5 and stands at 0.5
    // after 0.1 seconds.
    if (m_is_flashing) {
        m_flash_time += dt;
        m_flash_value = std::clamp(1.0f - m_flash_rate * m_flash_time, 0.0f, 1.0f);
        // Mode 0 a red hit flash, 2 a white one, 1 a dark body without a glow.
        const float v = m_flash_value;
        const float dim = m_flash_mode == 1 ? 0.0f : 0.4f;
        const float multiply[4] = {dim, dim, dim, 1.0f};
        const float red[4] = {v, 0.0f, 0.0f, 1.0f};
        const float white[4] = {v, v, v, 1.0f};
        const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        Set_Body_Colors(multiply, m_flash_mode == 0 ? red : (m_flash_mode == 2 ? white : none), m_flash_target);
        // Pulses are chained while time remains, each a fifth of what is left. One second gives a
        // pulse of 0.2, then about 0.16 of the remaining 0.8, and so on until 0.02 or less is
        // left. Pulses after the first are white and cover the whole body, whatever mode and
        // target began the flash.
        m_flash_seconds -= dt;
        if (m_flash_value <= 0.0f) {
            End_Flash();
            if (m_flash_seconds > 0.02f)
                Init_Flash(m_flash_seconds, 2, 255);
        }
    }
    const float s = m_time_scale * dt;
    Entity_Base::Update_Graphics(s);
    for (const std::unique_ptr<Attached_Obj>& attached : m_attached)
        attached->Update(s);
    // The effects that are ours go where we go.
    if (m_flow_pfx)
        m_flow_pfx->Set_Transform(Translation(m_position));
    if (m_death_pfx)
        m_death_pfx->Set_Transform(Translation(m_position));
    if (m_stun_pfx)
        m_stun_pfx->Set_Transform(Translation(Stun_Pfx_Position()));
    // So do the looping sounds, each at its bone (or the body).
    for (Sfx_Loop& loop : m_sfx_loops) {
        const Vec2 at = Sound_Position(loop.bone_id);
        loop.control.Set_3D_Attributes({at.x, at.y, 0.0f}, {0.0f, 0.0f, 0.0f});
    }
    // The animation receives speed as a share of full speed, so 1 unit a second at a move speed of
    // 2 gives 0.5. A move speed of zero is caught to avoid dividing by it.
    if (Has_Anim_Script()) {
        Set_Anim_Input_Number("move_speed", m_move_speed > 0.0f ? std::fabs(m_velocity.x) / m_move_speed : 0.0f);
        // Set_Facing_Dir merely requests the turn; here the figure is told to play it. From now on
        // m_turn_elapsed measures how long Behavior_Step waits for the completion event.
        if (m_def->has_changing_dir_anim && m_turn_anim_pending && m_visible) {
            Set_Anim_Input("changing_dir", "true");
            Post_Anim_Event("event_changed_dir");
            m_changing_dir = true;
            m_turn_anim_pending = false;
            m_turn_elapsed = 0.0f;
        }
    }
}

// Chooses the player to deal with, turns toward the facing target when that is due, and sets the
// horizontal velocity for the behaviour. Positions are mostly left to Move_Step, which must run
// afterwards.
void Actor_Enemy::Behavior_Step(float dt)
{
    // The engaged player: kept unless the other one is clearly (a fifth) closer or it is gone.
    const Player_Roster* players = Level_Player_Roster(m_level);
    const Entity_Base* engaged = nullptr;
    if (players != nullptr) {
        const Entity_Base* p = Contact_Entity(players->Get_Player_Contact(m_cur_engaged_player));
        const Entity_Base* o =
            players->Is_Coop() ? Contact_Entity(players->Get_Player_Contact(1 - std::min(m_cur_engaged_player, 1u))) : nullptr;
        auto distance = [&](const Entity_Base* player) {
            const float dx = player->Get_Position().x - m_position.x;
            const float dy = player->Get_Position().y - m_position.y;
            return std::sqrt(dx * dx + dy * dy);
        };
        const bool p_alive = p != nullptr && p->Is_Alive();
        const bool o_alive = o != nullptr && o->Is_Alive();
        // With the engaged player 10 away, the other takes over once closer than 8. The margin
        // keeps the enemy from switching back and forth between two players at much the same
        // distance. A dead or absent player loses the engagement at any distance.
        if (o_alive && (!p_alive || 0.8f * distance(p) > distance(o))) {
            m_cur_engaged_player = 1 - std::min(m_cur_engaged_player, 1u);
            engaged = o;
        } else {
            engaged = p_alive ? p : nullptr;
        }
    }
    if (engaged != nullptr)
        m_target_delta = {engaged->Get_Position().x - m_position.x, engaged->Get_Position().y - m_position.y};
    else
        m_target_delta = {no_player_delta, no_player_delta};
    // Set_Facing_Dir loads this timer with 1.5 seconds, so an enemy does not turn back at once
    // when its target crosses over. Path followers ignore the timer and check their facing each
    // step.
    m_facing_timer -= dt;
    if (m_facing_timer < 0.0f || m_behavior == behavior_move_path)
        Face_Target(true);
    // While turning, the enemy stands still and its behaviour waits; gravity still acts in
    // Move_Step. The completion event is read before Update clears the script's events. Walking
    // resumes on the step after the event, since this branch returns in any case. A long wait is
    // logged but does not end the turn.
    if (m_changing_dir) {
        m_velocity.x = 0.0f;
        static const u32 complete_id = Generate_MiniMD5("event_change_dir_complete");
        if (Has_Anim_Event(complete_id))
            m_changing_dir = false;
        m_turn_elapsed += dt;
        if (m_turn_elapsed > 2.0f)
            JQZ_LOG_WARNING("WARNING: unusual delay with receiving change_dir_complete event. Check changing_dir related code");
        return;
    }
    switch (m_behavior) {
    case behavior_idle:
        m_velocity.x = 0.0f;
        break;
    case behavior_patrol:
        Walk_Step(static_cast<float>(m_facing_dir), dt);
        break;
    case behavior_chase_target:
    case behavior_evade_target: {
        const float target_x = m_moving_target == target_player ? m_position.x + m_target_delta.x : m_spawn_pos.x;
        float d = target_x - m_position.x;
        if (m_behavior == behavior_evade_target)
            d = -d;
        // Here the facing itself is the goal, so d becomes 1 or -1 whatever was computed above,
        // evading included. It never falls inside the arrival distance below.
        if (m_moving_target == target_facing_dir)
            d = static_cast<float>(m_facing_dir);
        // Closer than 0.05 the enemy is placed on the target. Walking on would overshoot it and
        // make the enemy step to and fro around it.
        if (std::fabs(d) < 0.05f)
            m_position.x = target_x;
        else
            Walk_Step(d > 0.0f ? 1.0f : -1.0f, dt);
        break;
    }
    case behavior_ragdoll:
        if (m_move_mode != move_mode_hugger)
            Ragdoll_Friction(dt);
        break;
    default:
        break;
    }
}

void Actor_Enemy::Walk_Step(float direction, float dt)
{
    // Without an acceleration the full speed is reached at once. With a rate of 4, a speed of 2
    // and steps of 0.1 seconds, each call adds 0.4 and the fifth reaches the limit.
    if (m_accel_rate == 0.0f)
        m_velocity.x = m_move_speed * direction;
    else
        m_velocity.x = std::clamp(m_velocity.x + m_accel_rate * direction * dt, -m_move_speed, m_move_speed);
    if (m_move_mode != move_mode_normal)
        return;
    // Bit 2 of stop_mode reacts to walls and bit 1 to ledges; m_stop_flags uses the same bits, so
    // 3 reports both. The wall direction comes from the previous Move_Step, because behaviour runs
    // before movement.
    bool stopped = false;
    // Only the wall ahead stops it: the one just turned away from is still reported this frame.
    if ((m_def->stop_mode & 2) != 0 && m_wall_dir * direction > 0.0f) {
        m_stop_flags = 2;
        stopped = true;
    }
    if ((m_def->stop_mode & 1) != 0 && !Probe_Ledge(m_def->stop_ledge_dist)) {
        m_stop_flags |= 1;
        stopped = true;
    }
    if (stopped && m_behavior == behavior_patrol && m_def->patrol_auto_swap_dir)
        Set_Facing_Dir(-m_facing_dir, true);
}

bool Actor_Enemy::Probe_Ledge(float dist)
{
    Collision_Manager* collision = Level_Collision(m_level);
    // Without a collision manager the answer is that ground exists, so that a missing level is not
    // taken for a ledge.
    if (collision == nullptr)
        return true;
    // The probe stands ahead in the facing direction: at x 10, facing left with a distance of 1.5,
    // the ray goes down at 8.5.
    const float x = m_position.x + static_cast<float>(m_facing_dir) * dist;
    // From well above the feet, so that a step up ahead counts as ground too.
    return collision->Ray_Cast({x, m_position.y + 1.5f}, {x, m_position.y - m_check_gnd_dist}).hit;
}

// Contact alone is not enough here: there must also be ground half a body width ahead. An enemy
// whose front half hangs over an edge is on the ground but not on solid ground.
bool Actor_Enemy::Is_On_Solid_Ground() { return Is_On_Ground() && Probe_Ledge(m_def->collision_scale.x * 0.5f); }

bool Actor_Enemy::Is_On_Ground() const
{
    // A crawler's contact is kept in m_hug_state, where 1 means in the air. The level mover's
    // m_on_ground is not updated in that mode and would be stale.
    if (m_move_mode == move_mode_hugger)
        return m_hug_state != 1;
    if (m_move_mode == move_mode_normal || m_behavior == behavior_ragdoll || m_move_mode == move_mode_pattern)
        return m_on_ground;
    return false;
}

void Actor_Enemy::Ragdoll_Friction(float dt)
{
    float& v = m_velocity.x;
    if (v != 0.0f) {
        const float before = v;
        // Speed falls by 10 units a second on the ground and 4 in the air. The sign test then
        // stops it at zero: 0.1 on the ground minus 0.167 in a sixtieth of a second would give
        // -0.067 and start it sliding backward.
        v -= (v > 0.0f ? 1.0f : -1.0f) * (m_on_ground ? 10.0f : 4.0f) * dt;
        if ((before > 0.0f) != (v > 0.0f))
            v = 0.0f;
        if (std::fabs(m_wall_dir) == 1.0f)
            v *= -0.7f;
    }
    if (m_rotate_by_hvel)
        m_rotation += v * 2.5f * dt;
    // Half the falling speed comes back as a bounce. Landing at 12 gives 6 and the body rises
    // again; landing at 8 gives 4, which is below 5.5 and ends the bouncing. It relies on
    // Move_Step leaving a ragdoll's downward speed untouched on landing.
    if (m_on_ground && m_velocity.y < 0.0f) {
        m_velocity.y *= -0.5f;
        if (std::fabs(m_velocity.y) < 5.5f)
            m_velocity.y = 0.0f;
    }
}

// Bit 2 of ch_dir_mode obeys turn boxes whose owner faces the other way, and bit 1 turns away from
// another enemy ahead. The second check already sees a facing changed by the first. Both need the
// bounds shape and full collision.
void Actor_Enemy::Auto_Change_Dir()
{
    if (m_collision_mode != col_mode_all || !m_bounds_col_obj)
        return;
    const Collision_Object& bounds = *m_bounds_col_obj;
    if ((m_def->ch_dir_mode & 2) != 0) {
        for (Collision_Object* const* it = bounds.Overlaps_Begin(); it != bounds.Overlaps_End(); ++it) {
            const Entity_Base* owner = (*it)->Get_Owner();
            if ((*it)->Get_Group() == group_enemy_col_box && owner != nullptr && owner->Get_Facing_Dir() != m_facing_dir) {
                m_auto_changed_dir = true;
                Swap_Facing_Dir();
                break;
            }
        }
    }
    if ((m_def->ch_dir_mode & 1) != 0) {
        for (Collision_Object* const* it = bounds.Overlaps_Begin(); it != bounds.Overlaps_End(); ++it) {
            const Entity_Base* owner = (*it)->Get_Owner();
            // The object type must be tested before the cast below, because a shape in this group
            // is not proof that its owner is an Actor_Enemy.
            if ((*it)->Get_Group() != group_enemy_bounds || owner == nullptr || owner == this ||
                owner->Get_Obj_Type() != entity_type_enemy ||
                static_cast<const Actor_Enemy*>(owner)->m_collision_mode == col_mode_none)
                continue;
            // The first other enemy decides: ahead of us, we turn.
            const s32 side = (*it)->Get_World_Box().Get_Center().x <= bounds.Get_World_Box().Get_Center().x ? -1 : 1;
            // The enemy turns when the other is on the side it faces; one behind it changes
            // nothing. Equal centres count as being on the left.
            if (side == m_facing_dir) {
                m_auto_changed_dir = true;
                Swap_Facing_Dir();
            }
            break;
        }
    }
    // A crawler moves by m_move_dir and not by its facing, so the turn has to be copied there or
    // it would crawl on the old way.
    if (m_auto_changed_dir && m_move_mode == move_mode_hugger)
        m_move_dir = static_cast<float>(m_facing_dir);
}

// Joins the boxes of the enabled shapes. The first box replaces the starting point instead of
// being joined with it, so the enemy's position does not stretch the result. With no enabled shape
// the box has no size and lies at the position.
AA_Box_2D Actor_Enemy::Get_Collision_Box()
{
    bool any = false;
    AA_Box_2D box = {m_position.x, m_position.y, m_position.x, m_position.y};
    for (const Col_Obj_Record& record : m_col_objs) {
        if (!record.enabled || !record.object)
            continue;
        const AA_Box_2D shape = record.object->Get_World_Box();
        box = !any ? shape
                   : AA_Box_2D{std::min(box.min_x, shape.min_x), std::min(box.min_y, shape.min_y),
                               std::max(box.max_x, shape.max_x), std::max(box.max_y, shape.max_y)};
        any = true;
    }
    return box;
}

bool Actor_Enemy::Overlaps_Circle(const Vec2& centre, float radius)
{
    for (const Col_Obj_Record& record : m_col_objs) {
        if (!record.enabled || !record.object)
            continue;
        const AA_Box_2D box = record.object->Get_World_Box();
        // The distance to the box is taken per axis and is 0 when the centre lies between its
        // sides. For a box from 0 to 2 and a centre at 3, dx is 1. Just touching counts as
        // overlapping, and round shapes are tested by their boxes.
        const float dx = std::max({box.min_x - centre.x, 0.0f, centre.x - box.max_x});
        const float dy = std::max({box.min_y - centre.y, 0.0f, centre.y - box.max_y});
        if (dx * dx + dy * dy <= radius * radius)
            return true;
    }
    return false;
}

void Actor_Enemy::Visit_State(Entity_State_Visitor& visitor)
{
    Entity_Base::Visit_State(visitor);
    struct Names {
        u32 cur = Generate_MiniMD5("Get_State_Handler()->Get_Cur_State_Id()");
        u32 next = Generate_MiniMD5("Get_State_Handler()->Get_Next_State_Id()");
        u32 lifetime = Generate_MiniMD5("m_lifetime");
        u32 move_speed = Generate_MiniMD5("m_move_speed");
        u32 accel_rate = Generate_MiniMD5("m_accel_rate");
        u32 attacks = Generate_MiniMD5("m_active_attacks.Size()");
        u32 move_mode = Generate_MiniMD5("m_move_mode");
        u32 behavior = Generate_MiniMD5("m_behavior");
        u32 collision_mode = Generate_MiniMD5("m_collision_mode");
        u32 flashing = Generate_MiniMD5("m_is_flashing");
        u32 gravity = Generate_MiniMD5("m_apply_gravity");
        u32 swap_interval = Generate_MiniMD5("m_flow_swap_interval");
        u32 params = Generate_MiniMD5("Get_State_Handler()->Digest_Params()");
    };
    // The names are hashed once, at the first visit, and shared by all enemies. The byte counts
    // passed below must match the fields, so changing a field's type means changing its size here
    // too.
    static const Names names;
    const u32 cur = m_handler.Get_Cur_State_Id();
    const u32 next = m_handler.Get_Next_State_Id();
    visitor.Add_Deterministic(names.cur, &cur, 4);
    visitor.Add_Deterministic(names.next, &next, 4);
    visitor.Add_Deterministic(names.lifetime, &m_lifetime, 4);
    visitor.Add_Deterministic(names.move_speed, &m_move_speed, 4);
    visitor.Add_Deterministic(names.accel_rate, &m_accel_rate, 4);
    visitor.Add_Deterministic(names.attacks, &m_active_count, 4);
    visitor.Add_Deterministic(names.move_mode, &m_move_mode, 4);
    visitor.Add_Deterministic(names.behavior, &m_behavior, 4);
    visitor.Add_Deterministic(names.collision_mode, &m_collision_mode, 4);
    visitor.Add_Deterministic(names.flashing, &m_is_flashing, 1);
    visitor.Add_Deterministic(names.gravity, &m_apply_gravity, 1);
    visitor.Add_Deterministic(names.swap_interval, &m_flow_swap_interval, 4);
    // The script's own state (its timers and counters) decides the next moves as much as these.
    u64 params[2];
    m_handler.Digest_Params(params[0], params[1]);
    visitor.Add_Deterministic(names.params, params, sizeof params);
}

// Flight of a crawler that has lost its surface. The mover gets the current position, sweeps this
// step's movement, and its final place is copied back. The state counts as in the air unless the
// hit below settles it.
void Actor_Enemy::Hug_Ragdoll_Move(float dt)
{
    Apply_Gravity_Step(dt);
    Enemy_Mover_Hug_Surface* mover = Surface_Mover();
    if (mover == nullptr)
        return;
    mover->m_location = m_position;
    const Enemy_Mover_Hug_Surface::Surface_Result hit = mover->Find_Surface({m_velocity.x * dt, m_velocity.y * dt}, 0.3f, {0.0f, 0.0f});
    m_hug_state = 1;
    Vec2& v = m_velocity;
    if (hit.found && std::sqrt(v.x * v.x + v.y * v.y) > 0.1f) {
        const Vec2 n = hit.normal;
        const float along = v.x * n.x + v.y * n.y;
        // The velocity is mirrored at the surface and cut to 0.4 of its speed. Falling at (3, -10)
        // onto level ground gives (1.2, 4). Since 4 is below 5.5 and the surface points up, the
        // vertical part then becomes 0 and the crawler has landed.
        v = {(v.x - 2.0f * along * n.x) * 0.4f, (v.y - 2.0f * along * n.y) * 0.4f};
        if (m_hit_geom_sfx != 0 && std::sqrt(v.x * v.x + v.y * v.y) > 2.5f && m_health > 0.0f)
            Play_Sfx(m_hit_geom_sfx);
        if (std::fabs(v.y) < 5.5f && n.y > 0.5f) {
            v.y = 0.0f;
            m_hug_state = 0;
        }
    }
    m_position = mover->m_location;
}

void Actor_Enemy::Apply_Gravity_Step(float dt)
{
    if (m_apply_gravity)
        m_velocity.y -= m_def->gravity_mult * 24.0f * dt;
    // The fall limit applies even with gravity switched off. It bounds downward speed only, so a
    // launch upward is not cut.
    m_velocity.y = std::max(m_velocity.y, m_def->terminal_vel_mult * -30.0f);
}

void Actor_Enemy::Move_Step(float dt)
{
    switch (m_move_mode) {
    case move_mode_normal: {
        // Without a level there is nothing to walk on or fall toward.
        if (!m_char_mover)
            break;
        Apply_Gravity_Step(dt);
        // The mover is given the position anew each step, because behaviour may have moved the
        // enemy since the last one.
        m_char_mover->m_location = m_position;
        const Enemy_Mover_Level_Surface::Move_Result result = m_char_mover->Move({m_velocity.x * dt, m_velocity.y * dt});
        m_on_ground = result.on_ground;
        // Reduced to exactly 1, -1 or 0, because Ragdoll_Friction compares its size with 1 to
        // detect a wall.
        m_wall_dir = result.blocked_x > 0.0f ? 1.0f : (result.blocked_x < 0.0f ? -1.0f : 0.0f);
        m_position = m_char_mover->m_location;
        // Standing clears the fall speed, which gravity would otherwise build up until the enemy
        // stepped off a ledge. A ragdoll keeps it, as its bounce is computed from it.
        if (m_on_ground && m_velocity.y < 0.0f && m_behavior != behavior_ragdoll)
            m_velocity.y = 0.0f;
        if (m_def->rotate_on_ground)
            Rotate_To_Ground(dt);
        break;
    }
    case move_mode_pattern: {
        const Vec2 before = m_position;
        if (m_behavior == behavior_move_path) {
            Vec2 position = m_position;
            float rotation = m_rotation;
            m_path_mover.Update(dt, m_position, &position, &rotation, nullptr);
            m_path_vel_x = dt > 0.0f ? (position.x - m_position.x) / dt : 0.0f;
            m_position = position;
            m_rotation = rotation;
        } else {
            m_path_vel_x = 0.0f;
        }
        // The path alone decides where the enemy ends up. The mover repeats the same step just to
        // report ground and wall contact, and its final location is not copied back.
        if (m_char_mover) {
            m_char_mover->m_location = before;
            const Enemy_Mover_Level_Surface::Move_Result result =
                m_char_mover->Move({m_position.x - before.x, m_position.y - before.y});
            m_on_ground = result.on_ground;
            m_wall_dir = result.blocked_x > 0.0f ? 1.0f : (result.blocked_x < 0.0f ? -1.0f : 0.0f);
        }
        break;
    }
    case move_mode_hugger:
        // An idle crawler without contact is given at least a small downward speed, so that it
        // falls and finds a surface even with gravity switched off.
        if (m_behavior == behavior_idle && !Is_On_Ground()) {
            m_velocity.y = std::min(m_velocity.y, -0.5f);
            Hug_Ragdoll_Move(dt);
        } else if (m_behavior == behavior_ragdoll) {
            Hug_Ragdoll_Move(dt);
        } else if (m_behavior == behavior_move_surface && !m_changing_dir) {
            Crawl_Surface(dt);
        }
        break;
    default:
        break;
    }
}

void Actor_Enemy::Crawl_Surface(float dt)
{
    Enemy_Mover_Hug_Surface* mover = Surface_Mover();
    if (mover == nullptr)
        return;
    const float direction = m_move_dir > 0.0f ? 1.0f : (m_move_dir < 0.0f ? -1.0f : 0.0f);
    // The crawl starts from the mover's own location, not from m_position. Code that places a
    // crawler elsewhere must therefore move the mover as well, as Screen_Activate and Set_Behavior
    // do. The speed is the definition's, not the current m_move_speed.
    m_hug_state = mover->Move_Hug(m_def->move_speed * direction * dt).in_air ? 1 : 0;
    m_position = mover->m_location;
    // A tenth of the angle between the body's up and the surface's a frame: it settles smoothly
    // round corners whatever the step.
    const Vec2 up = {std::sin(m_rotation), std::cos(m_rotation)};
    const Vec2 surface_up = {-mover->m_down.x, -mover->m_down.y};
    // Rounding can push the product of two unit vectors slightly past 1, for which acos has no
    // result; the clamp keeps it in range.
    float angle = std::acos(std::clamp(up.x * surface_up.x + up.y * surface_up.y, -1.0f, 1.0f));
    // Positive when the surface's up lies counter-clockwise of the body's; game angles turn
    // clockwise, so the rotation then falls.
    if (up.x * surface_up.y - up.y * surface_up.x < 0.0f)
        angle = -angle;
    m_rotation -= angle * 0.1f;
}

// The mover is created on first use, so callers must expect null when there is no collision
// manager or none could be made. A new crawler's mover starts with its down direction opposite to
// the body's up, which lets it begin on a wall or ceiling according to its rotation.
Enemy_Mover_Hug_Surface* Actor_Enemy::Surface_Mover()
{
    Collision_Manager* collision = Level_Collision(m_level);
    if (collision == nullptr) {
        // The world it moved through has gone with its manager.
        m_surface_mover.Reset();
        return nullptr;
    }
    if (!m_surface_mover) {
        m_surface_mover = collision->Create_Surface_Hugger();
        if (!m_surface_mover)
            return nullptr;
        m_surface_mover->m_location = m_position;
        if (m_move_mode == move_mode_hugger || m_move_mode == move_mode_none)
            m_surface_mover->m_down = {-std::sin(m_rotation), -std::cos(m_rotation)};
    }
    return m_surface_mover.Get();
}

void Actor_Enemy::Restart_Path()
{
    // A path needs at least two points to be travelled; shorter ones are left alone.
    if (m_path_mover.Data().num_points > 1)
        m_path_mover.Restart(1);
}

// Starts the enemy over at its spawn point. The shapes go off before the jump so that none is
// active along with the old position, and both movers follow it. m_screen_active is set last, so
// invoke events sent during the reset are ignored.
void Actor_Enemy::Screen_Activate()
{
    Disable_All_Col_Objs();
    m_position = m_spawn_pos;
    if (m_char_mover)
        m_char_mover->m_location = m_position;
    if (m_surface_mover)
        m_surface_mover->m_location = m_position;
    Entity_Base::Screen_Activate();
    Refresh_Flow_Pfx();
    m_handler.Restart();
    Restart_Path();
    m_screen_active = true;
}

void Actor_Enemy::Screen_Deactivate()
{
    Entity_Base::Screen_Deactivate();
    Release_Pfx(m_death_pfx);
    for (Sfx_Loop& loop : m_sfx_loops)
        loop.control.Stop();
    m_sfx_loops.clear();
    Refresh_Flow_Pfx();
    Disable_All_Col_Objs();
    End_All_Attacks(true);
    Restart_Path();
    // An enemy that came from a spawner is not killed here when it leaves the screen, even with
    // m_offscreen_kill set.
    if (!m_spawned_by_parent && m_offscreen_kill)
        Kill();
    m_screen_active = false;
}

void Actor_Enemy::Change_State(u32 state_id)
{
    // Update returns early during a hit stop and would not run the script, so the stop is ended
    // first to let the new state begin.
    if (Is_Paused())
        Unpause();
    m_handler.Change_State(state_id);
}

void Actor_Enemy::Swap_Flow_Align()
{
    // Only a figure with both looks can change sides.
    if (!m_def->has_dual_identity || !Flow_Align::Is_Aligned(m_flow_align))
        return;
    // The old side is remembered before the request, which may change m_flow_align; the sound
    // depends on the side being left.
    const bool was_light = m_flow_align == Flow_Align::LIGHT;
    Request_Flow_Align(Flow_Align::SWAP);
    Play_Audio_Event(was_light ? 81 : 80);
}

// Asking for the current behaviour does nothing, so a script may repeat the call. Leaving the path
// stops its mover, and that stop is what lets a later return resume where it left off instead of
// starting over.
void Actor_Enemy::Set_Behavior(s32 behavior)
{
    if (behavior == m_behavior)
        return;
    if (m_behavior == behavior_move_path)
        m_path_mover.Stop();
    m_behavior = behavior;
    if (behavior == behavior_idle) {
        m_velocity = Vec2{0.0f, 0.0f};
    } else if (behavior == behavior_move_path) {
        if (m_path_mover.Has_Flag(Obj_Mover::Flag_Stopped))
            m_path_mover.Resume();
        else
            m_path_mover.Restart(1);
    } else if (behavior == behavior_move_surface) {
        m_move_mode = move_mode_hugger;
        if (Enemy_Mover_Hug_Surface* mover = Surface_Mover())
            mover->m_location = m_position;
    } else if (behavior == behavior_ragdoll) {
        // Neither of these modes applies gravity, so a tumbling enemy is moved to the normal mode.
        // A crawler stays in its own mode, where Move_Step has a separate fall.
        if (m_move_mode == move_mode_pattern || m_move_mode == move_mode_none) {
            m_move_mode = move_mode_normal;
            if (m_char_mover)
                m_char_mover->m_location = m_position;
        }
        // Tumbling, the crawler lets go of its surface.
        if (Enemy_Mover_Hug_Surface* mover = Surface_Mover())
            mover->m_down = {0.0f, -1.0f};
    }
}

void Actor_Enemy::Init_Flash(float seconds, s32 mode, s32 target)
{
    // The total is stored before the first pulse, which takes a fifth of it. Update_Graphics
    // counts this total down to decide on further pulses.
    m_flash_seconds = seconds;
    Start_Flash(0.2f * seconds, mode, target);
}

void Actor_Enemy::Start_Flash(float duration, s32 mode, s32 target)
{
    // A running flash is ended while m_flash_target still names its old target, so that part gets
    // its normal colours back. Setting the new target first would leave the old one tinted.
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

void Actor_Enemy::End_Flash()
{
    m_is_flashing = false;
    static const float multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const float add[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Set_Body_Colors(multiply, add, m_flash_target);
}

void Actor_Enemy::Set_Body_Colors(const float* multiply, const float* add, s32 target)
{
    // The value 255 means the whole body: the scene and those attached objects that accept
    // flashes. A smaller number picks one attached object, coloured whether it accepts flashes or
    // not, and an index outside the list is ignored.
    if (target == 255) {
        if (Protoscene_Helper* proto = Get_Proto())
            proto->Set_Visibility_Colors(multiply, add);
        for (const std::unique_ptr<Attached_Obj>& attached : m_attached)
            if (attached->Get_Def().apply_flash)
                attached->Set_Visibility_Colors(multiply, add);
    } else if (target >= 0 && static_cast<u32>(target) < m_attached.size()) {
        m_attached[static_cast<u32>(target)]->Set_Visibility_Colors(multiply, add);
    }
}

void Actor_Enemy::Apply_Damage(const Damage_Info& info, bool allow_death)
{
    // Health below 0.01 counts as dead, which absorbs small remainders of float arithmetic.
    // m_is_dead keeps a further hit from running the death again. Where death is not allowed the
    // health still falls, and a later hit that allows it can kill.
    Set_Health(m_health - info.m_damage);
    if (m_health < 0.01f && !m_is_dead && allow_death)
        On_Death(info);
}

void Actor_Enemy::Apply_Kill_Hit()
{
    if (m_is_dead)
        return;
    // The last damage record from the script's data is reused with its amount replaced, so the
    // death handling still gets its other fields. The reward is switched off first because
    // Apply_Damage may run On_Death right away.
    Damage_Info info = m_handler.Get_Actor_Data().m_damage;
    info.m_damage = kill_hit_damage;
    m_reward_points = false;
    Apply_Damage(info, true);
}

void Actor_Enemy::Allow_Flow_Swap(bool allow)
{
    // A repeated call with the same value must not reach the timer below, or it would keep
    // postponing the next swap.
    if (allow == m_allow_flow_swap)
        return;
    m_allow_flow_swap = allow;
    m_flow_swap_timer = 0.0f;
}

Vec2 Actor_Enemy::Sound_Position(u32 bone_id) const
{
    // Without the bone, the sound comes from the body's position.
    const s32 bone = Find_Bone(bone_id);
    if (bone < 0)
        return m_position;
    const Mtx44 world = Bone_World(bone);
    return {world.m[12], world.m[13]};
}

void Actor_Enemy::Play_Bone_Sfx(u32 sound_id, u32 bone_id)
{
    const s32 index = sound_id != 0 ? Audio_Event::Find_By_Id(sound_id) : -1;
    if (index >= 0)
        Audio_Event::Play_At(index, Sound_Position(bone_id));
}

void Actor_Enemy::Play_Sfx_Loop(u32 sound_id, bool play, u32 bone_id)
{
    // A loop is identified by its sound and bone together, so one sound may loop on two bones at
    // once. Starting a pair that already plays has no effect. An unknown sound still gets an
    // entry, with an empty control.
    const auto loop = std::find_if(m_sfx_loops.begin(), m_sfx_loops.end(), [&](const Sfx_Loop& l) {
        return l.sound_id == sound_id && l.bone_id == bone_id;
    });
    if (play) {
        const s32 index = sound_id != 0 ? Audio_Event::Find_By_Id(sound_id) : -1;
        if (loop == m_sfx_loops.end())
            m_sfx_loops.push_back(Sfx_Loop{sound_id, bone_id,
                                           index >= 0 ? Audio_Event::Play_At(index, Sound_Position(bone_id))
                                                      : JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control()});
    } else if (loop != m_sfx_loops.end()) {
        loop->control.Stop();
        m_sfx_loops.erase(loop);
    }
}

void Actor_Enemy::Fade_Limbs(float seconds)
{
    m_limb_fade = true;
    if (Protoscene_Helper* proto = Get_Proto())
        for (u32 i = 0; i < m_def->limb_ids.Size(); ++i)
            proto->Set_Mesh_Override(m_def->limb_ids[i], true);
    // No time fades at once.
    if (seconds > 0.0f) {
        // The rate is the share lost per second: a fade over 2 seconds gives 0.5.
        m_limb_fade_rate = 1.0f / seconds;
    } else {
        m_limb_fade_rate = 0.0f;
        m_limb_fade_value = 0.0f;
    }
}

void Actor_Enemy::Set_Stunned(bool stunned, bool hit_effect)
{
    // The hit burst comes before the check for a change, so each stunning hit shows it even on an
    // enemy already stunned. The lasting effect starts or ends on a change only, and just while
    // health remains.
    if (stunned && hit_effect)
        Fire_Pfx(Generate_MiniMD5("EnemyStunnedHit"), Stun_Pfx_Position());
    if (stunned == m_stunned)
        return;
    m_stunned = stunned;
    if (!(m_health > 0.0f))
        return;
    if (!stunned)
        Release_Pfx(m_stun_pfx);
    else if (!m_stun_pfx)
        m_stun_pfx = Start_Own_Pfx(Generate_MiniMD5("EnemyStunned"), Stun_Pfx_Position());
}

void Actor_Enemy::Set_Facing_Target(s32 target)
{
    // A new target expires the timer, so Behavior_Step faces it on its next step. Naming the same
    // target again leaves the waiting time alone.
    if (target != m_facing_target)
        m_facing_timer = -1.0f;
    m_facing_target = target;
}

// Each target is reduced to one x coordinate, and the side it lies on gives the facing. Cases that
// mean a direction put the point one unit to that side. A target with no direction of its own
// leaves the point at the enemy's own x.
void Actor_Enemy::Face_Target(bool with_anim)
{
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
    case target_path_vel:
        // Ahead along the path while it carries us; the engaged player while it stands still.
        if (std::fabs(m_path_vel_x) < 0.01f)
            target_x += m_target_delta.x;
        else
            target_x += m_path_vel_x > 0.0f ? 1.0f : -1.0f;
        break;
    case target_move_dir:
        target_x += m_move_dir > 0.0f ? 1.0f : (m_move_dir < 0.0f ? -1.0f : 0.0f);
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
    if (m_behavior == behavior_evade_target)
        direction = -direction;
    if (direction != m_facing_dir)
        Set_Facing_Dir(direction, with_anim);
    // Without a turn animation to wait for, any turn in progress is cancelled here, even when the
    // facing did not change.
    if (!(with_anim && m_def->has_changing_dir_anim)) {
        m_changing_dir = false;
        m_turn_anim_pending = false;
        if (Has_Anim_Script())
            Set_Anim_Input("changing_dir", "false");
    }
}

bool Actor_Enemy::Is_Facing_Target(s32 target)
{
    // The exact comparison works because Behavior_Step stores this very constant when no player is
    // engaged.
    if (target == target_player && m_target_delta.x == no_player_delta)
        return false;
    const float dx = target == target_player ? m_target_delta.x : m_spawn_pos.x - m_position.x;
    // A target exactly above or below gives side 0, which matches neither facing, so the answer is
    // no. Targets other than the player are all measured to the spawn point.
    const s32 side = dx > 0.0f ? 1 : (dx < 0.0f ? -1 : 0);
    return side == m_facing_dir;
}

void Actor_Enemy::Swap_Facing_Dir() { Set_Facing_Dir(-m_facing_dir, true); }

void Actor_Enemy::Set_Facing_Dir(s32 direction, bool with_anim)
{
    if (direction == m_facing_dir)
        return;
    // Only a figure with a turn animation waits for it to finish: without one nothing would ever
    // end the turn.
    const bool turn = with_anim && m_def->has_changing_dir_anim;
    m_turn_anim_pending = turn;
    m_changing_dir = turn;
    // The facing itself changes at once; the animation merely catches up while m_changing_dir
    // holds the enemy still. Code that reads the facing during a turn therefore sees the new side.
    Set_Facing_Dir(direction);
    m_facing_timer = 1.5f;
    if (Has_Anim_Script())
        Set_Anim_Input("facing_dir", direction < 0 ? "facing_left" : "facing_right");
}

void Actor_Enemy::Force_Anim_Input(const char* input, const char* symbol)
{
    m_changing_dir = false;
    m_turn_anim_pending = false;
    Set_Anim_Input(input, symbol);
    // The new input shows at once, not only after the next frame's update.
    Step_Anim_Script(1.0f / 60.0f);
}

// Answers for the events queued since the last full update. The queue is emptied at the end of
// Update, so an event can be seen during one update and is then gone.
bool Actor_Enemy::Check_Event(u32 event_id) const
{
    for (const Event_Invoke& invoke : m_invocations)
        if (static_cast<u32>(invoke.m_event_id) == event_id)
            return true;
    return false;
}

void Actor_Enemy::On_Invoke_Event(const Event_Invoke& event)
{
    const Event_Invoke* invoke = &event;
    if (!m_screen_active || !invoke->Is_On())
        return;
    // An addressed event must match both our object id and our object type; the id alone is not
    // enough. A destination of -1 goes to all enemies.
    const bool to_us = invoke->m_dest_id == static_cast<s32>(m_obj_id) && static_cast<s32>(invoke->m_value) == m_obj_type;
    if (!to_us && invoke->m_dest_id != -1)
        return;
    if (m_invocations.size() >= max_invocations) {
        JQZ_LOG_ERROR("Too many invoke events for enemy, buffer out of space!");
        return;
    }
    m_invocations.push_back(*invoke);
    On_Invoke_Queued(*invoke);
}

void Actor_Enemy::Move_To_Point(u32 index)
{
    // The index is not checked here and must be a valid point of the path. The path's own position
    // and the level mover are set along with the enemy's, so that they agree on where it stands.
    m_position = m_path_mover.Point(index).position;
    m_path_mover.Data().position = m_position;
    if (m_char_mover)
        m_char_mover->m_location = m_position;
}

void Actor_Enemy::Rotate_To_Ground(float dt)
{
    Collision_Manager* collision = Level_Collision(m_level);
    if (collision == nullptr)
        return;
    const Ray_Hit hit = collision->Ray_Cast({m_position.x, m_position.y + 0.1f}, {m_position.x, m_position.y - 0.5f});
    // With no ground in reach of the short ray, the enemy is turned back upright.
    const Vec2 n = hit.hit ? hit.normal : Vec2{0.0f, 1.0f};
    // The same signed angle as the crawl's (game angles turn clockwise), four times a second.
    const Vec2 up = {std::sin(m_rotation), std::cos(m_rotation)};
    float angle = std::acos(std::clamp(up.x * n.x + up.y * n.y, -1.0f, 1.0f));
    if (up.x * n.y - up.y * n.x < 0.0f)
        angle = -angle;
    // For an upright body on ground with the normal (0.5, 0.866), the angle comes out as -0.52, so
    // the rotation rises and the body leans right toward the normal. At sixty frames a second each
    // step closes about a fifteenth of what is left.
    m_rotation -= angle * 4.0f * dt;
}
