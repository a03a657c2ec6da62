// Player_Actor: melee attacks, the hit pass over what a hit box overlaps (what each hit does is judged
// by Player_Hit_Rules; here it is applied), the charge meter, the special buttons and the running
// special moves.
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Hit_Rules.h"
#include "Game/Entities/Player/Player_Hit_Stop.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Events/Event_Manager.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Camera/Camera_Offsets.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Entities/Actors/Actor_Enemy.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Beam_Attack.h"
#include "Game/Entities/Player/Player_Bullet_Absorber.h"
#include "Game/Entities/Player/Player_Charge_Meter.h"
#include "Game/Entities/Player/Player_States.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Network/Rankings/Achievements_Tessery.h"
#include "System/Input/Tessery_Controls.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;
using namespace Attack_Params;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

constexpr float Hits_Pi = 3.14159265358979323846f;

// Bits 4 to 8, in the order of the box table below the smite through the shield burst. Score_Hit
// doubles the kill score for these; a stomp, slide or dash scores the plain amount.
constexpr u32 Special_Score_Mask = 0x1F0;
constexpr u32 Stomp_Or_Slide_Mask = 0xA00;
constexpr u32 Strong_Short_Stop_Mask = 0xE08;

// Entity types the hit rules name.
constexpr s32 Type_Switch = 26;
constexpr s32 Hits_Type_Collectable = 18;
constexpr s32 Type_Shake_Generator = 35;
constexpr s32 Type_Chaos_Node = 45;

// Sounds and effects of hits and specials.
constexpr s32 Sound_Charged_Hit = 48;
constexpr s32 Sound_Blocked = 97;
constexpr s32 Sound_Strong_Turbo = 96;
constexpr s32 Sound_Strong_P1 = 95;
constexpr s32 Sound_Strong_P0 = 93;
constexpr s32 Sound_Weak = 97;
constexpr s32 Sound_No_Flow = 94;
constexpr u32 Effect_Melee_Strong = 147;
constexpr u32 Effect_Melee_Weak = 150;
constexpr s32 Sound_Smite = 47;
constexpr s32 Sound_Shield = 59;
constexpr s32 Sound_Shield_Loop = 60;
constexpr s32 Sound_Charged = 58;
constexpr s32 Sound_Burst = 61;
constexpr s32 Sound_Stomp = 54;
constexpr u32 Effect_Charged_Light = 112;
constexpr u32 Effect_Charged_Dark = 113;
constexpr u32 Effect_Burst_Full = 131;
constexpr u32 Effect_Burst_Part = 132;
constexpr u32 Effect_Impact_Neutral = 89;
constexpr u32 Effect_Impact_Dark = 90;
constexpr u32 Effect_Impact_Light = 91;

// Special hit boxes by type index minus 4: size, offset (x before the facing).
struct Special_Box {
    Vec2 size;
    Vec2 offset;
};
// The rows follow the type index and must stay in step with the names in Special_Name. The bullet
// shield and the focus beam have no size because their starts place no box. The charged attack's x
// offset is zero here and is worked out when its blow lands.
const Special_Box c_special_boxes[9] = {
    {{3.5f, 3.2f}, {1.6f, 1.3f}},  // smite
    {{0.0f, 0.0f}, {0.0f, 0.9f}},  // bullet shield
    {{0.0f, 0.0f}, {0.0f, 0.9f}},  // focus beam
    {{2.0f, 3.0f}, {0.0f, 0.9f}},  // charged attack
    {{3.0f, 0.0f}, {0.0f, 0.0f}},  // shield burst (a radius)
    {{0.8f, 2.4f}, {0.0f, 0.7f}},  // ground stomp
    {{4.4f, 1.0f}, {0.55f, 0.2f}}, // stomp impact
    {{1.2f, 0.9f}, {0.6f, 0.45f}}, // ground slide
    {{1.0f, 2.0f}, {0.0f, 0.0f}},  // power dash (its offset follows the dash)
};

struct Special_Button {
    u32 type;
    u32 ability;
    u32 state;
};
// The order is fixed: Update_Special_Buttons picks the rows by position, row 0 for button 1, row 1
// for button 2 and row 2 for button 3.
const Special_Button c_special_buttons[3] = {
    {special_attack_smite, Player_Ability::at_special_attack_smite, Player_States::State_Special_Smite_Attack},
    {special_attack_focus_beam, Player_Ability::at_special_attack_focus_beam, Player_States::State_Special_Beam_Attack},
    {special_attack_bullet_shield, Player_Ability::at_special_attack_bullet_absorb,
     Player_States::State_Special_Bullet_Absorb},
};

// This is the flow a button press must find; nothing is taken here. The smite and the beam are
// paid for in Start_Special as they begin, while the bullet shield is paid for only when its burst
// starts. A type without a case costs nothing.
float Special_Cost(u32 type)
{
    switch (type) {
    case special_attack_smite:
        return g_special_atk_cost_smite;
    case special_attack_bullet_shield:
    case special_attack_bullet_shield_atk:
        return g_special_atk_cost_bullet_absorb;
    case special_attack_focus_beam:
        return g_special_atk_cost_beam;
    default:
        return 0.0f;
    }
}

float Hits_Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

struct Hit_Names {
    u32 mine = Generate_MiniMD5("mine");
    u32 charged_blow = 0x49FD3B3Fu;
    u32 smite = Generate_MiniMD5("event_attack_smite");
    u32 charged = Generate_MiniMD5("event_attack_charged");
    // The full-screen effects the local player's shield, beam and charged blow start (the effect
    // script defines them by these names).
    u32 screen_shield = Generate_MiniMD5("player_bullet_shield");
    u32 screen_beam = Generate_MiniMD5("player_focus_beam");
    u32 screen_charged = Generate_MiniMD5("player_charged_attack");
};
const Hit_Names& Hits_Names()
{
    // Built on the first call and kept, so the names are hashed once and not on every hit.
    static const Hit_Names names;
    return names;
}

void Post_Local(const Level_Services* level, u32 id, const void* payload, u32 size)
{
    if (Event_Manager* events = Level_Events(level))
        events->Post(id, payload, size, Event_Post_Local);
}

} // namespace

// Melee attacks ------------------------------------------------------------------------------------

void Player_Actor::Start_Attack(u32 type, u32 mode)
{
    // A new attack cuts short a running hit stop. This comes before the handler is asked, so the
    // pause ends even when the attack is then refused.
    if (m_is_paused)
        Unpause();
    // An open mode is derived from where the character is, and the order matters. A jump counts as
    // air even if the mover still reports ground, while a ledge climb off the ground does not.
    // Only the first slash can be a crouching one, either with the stick held down or under a
    // ceiling too low to stand up.
    if (mode == atk_mode_none) {
        const u32 prev = m_states->Get_Prev_State_Id();
        if (prev == Player_States::State_Climbing_Ladder)
            mode = atk_mode_ladder;
        else if (prev == Player_States::State_Jumping ||
                 (!Get_Mover_Result().on_ground && prev != Player_States::State_Climbing_Ledge))
            mode = atk_mode_air;
        else if (type == attack_slash_1 && (m_input.Get_State().input_y < -g_input_zone_crouch ||
                                             (Get_Mover() && Get_Mover()->Is_Crouched() && !Get_Mover()->Can_Stand_Up())))
            mode = atk_mode_crouch;
        else
            mode = atk_mode_ground;
    }
    // A refused attack leaves the trail and the velocity as they were.
    if (!m_atk_handler->Start_Attack(type, mode))
        return;
    // The trail starts afresh from the blade in the hand.
    Advance_Sword_Trail();
    const float x = m_input.Get_State().input_x, y = m_input.Get_State().input_y;
    // The lunge needs a ground slash and a stick past both run limits, sideways and in total
    // length, so a slash from a standstill stays in place.
    if ((type == attack_slash_1 || type == attack_slash_2 || type == attack_slash_3) && mode == atk_mode_ground &&
        std::fabs(x) > g_input_zone_start_run_x && std::sqrt(x * x + y * y) > g_input_zone_start_run_vec) {
        static const float lunge[3] = {4.0f, 6.0f, 9.0f};
        // The lunge replaces the velocity and follows the facing, not the stick. A first slash
        // facing left gives -4, or -8 when the character already moves above nine tenths of the
        // top run speed; the third slash gives 9 either way.
        float vx = static_cast<float>(m_facing_dir) * lunge[Type_Index(type)];
        if (type == attack_slash_1 && std::fabs(m_velocity.x) > 0.9f * g_run_speed_max)
            vx *= 2.0f;
        m_velocity.x = vx;
    }
}

void Player_Actor::Stop_Attack() { m_atk_handler->Stop_Attack(); }

// Attack types are single bits in chain order, so doubling the current one names the next slash.
// The mode is left open, so a chain that has left the ground goes on as an air attack.
void Player_Actor::Combo_Next() { Start_Attack(m_atk_handler->Get_Attack_Id() * 2, atk_mode_none); }

void Player_Actor::Set_Crouch_Box(bool on)
{
    if (Get_Mover())
        Get_Mover()->Set_Crouched(on);
}

const char* Attack_Params::Special_Name(u32 type)
{
    static const char* const names[] = {"smite", "bullet shield", "focus beam", "charged attack", "shield burst",
                                        "ground stomp", "stomp impact", "ground slide", "power dash"};
    // For an index below 4 the unsigned subtraction wraps to a huge number, which the bound test
    // then rejects, so the array is never read outside its nine names.
    const u32 i = Type_Index(type) - 4;
    return Is_Special(type) && i < sizeof(names) / sizeof(names[0]) ? names[i] : "?";
}

// A special move takes precedence over the sword. The hit pass and its helpers all ask here
// instead of being handed the type, so the move must still be current while its hits are applied.
u32 Player_Actor::Get_Cur_Attack_Type() const
{
    return m_cur_special_attack != attack_type_none ? m_cur_special_attack : m_atk_handler->Get_Attack_Id();
}

bool Player_Actor::Has_Anim_Event(u32 event_id)
{
    // The record is asked first, so an event put there by Raise_Anim_Event counts even when no
    // script is present or enabled.
    if (m_anim_record.Has_Raised_Event(event_id))
        return true;
    // A held figure (a hit stop, a paused game) raises nothing; what it raised before is not new.
    const auto* anim = Has_Anim_Script() ? m_proto->Get_Anim_Script() : nullptr;
    return anim != nullptr && anim->Is_Enabled() && anim->Find_Event(event_id);
}

void Player_Actor::Raise_Anim_Event(u32 event_id)
{
    m_anim_record.Raise_Event(event_id);
}

// Both the record and the base entity get the value; setting just one would let the recorded
// inputs drift from those the figure plays.
void Player_Actor::Set_Anim_Input(u32 input_id, u32 symbol_id)
{
    m_anim_record.Set_Input(input_id, symbol_id);
    Entity_Base::Set_Anim_Input(input_id, symbol_id);
}

void Player_Actor::Set_Anim_Input_Number(u32 input_id, float value)
{
    m_anim_record.Set_Input_Number(input_id, value);
    Entity_Base::Set_Anim_Input_Number(input_id, value);
}

// The polarity and the enemy's kind are accepted but change nothing. The turbo weapon doubles the
// sword and the charged attack alone. The stomp, impact, slide and dash have no case and so hit as
// hard as the sword, and a shield burst that is not fully loaded deals a single point.
float Player_Actor::Get_Attack_Strength(bool, u32 type, s32) const
{
    const float turbo = Has_Turbo_Weapon() ? 2.0f : 1.0f;
    switch (type) {
    case special_attack_smite:
        return g_special_dmg_smite;
    case special_attack_bullet_shield:
        return g_special_dmg_bullet_shield;
    case special_attack_focus_beam:
        return g_special_dmg_beam;
    case special_attack_charge:
        return g_charge_attack_damage * turbo;
    case special_attack_bullet_shield_atk: {
        const bool full = m_absorber->Get_Progress() >= 1.0f;
        JQZ_LOG("Get_Attack_Strength: special_attack_bullet_shield_atk: %s", full ? "Full attack!" : "Lamo attack!");
        return full ? g_special_dmg_bullet_shield : 1.0f;
    }
    default:
        return g_sword_attack_damage * turbo;
    }
}

// The point starts from the attack's own offset and is then clamped into the struck box, which
// gives the nearest point of that box. With the reference at x 5 and a box from 6 to 8, the hit
// lies at x 6.
Vec2 Player_Actor::Get_Hit_Pos(const Collision_Object& object, bool exact) const
{
    const u32 t = Get_Cur_Attack_Type();
    Vec2 reference = m_position;
    if (m_cur_special_attack != attack_type_none) {
        reference = {m_position.x + m_special_offset.x, m_position.y + m_special_offset.y};
    } else {
        const Vec2& offset = m_atk_handler->Get_Hit_Box_Offset();
        reference = {m_position.x + offset.x + static_cast<float>(m_facing_dir) * 1.2f, m_position.y + offset.y};
    }
    const AA_Box_2D box = object.Get_World_Box();
    // Wide attacks report the middle of the box. The beam does so only when exactness is not asked
    // for: Accept_Hit gets its true contact point, and the damage event gets the centre.
    if (t == special_attack_smite || t == special_attack_bullet_shield || t == special_attack_charge ||
        (!exact && t == special_attack_focus_beam))
        return box.Get_Center();
    return {std::clamp(reference.x, box.min_x, box.max_x), std::clamp(reference.y, box.min_y, box.max_y)};
}

// The hit pass ---------------------------------------------------------------------------------------

void Player_Actor::Hit_Pass(Player_Hit_Result& result, Collision_Object& hit_box, u32 initial_kind)
{
    // The pass first gathers and then applies. An entity overlapped through several shapes is thus
    // struck once, and the hits land in object-id order whatever the order of the overlaps.
    result.Clear(initial_kind);
    m_hit_table.Clear();
    const u32 t = Get_Cur_Attack_Type();
    for (Collision_Object* const* it = hit_box.Overlaps_Begin(); it != hit_box.Overlaps_End(); ++it) {
        Collision_Object& object = **it;
        Entity_Base* entity = object.Get_Owner();
        if (entity == nullptr || entity == this || !entity->Can_Be_Hit(m_index, t))
            continue;
        if (entity->Get_Obj_Type() == entity_type_enemy) {
            // The enemy's shape must take the hit: the side it faces, the attacks it ignores and
            // its priority within the frame.
            Actor_Enemy& enemy = static_cast<Actor_Enemy&>(*entity);
            // The test for a negative id must precede the cast, which would turn it into a huge
            // index. A shape that refuses the hit is dropped before the table, so it cannot
            // replace an accepted shape of the same enemy.
            const s32 id = object.Get_Id();
            if (id < 0 || !enemy.Accept_Hit(static_cast<u32>(id), Get_Hit_Pos(object, true), t))
                continue;
        }
        // Leaving the loop here drops the newcomer and the overlaps after it; the entities already
        // gathered are still struck below.
        if (!m_hit_table.Add(entity->Get_Obj_Id(), entity, &object)) {
            JQZ_LOG_ERROR("Hit_Pass: more than %u entities in one hit box", Player_Hit_Table::capacity);
            break;
        }
    }
    // The hits may post events and pause us, never change the overlaps: the table stays valid.
    for (u32 i = 0; i < m_hit_table.Size(); ++i) {
        const Player_Hit_Table::Entry& entry = m_hit_table[i];
        if (entry.entity->Get_Obj_Type() == entity_type_enemy)
            Hit_Enemy(static_cast<Actor_Enemy&>(*entry.entity), *entry.object, result);
        else
            Hit_Entity(*entry.entity, result);
    }
}

void Player_Actor::Hit_Enemy(Actor_Enemy& enemy, Collision_Object& object, Player_Hit_Result& result)
{
    const u32 t = Get_Cur_Attack_Type();
    const Actor_Def& def = enemy.Get_Def();
    const s32 id = object.Get_Id();
    // The id indexes the definition's shapes, so it is checked at both ends before use.
    if (id < 0 || static_cast<u32>(id) >= def.collisions.Size())
        return;
    const Collision_Info& shape = def.collisions[static_cast<u32>(id)];
    const bool airborne = !Get_Mover_Result().on_ground;
    Enemy_Hit_Case hit_case;
    hit_case.type = t;
    hit_case.part_align = enemy.Get_Col_Obj_Align(static_cast<u32>(id));
    hit_case.enemy_align = enemy.Get_Flow_Align();
    hit_case.player_align = m_flow_align;
    hit_case.same_flow = m_vitals.Get_Same_Flow();
    hit_case.enemy_health = enemy.Get_Health();
    hit_case.mortal = static_cast<s32>(def.health) != 0;
    // Judging comes first because the strength is asked for with the verdict's polarity, and
    // because the lethal test in the second call reads the immunity set by the first.
    Enemy_Hit hit = Judge_Enemy_Hit(shape, hit_case);
    Deal_Enemy_Hit(hit, shape, hit_case, Get_Attack_Strength(hit.strong, t, def.enemy_type));
    const bool immune = hit.immune, shield_break = hit.shield_break, reflected = hit.reflected;
    const bool strong = hit.strong, lethal = hit.lethal, blocked = hit.blocked;
    const float damage = hit.damage;
    result.m_hit_pos = Get_Hit_Pos(object, true);
    // The beam can overlap the same enemy pass after pass. Until the enemy's cooldown runs out
    // such a hit is only reported as blocked: no damage, sound or score follows.
    if (t == special_attack_focus_beam && !enemy.Hit_Cooldown_Expired()) {
        result.m_kind = Player_Hit_Result::kind_blocked;
        return;
    }
    // A reflecting shape takes no damage from this hit. The character loses one point instead,
    // unless its invincible blink is running, and the pass is not registered by it, so no stop,
    // rumble or score follows.
    if (reflected) {
        if (m_blink.Get_Kind() != blink_invincible) {
            Damage_Info self = Default_Damage_Info();
            self.m_damage = 1.0f;
            self.m_damage_type = Player_Vitals::damage_reflected;
            Post_Damage(self);
        }
        return;
    }
    if (blocked)
        result.m_kind = Player_Hit_Result::kind_blocked;
    if (lethal) {
        if (def.actor_type_md5 != Hits_Names().mine) {
            if (t == special_attack_focus_beam)
                ++m_beam_kill_count;
            // The counter rises only for kills made at low health, since the second operand is
            // skipped otherwise. Testing for equality asks for the achievement on the twentieth
            // such kill and not again on later ones. Mines count for neither this nor the beam's
            // tally.
            if (m_health < 1.1f && ++m_low_health_kills == 20)
                Unlock_Achievement(achievement_survivor);
        }
        Start_Camera_Shake(0.1f, 0.3f);
        result.m_hit_pause = 1;
    }
    // Each enemy costs the slide a fifth of its speed: 10 becomes 8, then 6.4. This precedes
    // Send_Damage, so the push given to the enemy is computed from the slowed speed.
    if (t == special_move_ground_slide)
        m_velocity.x *= 0.8f;
    Send_Damage(enemy, object, damage, lethal, immune, reflected);
    // Without either flow ability polarity means nothing to the player yet, so an unblocked hit
    // gets a neutral sound instead of the strong or weak one.
    const bool flow = Has_Ability(Player_Ability::at_light_flow) || Has_Ability(Player_Ability::at_dark_flow);
    if (t == special_attack_charge)
        Play_Audio_Event(Sound_Charged_Hit);
    else if (blocked)
        Play_Audio_Event(Sound_Blocked);
    else if (!flow)
        Play_Audio_Event(Sound_No_Flow);
    else if (strong)
        Play_Audio_Event(Has_Turbo_Weapon() ? Sound_Strong_Turbo : (m_index == 1 ? Sound_Strong_P1 : Sound_Strong_P0));
    else
        Play_Audio_Event(Sound_Weak);
    // The bounce, the stop and the rumble belong to the pass and not to each enemy: the first
    // registered hit triggers them, and later enemies in the same box add only their damage, sound
    // and score.
    if (!result.m_registered) {
        // The blade's trail catches up to the moment of the first hit.
        Advance_Sword_Trail();
        // A stomp or slide goes on only through a strong, unblocked hit on a shape without
        // knockback; anything else throws the character into the hit state.
        const bool stomp_or_slide = (t & Stomp_Or_Slide_Mask) != 0;
        if ((stomp_or_slide && !strong) || (t == special_move_ground_slide && blocked) ||
            (stomp_or_slide && (shape.do_knockback || blocked)))
            Bounce_Off();
        const bool beam = t == special_attack_focus_beam;
        const bool heavy_block = blocked && (t == special_attack_charge || t == special_attack_smite);
        // A running pause is not restarted. The beam never stops the character, and a blocked hit
        // does so only for the charged attack and the smite. A grounded kill, for example, pauses
        // 0.2 seconds, an airborne one 0.12 and a blocked smite 0.08.
        if (!m_is_paused && ((!blocked && !beam) || heavy_block)) {
            Hit_Stop_Case stop_case;
            stop_case.heavy_block = heavy_block;
            stop_case.airborne = airborne;
            stop_case.hit_pause = result.m_hit_pause != 0;
            stop_case.big = strong && !enemy.Is_Stunned() && def.enemy_type < 2;
            stop_case.strong = strong;
            stop_case.immune_shield_break = immune && shield_break;
            stop_case.short_stop_kind = (t & Strong_Short_Stop_Mask) == 0;
            const float stop = Hit_Stop_Time(stop_case);
            Pause(stop);
        }
        Play_Rumble(0.5f, 0.05f);
        result.m_registered = 1;
        result.m_strong = strong ? 1 : 0;
        if (!blocked)
            result.m_kind = Player_Hit_Result::kind_damaged;
    }
    // A strong hit in the air holds the character up for the next one. The vertical speed is
    // raised to at least 4, so a fall at -6 becomes 4 while a rise at 7 stays 7.
    if (airborne && strong) {
        if (def.enemy_type == 2 || def.enemy_type == 3 || (enemy.Get_Move_Mode() == 2 && !lethal))
            m_velocity.x = 0.0f;
        if (Is_Melee_Attack(t))
            m_velocity.y = std::max(m_velocity.y, 4.0f);
    }
    // The kind is shared by the whole pass, so this looks at the result so far and not just at
    // this enemy's verdict.
    if (m_vitals.Get_Same_Flow() && result.m_kind == Player_Hit_Result::kind_damaged && def.give_hit_points)
        Score_Hit(enemy, t, strong, lethal, result.m_hit_pos);
}

void Player_Actor::Bounce_Off()
{
    const u32 t = Get_Cur_Attack_Type();
    const bool along = std::fabs(m_input.Get_State().input_x) > g_input_dead_zone &&
                       Hits_Sign(m_input.Get_State().input_x) == static_cast<float>(m_facing_dir);
    // The bounce is noted as going along only for a stomp with the stick held towards the facing;
    // for a slide the flag is false whatever the stick does. It is noted before the hit state is
    // requested.
    m_vitals.Note_Bounce(t == special_move_ground_stomp && along);
    m_states->Set_Next_State(Player_States::State_Hit);
}

void Player_Actor::Hit_Entity(Entity_Base& entity, Player_Hit_Result& result)
{
    const u32 t = Get_Cur_Attack_Type();
    const bool strong = Is_Strong_Entity_Hit(t, entity.Get_Flow_Align(), m_flow_align);
    const float damage = Get_Attack_Strength(strong, t, 0);
    const bool lethal = Is_Lethal_Entity_Hit(entity.Get_Health(), damage);
    result.m_hit_pos = entity.Get_Position();
    if (t == special_attack_focus_beam && !entity.Hit_Cooldown_Expired()) {
        result.m_kind = Player_Hit_Result::kind_blocked;
        return;
    }
    // Other entities take damage from a strong hit alone; a weak one still gets its pause, effect
    // and sound below. The damage is posted straight to the entity, where enemies are reached
    // through an event.
    if (strong) {
        Damage_Info info = Default_Damage_Info();
        info.m_damage = damage;
        info.m_attacker_id = static_cast<s32>(m_index);
        info.m_damage_type = 8;
        info.m_attack_type = static_cast<s32>(t);
        const bool special_power =
            t == special_attack_smite || t == special_attack_focus_beam || t == special_attack_charge;
        // An uppercut pushes straight up with no sideways part. The other attacks push along the
        // facing, harder for the smite, the beam and the charged attack.
        info.m_attack_impulse =
            t == attack_uppercut
                ? Vec2{0.0f, 4.0f}
                : Vec2{static_cast<float>(m_facing_dir) * g_player_attack_physical_power *
                           (special_power ? g_player_attack_special_power_mul : 1.0f),
                       0.0f};
        info.m_attacker_pos = Get_Center_Pos();
        entity.Post_Damage(info);
    }
    // The entity itself sets how long the character stops; Hit_Stop_Time is not used here. An
    // interval of zero means no stop.
    const float interval = entity.Get_Hit_Interval();
    if (interval > 0.0f && !m_is_paused)
        Pause(interval);
    const s32 type = entity.Get_Obj_Type();
    if ((t & melee_mask) != 0 && type != Type_Switch && type != Hits_Type_Collectable) {
        Combat_Effects::Spawn(m_level, strong ? Effect_Melee_Strong : Effect_Melee_Weak,
                              {m_position.x + static_cast<float>(m_facing_dir) * 1.8f, m_position.y + 1.1f}, 0.0f);
        Play_Audio_Event(strong ? Sound_Strong_P0 : Sound_Weak);
    }
    // Entities outside these three types are finished here: they never register in the result,
    // bounce the character or score.
    if (type != Hits_Type_Collectable && type != Type_Shake_Generator && type != Type_Chaos_Node)
        return;
    // Something that survives stops the character in the air and lifts a melee attacker; something
    // destroyed lets it fly on through.
    if (!Get_Mover_Result().on_ground && !lethal) {
        m_velocity.x = 0.0f;
        if (Is_Melee_Attack(t))
            m_velocity.y = std::max(m_velocity.y, 4.0f);
    }
    if ((t & Stomp_Or_Slide_Mask) != 0)
        Bounce_Off();
    result.m_registered = 1;
    result.m_kind = Player_Hit_Result::kind_damaged;
    // An entity worth no points for either a hit or a kill is kept out of Score_Hit, and so out of
    // the kill and aligned-hit counts too.
    if (entity.Get_Hit_Score() > 0 || entity.Get_Kill_Score(t) > 0)
        Score_Hit(entity, t, strong, lethal, result.m_hit_pos);
}

void Player_Actor::Send_Damage(Actor_Enemy& enemy, const Collision_Object& object, float damage, bool lethal,
                               bool immune, bool reflected)
{
    const u32 t = Get_Cur_Attack_Type();
    Entity_Damage_Event event;
    event.m_obj_type = enemy.Get_Obj_Type();
    event.m_obj_id = enemy.Get_Obj_Id();
    Damage_Info& info = event.m_info;
    info = Default_Damage_Info();
    info.m_damage = damage;
    info.m_attacker_id = static_cast<s32>(m_index);
    // The sign points from the enemy to the character: 1 when the character stands to the right,
    // -1 to the left, 0 at the same x.
    info.m_attack_dir = Hits_Sign(m_position.x - enemy.Get_Position().x);
    // The second and third slash are reported as the first, so the receiver sees one kind of
    // slash.
    info.m_attack_type = static_cast<s32>(t == attack_slash_2 || t == attack_slash_3 ? attack_slash_1 : t);
    info.m_damage_type = 8;
    info.m_col_obj_id = object.Get_Id();
    info.m_hit_pos = Get_Hit_Pos(object, false);
    const float vx = std::fabs(m_velocity.x);
    // The first matching case sets the speed, so a slow slide keeps its weak push even when it
    // kills: at 5 it gives 2.5, at 3 the floor of 2. A kill otherwise gives 13. A moving attacker
    // gives its own speed or three times the stick, whichever is larger, times 1.11: 10 becomes
    // 11.1. A standing one gives 0.
    float s;
    if (t == special_move_ground_slide && vx < 7.0f)
        s = std::max(0.5f * vx, 2.0f);
    else if (lethal)
        s = 13.0f;
    else if (vx > 0.0f)
        s = std::max(vx, 3.0f * std::fabs(m_input.Get_State().input_x)) * 1.11f;
    else
        s = 0.0f;
    info.m_attack_vel = {s, m_velocity.y};
    info.m_attack_impulse = {static_cast<float>(m_facing_dir) + m_velocity.x, m_velocity.y};
    // With the flow rules off the damage carries the enemy's own alignment. Otherwise an attack
    // that ignores polarity is marked 3, and the rest carry the character's.
    if (reflected || !m_vitals.Get_Same_Flow())
        info.m_flow_align = enemy.Get_Flow_Align();
    else if ((t & any_align_mask) != 0)
        info.m_flow_align = 3;
    else
        info.m_flow_align = m_flow_align;
    info.m_shielded_hit = immune ? 1 : 0;
    info.m_attacker_pos = m_position;
    Post_Local(m_level, Event_Ids::entity_damage, &event, sizeof(event));
}

void Player_Actor::Score_Hit(Entity_Base& entity, u32 type, bool strong, bool lethal, const Vec2& position)
{
    const bool enemy = entity.Get_Obj_Type() == entity_type_enemy;
    // For enemies only the progress counters move here; with no sink no points are added by this
    // method.
    Score_Sink* score = enemy ? nullptr : Level_Score(m_level);
    const float dir = static_cast<float>(m_facing_dir);
    // A killing hit counts as a kill only and never also as an aligned hit. A weak hit that does
    // not kill changes nothing.
    if (lethal) {
        ++m_progress.m_level_kills;
        ++m_progress.m_total_kills;
        if (score != nullptr) {
            // A kill worth 100 gives 200 with a smite, but 100 with a slash or a slide.
            const s32 points = entity.Get_Kill_Score(type) * ((type & Special_Score_Mask) != 0 ? 2 : 1);
            score->Add_Score(m_index, points, 6, position.x, position.y, dir, true, true);
        }
    } else if (strong) {
        ++m_progress.m_level_aligned_hits;
        ++m_progress.m_total_aligned_hits;
        if (score != nullptr)
            score->Add_Score(m_index, entity.Get_Hit_Score(), 4, position.x, position.y, dir, true, true);
    }
}

// The charge meter and the special buttons -----------------------------------------------------------

void Player_Actor::Update_Charge(float dt)
{
    // Losing the permission or the ability empties the meter, so a charge cannot be stored through
    // a state that forbids it.
    if (!(m_controls->flags & Player_Control_Flags::Allow_Charge) || !Has_Ability(Player_Ability::at_charge_attack)) {
        m_charge_meter->Reset();
        return;
    }
    const bool held = m_input.Get_State().charge_held != 0;
    // The release is judged on the meter as the last update left it, before the meter is told that
    // the button is up. If specials are not allowed at that moment, the release starts no attack.
    if (!held && m_charge_meter->Is_Charged() && (m_controls->flags & Player_Control_Flags::Allow_Special))
        m_states->Set_Next_State(Player_States::State_Charge_Attack);
    m_charge_meter->Update(held, dt);
}

void Player_Actor::Update_Special_Buttons()
{
    // One button is considered per call, the lowest number first. If its move is too dear or not
    // yet learned, the others pressed with it are not tried.
    const Special_Button* row = m_input.Get_State().special_1_pressed   ? &c_special_buttons[0]
                                : m_input.Get_State().special_2_pressed ? &c_special_buttons[1]
                                : m_input.Get_State().special_3_pressed ? &c_special_buttons[2]
                                                                  : nullptr;
    if (row != nullptr && Get_Flow() >= Special_Cost(row->type) && Has_Ability(row->ability))
        m_states->Set_Next_State(row->state);
}

// Special moves -----------------------------------------------------------------------------------------

void Player_Actor::Place_Special_Box()
{
    if (!m_special_box)
        return;
    // The burst is a circle, and its size's x is the radius; the y is unused.
    if (m_cur_special_attack == special_attack_bullet_shield_atk)
        m_special_box->Set_Circle(m_special_size.x);
    else
        m_special_box->Set_Box_Size(m_special_size.x, m_special_size.y);
    // The box is moved before it is enabled, so it never becomes active at the place of an earlier
    // move.
    Special_Box_Follow();
    if (!m_special_box->Is_Enabled())
        m_special_box->Enable(this);
}

void Player_Actor::Special_Box_Follow()
{
    if (m_special_box)
        m_special_box->Set_Transform({m_position.x + m_special_offset.x, m_position.y + m_special_offset.y}, 0.0f);
}

void Player_Actor::Start_Special(u32 type)
{
    if (!Is_Special(type)) {
        JQZ_LOG_ERROR("Start_Special: %u is no special attack", type);
        return;
    }
    const u32 i = Type_Index(type) - 4;
    const float facing = static_cast<float>(m_facing_dir);
    // The type, size and offset are set before the switch because Place_Special_Box and
    // Refresh_Special_Effect read them from the members.
    m_cur_special_attack = type;
    m_special_size = c_special_boxes[i].size;
    m_special_offset = {c_special_boxes[i].offset.x * facing, c_special_boxes[i].offset.y};
    m_special_elapsed = 0.0f;
    // The character's own unpause: the end of its hit stop is announced.
    if (m_is_paused)
        Unpause();
    Refresh_Special_Effect();
    JQZ_LOG("Player %u: special move %s", m_index, Special_Name(type));
    const Vec2 centre = Get_Center_Pos();
    switch (type) {
    case special_attack_smite:
        // The smite rushes forward only when the stick agrees with the facing, at up to 11 for a
        // full stick. A stick held the other way turns the character without the rush.
        if (std::fabs(m_input.Get_State().input_x) > g_input_action_zone) {
            if (Hits_Sign(m_input.Get_State().input_x) == facing)
                m_velocity.x = m_input.Get_State().input_x * 11.0f;
            Update_Facing(m_input.Get_State().input_x, true);
        }
        m_sword_alpha = 1.0f;
        m_smite_glow = 1.0f;
        Play_Audio_Event(Sound_Smite);
        Place_Special_Box();
        Set_Flow(Get_Flow() - g_special_atk_cost_smite);
        Post_Anim_Event(Hits_Names().smite);
        break;
    case special_attack_bullet_shield:
        Play_Audio_Event(Sound_Shield);
        m_absorber->Start(m_level, centre);
        // The old loop is stopped before its handle is overwritten; afterwards nothing here could
        // stop it.
        m_shield_loop.Stop();
        m_shield_loop = Play_Audio_Event(Sound_Shield_Loop);
        m_shield_loop.Set_Volume(1.0f);
        m_charge_meter->Reset();
        Start_Screen_Effect(Hits_Names().screen_shield);
        break;
    case special_attack_focus_beam:
        m_beam->Start({m_input.Get_State().input_x, m_input.Get_State().input_y});
        Set_Flow(Get_Flow() - g_special_atk_cost_beam);
        m_velocity = {0.0f, 0.0f};
        m_charge_meter->Reset();
        // The tally starts at zero for each beam, so End_Special judges a single shot.
        m_beam_kill_count = 0;
        Start_Screen_Effect(Hits_Names().screen_beam);
        break;
    case special_attack_charge:
        Post_Anim_Event(Hits_Names().charged);
        Play_Audio_Event(Sound_Charged);
        // After a wall jump the facing is kept, whatever the stick says. The turn comes before the
        // effect and the velocity because both are aimed by the facing. No box is placed yet:
        // Update_Special waits for the animation's blow.
        if (m_states->Get_Prev_State_Id() != Player_States::State_Wall_Jump)
            Update_Facing(m_input.Get_State().input_x, true);
        Combat_Effects::Spawn(m_level, m_flow_align == Flow_Align::DARK ? Effect_Charged_Dark : Effect_Charged_Light, centre,
                              m_facing_dir == -1 ? Hits_Pi : 0.0f);
        m_charge_meter->Reset();
        m_velocity = {static_cast<float>(m_facing_dir) * 20.0f, 0.0f};
        Start_Screen_Effect(Hits_Names().screen_charged);
        break;
    case special_attack_bullet_shield_atk: {
        Play_Audio_Event(Sound_Burst);
        Combat_Effects::Spawn(m_level, m_absorber->Get_Progress() >= 1.0f ? Effect_Burst_Full : Effect_Burst_Part, centre, 0.0f);
        m_special_offset = {0.0f, 0.0f};
        Place_Special_Box();
        if (Bullet_Manager* bullets = Level_Bullets(m_level))
            bullets->Kill_Bullets(Bullet_Manager::kill_live_bullets);
        Set_Flow(Get_Flow() - g_special_atk_cost_bullet_absorb);
        break;
    }
    case special_move_ground_stomp:
        Place_Special_Box();
        Play_Audio_Event(Sound_Stomp);
        break;
    case special_move_stomp_impact:
        Combat_Effects::Spawn(m_level, m_flow_align == Flow_Align::DARK    ? Effect_Impact_Dark
                              : m_flow_align == Flow_Align::LIGHT ? Effect_Impact_Light
                                                                  : Effect_Impact_Neutral,
                              m_position, 0.0f);
        Start_Camera_Shake(0.8f, 0.2f);
        Play_Rumble(0.5f, 0.17f);
        Place_Special_Box();
        break;
    case special_move_ground_slide:
        Place_Special_Box();
        break;
    case special_move_power_dash:
        m_special_size = {1.0f, 2.0f};
        // The dash's direction is read from the velocity, which must therefore be set before this
        // start. Upwards the box sits 1.5 above the position, downwards at the position itself,
        // and sideways 1.5 ahead and 0.8 up.
        if (m_velocity.x == 0.0f)
            m_special_offset = {0.0f, m_velocity.y > 0.0f ? 1.5f : 0.0f};
        else
            m_special_offset = {facing * 1.5f, 0.8f};
        Place_Special_Box();
        m_charge_meter->Reset();
        break;
    default:
        break;
    }
}

void Player_Actor::End_Special()
{
    // The running type chooses the clean-up and is cleared only after it. Enemies are pushed out
    // last, when no special is current any more.
    const u32 type = m_cur_special_attack;
    switch (type) {
    case special_attack_smite:
        if (m_special_box)
            m_special_box->Disable();
        m_sword_alpha = 0.0f;
        m_smite_glow = 0.0f;
        break;
    case special_attack_bullet_shield:
        m_shield_loop.Stop();
        // The absorber is asked before it is stopped. If the shield ends early, the bullets it has
        // caught are removed with it.
        if (!m_absorber->Is_Done())
            if (Bullet_Manager* bullets = Level_Bullets(m_level))
                bullets->Kill_Bullets(Bullet_Manager::kill_caught_bullets);
        m_absorber->Stop();
        break;
    case special_attack_focus_beam:
        if (!m_beam->Is_Finished())
            m_beam->Stop();
        if (Is_Local_Player()) {
            JQZ_LOG("Beam shot kills: %u", m_beam_kill_count);
            // The achievement takes at least six kills within one beam.
            if (m_beam_kill_count > 5)
                Unlock_Achievement(achievement_overkill);
        }
        break;
    case special_attack_bullet_shield_atk:
        if (m_special_box)
            m_special_box->Disable();
        m_gfx.Get_Hit_Flash().Set_Relative_Scale(g_bullet_shield_scale);
        break;
    default:
        if (m_special_box)
            m_special_box->Disable();
        break;
    }
    Combat_Effects::Stop(m_special_effect);
    m_cur_special_attack = attack_type_none;
    Push_Out_Of_Enemies(true);
}

void Player_Actor::Start_Screen_Effect(u32 effect_id)
{
    // The picture is this machine's: only its own player's moves change it.
    if (Is_Local_Player() && m_level != nullptr && m_level->effects != nullptr)
        m_level->effects->Start_Effect(effect_id);
}

void Player_Actor::Refresh_Special_Effect()
{
    const u32 t = m_cur_special_attack;
    u32 resource = 0;
    // Light, dark and neutral are columns 0, 1 and 2, subtracted from the last effect of each
    // group: a stomp or dash shows 85, 84 or 83, a slide 88, 87 or 86. Other moves keep 0, which
    // only stops the previous effect.
    const u32 column = m_flow_align == Flow_Align::LIGHT ? 0 : (m_flow_align == Flow_Align::DARK ? 1 : 2);
    if (t == special_move_ground_stomp || t == special_move_power_dash)
        resource = 85 - column;
    else if (t == special_move_ground_slide)
        resource = 88 - column;
    Combat_Effects::Stop(m_special_effect);
    if (resource != 0)
        Combat_Effects::Start(m_level, m_special_effect, resource, m_position, 0.0f);
}

void Player_Actor::Update_Special(float dt)
{
    const u32 t = m_cur_special_attack;
    if (t == attack_type_none)
        return;
    m_special_elapsed += dt;
    // Read once at the top, so a box placed or disabled during this update is treated as such only
    // from the next one.
    const bool enabled = m_special_box && m_special_box->Is_Enabled();
    const float facing = static_cast<float>(m_facing_dir);
    switch (t) {
    case special_attack_smite:
        // The smite's box is live until 0.15 seconds. If it is off between 0.11 and 0.15 it is
        // placed again; as that window closes when the switching off begins, it cannot return
        // later in the same smite.
        if (enabled) {
            Special_Box_Follow();
            if (m_special_elapsed > 0.15f)
                m_special_box->Disable();
        } else if (m_special_box && m_special_elapsed > 0.11f && m_special_elapsed < 0.15f) {
            Place_Special_Box();
        }
        m_smite_glow = 1.0f - std::min(1.0f, m_special_elapsed / 0.6f);
        break;
    case special_attack_bullet_shield:
        m_absorber->Update(Get_Center_Pos(), dt);
        break;
    case special_attack_focus_beam:
        m_beam->Update({m_input.Get_State().input_x, m_input.Get_State().input_y}, dt);
        break;
    case special_attack_charge:
        if (enabled)
            Special_Box_Follow();
        // The animation decides when the blow lands. The box then goes half its width ahead, 1
        // unit for a width of 2, and the clock restarts so that the 0.18 seconds count from the
        // blow and not from the start of the move.
        if (!enabled && Has_Anim_Event(Hits_Names().charged_blow)) {
            m_special_offset.x = facing * m_special_size.x * 0.5f;
            Place_Special_Box();
            m_special_elapsed = 0.0f;
        } else if (enabled && m_special_elapsed > 0.18f) {
            m_special_box->Disable();
        }
        break;
    case special_attack_bullet_shield_atk:
        if (enabled) {
            // The burst grows by 50 units a second from its starting radius: from 3 it reaches 8
            // after 0.1 seconds. Past 0.2 seconds the box is switched off and the flash gets its
            // usual scale back.
            m_special_box->Set_Circle(m_special_size.x + 50.0f * m_special_elapsed);
            if (m_special_elapsed > 0.2f) {
                m_special_box->Disable();
                m_gfx.Get_Hit_Flash().Set_Relative_Scale(g_bullet_shield_scale);
            }
        }
        break;
    case special_move_stomp_impact:
        Special_Box_Follow();
        if (enabled && m_special_elapsed > 0.3f)
            m_special_box->Disable();
        break;
    case special_move_ground_slide:
        Special_Box_Follow();
        Combat_Effects::Place(m_special_effect, m_position, facing < 0.0f ? Hits_Pi : 0.0f);
        break;
    case special_move_power_dash: {
        const Vec2 v = m_power_dash_vector;
        Vec2 at = m_position;
        if (v.x == 0.0f)
            at.y += v.y > 0.0f ? (Is_Super_Launch() ? 2.0f : 3.3f) : 0.0f;
        else
            at = {at.x + facing * 3.0f, at.y + 0.7f};
        const bool zero = v.x == 0.0f && v.y == 0.0f;
        // The angle is measured from straight up and negated: up gives 0, right minus a quarter
        // turn, left plus a quarter turn. A zero vector is given 0 explicitly.
        Combat_Effects::Place(m_special_effect, at, zero ? 0.0f : -std::atan2(v.x, v.y));
        Special_Box_Follow();
        break;
    }
    default:
        Special_Box_Follow();
        break;
    }
}

void Player_Actor::Power_Dash_Aim()
{
    // The running move is ended first so that its box, sounds and effect do not carry over into
    // the dash.
    if (m_cur_special_attack != attack_type_none)
        End_Special();
    m_velocity = {0.0f, 0.0f};
    const float x = m_input.Get_State().input_x, y = m_input.Get_State().input_y;
    // Each axis becomes 0 or a full 32 in its direction, so how far the stick is pushed past the
    // dead zone does not change the dash's speed.
    Vec2 v = {std::fabs(x) > g_input_dead_zone ? 32.0f * Hits_Sign(x) : 0.0f,
              std::fabs(y) > g_input_dead_zone ? 32.0f * Hits_Sign(y) : 0.0f};
    // The facing is taken before one axis is dropped, so a mostly vertical dash still turns the
    // character towards the stick.
    if (v.x != 0.0f)
        Set_Facing_Dir(v.x > 0.0f ? 1 : -1);
    // The flag stays cleared when this method returns; turning the mover's physics on again is
    // left to whoever ends the dash.
    m_controls->flags &= ~static_cast<u32>(Player_Control_Flags::Mover_Physics);
    // The stronger axis wins and a tie goes to the vertical: a stick at 0.7, 0.7 gives 0, 32, and
    // one at 0.9, 0.3 gives 32, 0. A stick at rest dashes straight up.
    if (std::fabs(x) <= std::fabs(y))
        v.x = 0.0f;
    else
        v.y = 0.0f;
    if (v.x == 0.0f && v.y == 0.0f)
        v = {0.0f, 32.0f};
    m_power_dash_vector = v;
}

void Player_Actor::Show_Absorb_At(const Vec2& point)
{
    m_absorb_point = point;
    m_gfx.Get_Hit_Flash().Trigger(point);
}

void Player_Actor::Stop_Rumble()
{
    // Every rumble of this machine's controls is stopped at once, so a player who is not local
    // must not get that far.
    if (!Is_Local_Player())
        return;
    if (Tessery_Controls* controls = Tessery_Controls::Instance())
        controls->Stop_All_Rumble();
}
