// Bullet_Manager: spawning and ending barrages, the bullet pools, the step and the frame's queue.
#include "Game/Bullets/Gameplay/Bullet_Manager.h"

#include "Game/Bullets/Gameplay/Bullet_Absorber.h"
#include "Game/Collision/Collision_Manager.h"
#include "Game/Collision/Collision_Object.h"
#include "Game/Entities/Core/Entity_Base.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Core/Entity_Events.h"
#include "Game/Entities/Core/Level_Services.h"
#include "Game/Entities/Core/Player_Contact.h"
#include "Game/Entities/Core/Player_Roster.h"

#include "Core/Log.h"

#include <algorithm>
#include <cmath>

using namespace JQZ_ORVO;

namespace {

// Keeps the active barrages and the pools their bullets come from. A spawn request becomes a
// record that Add_Barrage turns into a recycled or new barrage with a fresh id. Update steps the
// barrages, retires the dead ones to a free list, starts the spawns queued meanwhile and then lets
// the absorber count. Render hands the graphics manager the draw list built up during the last
// Update, so it may run several times per step. Barrages are removed from the active list only in
// Update and the destructor; kills and events elsewhere only change their state.
constexpr u32 k_Reserved_Spawns = 32;
constexpr s32 k_Player_Type = 1;
constexpr s32 k_Manager_Enemy_Type = 54;
// "boss_spider": the enemy that bullets hurting no players may strike.
constexpr u32 k_Manager_Spider_Item = 0x8503D1C0;
// Damage type of a bullet striking an enemy.
constexpr u32 k_Enemy_Damage_Type = 8;

} // namespace

Bullet_Manager::Bullet_Manager(Collision_Manager* collision, u32 gfx_flag)
    : m_collision(collision), m_gfx(new Bullet_Gfx_Manager(gfx_flag))
{
    m_spawns.reserve(k_Reserved_Spawns);
    // Add_Barrage stops at this count, so the active list never outgrows this reservation and
    // never reallocates.
    m_active.reserve(max_barrages);
    JQZ_LOG("sizeof(Bullet_Entity) = %d, of which modifiers take %d", static_cast<int>(sizeof(Bullet_Entity)),
            static_cast<int>(sizeof(Bullet_Entity::Modifier) * Bullet_Entity::max_modifiers));
    JQZ_LOG("sizeof(Bullet_Frequent_Data) = %d", static_cast<int>(sizeof(Bullet_Frequent_Data)));
    const int total = static_cast<int>(sizeof(Bullet_Entity) * max_bullets);
    JQZ_LOG("Total mem for Bullet_Entities = %d (%dkb) ", total, total / 1024);
}

// The pools are declared after the barrage lists and would be destroyed before them, so bullets
// are given back and both lists emptied here, while the pools still exist.
Bullet_Manager::~Bullet_Manager()
{
    for (Owner_Ptr<Barrage_Inst>& barrage : m_active)
        barrage->Release_Bullets();
    m_active.clear();
    m_free.clear();
}

u32 Bullet_Manager::Spawn_Barrage(const Vec2& position, float direction, u32 def_id, s32 variant, bool root,
                                  const Entity_Base* owner, s32 align_request)
{
    Barrage_Spawn record;
    record.m_key = -1;
    record.m_position = position;
    record.m_direction = direction;
    record.m_def_id = def_id;
    record.m_variant = variant;
    record.m_root = root;
    record.m_align_request = align_request;
    if (owner != nullptr) {
        record.m_owner_id = owner->Get_Obj_Id();
        const s32 type = static_cast<s32>(owner->Get_Obj_Type());
        // Side 1 is a player's barrage, 0 an enemy's (type 54) and 2 that of any other owner. A
        // barrage without an owner also gets side 0, so only the owner id tells it from an
        // enemy's.
        record.m_owner_side = type == k_Player_Type ? 1 : type == k_Manager_Enemy_Type ? 0 : 2;
    } else {
        record.m_owner_id = 0xFFFFFFFFu;
        record.m_owner_side = 0;
    }
    return Add_Barrage(record);
}

// Reuses a retired barrage before allocating one. Returns no_barrage when the active list is full
// or Init refuses the record.
u32 Bullet_Manager::Add_Barrage(const Barrage_Spawn& record)
{
    if (m_active.size() >= max_barrages) {
        JQZ_LOG_ERROR("Bullet_Manager: %u barrages are active, barrage 0x%08X not started.", max_barrages, record.m_def_id);
        return no_barrage;
    }
    Owner_Ptr<Barrage_Inst> barrage;
    if (!m_free.empty()) {
        barrage = std::move(m_free.back());
        m_free.pop_back();
    } else {
        barrage = Owner_Ptr<Barrage_Inst>(new Barrage_Inst(*this));
    }
    const u32 id = m_next_id;
    // A refused barrage goes to the free list, and its id is not used up: if id 7 fails here, the
    // next attempt is given 7 again.
    if (!barrage->Init(id, record)) {
        m_free.push_back(std::move(barrage));
        return no_barrage;
    }
    ++m_next_id;
    m_active.push_back(std::move(barrage));
    return id;
}

Barrage_Inst* Bullet_Manager::Find_Barrage(u32 id) const
{
    for (const Owner_Ptr<Barrage_Inst>& barrage : m_active)
        if (barrage->Get_Id() == id)
            return barrage.Get();
    return nullptr;
}

// Barrages without a definition, and those of type beam_player or above, are skipped but still
// counted in the result. Killed barrages are counted too, since they stay listed until Update
// removes them.
u32 Bullet_Manager::Kill_Bullets(s32 mode)
{
    for (Owner_Ptr<Barrage_Inst>& barrage : m_active) {
        const Barrage_Def* def = barrage->Get_Def();
        if (def == nullptr || def->m_bullet_type >= Bullet_Type::beam_player)
            continue;
        if (mode == kill_barrages)
            barrage->Kill();
        else
            barrage->Kill_Bullets_Of_Mode(mode);
    }
    return static_cast<u32>(m_active.size());
}

Bullet_Ref Bullet_Manager::Spawn_Bullet()
{
    // Both pools are checked before either is touched, so a failure never leaves an entity taken
    // without its data.
    if (m_entities.Is_Full() || m_data.Is_Full()) {
        JQZ_LOG_ERROR("TOO MANY BULLETS. Bullet_Manager is out of bullet space, FAILING TO SPAWN BULLET.");
        return {nullptr, nullptr};
    }
    Bullet_Entity* entity = m_entities.Take();
    Bullet_Frequent_Data* data = m_data.Take();
    data->m_flags = 0x81;
    entity->m_data = data;
    return {entity, data};
}

void Bullet_Manager::Init_Bullet(Bullet_Entity& bullet, const Bullet_Template& tmpl)
{
    const bool outside = m_collision == nullptr || !m_collision->Point_In_Level(tmpl.m_position);
    bullet.Init(tmpl, *m_gfx, m_level_collision, outside);
    // Cleared before the early returns, so a bullet that is no beam, or a beam whose object could
    // not be made, ends up with none.
    bullet.Set_Collision_Object(nullptr);
    if (!bullet.Is_Beam() || m_collision == nullptr)
        return;
    // A beam's box: 1 x 1 under its start until its first step sizes it; its id names the owner.
    Ref_Ptr<Collision_Object> object = m_collision->Create_Object(group_beam, nullptr);
    if (!object)
        return;
    object->Set_Owner_Value(&bullet);
    object->Set_Box(1.0f, 1.0f, {0.0f, -0.5f});
    object->Enable();
    object->Set_Transform(tmpl.m_position, tmpl.m_direction);
    object->Set_Id(static_cast<s32>(tmpl.m_owner_id));
    bullet.Set_Collision_Object(object.Get());
}

// Ignores the null pair of a failed Spawn_Bullet. The kill and the beam release read the entity
// and its data, so both must come before the slots are given back.
void Bullet_Manager::Release_Bullet(const Bullet_Ref& bullet)
{
    if (bullet.m_entity == nullptr)
        return;
    if (bullet.m_data->Is_Alive())
        bullet.m_entity->Kill(Bullet_Status::removed, *this);
    m_gfx->Set_Beam_Flash(bullet.m_entity->m_beam_gfx);
    m_entities.Give_Back(bullet.m_entity);
    m_data.Give_Back(bullet.m_data);
}

void Bullet_Manager::Set_Counter_Target(Bullet_Absorber* absorber)
{
    m_absorber = absorber;
    if (m_absorber != nullptr)
        Absorber_Check();
}

// Needs a non-null m_absorber; both callers test it first. The barrages' counts are summed and
// reported in a single call.
void Bullet_Manager::Absorber_Check()
{
    u32 caught = 0;
    for (Owner_Ptr<Barrage_Inst>& barrage : m_active)
        caught += barrage->Count_For(*m_absorber);
    m_absorber->Add_To_Total(caught);
}

void Bullet_Manager::Queue_Spawn(const Barrage_Spawn& record) { m_spawns.push_back(record); }

void Bullet_Manager::Update(float dt)
{
    // Requests queued before this point are dropped; only those made during this step are started
    // below.
    m_spawns.clear();
    m_render_count = 0;
    m_render_warned = false;
    for (Owner_Ptr<Barrage_Inst>& barrage : m_active) {
        barrage->Step(dt);
        barrage->Update(dt);
    }
    for (size_t i = 0; i < m_active.size();) {
        if (m_active[i]->Is_Alive()) {
            ++i;
            continue;
        }
        // A local copy, because Post takes the payload by address.
        u32 id = m_active[i]->Get_Id();
        if (Event_Manager* events = Level_Events(m_level))
            events->Post(Event_Ids::barrage_death_notify, &id, sizeof id, 0x1);
        m_active[i]->Release_Bullets();
        // Filling the gap from the back avoids shifting the list but changes its order: with A and
        // C dead in [A, B, C], C moves to slot 0 and the list becomes [C, B]. The size test keeps
        // the last element from being moved onto itself.
        m_free.push_back(std::move(m_active[i]));
        // The last takes its place; it is examined at the next step.
        if (i + 1 != m_active.size())
            m_active[i] = std::move(m_active.back());
        m_active.pop_back();
        ++i;
    }
    // Started only now because Add_Barrage appends to m_active, which the loops above are still
    // walking. New barrages get their first step in the next Update.
    for (const Barrage_Spawn& record : m_spawns)
        Add_Barrage(record);
    m_spawns.clear();
    if (m_absorber != nullptr) {
        if (m_absorber->Is_Active())
            Absorber_Check();
        else
            m_absorber = nullptr;
    }
}

// The list is read but not emptied, so a second frame in the same step draws the same bullets. The
// new box affects only what later steps list.
void Bullet_Manager::Render(float dt, const View_Box& box)
{
    for (u32 i = 0; i < m_render_count; ++i)
        m_gfx->Queue(m_render[i]);
    m_gfx->Render(dt, box);
    m_view_box = box;
}

void Bullet_Manager::Warn_Render_Full()
{
    if (!m_render_warned)
        JQZ_LOG_WARNING("Cannot render bullet, too many bullets in queue (max %d). Remove bullets.",
                        static_cast<int>(Bullet_Gfx_Manager::max_entries));
    m_render_warned = true;
}

Entity_Base* Bullet_Manager::Find_Item(u32 item) const
{
    const Entity_Manager* entities = m_level != nullptr ? m_level->entities : nullptr;
    return entities != nullptr ? entities->Find_Entity_By_Item_Id(0, item) : nullptr;
}

Entity_Base* Bullet_Manager::Find_Enemy(u32 item) const
{
    const Entity_Manager* entities = m_level != nullptr ? m_level->entities : nullptr;
    return entities != nullptr ? entities->Find_Entity_By_Item_Id(k_Manager_Enemy_Type, item) : nullptr;
}

// Tests the bullet's circle, with the radius from its type row, against the boss. The bullet
// itself is left unchanged; the caller learns of the hit from the result.
bool Bullet_Manager::Hit_Spider_Boss(const Bullet_Entity& bullet)
{
    Entity_Base* spider = Find_Enemy(k_Manager_Spider_Item);
    const Bullet_Frequent_Data& d = *bullet.m_data;
    if (spider == nullptr || !spider->Overlaps_Circle(d.m_position, Get_Info(d).m_collision_radius))
        return false;
    Damage_Info info{};
    info.m_damage = bullet.m_damage;
    info.m_reserved_id = -1;
    info.m_damage_type = k_Enemy_Damage_Type;
    // The push follows the flight direction: a direction of (0.6, 0.8) gives an impulse of (12,
    // 16).
    info.m_attack_impulse = {d.m_dir_vec.x * 20.0f, d.m_dir_vec.y * 20.0f};
    info.m_flow_align = -1;
    spider->Post_Damage(info);
    return true;
}

// Matches on the family, not the barrage's own id, so one event can end several barrages.
void Bullet_Manager::On_Event(const Barrage_Death_Event* payload)
{
    const bool kill = payload->m_kill_bullets != 0;
    for (Owner_Ptr<Barrage_Inst>& barrage : m_active) {
        if (barrage->Get_Family() != payload->m_barrage_id)
            continue;
        if (kill)
            barrage->Kill();
        else
            barrage->Mark_For_Death(Bullet_Status::removed, false);
    }
}

// A roster given by Set_Players wins over the level's. The result is null without either roster or
// for an index above 1.
Player_Contact* Bullet_Manager::Get_Player(u32 i) const
{
    Player_Roster* players = m_players;
    if (players == nullptr && m_level != nullptr)
        players = m_level->players;
    return players != nullptr && i < 2 ? players->Get_Player_Contact(i) : nullptr;
}

// Positions are packed without gaps: if only player 1 is present, that position lands in out[0]
// and the count is 1. An index into out is therefore not a player number.
u32 Bullet_Manager::Get_Player_Positions(Vec2 out[2]) const
{
    u32 count = 0;
    for (u32 i = 0; i < 2; ++i)
        if (const Player_Contact* player = Get_Player(i))
            out[count++] = player->Get_Contact_Entity().Get_Position();
    return count;
}
