// Actor_Enemy's fighting side: its hit shapes and what they touch, its barrages, the hits it takes,
// its death, drops and flow swapping.
#include "Game/Entities/Actors/Actor_Enemy.h"

#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Camera/Ingame_Camera.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Enemy_Movers.h"
#include "Game/Entities/Actors/Entity_Definition_Manager.h"
#include "Game/Entities/Core/Level_Object_Base.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Core/Player_Contact.h"
#include "Game/Entities/Core/Player_Roster.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Network/Rankings/Achievements_Tessery.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

// Attack types are tested both as exact values and as bits. melee_mask covers 1, 2, 4 and 8;
// special_mask covers 16 to 256, so smite, focus beam and charged count as special while the slide
// (2048) falls outside both. The explosion value 0xFFFE has bits in both masks and therefore
// passes either test.
constexpr u32 attack_normal = 1;
constexpr u32 attack_uppercut = 8;
constexpr u32 attack_smite = 16;
constexpr u32 attack_focus_beam = 64;
constexpr u32 attack_charged = 128;
constexpr u32 attack_g_slide = 2048;
constexpr u32 attack_explosion = 0xFFFE;
constexpr u32 melee_mask = 0x0F;
constexpr u32 special_mask = 0x1F0;
// Attacker ids 0 and 1 are players. The large values mark hits with no player behind them, and
// Apply_Damage treats each of them specially.
constexpr s32 attacker_none = 0xFFFF;
// The entity type of a flying physics rock (a level object, known here by its number).
constexpr s32 physics_rock_type = 34;
// Apply_Damage answers this attacker by zeroing the health at once, before any test of alignment,
// shape or shield.
constexpr s32 attacker_instant_kill = 0xFFFD;
// Marks in the knockback table rather than speeds: 65535 in x or y asks Knockback to derive that
// component from the attack's velocity, 65534 from where the attacker stands.
constexpr u16 hit_vel_player = 0xFFFF;
constexpr u16 hit_pos_player = 0xFFFE;
// The hit-stop of a player hit that counts, of one with the wrong alignment, and of anything else.
constexpr float hit_stop_player = 0.2f;
constexpr float hit_stop_wrong = 1.14f;
constexpr float hit_stop_other = 0.24f;

float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// Guards the per-player arrays: an attacker id must pass this before it indexes
// m_player_last_attack or m_player_hit_timer.
bool Is_Player_Index(s32 attacker) { return attacker == 0 || attacker == 1; }

// The game's entity kinds, whose collectables enemies drop (null outside a game).
const Entity_Kinds* Drop_Kinds(const Level_Services* level)
{
    const Entity_Def_Manager* defs = Level_Entity_Defs(level);
    return defs != nullptr ? &defs->Get_Kinds() : nullptr;
}

Player_Contact* Player_At(const Level_Services* level, s32 index)
{
    // A negative index is refused before the cast, which would otherwise turn it into a huge
    // unsigned one.
    Player_Roster* players = Level_Player_Roster(level);
    return players != nullptr && index >= 0 ? players->Get_Player_Contact(static_cast<u32>(index)) : nullptr;
}


// The local player when it stands within 20 units of at: the achievements count only what this
// machine's player sees.
const Player_Contact* Local_Player_Near(const Level_Services* level, const Vec2& at)
{
    Player_Roster* players = Level_Player_Roster(level);
    Player_Contact* local = players != nullptr ? players->Get_Local_Player_Contact() : nullptr;
    if (local == nullptr)
        return nullptr;
    const Vec2& p = local->Get_Contact_Entity().Get_Position();
    const float dx = p.x - at.x;
    const float dy = p.y - at.y;
    // Squared lengths are compared, so no root is needed, and the edge counts as near: an offset
    // of 12 and 16 gives 144 + 256 = 400 and passes.
    return dx * dx + dy * dy <= 20.0f * 20.0f ? local : nullptr;
}

// A health pack lying on screen: while one waits there, no second one drops.
bool Health_Pack_On_Screen(const Entity_Manager& entities)
{
    for (u32 i = 0; i < entities.Get_Entities_Count(); ++i) {
        Entity_Base* entity = entities.Get_Slot(i);
        // The type test must stay ahead of the cast, which is valid only for a collectable level
        // object.
        if (entity != nullptr && entity->Is_Alive() && entity->Is_Obj_Type(Level_Obj_Type::collectable) &&
            static_cast<const Level_Obj_Entity*>(entity)->Get_Collectable_Kind() == Collectable_Kind::health_pack &&
            entity->Get_Screen_State() == screen_on)
            return true;
    }
    return false;
}

// The scene of the enemies whose death on spikes counts for an achievement.
constexpr u32 spike_achievement_scene = 0x3D55BD9Du;

} // namespace

// Collision objects ---------------------------------------------------------------------------------

void Actor_Enemy::Create_Collision_Objects()
{
    // Record i of m_col_objs always pairs with entry i of the definition's collisions. The shapes
    // made here are not enabled yet; Set_Col_Obj does that when an attack or state asks for them.
    // Without a collision manager the records keep no objects, which is why the other methods test
    // for null.
    Collision_Manager* collision = Level_Collision(m_level);
    if (collision == nullptr)
        return;
    const Vec2 cs = m_def->collision_scale;
    m_char_mover = collision->Create_Level_Surface_Mover(
        Level_Surface_Shape{1.4f * cs.y, 1.8f * cs.x, cs.x, 0.4f * cs.y}, m_def->enable_geometry_check);
    if (m_char_mover)
        m_char_mover->m_location = m_position;
    for (u32 i = 0; i < m_col_objs.size() && i < m_def->collisions.Size(); ++i) {
        const Collision_Info& info = m_def->collisions[i];
        // An entry flagged as both attack and explosion goes to the attack group, since that flag
        // is tested first.
        const s32 group = info.is_attack ? group_enemy_attack : (info.is_explosion ? group_enemy_explosion : group_enemy_part);
        Ref_Ptr<Collision_Object> object = collision->Create_Object(group, this);
        if (!object)
            continue;
        // The id is the entry's index. On_Overlap_Begin and the m_col_obj_id of a hit use it to
        // find the definition entry again.
        object->Set_Id(static_cast<s32>(i));
        if (info.col_type == 2)
            object->Set_Box(info.size.x, info.size.y, info.pivot_ofs);
        else
            object->Set_Circle(info.size.x);
        m_col_objs[i].object = object;
    }
    // The bounds shape lives outside m_col_objs, so Disable_All_Col_Objs does not touch it. It is
    // enabled from the start and Kill switches it off by itself.
    m_bounds_col_obj = collision->Create_Object(group_enemy_bounds, this);
    if (m_bounds_col_obj) {
        m_bounds_col_obj->Set_Box(m_def->col_bounds.x, m_def->col_bounds.y, m_def->col_bounds_ofs);
        m_bounds_col_obj->Set_Transform(m_position, 0.0f);
        m_bounds_col_obj->Enable(this);
    }
}

// The bone matrix comes first and the root second, so the result carries the joint's world
// position in m[12] and m[13]. The scene is not tested for null here: callers need a bone from
// Find_Bone or their own check of Get_Proto.
Mtx44 Actor_Enemy::Bone_World(s32 bone) const
{
    const Protoscene_Helper* proto = Get_Proto();
    return proto->Get_Bone_Matrix(bone) * proto->Get_Root_Transform();
}

// Id 0 stands for "no bone". That, and an enemy without a scene, give -1, which callers test
// before they use Bone_World.
s32 Actor_Enemy::Find_Bone(u32 bone_id) const
{
    const Protoscene_Helper* proto = Get_Proto();
    return bone_id != 0 && proto != nullptr ? proto->Find_Bone_Index(bone_id) : -1;
}

namespace {

// The game angle (0 up, clockwise) of a matrix's x axis.
float X_Axis_Angle(const Mtx44& m) { return std::atan2(m.m[0], m.m[1]); }

} // namespace

void Actor_Enemy::Place_Col_Obj(Col_Obj_Record& record, const Collision_Info& info)
{
    if (!record.object)
        return;
    const float facing = static_cast<float>(m_facing_dir);
    // On a bone of the scene's skeleton: at the bone's joint, turned with it when asked. A bone the
    // skeleton lacks (or a scene without one) leaves the shape on the body.
    const s32 bone = Find_Bone(info.bone_id);
    if (bone >= 0) {
        const Mtx44 world = Bone_World(bone);
        // The offset is mirrored with the facing but not turned with the bone, even when the shape
        // itself is.
        const Vec2 at = {world.m[12] + facing * info.offset.x, world.m[13] + info.offset.y};
        float angle = info.rot_offset;
        // A matrix whose x axis has no length in the plane gives no direction, so the angle then
        // stays at rot_offset. Facing left adds half a turn to the bone's angle.
        if (info.rotate && (world.m[0] != 0.0f || world.m[1] != 0.0f))
            angle += X_Axis_Angle(world) + (m_facing_dir < 0 ? 3.14159265f : 0.0f);
        record.object->Set_Transform(at, angle);
        return;
    }
    // On the body, offset.y names the lower edge and half the height lifts it to the centre:
    // offset 0 with size.y 2 puts the centre 1 above the body's position.
    const Vec2 local = {facing * info.offset.x, info.offset.y + info.size.y * 0.5f};
    const float c = std::cos(m_rotation);
    // With a quarter turn c is 0 and s is 1, so a local point (0, 1) above the body lands at x +
    // 1, to its right.
    const float s = std::sin(m_rotation);
    // Game angles turn clockwise.
    const Vec2 at = {m_position.x + local.x * c + local.y * s, m_position.y - local.x * s + local.y * c};
    record.object->Set_Transform(at, m_rotation + info.rot_offset);
}

// The shared way to switch a shape, used by the three methods below. The index is not checked, and
// the enabled flag changes even when the record has no object.
void Actor_Enemy::Set_Col_Obj(u32 index, bool on)
{
    Col_Obj_Record& record = m_col_objs[index];
    record.enabled = on;
    if (record.object) {
        if (on) {
            // Update_Transform skips disabled shapes, so this one may still lie where it was last
            // used. It has to be placed before it is enabled, or it could touch things at the old
            // spot.
            Place_Col_Obj(record, m_def->collisions[index]);
            record.object->Enable(this);
        } else {
            record.object->Disable();
        }
    }
    // Switching any shape, on or off, starts a new count of whether the player was hit.
    m_has_hit_player = false;
}

void Actor_Enemy::Enable_Col_Obj(u32 index, bool on)
{
    // A mismatch is only reported; the switch still takes place. Callers that cannot know the
    // present state should use Enable_Col_Obj_Safe.
    if (m_col_objs[index].enabled == on)
        JQZ_LOG_ERROR("Error! Collision active mismatch for enemy: %s", m_def->actor_type_name.c_str());
    Set_Col_Obj(index, on);
}

void Actor_Enemy::Enable_Col_Obj_Safe(u32 index, bool on)
{
    // Nothing happens when the state already matches, so unlike Enable_Col_Obj a repeated call
    // also leaves m_has_hit_player as it was.
    if (m_col_objs[index].enabled != on)
        Set_Col_Obj(index, on);
}

void Actor_Enemy::Disable_All_Col_Objs()
{
    // Shapes already off are passed over, so m_has_hit_player is cleared only if at least one was
    // on.
    for (u32 i = 0; i < m_col_objs.size(); ++i)
        if (m_col_objs[i].enabled)
            Set_Col_Obj(i, false);
}

// A definition health of 65535 means the shape has none of its own and passes its damage to the
// enemy, as Apply_Damage reads it.
void Actor_Enemy::Refill_Col_Obj_Health(u32 index) { m_col_objs[index].health = m_def->collisions[index].health; }

Vec2 Actor_Enemy::Col_Obj_Centre(s32 index) const
{
    // Hits may carry an index that names no shape, so the range is tested here and the body's
    // position stands in.
    if (index >= 0 && static_cast<u32>(index) < m_col_objs.size() && m_col_objs[static_cast<u32>(index)].object)
        return m_col_objs[static_cast<u32>(index)].object->Get_World_Box().Get_Center();
    return m_position;
}

void Actor_Enemy::Update_Transform()
{
    Entity_Base::Update_Transform();
    // Enabled shapes follow the body or their bone on each call. Disabled ones are left behind and
    // are placed again by Set_Col_Obj.
    for (u32 i = 0; i < m_col_objs.size(); ++i)
        if (m_col_objs[i].enabled)
            Place_Col_Obj(m_col_objs[i], m_def->collisions[i]);
    // The bounds stay upright whatever the body's rotation.
    if (m_bounds_col_obj)
        m_bounds_col_obj->Set_Transform(m_position, 0.0f);
}

namespace {

// Two enemies collide when both live and collide at all, and the first is not dying.
bool Can_Collide(const Actor_Enemy& a, const Actor_Enemy& b)
{
    // The order of the arguments matters: m_is_dead is tested on the first alone. Callers pass
    // themselves first, so an enemy already marked as dying stops reacting to others.
    return a.Get_Health() > 0.0f && b.Get_Health() > 0.0f && a.m_collision_mode != col_mode_none &&
           b.m_collision_mode != col_mode_none && !a.m_is_dead;
}

} // namespace

bool Actor_Enemy::Is_Colliding_Entity() const
{
    for (const Col_Obj_Record& record : m_col_objs) {
        // Only enabled body shapes count; attack and explosion shapes of this enemy may overlap
        // anything without making it collide.
        if (!record.enabled || !record.object || record.object->Get_Group() != group_enemy_part)
            continue;
        for (Collision_Object* const* it = record.object->Overlaps_Begin(); it != record.object->Overlaps_End(); ++it) {
            Entity_Base* owner = (*it)->Get_Owner();
            if (owner == nullptr || owner == this)
                continue;
            const s32 group = (*it)->Get_Group();
            const s32 type = owner->Get_Obj_Type();
            if (group == group_enemy_part && type == entity_type_enemy &&
                Can_Collide(*this, static_cast<const Actor_Enemy&>(*owner)))
                return true;
            if (group == group_player && owner->Get_Health() > 0.0f)
                return true;
            // Types 20, 21 and 24 stop every enemy. Types 22 and 25 stop all but the kamikazer, so
            // a kamikazer touching a type 22 breakable does not count as colliding with it.
            if (group == group_breakable && (type == 20 || type == 21 || type == 24 ||
                                             ((type == 22 || type == 25) && m_def->actor_type_md5 != Generate_MiniMD5("kamikazer"))))
                return true;
        }
    }
    return false;
}

void Actor_Enemy::On_Overlap_Begin(Collision_Object& own, Collision_Object& other)
{
    // Dispatches on the group of the shape that was touched. Most cases build a Damage_Info and
    // post it, to this enemy or to the other object, rather than change health here; the player
    // case merely records the touch.
    Entity_Base* owner = other.Get_Owner();
    if (owner == nullptr || owner == this)
        return;
    const s32 own_index = own.Get_Id();
    // Stays null when our shape's id names no definition entry, and the explosion case gives up on
    // that.
    const Collision_Info* own_info = own_index >= 0 && static_cast<u32>(own_index) < m_def->collisions.Size()
                                         ? &m_def->collisions[static_cast<u32>(own_index)]
                                         : nullptr;
    // Points from us towards the other object: 1 when it is to the right, -1 to the left, 0 at the
    // same x. Knockback negates it, so the enemy is thrown away from what struck it.
    const float dir = Sign(owner->Get_Position().x - m_position.x);
    switch (other.Get_Group()) {
    case group_player:
        if (owner->Get_Health() > 0.0f && own.Get_Group() == group_enemy_attack)
            m_has_hit_player = true;
        break;
    case group_enemy_explosion: {
        if (owner->Get_Obj_Type() != entity_type_enemy || own_info == nullptr)
            break;
        const Actor_Enemy& other_enemy = static_cast<const Actor_Enemy&>(*owner);
        const s32 other_index = other.Get_Id();
        const Actor_Def& other_def = other_enemy.Get_Def();
        // An exploding enemy hurts this one only through a shape marked do_enemy_dmg, and only
        // when it touches a plain body shape; our attack, shield and explosion shapes ignore it.
        if (!Can_Collide(*this, other_enemy) || other_index < 0 || static_cast<u32>(other_index) >= other_def.collisions.Size() ||
            !other_def.collisions[static_cast<u32>(other_index)].do_enemy_dmg || own_info->is_attack ||
            own_info->is_shield || own_info->is_explosion)
            break;
        Damage_Info info{};
        // The damage equals the present health, so a shape with a multiplier of 1 and no health of
        // its own passes on a mortal blow.
        info.m_damage = m_health;
        // Any value but -1 here tells Apply_Damage that another enemy's explosion dealt the hit,
        // which it then counts for the achievements.
        info.m_reserved_id = static_cast<s32>(owner->Get_Obj_Id());
        info.m_attacker_id = attacker_none;
        info.m_attack_dir = dir;
        info.m_attack_type = static_cast<s32>(attack_explosion);
        info.m_damage_type = 8;
        info.m_col_obj_id = own_index;
        info.m_hit_pos = owner->Get_Position();
        info.m_attack_vel = owner->Get_Velocity();
        // The opposite polarity is what Test_Hit_Alignment accepts on a shape that takes its
        // polarity from the enemy. A neutral shape accepts it as well.
        info.m_flow_align = -m_flow_align;
        Post_Damage(info);
        // Set at once, without waiting for the posted damage, so that Can_Collide refuses further
        // explosions met in the meantime.
        m_is_dead = true;
        break;
    }
    case group_enemy_attack: {
        if (owner->Get_Obj_Type() != entity_type_enemy)
            break;
        const Actor_Def& other_def = static_cast<const Actor_Enemy&>(*owner).Get_Def();
        const s32 other_index = other.Get_Id();
        if (other_index < 0 || static_cast<u32>(other_index) >= other_def.collisions.Size())
            break;
        const Collision_Info& hurt = other_def.collisions[static_cast<u32>(other_index)];
        // Most attack shapes need no effect on other enemies: a friendly_damage of zero or less
        // leaves this enemy untouched.
        if (!(hurt.friendly_damage > 0.0f))
            break;
        Damage_Info info{};
        info.m_damage = hurt.friendly_damage;
        info.m_reserved_id = -1;
        info.m_attacker_id = attacker_none;
        info.m_attack_dir = dir;
        info.m_damage_type = static_cast<u32>(hurt.damage_type);
        info.m_col_obj_id = own_index;
        // A flow of 3 passes Test_Hit_Alignment whatever the shape's polarity.
        info.m_flow_align = 3;
        Post_Damage(info);
        break;
    }
    case group_breakable: {
        // Only an exploding shape of ours breaks walls and floors; a breakable needs all its health.
        const s32 type = owner->Get_Obj_Type();
        if (own.Get_Group() != group_enemy_explosion ||
            (type != Level_Obj_Type::breakable_plain && type != Level_Obj_Type::breakable_shatter &&
             type != Level_Obj_Type::breakable_wall_bomb && type != Level_Obj_Type::breakable_floor_bomb))
            break;
        Damage_Info info{};
        info.m_damage = owner->Get_Health();
        info.m_reserved_id = -1;
        info.m_attacker_id = attacker_none;
        // The push follows our own motion, not the side the breakable is on; an enemy with no
        // horizontal speed gives 0.
        info.m_attack_dir = Sign(m_velocity.x);
        info.m_attack_type = static_cast<s32>(attack_explosion);
        info.m_damage_type = 8;
        info.m_attack_impulse = {g_bomb_attack_impulse_power, g_bomb_attack_impulse_power};
        info.m_attacker_pos = m_position;
        owner->Post_Damage(info);
        break;
    }
    case group_hazard: {
        const s32 type = owner->Get_Obj_Type();
        if (type == physics_rock_type) {
            // A rock thrown by enemies (alignment 0) passes through them; any other breaks on us
            // (when it breaks on impact) and deals its damage with its own alignment.
            if (m_is_dead || owner->Get_Entity_Align() == entity_align_enemies)
                break;
            // The rock's own "impact_break" binding says whether it breaks on what it hits.
            static const u32 impact_break_id = Generate_MiniMD5("impact_break");
            const Lua_Accessor_Record* impact_break = owner->Get_Accessor().Find(impact_break_id);
            // The kind must be checked before the address is read as a bool. A rock without the
            // binding, or with one of another kind, is not broken but still deals its damage
            // below.
            if (impact_break != nullptr && impact_break->m_kind == Lua_Accessor_Record::kind_bool &&
                *static_cast<const bool*>(impact_break->m_address)) {
                Damage_Info self{};
                self.m_damage = 1.0f;
                self.m_reserved_id = -1;
                self.m_attacker_id = attacker_none;
                self.m_damage_type = 8;
                owner->Post_Damage(self);
            }
            Damage_Info info{};
            info.m_damage = owner->Get_Contact_Damage();
            info.m_reserved_id = -1;
            info.m_attacker_id = attacker_none;
            info.m_attack_dir = dir;
            info.m_attack_type = 0;
            info.m_hit_pos = m_position;
            info.m_attack_vel = owner->Get_Velocity();
            info.m_flow_align = owner->Get_Flow_Align();
            Post_Damage(info);
            JQZ_LOG("%s: struck by a rock", m_def->actor_type_name.c_str());
            break;
        }
        // Types 12 and 13 and the damage object kill outright. An enemy already marked dead is
        // skipped, so lying on a hazard posts the death once.
        if (m_is_dead || (type != 12 && type != 13 && type != Level_Obj_Type::damage))
            break;
        // Spikes that are down (no damage now) are harmless.
        const Level_Obj_Entity* damage_obj =
            type == Level_Obj_Type::damage ? static_cast<const Level_Obj_Entity*>(owner) : nullptr;
        // Only spikes get the test for being down. Type 13 and a damage object that is not spikes
        // kill even with a contact damage of 0.
        const bool spikes = type == 12 || (damage_obj != nullptr && damage_obj->Is_Spikes());
        if (spikes && owner->Get_Contact_Damage() == 0.0f)
            break;
        if (spikes && m_def->protoscene_id == spike_achievement_scene && Local_Player_Near(m_level, m_position) != nullptr)
            Unlock_Achievement(achievement_environmental_exterminator);
        Damage_Info info{};
        info.m_damage = m_health;
        info.m_reserved_id = -1;
        // This id makes Apply_Damage zero the health directly, so neither polarity nor a shield
        // can save the enemy.
        info.m_attacker_id = attacker_instant_kill;
        info.m_attack_dir = dir;
        info.m_attack_type = static_cast<s32>(attack_explosion);
        info.m_damage_type = 8;
        info.m_col_obj_id = 0;
        info.m_hit_pos = m_position;
        info.m_flow_align = -m_flow_align;
        Post_Damage(info);
        m_is_dead = true;
        break;
    }
    default:
        break;
    }
}

// Attacks -----------------------------------------------------------------------------------------------

void Actor_Enemy::Get_Attack_Transform(u32 bone, const Attack_Info& attack, Vec2& position, float& angle)
{
    // Three ways to place an attack, in order of precedence: turned with the body (enemy_rot), on
    // a bone, or at the body's position. The angle comes back in radians.
    const float facing = static_cast<float>(m_facing_dir);
    // The base rotation is in degrees and mirrored with the facing: 90 gives half pi facing right
    // and minus half pi facing left.
    angle = facing * attack.base_rot * 3.14159265f / 180.0f;
    if (attack.enemy_rot)
        angle += m_rotation;
    const Vec2 offset = {facing * attack.offset.x, attack.offset.y};
    if (attack.enemy_rot) {
        // Turned with the body, from the body: the bone is not used.
        const float c = std::cos(m_rotation);
        const float s = std::sin(m_rotation);
        position = {m_position.x + offset.x * c + offset.y * s, m_position.y - offset.x * s + offset.y * c};
        return;
    }
    position = m_position;
    if (bone != no_bone && Get_Proto() != nullptr) {
        const Mtx44 world = Bone_World(static_cast<s32>(bone));
        // The offset is multiplied by the bone's x and y axes and so turns with the joint. The
        // facing is not applied, as the unmirrored attack.offset is used.
        if (attack.bone_offset) {
            // The offset lies in the bone's own frame.
            position = {attack.offset.x * world.m[0] + attack.offset.y * world.m[4] + world.m[12],
                        attack.offset.x * world.m[1] + attack.offset.y * world.m[5] + world.m[13]};
        } else {
            position = {world.m[12], world.m[13]};
        }
        if (attack.bone_rot)
            angle += X_Axis_Angle(world);
    }
    // An offset meant for the bone's frame is never added in world axes; the others get the offset
    // mirrored by the facing.
    if (!attack.bone_offset) {
        position.x += offset.x;
        position.y += offset.y;
    }
}

void Actor_Enemy::Init_Attack(u32 index, s32 alignment)
{
    // An index past the definition's list is ignored without a message, so delayed starts are
    // checked here too, when they fall due.
    if (index >= m_def->attacks.Size())
        return;
    const Attack_Info& attack = m_def->attacks[index];
    // Beams must be moved each frame and tracked attacks must be ended by index, so both get a
    // record. Other attacks are spawned and then left to the bullet manager.
    const bool kept = attack.is_beam || attack.is_tracked;
    // A followed attack needs a record: a full list refuses the attack rather than lose track of it.
    if (kept && m_active_count >= max_attacks) {
        JQZ_LOG_ERROR("Too many active attacks for enemy: %08X", m_def->actor_type_md5);
        return;
    }
    const s32 found = Find_Bone(attack.bone_id);
    const u32 bone = found >= 0 ? static_cast<u32>(found) : no_bone;
    Vec2 position;
    float angle = 0.0f;
    Get_Attack_Transform(bone, attack, position, angle);
    // An alignment the caller gives wins. Only an undefined one is replaced, and only for attacks
    // marked is_aligned.
    if (alignment == Flow_Align::UNDEFINED && attack.is_aligned)
        alignment = m_flow_align;
    Bullet_Manager* bullets = Level_Bullets(m_level);
    // Spawn_Barrage receives degrees, while the angle from Get_Attack_Transform is in radians.
    const u32 barrage = bullets != nullptr ? bullets->Spawn_Barrage(position, angle * 180.0f / 3.14159265f, attack.barrage_id,
                                                                    0, true, nullptr, alignment)
                                           : Bullet_Manager::no_barrage;
    // The record points into the enemy's definition, so the definition must outlive it. There is
    // room because the count was tested before anything was spawned.
    if (kept)
        m_active_attacks[m_active_count++] = Active_Attack{&attack, bone, index, barrage};
    m_has_hit_player = false;
}

void Actor_Enemy::Add_Tracked_Barrage(u32 index, float delay, s32 alignment)
{
    // Waiting starts have their own list with the same limit as the running one. Passing this test
    // does not reserve a running slot: Init_Attack can still refuse the attack when its delay is
    // over.
    if (m_delayed_count >= max_attacks) {
        JQZ_LOG_ERROR("Too many delayed attacks for enemy: %08X", m_def->actor_type_md5);
        return;
    }
    m_delayed_attacks[m_delayed_count++] = Delayed_Attack{index, delay, 0.0f, alignment};
}

namespace {

void Post_Barrage_Death(const Level_Services* level, u32 barrage, bool kill_bullets)
{
    // Asks for the barrage's end by event, so the caller drops its own record without waiting for
    // an answer. With no event manager nothing is sent.
    Barrage_Death_Event event{};
    event.m_barrage_id = barrage;
    event.m_kill_bullets = kill_bullets ? 1 : 0;
    if (Event_Manager* events = Level_Events(level))
        events->Post(Event_Ids::barrage_death, &event, sizeof event, Event_Post_Local);
}

} // namespace

void Actor_Enemy::End_Attack(u32 index, bool kill_bullets)
{
    // Ends at most one running barrage of this index per call; an attack started twice needs two
    // calls.
    for (u32 i = 0; i < m_active_count; ++i) {
        if (m_active_attacks[i].index != index)
            continue;
        Post_Barrage_Death(m_level, m_active_attacks[i].barrage_id, kill_bullets);
        // The last record fills the gap, so the list stays packed but not in order: removing A
        // from A, B, C leaves C, B.
        m_active_attacks[i] = m_active_attacks[--m_active_count];
        break;
    }
    for (u32 i = 0; i < m_delayed_count; ++i) {
        if (m_delayed_attacks[i].index != index)
            continue;
        // The record moved in is not compared again in this pass.
        m_delayed_attacks[i] = m_delayed_attacks[--m_delayed_count];
    }
}

void Actor_Enemy::End_All_Attacks(bool kill_bullets)
{
    // The list is emptied at once after the events are posted. A later notice for one of these
    // barrages finds no record in On_Event and does nothing.
    for (u32 i = 0; i < m_active_count; ++i)
        Post_Barrage_Death(m_level, m_active_attacks[i].barrage_id, kill_bullets);
    m_active_count = 0;
}

bool Actor_Enemy::Is_Attack_Active(u32 index) const
{
    // True just for attacks with a record. One still waiting out its delay, or one neither beam
    // nor tracked, reads as inactive.
    for (u32 i = 0; i < m_active_count; ++i)
        if (m_active_attacks[i].index == index)
            return true;
    return false;
}

void Actor_Enemy::On_Event(const Barrage_Death_Notify_Event* notify)
{
    // The barrage ended on its own side, so its record goes without a further event being posted.
    for (u32 i = 0; i < m_active_count; ++i) {
        if (m_active_attacks[i].barrage_id == notify->m_barrage_id) {
            m_active_attacks[i] = m_active_attacks[--m_active_count];
            return;
        }
    }
}

void Actor_Enemy::Attack_Step(float dt)
{
    for (u32 i = 0; i < m_delayed_count;) {
        Delayed_Attack& attack = m_delayed_attacks[i];
        attack.elapsed += dt;
        // The test is strict, so even a delay of 0 waits for a step with a dt above zero.
        if (attack.elapsed > attack.delay) {
            // A copy is needed because attack is a reference into the list, and the next statement
            // overwrites that slot before Init_Attack reads the values.
            const Delayed_Attack started = attack;
            // The last record takes the freed place; it is advanced in the next frame's pass.
            attack = m_delayed_attacks[--m_delayed_count];
            Init_Attack(started.index, started.alignment);
        }
        ++i;
    }
    Bullet_Manager* bullets = Level_Bullets(m_level);
    for (u32 i = 0; i < m_active_count; ++i) {
        const Active_Attack& active = m_active_attacks[i];
        // Tracked attacks that are not beams keep the place they were spawned at; beams alone are
        // aimed anew here.
        if (!active.attack->is_beam || bullets == nullptr)
            continue;
        Vec2 position;
        float angle = 0.0f;
        Mtx44 frame;
        // A frame from Get_Beam_Transform takes precedence over the bone and offset worked out at
        // the start of the attack.
        if (Get_Beam_Transform(*active.attack, frame)) {
            // Game angles turn clockwise: the beam's z axis seen in the plane.
            position = {frame.m[12], frame.m[13]};
            // An axis along +x gives 0 and one along +y gives minus half pi, the negative sense
            // being anticlockwise.
            angle = std::atan2(-frame.m[9], frame.m[8]);
        } else {
            Get_Attack_Transform(active.bone, *active.attack, position, angle);
        }
        // The barrage may be gone before its notice has removed the record, so a failed search is
        // simply skipped. The angle is passed on in radians here, unlike in Spawn_Barrage.
        if (Barrage_Inst* barrage = bullets->Find_Barrage(active.barrage_id))
            barrage->Update_Bullet_Targets(position, angle);
    }
}

// Hits ----------------------------------------------------------------------------------------------------

bool Actor_Enemy::Can_Be_Hit(u32 player, u32 attack_type)
{
    // Start_Death sets the collision mode to none, which closes this test for a dying enemy.
    if (!(m_health > 0.0f) || (m_collision_mode & col_mode_hit) == 0)
        return false;
    // Melee blows land each time, as do explosions, whose value shares the melee bits. The repeat
    // limit below exists for players 0 and 1 alone, which also keeps the array index in range.
    if ((attack_type & melee_mask) != 0 || player > 1)
        return true;
    // The same non-melee attack by the same player is refused until the timer Apply_Damage set has
    // run out, 0.25 after an ordinary hit. A different attack type gets through at once.
    return attack_type != m_player_last_attack[player] || m_player_hit_timer[player] <= 0.0f;
}

bool Actor_Enemy::Accept_Hit(u32 index, const Vec2& hit_pos, u32 attack_type)
{
    // Decides between several shapes touched by one blow. An accepted shape raises m_hit_priority,
    // so a true result changes what later calls accept.
    if (index >= m_def->collisions.Size())
        return false;
    const Collision_Info& info = m_def->collisions[index];
    // A shape with facing_dir can be hit from the front alone: with the enemy at x 10 facing
    // right, a hit at 8 gives -2 and is refused, one at 12 passes, and so does one at exactly 10.
    if (info.facing_dir && (hit_pos.x - m_position.x) * static_cast<float>(m_facing_dir) < 0.0f)
        return false;
    // Stun opens a shape to attacks it normally ignores, except where the mask is 0xFFFF, which
    // holds even then.
    if ((attack_type & static_cast<u32>(info.ignore_hit_mask)) != 0 && !(m_stunned && info.ignore_hit_mask != 0xFFFF))
        return false;
    // A shield ranks as 5 whatever its entry says. Equal ranks are refused: after a body shape of
    // priority 1 a shield is still accepted, and after the shield that body shape is not.
    const u32 priority = info.is_shield ? 5u : static_cast<u32>(info.priority);
    if (priority <= m_hit_priority)
        return false;
    m_hit_priority = priority;
    return true;
}

s32 Actor_Enemy::Get_Col_Obj_Align(u32 index) const
{
    // Polarity is looked for in the shape's own entry, then in the attached object it belongs to,
    // then in the enemy. Passing collisions.Size() skips the first two on purpose and asks for the
    // enemy's own.
    if (index < m_def->collisions.Size()) {
        const Collision_Info& info = m_def->collisions[index];
        if (info.flow_align != Flow_Align::UNDEFINED)
            return info.flow_align;
        if (info.proto_id >= 0 && static_cast<u32>(info.proto_id) < m_attached.size()) {
            const s32 align = m_attached[static_cast<u32>(info.proto_id)]->Get_Own_Flow_Align();
            // An attached object's answer outside -1 to 1 is no polarity, and the enemy's is used
            // instead.
            if (align >= -1 && align <= 1)
                return align;
        }
    }
    // An enemy given no polarity takes hits as a neutral one.
    return Flow_Align::Is_Defined(m_flow_align) ? m_flow_align : Flow_Align::NEUTRAL;
}

bool Actor_Enemy::Test_Hit_Alignment(u32 index, s32 flow) const
{
    // Opposites hurt: a shape of 1 accepts -1 and the wildcard 3 but refuses 1 and 0. A neutral
    // shape accepts any flow.
    const s32 shape = Get_Col_Obj_Align(index);
    return shape == Flow_Align::NEUTRAL || flow == -shape || flow == 3;
}

void Actor_Enemy::Receive_Damage(const Damage_Info& info)
{
    // Once the death has been handled, hits bypass the base class and go straight to Apply_Damage.
    // That still raises m_kill_hits, which the achievement for several hits on one enemy relies
    // on.
    if (!m_death_processed) {
        Entity_Base::Receive_Damage(info);
        return;
    }
    // Dead already: the hit only counts (and finds the health gone, so nothing else follows).
    if (m_alive)
        Apply_Damage(info);
}

bool Actor_Enemy::Is_In_A_Players_View() const
{
    for (u32 i = 0; i < Level_Services::camera_count; ++i) {
        const Ingame_Camera* camera = Level_Camera(m_level, i);
        // Camera i is taken to belong to player i, so a camera whose player is not there does not
        // count.
        if (camera == nullptr || Player_At(m_level, static_cast<s32>(i)) == nullptr)
            continue;
        // Only the enemy's position is tested, not its size, and a point exactly on the edge is
        // outside.
        const AA_Box_2D view = camera->Get_View_Bounds();
        if (m_position.x > view.min_x && m_position.x < view.max_x && m_position.y > view.min_y &&
            m_position.y < view.max_y)
            return true;
    }
    return false;
}

void Actor_Enemy::Apply_Damage(const Damage_Info& info)
{
    // Leaves before the script, score, effects and reaction; On_Death handles the effects for this
    // kind of death.
    if (info.m_attacker_id == attacker_instant_kill) {
        m_health = 0.0f;
        return;
    }
    const u32 type = static_cast<u32>(info.m_attack_type);
    if (type == attack_focus_beam) {
        // The beam touches constantly, so it hurts in ticks: 0.15 apart for enemies below large
        // and 0.35 from large up. A touch between ticks is dropped whole, with no effect or script
        // call.
        if (m_hit_cooldown > 0.0f)
            return;
        m_hit_cooldown = m_def->enemy_type < enemy_large ? 0.15f : 0.35f;
    }
    // A hit naming no shape of ours is the caller's fault: it counts against the body.
    const bool has_shape = info.m_col_obj_id >= 0 && static_cast<u32>(info.m_col_obj_id) < m_col_objs.size();
    // Shape 0 is just a filler when the hit names none; has_shape must be tested before the index
    // is used.
    const u32 shape = has_shape ? static_cast<u32>(info.m_col_obj_id) : 0;
    const Collision_Info* entry = has_shape ? &m_def->collisions[shape] : nullptr;
    const float amount = (entry != nullptr ? entry->damage_mult : 1.0f) * info.m_damage;
    // With no shape, the count of entries is passed as the index so that the enemy's own polarity
    // decides.
    const bool ok = Test_Hit_Alignment(has_shape ? shape : m_def->collisions.Size(), info.m_flow_align);
    const bool breaks = entry != nullptr && (type & static_cast<u32>(entry->shield_brk_mask)) != 0;
    // A definition health whose whole part is 0 marks an enemy that hits cannot wear down; it
    // still reacts to them and reaches the script.
    const bool mortal = static_cast<s32>(m_def->health) != 0;
    if (ok && info.m_shielded_hit == 0 && mortal) {
        // 65535 means the shape has no health of its own, so the enemy pays, with the result held
        // at 0. Otherwise just the shape pays and may go below 0: 5 left and a hit of 8 gives -3,
        // with the enemy's health unchanged.
        if (!has_shape || m_col_objs[shape].health == 65535.0f)
            m_health = std::max(0.0f, m_health - amount);
        else
            m_col_objs[shape].health -= amount;
    }
    // Runs for explosions of other enemies that find the health gone, including hits that arrive
    // after death through Receive_Damage.
    if (info.m_reserved_id != -1 && m_health <= 0.0f) {
        ++m_kill_hits;
        static const u32 drop_bomb = Generate_MiniMD5("drop_bomb");
        static const u32 kamikazer = Generate_MiniMD5("kamikazer");
        if (const Player_Contact* local = Local_Player_Near(m_level, m_position)) {
            // The attacker is the one of an earlier hit: this hit's is stored below.
            if (m_def->actor_type_md5 == drop_bomb && m_kill_hits > 1 && Player_At(m_level, m_last_attacker) == local)
                Unlock_Achievement(achievement_two_birds);
            else if (m_def->actor_type_md5 == kamikazer)
                Unlock_Achievement(achievement_thats_teamwork);
        }
    }
    const bool from_player = Is_Player_Index(info.m_attacker_id);
    if (from_player) {
        const u32 p = static_cast<u32>(info.m_attacker_id);
        m_last_attacker = info.m_attacker_id;
        m_player_last_attack[p] = type;
        // The focus beam sets no repeat limit because m_hit_cooldown already paces it.
        m_player_hit_timer[p] = type == attack_focus_beam ? 0.0f : 0.25f;
    }
    // Hits with no attacker and hits that leave almost no health stop here. The effects and
    // reaction of a death are played by On_Death and would otherwise show twice. An enemy that
    // cannot be worn down goes on in both cases.
    if (mortal && (m_health < 0.1f || info.m_attacker_id == attacker_none))
        return;
    // The normal combo: 1, then 2 and 4 in a row; its third hit reaches the script marked.
    if (type == attack_normal)
        m_combo_count = 1;
    else if (ok && m_combo_count < 31 && type == (1u << m_combo_count) && type >= 2 && type <= 4)
        ++m_combo_count;
    else
        m_combo_count = 0;
    Damage_Info copy = info;
    // Types 1, 2 and 4 in a row bring the count to 1, 2 and 3, and the third carries 0x20. Going
    // from 1 to 4 breaks the chain, since 4 is not 1 << 1, and so does a 2 or 4 of the wrong
    // alignment.
    copy.m_damage_type = m_combo_count == 3 ? 0x20u : 0u;
    // The script sees the later combo blows as normal attacks. Only the copy is changed; the
    // effects and reaction below work from the real type.
    if (type == 2 || type == 4)
        copy.m_attack_type = static_cast<s32>(attack_normal);
    if (ok || m_def->allow_same_flow_hit) {
        // The script reads the hit from the actor data, so it must be stored before the call.
        m_handler.Get_Actor_Data().m_damage = copy;
        m_handler.Call_On_Hit();
    }
    Hit_Effects(info);
    Hit_Reaction(info);
    // Combo points need a player's hit of the right alignment, outside story mode, and a shield
    // pays only when this attack can break it.
    if (ok && m_reward_points && (entry == nullptr || !entry->is_shield || breaks) && info.m_shielded_hit == 0 && from_player &&
        !Level_Is_Story(m_level)) {
        if (Score_Sink* score = Level_Score(m_level)) {
            const Vec2 at = Col_Obj_Centre(info.m_col_obj_id);
            score->Add_Score(static_cast<u32>(info.m_attacker_id),
                             m_def->enemy_type == enemy_boss ? g_score_combo_hit_boss : g_score_combo_hit_aligned, 4, at.x,
                             at.y, static_cast<float>(m_facing_dir), true, true);
        }
    }
}

void Actor_Enemy::Hit_Effects(const Damage_Info& info)
{
    const u32 type = static_cast<u32>(info.m_attack_type);
    if (type == attack_explosion) {
        // An explosion has no single point of contact, so each enabled body shape gets its own
        // burst at its centre.
        for (u32 i = 0; i < m_col_objs.size(); ++i) {
            const Collision_Info& entry = m_def->collisions[i];
            if (m_col_objs[i].enabled && !entry.is_attack && !entry.is_explosion)
                Fire_Pfx(Generate_MiniMD5("MeleeHitKill"), Col_Obj_Centre(static_cast<s32>(i)));
        }
        return;
    }
    const bool has_shape = info.m_col_obj_id >= 0 && static_cast<u32>(info.m_col_obj_id) < m_col_objs.size();
    const Collision_Info* entry = has_shape ? &m_def->collisions[static_cast<u32>(info.m_col_obj_id)] : nullptr;
    // A blow is also blocked when the shape's attack_mask lacks its type, shield or not. Being
    // blocked implies that entry is set, which the shield branch below relies on.
    const bool blocked = entry != nullptr && (entry->is_shield || (type & static_cast<u32>(entry->attack_mask)) == 0);
    if (!blocked) {
        const s32 shape_align =
            Get_Col_Obj_Align(has_shape ? static_cast<u32>(info.m_col_obj_id) : m_def->collisions.Size());
        const bool correct = info.m_flow_align == -shape_align || m_flow_align == 0 || info.m_flow_align == 3;
        const bool dead = m_health <= 0.0f && static_cast<s32>(m_def->health) != 0;
        // The order matters: each good look is followed directly by its variant for the special
        // weapon, so adding 1 selects it. The wrong hit comes last and has no variant.
        static const char* const effects[] = {"MeleeHitRightLight", "MeleeHitRightLightSotG", "MeleeHitRightDark",
                                              "MeleeHitRightDarkSotG", "MeleeHitKill", "MeleeHitKillSotG", "MeleeHitWrong"};
        // A player with the special weapon gets its own look of a good hit.
        const Player_Contact* attacker = Player_At(m_level, info.m_attacker_id);
        const bool special = attacker != nullptr && attacker->Has_Turbo_Weapon();
        // A good hit on a dark shape gives 2, or 3 with the special weapon; if it killed, 4 or 5,
        // whatever the polarity. A wrong hit stays at 6.
        u32 index = !correct ? 6u : (dead ? 4u : (shape_align == Flow_Align::DARK ? 2u : 0u));
        if (correct && special)
            ++index;
        Fire_Pfx(Generate_MiniMD5(effects[index]), info.m_hit_pos);
        return;
    }
    // The shield's spark points back at the attacker's side.
    const float blocked_angle = info.m_attack_dir * 0.5f * 3.14159265f;
    // Smite and charged attacks are tested first and so show the big spark even on a shield they
    // can break. The focus beam shows nothing on a shield.
    if (type == attack_smite || type == attack_charged)
        Fire_Pfx(Generate_MiniMD5("MeleeBigHitShield"), info.m_hit_pos, blocked_angle);
    else if (type == attack_focus_beam)
        return;
    else if ((type & static_cast<u32>(entry->shield_brk_mask)) == 0)
        Fire_Pfx(Generate_MiniMD5("MeleeHitShield"), info.m_hit_pos, blocked_angle);
    else
        Fire_Pfx(Generate_MiniMD5("MeleeHitShatter"), info.m_hit_pos);
}

void Actor_Enemy::Hit_Reaction(const Damage_Info& info)
{
    const bool has_shape = info.m_col_obj_id >= 0 && static_cast<u32>(info.m_col_obj_id) < m_col_objs.size();
    const u32 shape = has_shape ? static_cast<u32>(info.m_col_obj_id) : 0;
    const Collision_Info* entry = has_shape ? &m_def->collisions[shape] : nullptr;
    const bool ok = Test_Hit_Alignment(has_shape ? shape : m_def->collisions.Size(), info.m_flow_align);
    const u32 type = static_cast<u32>(info.m_attack_type);
    bool blocked = false;
    if (entry == nullptr || !entry->is_shield) {
        if (ok)
            Start_Flash(0.2f, 0, entry != nullptr ? entry->proto_id : 255);
    } else {
        // A shield counts as blocking unless the attack has a bit in its break mask. Shields do
        // not flash in either case.
        blocked = (type & static_cast<u32>(entry->shield_brk_mask)) == 0;
    }
    // An enemy already paused is not paused again, so quick blows do not stretch the stop. Charged
    // and smite attacks halt the enemy even when the shield holds.
    if ((type == attack_charged || type == attack_smite || !blocked) && !m_is_paused) {
        const float stop = Is_Player_Index(info.m_attacker_id) ? (ok ? hit_stop_player : hit_stop_wrong) : hit_stop_other;
        Pause(stop);
    }
    // A wrong alignment moves nobody. Knockback also updates m_juggled, so that state changes only
    // on hits that get this far.
    if (m_allow_hit_reaction && ok) {
        Vec2 velocity{0.0f, 0.0f};
        if (Knockback(info, velocity)) {
            m_velocity = velocity;
            Set_Behavior(behavior_ragdoll);
        } else if (m_def->enemy_type != enemy_boss) {
            // Without a push the enemy's present behaviour is broken off instead, except for a
            // boss, which carries on.
            Set_Behavior(behavior_idle);
        }
    }
}

bool Actor_Enemy::Knockback(const Damage_Info& info, Vec2& velocity)
{
    const s32 e = m_def->enemy_type;
    u32 a = static_cast<u32>(info.m_attack_type);
    velocity = {0.0f, 0.0f};
    if (e == enemy_boss)
        return false;
    // Smaller enemies fly at a fixed speed from these, without the table or the juggle state: an
    // attack direction of 1 gives -14 across and 12 up.
    if (e < enemy_large && (a == attack_explosion || a == 0xFFFDu || a == attack_focus_beam)) {
        velocity = {info.m_attack_dir * -14.0f, 12.0f};
        return true;
    }
    // All three blows of the normal combo share one table entry.
    if (a == 2 || a == 4)
        a = attack_normal;
    const bool on_ground = Is_On_Ground();
    // A slide clears the juggle, so an uppercut that follows can launch the enemy again.
    if (a == attack_g_slide)
        m_juggled = false;
    // An uppercut on the ground sets m_juggled; a second one while the enemy is airborne and alive
    // then counts as a normal hit, so it is not launched without end. Any other blow on the ground
    // clears the state, unless the definition allows repeated juggles.
    if (!on_ground && a == attack_uppercut && m_juggled && m_health > 0.0f)
        a = attack_normal;
    else if (on_ground && !m_def->allow_multiple_juggle)
        m_juggled = a == attack_uppercut;
    Vec2 table{0.0f, 0.0f};
    // The entry depends on the enemy, its size, the attack, whether it is dead and whether it is
    // airborne. With no entry the table stays at zero and the enemy is not thrown.
    if (Entity_Def_Manager* defs = Level_Entity_Defs(m_level))
        if (const Vec2* found = defs->Get_Hit_Reactions().Lookup(m_def->actor_type_md5, static_cast<u32>(e), a,
                                                                 m_health <= 0.0f, !on_ground))
            table = *found;
    float vx = table.x;
    float vy = table.y;
    if (static_cast<u16>(table.x) == hit_vel_player && table.x == static_cast<float>(hit_vel_player))
        vx = std::fabs(info.m_attacker_pos.x - m_position.x) <= 2.5f || !on_ground
                 ? std::clamp(std::fabs(info.m_attack_vel.x), 0.0f, 15.0f)
                 : 0.0f;
    else if (table.x == static_cast<float>(hit_pos_player)) {
        // The push fades with distance: 1 unit away gives (1 - 0.4) * 5 = 3, and 2.5 units or more
        // gives 0.
        const float dx = std::fabs(info.m_attacker_pos.x - m_position.x);
        vx = dx <= 2.5f ? (1.0f - std::clamp(0.4f * dx, 0.0f, 1.0f)) * 5.0f : 0.0f;
    }
    if (table.y == static_cast<float>(hit_vel_player)) {
        // An enemy already rising faster keeps its speed: an attack speed of 3 against a rise of 5
        // leaves 5.
        vy = std::max(std::clamp(std::fabs(info.m_attack_vel.y), 0.5f, 8.0f), m_velocity.y);
    } else if (table.y == static_cast<float>(hit_pos_player)) {
        // An attacker level with or above the enemy, not moving up, lifts it by height: 0.9 above
        // gives 0.6 * 10 = 6, and from 1.5 up the full 10. A rising attacker passes on its own
        // speed within limits, and one below that is not rising gives no lift.
        const float dy = info.m_attacker_pos.y - m_position.y;
        const float ay = info.m_attack_vel.y;
        if (dy >= 0.0f && ay <= 0.0f)
            vy = std::clamp(2.0f * dy / 3.0f, 0.0f, 1.0f) * 10.0f;
        else if (dy >= 0.0f)
            vy = std::clamp(ay, 7.5f, 10.0f);
        else if (ay > 0.0f)
            vy = std::clamp(ay, 1.5f, 8.0f);
        else
            vy = 0.0f;
        // Applies only to a lift taken from the attacker's position: a 6 becomes 8.7 for a small
        // enemy.
        if (e == enemy_small)
            vy *= 1.45f;
    }
    JQZ_LOG("Hit Velocity: X = %.2f, Y = %.2f", static_cast<double>(vx), static_cast<double>(vy));
    // Speeds up to 0.1 count as no knockback, and velocity then stays at the zero set on entry.
    if (std::sqrt(vx * vx + vy * vy) > 0.1f) {
        velocity = {-info.m_attack_dir * vx, vy};
        return true;
    }
    return false;
}

// Death -----------------------------------------------------------------------------------------------------

void Actor_Enemy::Start_Death()
{
    // Without default_death no fade begins here, so Death_Step stays idle and does not remove the
    // enemy.
    if (m_def->default_death) {
        m_death_fading = true;
        m_body_fade = true;
        m_body_fade_value = 1.0f;
        // Falls by 1/1.2 a second from 1; Death_Step stops at 0.2, so the body is gone after 0.8 *
        // 1.2 = 0.96 seconds.
        m_body_fade_rate = 1.0f / 1.2f;
        m_limb_fade_value = 1.0f;
        Release_Pfx(m_death_pfx);
        m_death_pfx = Start_Own_Pfx(Death_Pfx_Id(), m_position);
    }
    m_facing_target = target_none;
    m_changing_dir = false;
    m_turn_anim_pending = false;
    // The stun itself stays: a stunned enemy drops its stunned share of coins.
    Release_Pfx(m_flow_pfx);
    Release_Pfx(m_stun_pfx);
    m_death_time = 0.0f;
    m_flow_drop_pending = true;
    // The bullets go with their barrages here, while Kill leaves bullets already in flight.
    End_All_Attacks(true);
    // Closes Can_Be_Hit and Can_Collide, so the falling body is neither struck by nor counted
    // against others.
    m_collision_mode = col_mode_none;
    m_is_dead = true;
}

u32 Actor_Enemy::Death_Pfx_Id() const
{
    // Every size but small uses the large effect. The ground test is made at the moment of death,
    // so an enemy killed in the air keeps the air version.
    const bool small = m_def->enemy_type == enemy_small;
    return Generate_MiniMD5(small ? (Is_On_Ground() ? "DeathEffectSmallGround" : "DeathEffectSmallAir")
                                  : (Is_On_Ground() ? "DeathEffectLargeGround" : "DeathEffectLargeAir"));
}

void Actor_Enemy::On_Death(const Damage_Info& info)
{
    // A death the script's own damage started is not started again by the hit that led to it.
    if (m_death_processed)
        return;
    Entity_Base::On_Death(info);
    // Comes before the script's call, so the script finds attacks ended and collision off and can
    // still change what was set.
    Start_Death();
    m_handler.Get_Actor_Data().m_damage = info;
    m_handler.Call_On_Killed();
    Hit_Reaction(info);
    // Follows the reaction, so the drops are thrown with the velocity the killing blow gave the
    // body.
    Drop_Pickups();
    if (m_stunned)
        Fire_Pfx(Generate_MiniMD5("EnemyStunnedHit"), Stun_Pfx_Position());
    // An instant kill names no meaningful point of contact, so both its effect and its score
    // appear at the centre of the bounds.
    const bool instant = info.m_attacker_id == attacker_instant_kill;
    if (!instant)
        Hit_Effects(info);
    else
        Fire_Pfx(Generate_MiniMD5("MeleeHitKill"), m_bounds_col_obj ? m_bounds_col_obj->Get_World_Box().Get_Center() : m_position);
    const Vec2 at = instant ? (m_bounds_col_obj ? m_bounds_col_obj->Get_World_Box().Get_Center() : m_position)
                            : Col_Obj_Centre(info.m_col_obj_id);
    Score_Sink* score = Level_Score(m_level);
    Player_Roster* players = Level_Player_Roster(m_level);
    // Scoring comes last because this leaves the method; anything that must happen on each death
    // belongs above it.
    if (score == nullptr)
        return;
    // The explosion value shares bits with special_mask, so kills by explosion or hazard earn the
    // special score too.
    const s32 points = Get_Kill_Score((static_cast<u32>(info.m_attack_type) & special_mask) != 0 ? 1u : 0u);
    const s32 popup = m_def->enemy_type == enemy_boss ? 7 : 6;
    // The last player to have hit the enemy is paid even if something else finished it. If none
    // ever did, each player receives the full points.
    if (Is_Player_Index(m_last_attacker)) {
        score->Add_Score(static_cast<u32>(m_last_attacker), points, popup, at.x, at.y, static_cast<float>(m_facing_dir), true, true);
    } else if (players != nullptr) {
        for (u32 i = 0; i < players->Get_Player_Count(); ++i)
            score->Add_Score(i, points, popup, at.x, at.y, static_cast<float>(m_facing_dir), true, true);
    }
}

s32 Actor_Enemy::Get_Kill_Score(u32 special)
{
    // Worth 100 points, an ordinary enemy pays 200 for a special kill and a boss still 100.
    return special != 0 && m_def->enemy_type != enemy_boss ? m_def->points * 2 : m_def->points;
}

void Actor_Enemy::Drop_Pickups()
{
    JQZ_LOG("--- Dropping pickups");
    Entity_Manager* entities = Level_Entities(m_level);
    if (entities == nullptr)
        return;
    const float c = std::cos(m_rotation);
    const float s = std::sin(m_rotation);
    // The drop point turns clockwise with the body, by the same formula that places its shapes.
    const Vec2 at = {m_position.x + m_def->drop_offset.x * c + m_def->drop_offset.y * s,
                     m_position.y - m_def->drop_offset.x * s + m_def->drop_offset.y * c};
    if (m_def->drop_rate_mult > 0.0f && Is_Player_Index(m_last_attacker)) {
        const float r = entities->Get_Random().Next_Float();
        const Entity_Base* player = Contact_Entity(Player_At(m_level, m_last_attacker));
        // A dead player's hit drops nothing at all.
        if (player != nullptr && !(player->Get_Health() > 0.0f))
            return;
        Player_Roster* players = Level_Player_Roster(m_level);
        // A health pack needs a wounded killer, no pack on screen and a lucky draw: a health
        // factor of 0.1 and a multiplier of 2 require r below 0.2.
        if (player != nullptr && players != nullptr && player->Get_Health() < player->Get_Health_Max() &&
            !Health_Pack_On_Screen(*entities) && r < players->Get_Health_Factor() * m_def->drop_rate_mult) {
            const Entity_Kinds* kinds = Drop_Kinds(m_level);
            Entity_Base* pack = kinds != nullptr && kinds->place_collectable != nullptr
                                    ? kinds->place_collectable(entities, Collectable_Kind::health_pack, at, false)
                                    : nullptr;
            if (pack != nullptr) {
                pack->Set_Rotation(m_rotation);
                pack->Set_Velocity({0.0f, 8.5f});
            }
        }
    }
    const Entity_Kinds* kinds = Drop_Kinds(m_level);
    const Entity_Kinds::Throw_Collectable throw_collectable = kinds != nullptr ? kinds->throw_collectable : nullptr;
    if (throw_collectable == nullptr)
        return;
    if (m_reward_coins) {
        // Stun changes the count for enemies below large only. Start_Death leaves m_stunned alone
        // for this test, and a count of 0 throws nothing.
        const s32 count = m_stunned && m_def->enemy_type < enemy_large ? m_def->coin_drop_correct : m_def->coin_drop;
        for (s32 i = 0; i < count; ++i) {
            // Each coin draws its own number, so one enemy can drop both kinds.
            const float r = entities->Get_Random().Next_Float();
            const s32 kind = r < g_enemy_large_coin_drop_rate ? Collectable_Kind::coin : Collectable_Kind::small_coin;
            throw_collectable(entities, kind, at, m_velocity, 2.0f, 5.0f, 7.0f, 0.3f, false);
        }
    }
    if (!Level_Is_Story(m_level))
        for (s32 i = 0; i < m_def->mult_drop; ++i)
            throw_collectable(entities, Collectable_Kind::multiplier, at, m_velocity, 2.0f, 5.0f, 7.0f, 0.3f, false);
}

void Actor_Enemy::Death_Step(float dt, bool fade_event)
{
    if (!m_death_fading)
        return;
    m_death_time += dt;
    if (fade_event) {
        m_body_fade = true;
        m_body_fade_rate = 1.0f / 1.2f;
    }
    if (m_def->flow_drop != 0 && m_flow_drop_pending && m_death_time > 0.7f) {
        // Cleared before the conditions are tested, so the balls get one chance: an attacker who
        // is dead at that moment does not get them later.
        m_flow_drop_pending = false;
        Player_Contact* first = Player_At(m_level, 0);
        Player_Contact* attacker = Player_At(m_level, m_last_attacker);
        // The abilities are looked up on player 0 whoever made the kill, while the balls go to the
        // attacker.
        if (first != nullptr && attacker != nullptr && attacker->Get_Contact_Entity().Get_Health() > 0.0f &&
            (first->Has_Ability(0x200) || first->Has_Ability(0x400) || first->Has_Ability(0x800)))
            attacker->Spawn_Attracted_Balls(static_cast<u32>(m_def->flow_drop), m_position, false);
    }
    Protoscene_Helper* proto = Get_Proto();
    static const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (m_limb_fade) {
        m_limb_fade_value = std::clamp(m_limb_fade_value - m_limb_fade_rate * dt, 0.0f, 1.0f);
        const float v = m_limb_fade_value;
        const float limb[4] = {v, v, v, v};
        if (proto != nullptr)
            for (u32 i = 0; i < m_def->limb_ids.Size(); ++i)
                proto->Set_Mesh_Colors(m_def->limb_ids[i], limb, zero);
    }
    if (m_body_fade) {
        // Held at 0.2 from below, which is what lets the comparison further down detect the end of
        // the fade exactly.
        m_body_fade_value = std::clamp(m_body_fade_value - m_body_fade_rate * dt, 0.2f, 1.0f);
        const float multiply[4] = {0.0f, 0.0f, 0.0f, m_body_fade_value};
        if (proto != nullptr)
            proto->Set_Visibility_Colors(multiply, zero);
        for (const std::unique_ptr<Attached_Obj>& attached : m_attached)
            attached->Set_Visibility_Colors(multiply, zero);
        // The smoke thins with the body, a small enemy's the more.
        const float k = m_def->enemy_type == enemy_small ? 0.4f : 0.9f;
        // As the body reaches 0.2, a small enemy's smoke has fallen to 0.6 * 0.2 + 0.4 = 0.52 and
        // a larger one's merely to 0.92.
        if (m_death_pfx)
            m_death_pfx->Set_Rate((1.0f - k) * m_body_fade_value + k);
        // Kill clears m_death_fading, so this step does not run again for the enemy.
        if (m_body_fade_value <= 0.2f)
            Kill();
    }
}

void Actor_Enemy::On_Kill()
{
    Entity_Base::On_Kill();
    for (const std::unique_ptr<Attached_Obj>& object : m_attached)
        object->Set_Collidable(false);
    // Harmless after Kill, which has already switched the shapes off: those are passed over.
    Disable_All_Col_Objs();
    m_death_fading = false;
}

void Actor_Enemy::Kill()
{
    if (m_killed || !m_alive)
        return;
    // Set before the clean-up, so a second call made while it runs returns at the guard.
    m_killed = true;
    m_death_fading = false;
    Release_Pfx(m_death_pfx);
    Release_Pfx(m_flow_pfx);
    End_All_Attacks(false);
    Disable_All_Col_Objs();
    if (m_bounds_col_obj)
        m_bounds_col_obj->Disable();
    // An enemy removed while it still has health disappears without the death effect.
    if (m_def->default_death_pfx && m_health <= 0.0f)
        Fire_Pfx(Generate_MiniMD5("EnemyDeath"), {m_position.x + m_def->death_pfx_offset.x, m_position.y + m_def->death_pfx_offset.y});
    Entity_Base::Kill();
}

void Actor_Enemy::Flow_Swap_Step(float dt)
{
    // While swapping is off the timer is held, not reset, and goes on from the same value
    // afterwards.
    if (!m_allow_flow_swap || !(m_health > 0.0f))
        return;
    m_flow_swap_timer += dt;
    // The timer runs on for an enemy that cannot swap at present, so once it gains a polarity an
    // overdue swap follows on the next step.
    if (m_flow_swap_timer > m_flow_swap_interval && m_def->has_dual_identity && Flow_Align::Is_Aligned(m_flow_align)) {
        // Read before the request, which may change m_flow_align, because the sound depends on the
        // polarity being left.
        const bool was_light = m_flow_align == Flow_Align::LIGHT;
        Request_Flow_Align(Flow_Align::SWAP);
        m_flow_swap_timer = 0.0f;
        Play_Audio_Event(was_light ? 81 : 80);
    }
}
