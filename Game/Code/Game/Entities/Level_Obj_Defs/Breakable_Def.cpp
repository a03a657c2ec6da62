// Breakable_Def: kinds, hits that throw pieces off, the break with its rewards, and vase counts.
#include "Game/Entities/Level_Obj_Defs/Breakable_Def.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Camera/Camera_Offsets.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Entities/Core/Flow_Align.h"
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/World/Particle_Manager.h"
#include "K_Olva/Mtx44.h"
#include "System/Game_Resources.h"

#include <cmath>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;


namespace {

// The kind without a name of its own: shattered by sword hits, destroyed at once by a charge.
constexpr u32 k_Shatter_Kind = 0xD7E8A4EAu;
constexpr s32 attack_charge = 128;
constexpr s32 attack_push = 8;
constexpr u32 no_attacker = 0xFFFF;
// "No attacker" has two values: Can_Be_Hit compares with 255, while On_Invoke passes 0xFFFF to
// Break. Both lie outside the player indices 0 and 1.
constexpr u32 no_attacker_index = 255;
// Game resource "BreakableFloorRubble".
constexpr u32 k_Rubble_Resource = 178;

Physical_Particle_Manager* Breakable_Debris(const Level_Services* level)
{
    return level != nullptr ? level->physical_particles : nullptr;
}

// Any index other than 0 or 1 gives null, so attacker ids that stand for no player can be passed
// in directly. Callers must handle null.
Player_Actor* Breakable_Player_At(const Level_Services* level, u32 index)
{
    Player_Manager* players = Level_Players(level);
    return players != nullptr && index < 2 ? players->Get_Player(index) : nullptr;
}

} // namespace

Hit_Record Hit_Record::From_Damage(const Damage_Info& info)
{
    return {info.m_attacker_pos, info.m_attack_impulse, info.m_attack_type == Breakable_Def::attack_hit_pos_player};
}

Breakable_Def::Breakable_Def(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_plain, obj_id, position, rotation, 0), m_stored_damage(Default_Damage_Info())
{
    // The key hashes are static, so they are computed once, when the first breakable is
    // constructed. Each accessor entry points at a member of this object.
    static const u32 reward_id = Generate_MiniMD5("reward");
    static const u32 reward_count_id = Generate_MiniMD5("reward_count");
    static const u32 collision_enabled_id = Generate_MiniMD5("collision_enabled");
    static const u32 disappear_on_exit_id = Generate_MiniMD5("disappear_on_exit");
    static const u32 disappear_on_death_id = Generate_MiniMD5("disappear_on_death");
    static const u32 breakable_type_id = Generate_MiniMD5("breakable_type");
    static const u32 player_breakable_id = Generate_MiniMD5("player_breakable");
    static const u32 break_event_id = Generate_MiniMD5("break_event_id");
    static const u32 dyn_x_id = Generate_MiniMD5("dyn_col_mul_x");
    static const u32 dyn_y_id = Generate_MiniMD5("dyn_col_mul_y");
    static const u32 col_x_id = Generate_MiniMD5("col_mul_x");
    static const u32 col_y_id = Generate_MiniMD5("col_mul_y");
    static const u32 break_sfx_id = Generate_MiniMD5("break_sfx");
    static const u32 break_pfx_id = Generate_MiniMD5("break_pfx");
    static const u32 hit_sfx_id = Generate_MiniMD5("hit_sfx");
    static const u32 hit_pfx_id = Generate_MiniMD5("hit_pfx");
    static const u32 health_id = Generate_MiniMD5("health");
    m_dyn_col_group = group_breakable;
    m_view_radius = 20.0f;
    m_health = 1.0f;
    m_accessor.Add_Int(reward_id, &m_reward);
    m_accessor.Add_Int(reward_count_id, &m_reward_count);
    m_accessor.Add_Bool(collision_enabled_id, &m_collision_enabled);
    m_accessor.Add_Bool(disappear_on_exit_id, &m_disappear_on_exit);
    m_accessor.Add_Bool(disappear_on_death_id, &m_disappear_on_death);
    m_accessor.Add_Id(breakable_type_id, &m_breakable_type);
    m_accessor.Add_Bool(player_breakable_id, &m_player_breakable);
    m_accessor.Add_Id(break_event_id, &m_break_event_id);
    m_accessor.Add_Float(dyn_x_id, &m_dyn_col_mul.x);
    m_accessor.Add_Float(dyn_y_id, &m_dyn_col_mul.y);
    m_accessor.Add_Float(col_x_id, &m_col_mul.x);
    m_accessor.Add_Float(col_y_id, &m_col_mul.y);
    m_accessor.Add_Id(break_sfx_id, &m_break_sfx);
    m_accessor.Add_Id(break_pfx_id, &m_break_pfx);
    m_accessor.Add_Id(hit_sfx_id, &m_hit_sfx);
    m_accessor.Add_Id(hit_pfx_id, &m_hit_pfx);
    m_accessor.Add_Float(health_id, &m_health);
}

Breakable_Def::~Breakable_Def()
{
    Stop_Rubble();
    if (m_body_set) {
        // The debris manager lets go of the set before it is cleared and destroyed with this
        // object.
        if (Physical_Particle_Manager* debris = Breakable_Debris(m_level))
            debris->Unregister(*m_body_set);
        m_body_set->Clear();
    }
}

void Breakable_Def::Initialize()
{
    // The solid body is the scene's box scaled by the entity's scale and the solid box scale.
    Create_Protoscene_Scaled_Body(g_breakable_default_proto_id, this, {m_scale.x * m_col_mul.x, m_scale.y * m_col_mul.y});
    static const u32 floor_kind = Generate_MiniMD5("breakable_floor");
    static const u32 charge_kind = Generate_MiniMD5("breakable_wall_charge");
    static const u32 wall_bomb_kind = Generate_MiniMD5("breakable_wall_bomb");
    static const u32 floor_bomb_kind = Generate_MiniMD5("breakable_floor_bomb");
    // The kind sets the entity type, the accepted attack bits and, for some kinds, a map marker.
    // It is settled before the base Initialize and before the tip area and floor checker that
    // depend on it.
    if (m_breakable_type == floor_kind) {
        m_obj_type = type_floor;
        m_accepted_attack_mask = 1024;
    } else if (m_breakable_type == charge_kind) {
        m_obj_type = type_wall_charge;
        m_accepted_attack_mask = 128;
        // This replaces any health given by the object's key.
        m_health = 1.0f;
        m_map_marker = marker_wall_charge;
    } else if (m_breakable_type == wall_bomb_kind) {
        m_obj_type = type_wall_bomb;
        m_accepted_attack_mask = 8192;
        m_map_marker = marker_wall_bomb;
    } else if (m_breakable_type == floor_bomb_kind) {
        m_obj_type = type_floor_bomb;
        m_accepted_attack_mask = 8192;
        m_map_marker = marker_floor_bomb;
    } else if (m_breakable_type == k_Shatter_Kind) {
        m_obj_type = type_shatter;
        // 223 is the low eight bits without 32. It includes both 128 and 8, the two attacks that
        // Apply_Damage treats specially for this kind.
        m_accepted_attack_mask = 223;
    } else {
        m_obj_type = type_plain;
        // All sixteen bits are accepted. Get_Hit_Interval uses this exact value to tell a plain
        // breakable from the other kinds, so changing it changes the hit interval too.
        m_accepted_attack_mask = 0xFFFF;
        // A plain breakable always gives something.
        if (m_reward == reward_none) {
            m_reward = 0;
            m_reward_count = 1;
        }
    }
    Level_Obj_Entity::Initialize();

    // m_dyn_col_mul has two meanings: a multiplier of the scene's bounds when there is a scene,
    // and the box size itself when there is none. The default {1, 1} then gives a box of 1 by 1.
    if (m_proto && m_proto->Has_Proto())
        Fit_Collision_Box(m_proto->Get_Bounds(), m_dyn_col_mul);
    else
        Set_Collision_Box_Size(m_dyn_col_mul.x, m_dyn_col_mul.y);
    if (m_proto) {
        if (!m_collision_enabled) {
            if (Collision_Body* body = m_proto->Get_Collision_Object())
                body->Set_Physics_Enabled(false);
        }
        m_proto->Set_Collision_Transform(m_position, m_rotation);
        // Without a root node m_body_set stays null, and Throw_Pieces then does nothing.
        if (m_proto->Get_Root() != nullptr)
            m_body_set = std::make_unique<Physics_Body_Set>(m_proto->Get_Bounds(), m_proto->Get_Root());
    }
    if (m_obj_type == type_floor)
        m_floor_checker = std::make_unique<Ground_Checker>(this);
    if (m_map_marker != marker_none) {
        Set_Tip_Area_From_Proto(m_obj_type == type_floor_bomb ? Vec2{2.0f, 3.0f} : Vec2{2.0f, 1.0f});
        Set_Tip_Id(m_map_marker);
    }

    // The level totals are raised here by what Drop_Reward will later give out, so the two must
    // stay in step. A vase adds its fixed numbers of kinds 0 and 1; any other reward adds
    // m_reward_count of its own kind.
    if (m_reward == reward_vase_goodies_drop) {
        if (m_level != nullptr)
            ++m_level->stats.vases;
        Collectable_Obj::Add_Level_Total(Level_Stats_Of(m_level), 0, g_large_vase_small_coin_count);
        Collectable_Obj::Add_Level_Total(Level_Stats_Of(m_level), 1, g_large_vase_large_coin_count);
    } else if (m_reward != reward_none && m_reward_count > 0) {
        Collectable_Obj::Add_Level_Total(Level_Stats_Of(m_level), m_reward, static_cast<u32>(m_reward_count));
    }
    Update_Transform();
}

bool Breakable_Def::Can_Be_Hit(u32 attacker, u32 attack_type)
{
    // One shared bit is enough: attack 128 passes mask 223, but attack 8 fails mask 1024.
    if ((attack_type & m_accepted_attack_mask) == 0)
        return false;
    // Only the horizontal position is checked, with half a unit of margin on each side. For a box
    // from x = 2 to x = 6 the player must be strictly between 1.5 and 6.5. An attacker that
    // matches no player is refused.
    if (attacker != no_attacker_index && m_obj_type == type_floor) {
        const Player_Actor* player = Breakable_Player_At(m_level, attacker);
        const AA_Box_2D box = Get_Collision_Box();
        if (player == nullptr || !(player->Get_Position().x > box.min_x - 0.5f && player->Get_Position().x < box.max_x + 0.5f))
            return false;
    }
    if (attacker != no_attacker_index && m_obj_type == type_shatter) {
        // A swing shatters it only when its blade met a wall this swing, which a blade striking
        // the solid stone does; one that met no wall passes it by.
        const Player_Actor* player = Breakable_Player_At(m_level, attacker);
        // The refusal applies only while the player's current attack is the one being tested; a
        // hit of another attack type goes on to the general checks below.
        if (player != nullptr && player->Get_Atk_Handler().Get_Attack_Id() == attack_type &&
            player->Get_Atk_Handler().Get_Hit_Result().m_kind != Player_Hit_Result::kind_wall)
            return false;
    }
    // The cooldown starts at -1, so the first hit is accepted at once. m_player_breakable shuts
    // out players only; a hit with attacker 255 ignores it.
    return !m_broken && m_hit_cooldown < 0.0f && (attacker == no_attacker_index || m_player_breakable);
}

s32 Breakable_Def::Get_Map_Marker(bool& second) const
{
    if (m_broken)
        return marker_none;
    if (m_obj_type != type_wall_charge)
        return m_map_marker;
    // second is written only for an unbroken charge wall. In the other cases it keeps the caller's
    // value, so the caller must initialise it.
    second = true;
    const Player_Manager* players = Level_Players(m_level);
    const Player_Actor* local = players != nullptr ? players->Get_Local_Player() : nullptr;
    return local != nullptr && local->Has_Ability(Player_Ability::at_charge_attack) ? marker_wall_charge_open
                                                                                     : m_map_marker;
}

void Breakable_Def::Get_Tip(s32& tip_id, bool& queue)
{
    Level_Obj_Entity::Get_Tip(tip_id, queue);
    // The marker replaces the tip id set by the base call, and queue receives the marker's second
    // flag. Once the object is broken the tip becomes marker_none.
    tip_id = Get_Map_Marker(queue);
}

float Breakable_Def::Get_Hit_Interval()
{
    // The vase interval is reached only by plain breakables; a vase reward on another kind still
    // gives 0.07.
    if (m_accepted_attack_mask != 0xFFFF)
        return 0.07f;
    return Is_Vase() ? 0.1f : 0.0f;
}

void Breakable_Def::Receive_Damage(const Damage_Info& info)
{
    m_met.Check_Hit(m_obj_id, info.m_attacker_id, m_level, "strikes it");
    const Player_Actor* player = Breakable_Player_At(m_level, static_cast<u32>(info.m_attacker_id));
    // A hit from the wrong flow plays the hit effects but never reaches the base, so it costs no
    // health and starts no cooldown here. Hits without a player, and breakables of undefined flow,
    // skip this test.
    if (m_flow_align != Flow_Align::UNDEFINED && player != nullptr && player->Get_Flow_Align() != m_flow_align) {
        Play_Sfx(m_hit_sfx);
        Level_Obj_Support::Fire_Particle(m_level, m_hit_pfx, m_position);
        return;
    }
    Level_Obj_Entity::Receive_Damage(info);
}

void Breakable_Def::Apply_Damage(const Damage_Info& info)
{
    // The copy lets the shatter kind rewrite the hit; both the base and the flying pieces then use
    // the changed version.
    Damage_Info damage = info;
    if (m_obj_type == type_shatter) {
        // Damage equal to the remaining health makes one charge enough, whatever the object's
        // health is.
        if (damage.m_attack_type == attack_charge)
            damage.m_damage = m_health;
        else if (damage.m_attack_type == attack_push) {
            const float x = damage.m_attack_impulse.x;
            // Only the horizontal side of the push survives. An impulse x of -3 becomes minus the
            // player's attack power, and 0 stays 0; the vertical part is always 1.
            const float sign = x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
            damage.m_attack_impulse = {sign * g_player_attack_physical_power, 1.0f};
        }
    }
    // The base handles the hit first, so the m_health read below is the value after it.
    Level_Obj_Entity::Apply_Damage(damage);
    if (Has_Anim_Script()) {
        Post_Anim_Event("event_break");
    }
    Play_Sfx(m_hit_sfx);
    Level_Obj_Support::Fire_Particle(m_level, m_hit_pfx, m_position);
    // Bomb kinds throw nothing on the hit itself; their pieces fly when the delayed break runs.
    if (m_obj_type != type_wall_bomb && m_obj_type != type_floor_bomb) {
        Hit_Record hit = Hit_Record::From_Damage(damage);
        if (m_obj_type == type_floor)
            hit.direction = {0.0f, -6.0f};
        // The cast drops the fraction, so 2.7 health left gives mode 2. Anything from 0 up to just
        // under 1 gives mode 0, the mode Break uses.
        Throw_Pieces(hit, static_cast<s32>(m_health));
    }
    // Can_Be_Hit refuses further hits until Update_Graphics has counted this below zero.
    m_hit_cooldown = 0.3f;
    // A floor down to about its last point of health changes the attack it accepts from bit 1024
    // to bit 512. The extra 0.05 absorbs rounding: a floor left with 1.0 switches, one left with
    // 2.0 does not.
    if (m_obj_type == type_floor && m_health < 1.05f)
        m_accepted_attack_mask = 512;
}

void Breakable_Def::Throw_Pieces(const Hit_Record& hit, s32 mode)
{
    Physical_Particle_Manager* debris = Breakable_Debris(m_level);
    // Without a debris manager or a body set the break goes on with no pieces.
    if (debris == nullptr || !m_body_set)
        return;
    const Break_Up_Params params = {hit.origin.x, hit.origin.y, hit.direction.x, hit.direction.y, hit.radial};
    debris->Break_Up(*m_body_set, params, mode, -1.0f);
}

void Breakable_Def::On_Death(const Damage_Info& info)
{
    // Not the level object's death: a broken object stays, in pieces.
    Entity_Base::On_Death(info);
    // The flag is checked and set before any break work, so a second death cannot drop the reward
    // again.
    if (m_broken)
        return;
    m_broken = true;
    if (m_obj_type == type_wall_bomb || m_obj_type == type_floor_bomb) {
        // Bomb kinds keep a copy of the hit, because Break runs from Update_Graphics about 0.1
        // seconds later, after this call has ended. m_broken is already true in between, so no new
        // hit is accepted and the map marker is gone.
        m_stored_damage = info;
        m_delayed_break_time = 0.1f;
        return;
    }
    Break(static_cast<u32>(info.m_attacker_id), Hit_Record::From_Damage(info));
}

// There is no check of m_broken here. The callers set it first and must call this once per object,
// since every call would drop the reward and send the event again.
void Breakable_Def::Break(u32 attacker, const Hit_Record& hit)
{
    // The rest of the method still uses this object's members, so it relies on Kill leaving the
    // object in place until the method returns.
    if (m_disappear_on_death)
        Kill();
    Play_Sfx(m_break_sfx);
    Level_Obj_Support::Fire_Particle(m_level, m_break_pfx, m_position);
    if (m_obj_type == type_floor) {
        // Only a floor broken by player 0 or 1 shakes the camera and the pad; one broken by an
        // event finds no player here.
        if (Player_Actor* player = Breakable_Player_At(m_level, attacker)) {
            Start_Camera_Shake(1.2f, 0.2f);
            player->Play_Rumble(0.7f, 0.15f);
        }
    }
    Throw_Pieces(hit, 0);
    if (m_proto) {
        if (Collision_Body* body = m_proto->Get_Collision_Object())
            body->Set_Physics_Enabled(false);
    }
    Release_Collision_Box();
    Drop_Reward(attacker);
    // An id of 0 means that no event is sent.
    if (m_break_event_id != 0)
        Send_Invoke_Event(m_break_event_id);
}

void Breakable_Def::Drop_Reward(u32 attacker)
{
    if (m_reward == reward_none)
        return;
    const Vec2 up = {0.0f, 0.0f};
    if (m_reward == reward_vase_goodies_drop) {
        // A vase broken by no player counts for the first.
        Player_Actor* breaker = Breakable_Player_At(m_level, attacker);
        // The fallback may be missing as well. The player's own count is then skipped, but the
        // level's count still rises.
        if (breaker == nullptr)
            breaker = Breakable_Player_At(m_level, 0);
        if (breaker != nullptr)
            ++breaker->Get_Progress().m_vases_broken;
        if (m_level != nullptr)
            ++m_level->stats.vases_broken;
        // The counts are the same constants that Initialize added to the level totals.
        for (u32 i = 0; i < g_large_vase_small_coin_count; ++i)
            Collectable_Obj::Spawn_Collectable(Level_Entities(m_level), 0, m_position, up, 3.0f, 7.0f, 11.0f, 0.7f, true);
        for (u32 i = 0; i < g_large_vase_large_coin_count; ++i)
            Collectable_Obj::Spawn_Collectable(Level_Entities(m_level), 1, m_position, up, 3.0f, 7.0f, 11.0f, 0.7f, true);
        return;
    }
    // Kind 4 is handed to a player as attracted balls instead of being spawned as collectables, so
    // it needs a receiver even when no player made the break.
    if (m_reward == 4) {
        Player_Actor* player = Breakable_Player_At(m_level, attacker);
        if (player == nullptr) {
            float best = 0.0f;
            for (u32 i = 0; i < 2; ++i) {
                Player_Actor* candidate = Breakable_Player_At(m_level, i);
                if (candidate == nullptr)
                    continue;
                const float dx = candidate->Get_Position().x - m_position.x;
                const float dy = candidate->Get_Position().y - m_position.y;
                const float d = dx * dx + dy * dy;
                // The first player found is taken whatever the distance, and the second only if
                // strictly nearer, so player 0 wins a tie. Squared distances are enough for
                // comparing: offsets (3, 4) give 25, which beats (6, 0) with 36.
                if (player == nullptr || d < best) {
                    player = candidate;
                    best = d;
                }
            }
        }
        if (player != nullptr && m_reward_count > 0)
            player->Spawn_Attracted_Balls(static_cast<u32>(m_reward_count), m_position, false);
        return;
    }
    // Rewards 11 and 12 were handled above. Any other value outside the collectable kinds is
    // logged and drops nothing, while the break itself still completes.
    if (m_reward < 0 || m_reward >= Collectable_Obj::kind_count) {
        JQZ_LOG_ERROR("Breakable at (%.2f, %.2f): reward %d is no collectable kind; nothing dropped", m_position.x,
                      m_position.y, m_reward);
        return;
    }
    // Kind 3 gets no spread; the others get 2. A count of zero or less spawns nothing.
    const float spread = m_reward == 3 ? 0.0f : 2.0f;
    for (s32 i = 0; i < m_reward_count; ++i)
        Collectable_Obj::Spawn_Collectable(Level_Entities(m_level), m_reward, m_position, up, spread, 6.0f, 10.0f, 0.7f, true);
}

void Breakable_Def::On_Invoke(const Event_Invoke& invoke)
{
    // Only the low byte of the kind decides whether the invoke is on: 0x100 is ignored and 0x101
    // is accepted. An object with event id 0 answers no invoke.
    if ((invoke.m_kind & 0xFF) == 0 || m_event_id == 0 || static_cast<u32>(invoke.m_event_id) != m_event_id ||
        m_broken)
        return;
    // This path does not go through On_Death, so bomb kinds break at once instead of waiting 0.1
    // seconds.
    m_broken = true;
    Post_Anim_Event("event_break");
    if (m_proto) {
        if (Collision_Body* body = m_proto->Get_Collision_Object())
            body->Set_Physics_Enabled(false);
    }
    // Screen_Deactivate tests the health, so it has to be zero for m_disappear_on_exit to work
    // after a break by event.
    m_health = 0.0f;
    // With no attacker the pieces fly outwards from the object's own position, and a vase is
    // credited to player 0.
    Break(no_attacker, {m_position, {5.0f, 5.0f}, true});
}

void Breakable_Def::Update_Rubble()
{
    // The checker is refreshed before its count is read. The caller makes sure that
    // m_floor_checker exists, which is so for floors only.
    m_floor_checker->Update();
    if (m_floor_checker->Count() == 0) {
        Stop_Rubble();
        return;
    }
    // A running effect is kept, so standing on the floor does not stack a new one on every update.
    if (m_pulse_particle)
        return;
    Particle_Manager* particles = m_level != nullptr ? m_level->particles : nullptr;
    const u32 effect = Get_Game_Resource(k_Rubble_Resource);
    // Nothing is remembered when the effect cannot be started, so the next update tries again
    // while a player is still there.
    if (particles == nullptr || effect == 0)
        return;
    particles->Spawn_Attached_Current(m_pulse_particle, effect, -1);
    if (m_pulse_particle) {
        Mtx44 m = Mtx44::Identity();
        // Elements 12 and 13 hold the x and y translation; the rest of the matrix stays the
        // identity.
        m.m[12] = m_position.x;
        m.m[13] = m_position.y;
        m_pulse_particle->Set_Transform(m);
    }
}

void Breakable_Def::Stop_Rubble()
{
    if (!m_pulse_particle)
        return;
    m_pulse_particle->Stop();
    // Dropping the reference is what lets Update_Rubble start a fresh effect when a player steps
    // on again.
    m_pulse_particle = Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>();
}

void Breakable_Def::Update_Graphics(float dt)
{
    if (m_floor_checker)
        Update_Rubble();
    // This runs for every breakable, hit or not. Any negative value means ready, so it may go on
    // falling.
    m_hit_cooldown -= dt;
    Level_Obj_Entity::Update_Graphics(dt);
    // A value above zero means that a break is pending. With dt = 0.04 the time runs 0.06, 0.02,
    // -0.02 and the third call breaks it; the negative value then keeps this block from running
    // again.
    if (m_delayed_break_time > 0.0f) {
        m_delayed_break_time -= dt;
        if (m_delayed_break_time < 0.0f)
            Break(static_cast<u32>(m_stored_damage.m_attacker_id), Hit_Record::From_Damage(m_stored_damage));
    }
}

void Breakable_Def::Screen_Activate()
{
    Level_Obj_Entity::Screen_Activate();
    // A broken object coming back on screen must look and act broken, so its scene is hidden and
    // its solid body switched off.
    if (!m_broken)
        return;
    if (m_proto) {
        m_proto->Set_Visible(false, true);
        if (Collision_Body* body = m_proto->Get_Collision_Object())
            body->Set_Physics_Enabled(false);
    }
    // Restore_State brings back only m_broken, so a restored object still has its starting health
    // until this line. Screen_Deactivate relies on the zero.
    m_health = 0.0f;
}

void Breakable_Def::Screen_Deactivate()
{
    Level_Obj_Entity::Screen_Deactivate();
    if (m_disappear_on_exit && m_health <= 0.0f)
        Kill();
}

void Breakable_Def::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    static const u32 broken_id = Generate_MiniMD5("m_broken");
    // Only the broken flag is kept; health, cooldown and a pending bomb break are not offered
    // here.
    Level_Obj_Support::Offer_Persistent(visitor, broken_id, m_broken);
}

void Breakable_Def::Restore_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Restore_State(visitor);
    // Nothing more is done when no flag could be read or the object was intact.
    if (!Level_Obj_Support::Read_Persistent(visitor, m_broken) || !m_broken)
        return;
    // Initialize has already added this vase to the level's total, so an earlier break must be
    // counted again here. Break is not called, so no reward drops a second time and the player's
    // own count stays as it is.
    if (Is_Vase())
        if (m_level != nullptr)
            ++m_level->stats.vases_broken;
    // Without its hit box the restored object can no longer be struck; the visible scene and the
    // solid body are dealt with in Screen_Activate.
    Release_Collision_Box();
}
