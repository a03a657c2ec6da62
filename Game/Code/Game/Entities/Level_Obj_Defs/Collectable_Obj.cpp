// Collectable_Obj: motion, expiry, taking, breaking health packs and the level's pickup statistics.
#include "Game/Entities/Level_Obj_Defs/Collectable_Obj.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Game/Collision/Collision_Groups.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Enemy_Movers.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Level_Obj_Defs/Level_Obj_Support.h"
#include "Game/Entities/Level_Obj_Defs/Player_Meeting_Log.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Player/Player_Events.h"
#include "Events/Event_Manager.h"
#include "Game/Entities/Actors/Static_Attributes.h"
#include "Game/World/Particle_Manager.h"
#include "K_Olva/Mtx44.h"
#include "Util/Fast_Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;


namespace {

// Per kind: the five game variables of its scene, effects and sounds.
struct Kind_Ids {
    // Pointers are kept instead of the ids themselves, so Initialize reads each variable when an
    // object starts and takes the value it holds then. Copying the values here would freeze them
    // at static initialization.
    const u32* proto;
    const u32* collect_pfx;
    const u32* collect_sfx;
    const u32* normal_pfx;
    const u32* looping_sfx;
};

// Pastes the kind's name into five variable names, so coin yields g_collectable_coin_proto_id and
// its four siblings. The order of the addresses has to match the members of Kind_Ids, because all
// of them have the same type and a swap would still compile.
#define TESSERY_KIND_IDS(name)                                                                              \
    {&g_collectable_##name##_proto_id, &g_collectable_##name##_collect_pfx, &g_collectable_##name##_collect_sfx, \
     &g_collectable_##name##_normal_pfx, &g_collectable_##name##_looping_sfx}

// Indexed directly by kind, so the row order is the numbering: small_coin is 0, health_pack 3, and
// the boss keys 6 to 10. A row left out at the end would be filled with null pointers, which
// Initialize dereferences.
const Kind_Ids k_Kind_Ids[Collectable_Obj::kind_count] = {
    TESSERY_KIND_IDS(small_coin),     TESSERY_KIND_IDS(coin),           TESSERY_KIND_IDS(multiplier),
    TESSERY_KIND_IDS(health_pack),    TESSERY_KIND_IDS(flow_pickup),    TESSERY_KIND_IDS(meta),
    TESSERY_KIND_IDS(boss_key_golem), TESSERY_KIND_IDS(boss_key_shaman), TESSERY_KIND_IDS(boss_key_spider),
    TESSERY_KIND_IDS(boss_key_dragon), TESSERY_KIND_IDS(boss_key_chaos),
};
#undef TESSERY_KIND_IDS

// Parallel to k_Kind_Ids: kind 2 gives tip 66, kinds 3 and 4 share tip 2, and the keys 6 to 10
// give 12 to 16. A new kind needs an entry in both tables.
const s32 k_Tip_Ids[Collectable_Obj::kind_count] = {18, 18, 66, 2, 2, 17, 12, 13, 14, 15, 16};

// Shown when a player at full health touches a health pack.
constexpr s32 k_Untaken_Health_Tip = 67;
// These numbers are also used as range limits: kinds up to kind_multiplier expire, kinds up to
// kind_health_pack can drop and bounce, and kinds from kind_first_key on are treated as boss keys.
// Renumbering a kind can therefore change its behaviour without any error.
constexpr s32 kind_small_coin = 0;
constexpr s32 kind_multiplier = 2;
constexpr s32 kind_health_pack = 3;
constexpr s32 kind_first_key = 6;
// The boss key's item that the collecting player marks.
constexpr u32 boss_key_item = 20;
// Attack type of the smite; the sword attacks and the smite together.
constexpr u32 attack_smite = 16;
// Covers bits 0 to 4, so the smite (16, bit 4) passes the test in Can_Be_Hit while an attack type
// of 32 gives 0 and is refused.
constexpr u32 attack_sword_mask = 0x1F;

// Guards each index into the two kind tables and the level counters; a negative kind fails as well
// as one of 11 or more.
bool Valid_Kind(s32 kind) { return kind >= 0 && kind < Collectable_Obj::kind_count; }

Particle_Manager* Collectable_Particles(const Level_Services* level)
{
    return level != nullptr ? level->particles : nullptr;
}

bool Cutscene_Active(const Level_Services* level) { return level != nullptr && level->Is_Cutscene_Active(); }

} // namespace

void Collectable_Obj::Add_Level_Total(Level_Stats* stats, s32 kind, u32 count)
{
    // The kind is checked before the null test on stats, so a wrong kind is logged even when there
    // is nothing to count into.
    if (!Valid_Kind(kind)) {
        JQZ_LOG_ERROR("Collectable: kind %d is not 0 to 10; not counted in the level totals", kind);
        return;
    }
    if (stats == nullptr)
        return;
    stats->collectable_total[kind] += count;
    stats->collectable_sum += count;
}

s32 Collectable_Obj::Collectable_Tip_Id(s32 kind) { return Valid_Kind(kind) ? k_Tip_Ids[kind] : tip_none; }

// Creates the object through Spawn_Collectable_At, then throws it. With base velocity (4, 2),
// factor 0.5, spread 2, range 7 to 9, r1 = 0.75 and r2 = 0.5, x is 2 + 0.5 * 2 = 3 and y is 1 + 7
// + 1 = 9.
Collectable_Obj* Collectable_Obj::Spawn_Collectable(s32 kind, const Vec2& position, const Vec2& base_velocity,
                                                    float spread, float lowest, float highest, float factor,
                                                    bool countable)
{
    Collectable_Obj* collectable = Spawn_Collectable_At(kind, position, countable);
    Entity_Manager* entities = Get_Entity_Manager();
    if (collectable == nullptr || entities == nullptr)
        return collectable;
    // Both numbers come from the entity manager's shared sequence, first the one for x, then the
    // one for y. Swapping or adding a draw changes this throw and whatever is drawn after it; a
    // failed spawn draws nothing.
    const float r1 = entities->Get_Random().Next_Float();
    const float r2 = entities->Get_Random().Next_Float();
    collectable->Set_Velocity({base_velocity.x * factor + (2.0f * r1 - 1.0f) * spread,
                               r2 * (highest - lowest) + lowest + base_velocity.y * factor});
    return collectable;
}

Collectable_Obj* Collectable_Obj::Spawn_Collectable_At(s32 kind, const Vec2& position, bool countable)
{
    static const u32 definition_id = Generate_MiniMD5("collectable");
    Entity_Manager* entities = Get_Entity_Manager();
    if (entities == nullptr)
        return nullptr;
    Entity_Base* entity = entities->Create_Entity(definition_id, position, 0.0f, 0xFFFF);
    // The type is checked before the static_cast, so a definition that produces another kind of
    // entity ends as a null result instead of a wrongly typed pointer.
    Collectable_Obj* collectable = entity != nullptr && entity->Is_Obj_Type(type_id)
                                       ? static_cast<Collectable_Obj*>(entity)
                                       : nullptr;
    if (collectable == nullptr)
        return nullptr;
    // The kind has to be set before Initialize runs, because scene, effects, motion and shape are
    // chosen there. Until this call the member holds its default, 3, a health pack.
    collectable->Set_Kind(kind);
    collectable->Set_Countable(countable);
    return collectable;
}

Collectable_Obj::Collectable_Obj(u32 obj_id, const Vec2& position, float rotation)
    : Level_Obj_Entity(type_id, obj_id, position, rotation, 0), m_home(position)
{
    static const u32 item_type_id = Generate_MiniMD5("item_type");
    static const u32 countable_id = Generate_MiniMD5("is_countable");
    m_dyn_col_group = group_collectable;
    m_health = 3.0f;
    // Seeding with the object id gives neighbouring pickups different floating phases, yet the
    // same id starts at the same phase each time. The phase is part of the visited state, so it
    // has to be reproducible.
    Fast_Random random(obj_id);
    m_float_counter = random.Next_Float();
    m_accessor.Add_Int(item_type_id, &m_collectable_type);
    m_accessor.Add_Bool(countable_id, &is_countable);
}

Collectable_Obj::~Collectable_Obj()
{
    Stop_Normal_Effect();
    m_looping_sound.Stop();
}

void Collectable_Obj::Initialize()
{
    // Starts at scale 0; Update then grows it by 3 per second, so a target of 1 is reached after
    // about a third of a second.
    m_scale = {m_grow_scale, m_grow_scale};
    m_rotation = 0.0f;
    if (!Valid_Kind(m_collectable_type)) {
        // The level counters are indexed by kind: another kind would count past them.
        JQZ_LOG_ERROR("Collectable at (%.2f, %.2f): kind %d is not 0 to 10; definition refused", m_position.x,
                      m_position.y, m_collectable_type);
        m_available = false;
        Kill();
        return;
    }
    const Entity_Manager* entities = Get_Entity_Manager();
    // Objects created while the entity manager is not yet at runtime count as placed. Only these
    // enter the level total and, for the kinds that can drop, they float instead of falling; they
    // also never expire.
    m_placed = entities == nullptr || !entities->Is_Runtime();
    if (m_placed)
        Add_Level_Total(Level_Stats_Of(m_level), m_collectable_type, 1);

    const Kind_Ids& ids = k_Kind_Ids[m_collectable_type];
    m_collect_pfx = *ids.collect_pfx;
    m_collect_sfx = *ids.collect_sfx;
    m_normal_pfx = *ids.normal_pfx;
    m_looping_sfx = *ids.looping_sfx;
    // Runs before the shape is chosen below, since the circle is centred on the bounds of this
    // scene.
    Create_Protoscene(*ids.proto, nullptr); // taken by touch: no solid body

    if (m_collectable_type == kind_small_coin)
        m_target_scale = g_small_coin_pickup_scale;
    // Coins, multipliers and health packs get a surface mover, seeded with the start position
    // because Update_Drop later copies the mover's location back into m_position.
    if (m_collectable_type <= kind_health_pack) {
        if (Collision_Manager* collision = Get_Collision_Manager()) {
            m_mover = collision->Create_Surface_Hugger();
            if (m_mover)
                m_mover->m_location = m_position;
        }
        // Only the default motion is replaced, so a motion set before Initialize is kept. A coin
        // spawned at runtime becomes dropped here; a placed one stays static and is turned to
        // floating further down.
        if (!m_placed && m_motion == motion_static)
            m_motion = motion_dropped;
        m_blink_visible = true;
        m_blink_timer = 0.0f;
        // Keeps a freshly thrown pickup from being taken at once: Can_Be_Collected waits until
        // m_age exceeds 0.4 s. Kinds above 3 keep a delay of 0 and can be taken immediately.
        m_pickup_delay = 0.4f;
        // Always treated as on screen, so dropped coins keep falling and expiring anywhere.
        m_view_radius = 1000000.0f;
    }
    if (m_motion == motion_static && m_collectable_type < kind_first_key)
        m_motion = motion_floating;
    if (m_collectable_type >= kind_first_key) {
        // The offset of 2.5 is half of the 5.0 passed here. Effect_Point adds the same offset, so
        // the key's effects appear at that height too.
        Set_Collision_Box_Size(1.0f, 5.0f);
        m_box_offset = {0.0f, 2.5f};
    } else {
        float radius = g_collectable_radius;
        // Written as a negated comparison so that a NaN radius is caught along with zero and
        // negative ones.
        if (!(radius > 0.0f)) {
            JQZ_LOG_ERROR("Collectable: \"collectable_radius\" %.2f is not above 0; 0.5 is used", radius);
            radius = 0.5f;
        }
        Set_Collision_Circle(radius);
        if (m_proto && m_proto->Has_Proto())
            m_box_offset = m_proto->Get_Bounds().Get_Center();
    }
    Entity_Base::Initialize();
}

bool Collectable_Obj::Can_Be_Collected() const
{
    // The delay of 0 is tested separately because m_age is still 0 before the first Update, and 0
    // > 0 would refuse the pickup.
    return m_is_active && m_alive && (m_pickup_delay == 0.0f || m_age > m_pickup_delay);
}

Vec2 Collectable_Obj::Effect_Point() const
{
    return {m_position.x + m_box_offset.x, m_position.y + m_box_offset.y};
}

// Expiry runs before any motion, so an object that has just expired is not moved or pulsed again.
// The sound position is set after the motion and therefore matches the new place.
void Collectable_Obj::Update(float dt)
{
    Level_Obj_Entity::Update(dt);
    m_age += dt;
    if (m_grow_scale < m_target_scale) {
        m_grow_scale = std::clamp(m_grow_scale + 3.0f * dt, 0.0f, m_target_scale);
        m_scale = {m_grow_scale, m_grow_scale};
        if (m_grow_scale >= m_target_scale)
            m_grown = true;
    }
    Update_Expiry(dt);
    if (!m_alive)
        return;
    if (m_motion == motion_dropped)
        Update_Drop(dt);
    else if (m_motion == motion_floating && !Has_Parent()) {
        // The position is computed from m_home each time, not accumulated, so it cannot drift. At
        // a counter of 0 the offset is (0, 0.2). At 0.7 per second, x repeats after about 9 s and
        // y after about 6 s. A parented pickup is left out, as this would overwrite its position.
        m_float_counter += 0.7f * dt;
        const float c = m_float_counter;
        m_position = {m_home.x + 0.2f * std::sin(c), m_home.y + 0.2f * std::cos(1.5f * c)};
    }
    if (m_collectable_type == kind_health_pack)
        Update_Heartbeat(dt);
    Update_Viewport_Box();
    m_looping_sound.Set_Position(m_position);
    // Second half of taking a boss key: Collect hid it and started 0.3 s, and only when that has
    // run out is the item marked for the collector and the object removed. Without level services
    // the key is removed unmarked.
    if (m_removing_boss_key) {
        m_removal_timer -= dt;
        if (m_removal_timer < 0.0f) {
            m_removing_boss_key = false;
            if (Level_Obj_Services* services = m_level != nullptr ? m_level->level_objects : nullptr)
                services->Mark_Player_Collected(m_collector_id, static_cast<s32>(boss_key_item));
            Kill();
        }
    }
}

void Collectable_Obj::Update_Expiry(float dt)
{
    // Only coins and multipliers made at runtime expire, and only after landing. During a cutscene
    // this returns early, but m_age keeps growing in Update, so a pickup whose lifetime passes
    // meanwhile goes on the first update afterwards.
    if (!m_landed || m_placed || m_collectable_type > kind_multiplier || Cutscene_Active(m_level))
        return;
    const float lifetime =
        m_collectable_type == kind_multiplier ? g_multiplier_pickup_lifetime : g_small_coin_pickup_lifetime;
    // Blinking starts at half the lifetime, counted from creation and not from landing: with a
    // lifetime of 10 s it begins after 5 s. Alpha flips between 1 and 0 whenever more than 0.06 s
    // have gathered.
    if (m_age > 0.5f * lifetime) {
        m_blink_timer += dt;
        if (m_blink_timer > 0.06f) {
            m_blink_timer = 0.0f;
            m_blink_visible = !m_blink_visible;
            if (m_proto) {
                const float multiply[4] = {1.0f, 1.0f, 1.0f, m_blink_visible ? 1.0f : 0.0f};
                const float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                m_proto->Set_Visibility_Colors(multiply, add);
            }
        }
    }
    if (m_age > lifetime) {
        // Shows the same burst as a taken pickup, but without sound, event or statistics, since
        // Collect is not involved.
        Level_Obj_Support::Fire_Particle(m_level, m_collect_pfx, Effect_Point());
        m_available = false;
        Kill();
    }
}

void Collectable_Obj::Update_Drop(float dt)
{
    m_velocity.y -= 17.0f * dt;
    const Vec2 step = {m_velocity.x * dt, m_velocity.y * dt};
    // Without a mover it falls freely, meets no surface and never sets m_landed, so it does not
    // expire either.
    if (!m_mover) {
        m_position = {m_position.x + step.x, m_position.y + step.y};
        return;
    }
    const Enemy_Mover_Hug_Surface::Surface_Result hit = m_mover->Find_Surface(step, 0.3f, {0.0f, 0.3f});
    const float speed = std::sqrt(m_velocity.x * m_velocity.x + m_velocity.y * m_velocity.y);
    if (hit.found && speed > 0.1f) {
        const Vec2 n = hit.normal;
        // Mirrors the velocity at the surface: with velocity (2, -6) and normal (0, 1), d is -6
        // and the result is (2, 6).
        const float d = m_velocity.x * n.x + m_velocity.y * n.y;
        m_velocity = {m_velocity.x - 2.0f * d * n.x, m_velocity.y - 2.0f * d * n.y};
        m_velocity.x *= 32.0f * dt;
        // Only ground-like surfaces can stop it; walls and ceilings just reflect. The motion stays
        // motion_dropped after landing, so gravity is added again in each update and this branch
        // brings the velocity back to zero while the ground is found.
        if (n.y > 0.5f) {
            m_velocity.y *= 32.0f * dt;
            if (std::fabs(m_velocity.y) < 1.5f) {
                m_velocity = {0.0f, 0.0f};
                m_landed = true;
            }
        }
    }
    m_position = m_mover->m_location;
}

void Collectable_Obj::Update_Heartbeat(float dt)
{
    // A beat is the positive half of a sine wave. At the default speed 5 it lasts pi / 5, about
    // 0.63 s, and the next follows after more than 0.5 s of waiting. The first negative value ends
    // the beat and is clamped to 0, so the pack never shrinks below its normal size.
    if (m_pulse.active) {
        m_pulse.phase += m_pulse.speed * dt;
        m_pulse.value = std::sin(m_pulse.phase);
        if (m_pulse.value < 0.0f) {
            m_pulse.value = 0.0f;
            m_pulse.wait = 0.0f;
            m_pulse.active = false;
        }
    } else {
        m_pulse.wait += dt;
        if (m_pulse.wait > m_pulse.interval) {
            m_pulse.active = true;
            m_pulse.phase = 0.0f;
        }
    }
    float scale;
    // After a hit the beat swells to 1.15 instead of 1.1. When the timer runs out, the default
    // pulse is restored, which also undoes the fast speed set by Apply_Damage.
    if (m_hit) {
        m_hit_timer -= dt;
        scale = 1.0f + 0.15f * m_pulse.value;
        if (m_hit_timer < 0.0f) {
            m_pulse = Pulse{};
            m_hit = false;
            scale = 1.0f;
        }
    } else {
        scale = 1.0f + 0.1f * m_pulse.value;
    }
    m_scale = {scale, scale};
}

void Collectable_Obj::Collect(u32 collector_id)
{
    m_collector_id = collector_id;
    // A second call, or one on a pickup already made unavailable, skips effects, event and
    // counting and goes straight to Kill.
    if (m_available) {
        Level_Obj_Support::Fire_Particle(m_level, m_collect_pfx, Effect_Point());
        if (m_event_id != 0)
            Send_Invoke_Event(m_event_id);
        Stop_Normal_Effect();
        Play_Sfx(m_collect_sfx);
        if (is_countable && m_level != nullptr)
            ++m_level->stats.collectable_taken[m_collectable_type];
        // A boss key stays alive but hidden so that Update can finish the removal. Its collision
        // box is released at once, because another Collect during the 0.3 s would reach Kill below
        // before the key is marked.
        if (m_collectable_type >= kind_first_key) {
            Set_Visible(false);
            m_removing_boss_key = true;
            m_removal_timer = 0.3f;
            Release_Collision_Box();
            m_collected = true;
            m_available = false;
            return;
        }
    }
    m_available = false;
    m_collected = true;
    Kill();
}

s32 Collectable_Obj::Offer_To_Player(u32 player_index, bool below_full_health)
{
    if (!Can_Be_Collected())
        return tip_none;
    // Refused before Collect, so the pack stays where it is and the player only gets the tip.
    if (m_collectable_type == kind_health_pack && !below_full_health)
        return k_Untaken_Health_Tip;
    const s32 kind = m_collectable_type;
    Collect(player_index);
    Log_Player_Meeting("collectable", m_obj_id, player_index, "takes it");
    const Collectable_Event event = {m_obj_id, player_index, static_cast<u32>(kind)};
    Post_Local_Game_Event(Event_Ids::collectable, &event, sizeof(event));
    Level_Obj_Services* services = m_level != nullptr ? m_level->level_objects : nullptr;
    // Coins tell nothing in story play; every other mode names them.
    if (kind <= 1 && (services == nullptr || services->Is_Story()))
        return tip_none;
    return Collectable_Tip_Id(kind);
}

void Collectable_Obj::Stop_Normal_Effect()
{
    if (m_normal_effect) {
        m_normal_effect->Stop();
        m_normal_effect = Ref_Ptr<JQZ_Ombrelite_Jul_2007::Particle_Effect_Instance>();
    }
}

void Collectable_Obj::Screen_Activate()
{
    Level_Obj_Entity::Screen_Activate();
    if (m_collected) {
        Set_Visible(false);
        return;
    }
    // An id of 0 means the kind has no such sound or effect. The check for an existing effect
    // keeps a repeated activation from spawning a second one; Screen_Deactivate drops it, so the
    // next activation creates it anew.
    if (m_looping_sfx != 0)
        m_looping_sound.Play(m_looping_sfx, true);
    Particle_Manager* particles = Collectable_Particles(m_level);
    if (particles != nullptr && m_normal_pfx != 0 && !m_normal_effect) {
        particles->Spawn_Attached_Current(m_normal_effect, m_normal_pfx, -1);
        if (m_normal_effect) {
            Mtx44 m = Mtx44::Identity();
            const Vec2 at = Effect_Point();
            // Elements 12 and 13 hold the x and y translation of the matrix.
            m.m[12] = at.x;
            m.m[13] = at.y;
            m_normal_effect->Set_Transform(m);
        }
    }
}

void Collectable_Obj::Screen_Deactivate()
{
    Stop_Normal_Effect();
    Level_Obj_Entity::Screen_Deactivate();
    m_looping_sound.Stop();
}

void Collectable_Obj::Visit_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Visit_State(visitor);
    // Where the recorder takes the values in place (the step hash, every coin each hashed step):
    // the same bytes as offered one by one below, written at once.
    if (u8* at = visitor.Extend_In_Place(9)) {
        const s32 collected = m_collected ? 1 : 0;
        std::memcpy(at, &collected, 4);
        at[4] = m_removing_boss_key ? 1 : 0;
        std::memcpy(at + 5, &m_float_counter, 4);
        return;
    }
    static const u32 collected_id = Generate_MiniMD5("m_collected");
    static const u32 removing_id = Generate_MiniMD5("m_removing_boss_key");
    static const u32 counter_id = Generate_MiniMD5("m_float_counter");
    Level_Obj_Support::Offer_Persistent(visitor, collected_id, m_collected);
    const u8 removing = m_removing_boss_key ? 1 : 0;
    visitor.Add_Deterministic(removing_id, &removing, 1);
    visitor.Add_Deterministic(counter_id, &m_float_counter, 4);
}

void Collectable_Obj::Restore_State(Entity_State_Visitor& visitor)
{
    Level_Obj_Entity::Restore_State(visitor);
    // Nothing changes unless the stored state was read and says collected. Then the pickup is
    // counted as taken again and removed without effects, sound or event, as the player took it
    // earlier.
    if (!Level_Obj_Support::Read_Persistent(visitor, m_collected) || !m_collected)
        return;
    if (Valid_Kind(m_collectable_type) && m_level != nullptr)
        ++m_level->stats.collectable_taken[m_collectable_type];
    m_available = false;
    Kill();
}

bool Collectable_Obj::Can_Be_Hit(u32, u32 attack_type)
{
    // Apply_Damage sets the timer to 0.4 s, so the next hit is accepted about 0.2 s later, once
    // Update_Heartbeat has counted it below 0.2.
    return m_collectable_type == kind_health_pack && (attack_type & attack_sword_mask) != 0 && m_grown &&
           m_hit_timer < 0.2f;
}

void Collectable_Obj::Apply_Damage(const Damage_Info& info)
{
    // From the starting health of 3, three sword hits or a smite and one sword hit bring it to 0.
    m_health -= static_cast<u32>(info.m_attack_type) == attack_smite ? 2.0f : 1.0f;
    m_hit = true;
    m_hit_timer = 0.4f;
    m_pulse = Pulse{};
    // At speed 50 a beat lasts about 0.06 s, and the interval of 0 starts the next one on the
    // following update, so the pack trembles until the hit timer ends.
    m_pulse.speed = 50.0f;
    m_pulse.interval = 0.0f;
    if (m_proto && m_proto->Get_Anim_Script() != nullptr)
        m_proto->Get_Anim_Script()->Set_Time_Scale((3.0f - m_health) * 2.0f);
    static const u32 hit_kill = Generate_MiniMD5("MeleeHitKill");
    Level_Obj_Support::Fire_Particle(m_level, hit_kill, {m_position.x, m_position.y + 0.8f});
}

void Collectable_Obj::On_Death(const Damage_Info& info)
{
    Level_Obj_Entity::On_Death(info);
    static const u32 used_pack = Generate_MiniMD5("PlayerUsedHealthPack");
    static const u32 heart_break = Generate_MiniMD5("fx_heart_break");
    Level_Obj_Support::Fire_Particle(m_level, used_pack, {m_position.x, m_position.y + 0.6f});
    Play_Sfx(heart_break);
    m_available = false;
    // The coins take half of the blow's impulse, plus up to 2 sideways and 7 to 9 upwards. They
    // are not countable, and being made at runtime they stay out of the level total too, so
    // breaking packs does not alter the statistics.
    for (u32 i = 0; i < g_broken_heart_coins; ++i)
        Spawn_Collectable(kind_small_coin, m_position, info.m_attack_impulse, 2.0f, 7.0f, 9.0f, 0.5f, false);
}
