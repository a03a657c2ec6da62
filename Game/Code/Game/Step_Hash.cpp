// Step_Hash: values gathered per step, grouped by owner id, folded by a four-lane 64-bit fold.
#include "Game/Step_Hash.h"

#include "Game/Bullets/Gameplay/Barrage_Inst.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"

#include "Core/Log.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

using namespace JQZ_ORVO;

namespace {

using Bullet_Data_Pool = Bullet_Manager::Data_Pool;
using Bullet_Entity_Pool = Bullet_Manager::Entity_Pool;

// Little-endian on every machine, so both peers fold the same bytes.
void Put_U32(u8* at, u32 value)
{
    at[0] = u8(value);
    at[1] = u8(value >> 8);
    at[2] = u8(value >> 16);
    at[3] = u8(value >> 24);
}

// What a bullet's step changes is its whole hot data, sixteen words without padding: its flags and
// type row (two bytes each), delay, age, timers, place, direction, speeds, angle, turning and extra
// velocity. Its gravity, in the entity, stays as the bullet was made.
constexpr size_t Bullet_Hashed_Bytes = sizeof(Bullet_Frequent_Data);
static_assert(Bullet_Hashed_Bytes == 16 * 4 && offsetof(Bullet_Frequent_Data, m_flags) == 0 &&
                  offsetof(Bullet_Frequent_Data, m_info_row) == 2 &&
                  offsetof(Bullet_Frequent_Data, m_start_delay) == 4 &&
                  offsetof(Bullet_Frequent_Data, m_extra_vel) == Bullet_Hashed_Bytes - 8,
              "the hashed members are the sixteen words of a bullet's hot data");

// Names of the values that are not entities' (those have no visitor of their own).
enum Value_Name : u32 {
    random_cursor = 2,
    progress_build,
    progress_condition,
    progress_level_counts,
    progress_upgrades_and_coins,
};

// The parts of a player's progress that the steps change alike on both machines: abilities,
// health, flow and what was collected; the level's kills, hits and damage; upgrades and coins.
// The save format's reserved bytes, the totals across sessions and the machine's own unlocks
// and tip flags are left out.
struct Progress_Slice {
    u32 name;
    size_t begin, end;
};
constexpr Progress_Slice Progress_Slices[] = {
    {progress_build, offsetof(Player_Progression, m_abilities), offsetof(Player_Progression, m_reserved_100)},
    {progress_condition, offsetof(Player_Progression, m_abilities_enabled),
     offsetof(Player_Progression, m_reserved_129)},
    {progress_level_counts, offsetof(Player_Progression, m_multiplier_pickups),
     offsetof(Player_Progression, m_reserved_168)},
    {progress_upgrades_and_coins, offsetof(Player_Progression, m_health_upgrades),
     offsetof(Player_Progression, m_meta_unlocks)},
};

// The fold's multiplier and finishing multiplier: odd, so multiplying loses nothing.
constexpr u64 Step_Fold_Multiplier = 0x9E3779B97F4A7C15ull;
constexpr u64 Step_Fold_Finisher = 0xD6E8FEB86659FD93ull;

// Eight bytes as a little-endian word whatever the host, so both peers fold the same words (the
// compiler makes it one load on the little-endian hosts we build for).
inline u64 Step_Fold_Word(const u8* at)
{
    return u64(at[0]) | u64(at[1]) << 8 | u64(at[2]) << 16 | u64(at[3]) << 24 | u64(at[4]) << 32 |
           u64(at[5]) << 40 | u64(at[6]) << 48 | u64(at[7]) << 56;
}

// One word into one lane. Each of the three moves can be undone, so two lanes that differ stay
// different whatever equal words follow: a difference is lost only in the final mixing.
inline u64 Step_Fold_Round(u64 lane, u64 word)
{
    lane = (lane ^ word) * Step_Fold_Multiplier;
    return lane ^ (lane >> 29);
}

// Inlined into the loops, so the four lanes stay in registers over a run of blocks.
[[gnu::always_inline]] inline void Step_Fold_Block(u64 (&lanes)[4], const u8* block)
{
    lanes[0] = Step_Fold_Round(lanes[0], Step_Fold_Word(block));
    lanes[1] = Step_Fold_Round(lanes[1], Step_Fold_Word(block + 8));
    lanes[2] = Step_Fold_Round(lanes[2], Step_Fold_Word(block + 16));
    lanes[3] = Step_Fold_Round(lanes[3], Step_Fold_Word(block + 24));
}

// Every bit of x reaches every bit of the result.
inline u64 Step_Fold_Mix(u64 x)
{
    x ^= x >> 32;
    x *= Step_Fold_Finisher;
    x ^= x >> 29;
    x *= Step_Fold_Multiplier;
    return x ^ (x >> 32);
}

} // namespace

Step_Hash_Fold::Step_Hash_Fold()
{
    // Four different starts: a block of four equal words leaves four different lanes.
    for (u32 i = 0; i < 4; ++i)
        m_lanes[i] = Step_Fold_Mix(u64(i) + 1);
}

void Step_Hash_Fold::Add(const void* data, size_t size)
{
    const u8* bytes = static_cast<const u8*>(data);
    m_total += size;
    if (m_pending_size > 0) {
        const size_t take = std::min<size_t>(sizeof m_pending - m_pending_size, size);
        std::memcpy(m_pending + m_pending_size, bytes, take);
        m_pending_size += u32(take);
        bytes += take;
        size -= take;
        if (m_pending_size < sizeof m_pending)
            return;
        Step_Fold_Block(m_lanes, m_pending);
        m_pending_size = 0;
    }
    if (size >= sizeof m_pending) {
        u64 lanes[4] = {m_lanes[0], m_lanes[1], m_lanes[2], m_lanes[3]};
        for (; size >= sizeof m_pending; bytes += sizeof m_pending, size -= sizeof m_pending)
            Step_Fold_Block(lanes, bytes);
        for (u32 i = 0; i < 4; ++i)
            m_lanes[i] = lanes[i];
    }
    if (size > 0)
        std::memcpy(m_pending, bytes, size);
    m_pending_size = u32(size);
}

template <size_t record_size, class Each_Record>
void Step_Hash_Fold::Add_Records(Each_Record&& each_record)
{
    static_assert(record_size % sizeof m_pending == 0, "records of whole blocks");
    if (m_pending_size > 0) {
        // Not block-aligned: each record through Add (the same bytes, the same hash).
        each_record([this](const void* record) { Add(record, record_size); });
        return;
    }
    constexpr size_t block_size = sizeof m_pending;
    u64 lanes[4] = {m_lanes[0], m_lanes[1], m_lanes[2], m_lanes[3]};
    u64 total = 0;
    each_record([&lanes, &total](const void* record) {
        const u8* block = static_cast<const u8*>(record);
        for (size_t i = 0; i < record_size; i += block_size)
            Step_Fold_Block(lanes, block + i);
        total += record_size;
    });
    for (u32 i = 0; i < 4; ++i)
        m_lanes[i] = lanes[i];
    m_total += total;
}

u32 Step_Hash_Fold::Finish() const
{
    u64 lanes[4] = {m_lanes[0], m_lanes[1], m_lanes[2], m_lanes[3]};
    if (m_pending_size > 0) {
        // The tail padded with zeros; the byte count folded below tells it from real zeros.
        u8 block[sizeof m_pending] = {};
        std::memcpy(block, m_pending, m_pending_size);
        Step_Fold_Block(lanes, block);
    }
    u64 hash = Step_Fold_Mix(m_total);
    for (u64 lane : lanes)
        hash = Step_Fold_Mix(hash ^ Step_Fold_Mix(lane));
    return u32(hash ^ (hash >> 32));
}

void Step_Hash::Begin()
{
    m_runs.clear();
    m_bytes.Clear();
    m_in_order = true;
}

void Step_Hash::Open_Run(u32 owner_id)
{
    if (!m_runs.empty() && m_runs.back().m_owner_id == owner_id)
        return;
    if (!m_runs.empty() && m_runs.back().m_owner_id > owner_id)
        m_in_order = false;
    m_runs.push_back({owner_id, m_bytes.Get_Used()});
    Put_U32(m_bytes.Extend(4), owner_id);
}

u8* Step_Hash::Record_In_Place(u32 owner_id, u32 name_id, u32 size)
{
    Open_Run(owner_id);
    u8* at = m_bytes.Extend(8 + size);
    Put_U32(at, name_id);
    Put_U32(at + 4, size);
    return at + 8;
}

void Step_Hash::Record(u32 owner_id, u32 name_id, const void* data, u32 size, u32)
{
    if (data == nullptr)
        size = 0;
    u8* at = Record_In_Place(owner_id, name_id, size);
    if (size > 0)
        std::memcpy(at, data, size);
}

Entity_State_Bytes* Step_Hash::Open_Owner(u32 owner_id)
{
    Open_Run(owner_id);
    return &m_bytes;
}

void Step_Hash::Sort_Runs(std::vector<u32>& order) const
{
    order.resize(m_runs.size());
    for (u32 i = 0; i < order.size(); ++i)
        order[i] = i;
    // By owner, then by place: each owner's runs keep their order.
    std::sort(order.begin(), order.end(), [this](u32 a, u32 b) {
        return m_runs[a].m_owner_id != m_runs[b].m_owner_id ? m_runs[a].m_owner_id < m_runs[b].m_owner_id : a < b;
    });
}

u32 Step_Hash::Finish()
{
    Step_Hash_Fold fold;
    // Owners offered in id order (the level's parts are: entities by slot, whose ids grow with it,
    // then the other parts by their reserved ids): the record is already the folding order.
    if (m_in_order) {
        fold.Add(m_bytes.Get_Data(), m_bytes.Get_Used());
        return fold.Finish();
    }
    // Otherwise the same bytes in that order: each owner's id once, before its first run, so that
    // values offered in several runs hash as one.
    Sort_Runs(m_order);
    for (u32 i = 0; i < m_order.size(); ++i) {
        const u32 index = m_order[i];
        const Run& run = m_runs[index];
        const bool first = i == 0 || m_runs[m_order[i - 1]].m_owner_id != run.m_owner_id;
        const u32 begin = first ? run.m_begin : run.m_begin + 4;
        fold.Add(m_bytes.Get_Data() + begin, Run_End(index) - begin);
    }
    return fold.Finish();
}

void Step_Hash::Log_Parts(u32 step) const
{
    // Entities (object ids below the reserved owners) fold into one part; the others one each, in
    // folding order.
    std::vector<u32> order;
    Sort_Runs(order);
    std::string line;
    Step_Hash_Fold fold;
    bool entities = true;
    auto flush = [&](u32 owner) {
        char part[40];
        if (entities)
            std::snprintf(part, sizeof part, " entities:%08x", unsigned(fold.Finish()));
        else
            std::snprintf(part, sizeof part, " %08x:%08x", unsigned(owner), unsigned(fold.Finish()));
        line += part;
        fold = Step_Hash_Fold();
    };
    for (u32 i = 0; i < order.size(); ++i) {
        const Run& run = m_runs[order[i]];
        const u32 previous = i > 0 ? m_runs[order[i - 1]].m_owner_id : 0;
        const bool entity = run.m_owner_id < Player_Owner_Base;
        if (i > 0 && (entities != entity || (!entity && previous != run.m_owner_id))) {
            flush(previous);
            entities = entity;
        } else if (i == 0) {
            entities = entity;
        }
        fold.Add(m_bytes.Get_Data() + run.m_begin, Run_End(order[i]) - run.m_begin);
    }
    if (!order.empty())
        flush(m_runs[order.back()].m_owner_id);
    JQZ_LOG("Step_Hash: step %u parts%s", step, line.c_str());
}

u32 Step_Hash::Compute(Player_Manager* players, Entity_Manager* entities, Bullet_Manager* bullets)
{
    Begin();
    Add_Actors(players, entities, bullets);
    return Finish();
}

void Step_Hash::Add_Actors(Player_Manager* players, Entity_Manager* entities, Bullet_Manager* bullets)
{
    // In owner order: entities, players, the random generator, bullets.
    if (entities != nullptr)
        Add_Entities(*entities);
    if (players != nullptr) {
        for (u32 i = 0; i < players->Get_Player_Count(); ++i) {
            Player_Actor* player = players->Get_Player(i);
            if (player == nullptr)
                continue;
            // Hashing looks and touches nothing: the player's visit publishes no statistic here.
            Entity_State_Visitor visitor(nullptr, 0, Player_Owner_Base + i, true, this);
            visitor.m_gather_only = true;
            player->Visit_State(visitor);
            const u8* progress = reinterpret_cast<const u8*>(&player->Get_Progress());
            for (const Progress_Slice& slice : Progress_Slices)
                Record(Player_Owner_Base + i, slice.name, progress + slice.begin, u32(slice.end - slice.begin), 0);
        }
    }
    if (entities != nullptr) {
        const u32 cursor = entities->Get_Random().Get_Cursor();
        Record(Random_Owner, random_cursor, &cursor, sizeof cursor, 0);
    }
    if (bullets != nullptr)
        Add_Bullets(*bullets);
}

void Step_Hash::Add_Entities(const Entity_Manager& entities)
{
    // Every initialized entity in slot order, whether on screen, alive or without an item id (all
    // take part in the game), under its object id. Each run is opened here and the visitor writes
    // into the record in place: no call per entity beyond its own Visit_State.
    // The runs are opened as Open_Run would, inline: room for every entity's run is made first, and
    // object ids are unique, so only the last run before the entities can share one's id.
    const u32 count = entities.Get_Entities_Count();
    m_runs.reserve(m_runs.size() + count);
    u32 last = m_runs.empty() ? 0 : m_runs.back().m_owner_id;
    bool any = !m_runs.empty();
    for (u32 slot = 0; slot < count; ++slot) {
        Entity_Base* entity = entities.Get_Slot(slot);
        if (entity == nullptr || !entity->Is_Initialized())
            continue;
        const u32 id = entity->Get_Obj_Id();
        if (!any || last != id) {
            if (any && last > id)
                m_in_order = false;
            m_runs.push_back({id, m_bytes.Get_Used()});
            Put_U32(m_bytes.Extend(4), id);
            last = id;
            any = true;
        }
        Entity_State_Visitor visitor(m_bytes, id);
        entity->Visit_State(visitor);
    }
}

void Step_Hash::Add_Bullets(Bullet_Manager& bullets)
{
    Open_Run(Bullet_Owner);
    // Barrages in id order (ids grow with every start on both machines alike): each its id, its
    // bullet count and where its bullets sit in the pool, in the barrage's order, two bytes each.
    // The slot numbers are read from the barrage's own list, without reaching the bullets.
    std::vector<const Barrage_Inst*>& barrages = m_barrages;
    barrages.clear();
    for (u32 i = 0; i < bullets.Get_Barrage_Count(); ++i)
        barrages.push_back(&bullets.Get_Barrage(i));
    std::sort(barrages.begin(), barrages.end(),
              [](const Barrage_Inst* a, const Barrage_Inst* b) { return a->Get_Id() < b->Get_Id(); });
    const Bullet_Data_Pool& pool = bullets.Get_Data_Pool();
    const Bullet_Frequent_Data* const slots = pool.Get_Slots();
    for (const Barrage_Inst* barrage : barrages) {
        const u32 count = barrage->Get_Bullet_Count();
        u8* at = m_bytes.Extend(8 + 2 * count);
        Put_U32(at, barrage->Get_Id());
        Put_U32(at + 4, count);
        at += 8;
        for (u32 i = 0; i < count; ++i, at += 2) {
            const Bullet_Frequent_Data* data = barrage->Get_Bullet(i).m_data;
            const u32 slot = data != nullptr ? u32(data - slots) : 0xFFFFu;
            at[0] = u8(slot);
            at[1] = u8(slot >> 8);
        }
    }
    // Then every bullet in use, in pool order: the members a step changes, folded where they lie
    // at the front of its data (sixty-four bytes, two whole blocks of the fold, in one loop that
    // keeps the fold's lanes in registers rather than a call per bullet), then every
    // bullet's damage, gathered in a buffer kept from step to step. A bullet's damage is its type's
    // until a beam spends it on the spider boss: only a beam's is read from its entity (three
    // cache lines a bullet away, the slowest read of the walk), found in the entity pool's slot of
    // the same number (the two pools are taken from and given back to together). The record keeps
    // only the bullets' count and the fold.
    const Bullet_Entity_Pool& entities = bullets.Get_Entity_Pool();
    const Bullet_Entity* const entity_slots = entities.Get_Slots();
    m_bullet_bytes.resize(Bullet_Data_Pool::slot_count * 4);
    u8* damage = m_bullet_bytes.data();
    // The pool is walked a word of used bits at a time, each used slot found by its lowest set bit:
    // the same slots in the same order as a test of every slot, without one for each free slot.
    Step_Hash_Fold fold;
    const Bullet_Info* const rows = Bullet_Type::Get_Rows();
    fold.Add_Records<Bullet_Hashed_Bytes>([&](auto&& add) {
        for (u32 word = 0; word < Bullet_Data_Pool::used_word_count; ++word) {
            for (u32 bits = pool.Get_Used_Word(word); bits != 0; bits &= bits - 1) {
                const u32 i = word * 32 + u32(std::countr_zero(bits));
                const Bullet_Frequent_Data& data = slots[i];
                add(&data);
                float value = rows[data.m_info_row].m_damage;
                if (data.Is_Beam())
                    value =
                        entities.Is_Used(i) && entity_slots[i].m_data == &data ? entity_slots[i].m_damage : -2.0f;
                std::memcpy(damage, &value, 4);
                damage += 4;
            }
        }
    });
    const size_t damage_bytes = size_t(damage - m_bullet_bytes.data());
    const u32 used = u32(damage_bytes / 4);
    fold.Add(m_bullet_bytes.data(), damage_bytes);
    u8* value = m_bytes.Extend(8);
    Put_U32(value, used);
    Put_U32(value + 4, fold.Finish());
}
