// Step_Hash: values gathered per step, grouped by owner id, folded by a four-lane 64-bit fold.
#include "Game/Step_Hash.h"

#include "Game/Bullets/Gameplay/Barrage_Inst.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"

#include "Core/Log.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

using namespace JQZ_ORVO;

namespace {

// Little-endian on every machine, so both peers fold the same bytes.
void Put_U32(u8* at, u32 value)
{
    at[0] = u8(value);
    at[1] = u8(value >> 8);
    at[2] = u8(value >> 16);
    at[3] = u8(value >> 24);
}

// Names of the bullet values (the bullets have no visitor of their own).
enum Bullet_Name : u32 {
    bullet_barrage = 1,
    random_cursor,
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

inline void Step_Fold_Block(u64 (&lanes)[4], const u8* block)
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
    for (; size >= sizeof m_pending; bytes += sizeof m_pending, size -= sizeof m_pending)
        Step_Fold_Block(m_lanes, bytes);
    if (size > 0)
        std::memcpy(m_pending, bytes, size);
    m_pending_size = u32(size);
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
    m_used = 0;
}

void Step_Hash::Open_Run(u32 owner_id)
{
    if (m_runs.empty() || m_runs.back().m_owner_id != owner_id)
        m_runs.push_back({owner_id, m_used, m_used});
}

u8* Step_Hash::Append(u32 size)
{
    if (m_bytes.size() - m_used < size)
        m_bytes.resize(std::max<size_t>(m_bytes.size() * 2, size_t(m_used) + size));
    u8* at = m_bytes.data() + m_used;
    m_used += size;
    return at;
}

void Step_Hash::Record(u32 owner_id, u32 name_id, const void* data, u32 size, u32)
{
    if (data == nullptr)
        size = 0;
    Open_Run(owner_id);
    u8* at = Append(8 + size);
    Put_U32(at, name_id);
    Put_U32(at + 4, size);
    if (size > 0)
        std::memcpy(at + 8, data, size);
    m_runs.back().m_end = m_used;
}

u32 Step_Hash::Finish()
{
    // Sorted by owner id, then by the run's place: each owner's runs keep their order, without the
    // buffer a stable sort would take each time.
    m_order.resize(m_runs.size());
    for (u32 i = 0; i < m_order.size(); ++i)
        m_order[i] = u64(m_runs[i].m_owner_id) << 32 | i;
    // The parts are offered in owner order (entities by slot, whose ids grow with it), so most
    // steps need no sort at all.
    if (!std::is_sorted(m_order.begin(), m_order.end()))
        std::sort(m_order.begin(), m_order.end());
    // Each owner's id once, before its first run: values offered in several runs hash as one.
    Step_Hash_Fold fold;
    for (u32 i = 0; i < m_order.size(); ++i) {
        const Run& run = m_runs[u32(m_order[i])];
        if (i == 0 || m_order[i - 1] >> 32 != run.m_owner_id) {
            u8 owner[4];
            Put_U32(owner, run.m_owner_id);
            fold.Add(owner, sizeof owner);
        }
        fold.Add(m_bytes.data() + run.m_begin, run.m_end - run.m_begin);
    }
    return fold.Finish();
}

void Step_Hash::Log_Parts(u32 step) const
{
    // Entities (object ids below the reserved owners) fold into one part; the others one each, in
    // the order Finish left them.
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
    for (u32 i = 0; i < m_order.size(); ++i) {
        const Run& run = m_runs[u32(m_order[i])];
        const bool entity = run.m_owner_id < Player_Owner_Base;
        if (i > 0 && (entities != entity || (!entity && m_order[i - 1] >> 32 != run.m_owner_id))) {
            flush(u32(m_order[i - 1] >> 32));
            entities = entity;
        } else if (i == 0) {
            entities = entity;
        }
        fold.Add(m_bytes.data() + run.m_begin, run.m_end - run.m_begin);
    }
    if (!m_order.empty())
        flush(u32(m_order.back() >> 32));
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
        entities->Record_Step_States(*this);
    if (players != nullptr) {
        for (u32 i = 0; i < players->Get_Player_Count(); ++i) {
            Player_Actor* player = players->Get_Player(i);
            if (player == nullptr)
                continue;
            Entity_State_Visitor visitor(nullptr, 0, Player_Owner_Base + i, true, this);
            player->Visit_State(visitor);
            const u8* progress = reinterpret_cast<const u8*>(&player->Get_Progress());
            for (const Progress_Slice& slice : Progress_Slices)
                Record(Player_Owner_Base + i, slice.name, progress + slice.begin, u32(slice.end - slice.begin), 0);
        }
    }
    if (entities != nullptr) {
        const Fast_Random& random = entities->Get_Random();
        const u32 cursor[3] = {random.Get_Cursor(), random.Get_Key(), random.Get_Round()};
        // A generator of a seed below 256 is its cursor alone.
        Record(Random_Owner, random_cursor, cursor, random.Get_Key() != 0 ? sizeof cursor : 4, 0);
    }
    if (bullets != nullptr)
        Add_Bullets(*bullets);
}

void Step_Hash::Add_Bullets(Bullet_Manager& bullets)
{
    // Barrages in id order: ids grow with every start on both machines alike. The list keeps its
    // room from one hashed step to the next.
    std::vector<const Barrage_Inst*>& barrages = m_barrages;
    barrages.clear();
    for (u32 i = 0; i < bullets.Get_Barrage_Count(); ++i)
        barrages.push_back(&bullets.Get_Barrage(i));
    std::sort(barrages.begin(), barrages.end(),
              [](const Barrage_Inst* a, const Barrage_Inst* b) { return a->Get_Id() < b->Get_Id(); });
    // Each barrage as one value: its id, its bullet count and the fold of its bullets' members
    // end to end (52 bytes, or 48 for a bullet without an entity). The bullets are gathered in a
    // small buffer kept from step to step and folded there, so the record stays small.
    Open_Run(Bullet_Owner);
    for (const Barrage_Inst* barrage : barrages) {
        const u32 count = barrage->Get_Bullet_Count();
        m_bullet_bytes.resize(std::max<size_t>(m_bullet_bytes.size(), size_t(count) * 52));
        u8* const begin = m_bullet_bytes.data();
        u8* at = begin;
        for (u32 i = 0; i < count; ++i) {
            const Bullet_Ref& bullet = barrage->Get_Bullet(i);
            if (bullet.m_data == nullptr)
                continue;
            const Bullet_Frequent_Data& data = *bullet.m_data;
            std::memcpy(at, &data.m_flags, 4);
            std::memcpy(at + 4, &data.m_age, 4);
            std::memcpy(at + 8, &data.m_event_timer, 4);
            std::memcpy(at + 12, &data.m_position, 8);
            std::memcpy(at + 20, &data.m_dir_vec, 8);
            std::memcpy(at + 28, &data.m_move_speed, 4);
            std::memcpy(at + 32, &data.m_extra_vel, 8);
            std::memcpy(at + 40, &data.m_angle, 4);
            std::memcpy(at + 44, &data.m_ang_vel, 4);
            if (bullet.m_entity != nullptr) {
                std::memcpy(at + 48, &bullet.m_entity->m_damage, 4);
                at += 4;
            }
            at += 48;
        }
        Step_Hash_Fold fold;
        fold.Add(begin, size_t(at - begin));
        u8* value = Append(20);
        Put_U32(value, bullet_barrage);
        Put_U32(value + 4, 12);
        const u32 id = barrage->Get_Id();
        std::memcpy(value + 8, &id, 4);
        Put_U32(value + 12, u32(at - begin));
        Put_U32(value + 16, fold.Finish());
    }
    m_runs.back().m_end = m_used;
}
