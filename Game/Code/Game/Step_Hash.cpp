// Step_Hash: values gathered per step, grouped by owner id, folded with zlib's crc32.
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
#include <zlib.h>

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

} // namespace

void Step_Hash::Begin()
{
    m_runs.clear();
    m_bytes.clear();
}

void Step_Hash::Record(u32 owner_id, u32 name_id, const void* data, u32 size, u32)
{
    if (data == nullptr)
        size = 0;
    if (m_runs.empty() || m_runs.back().m_owner_id != owner_id)
        m_runs.push_back({owner_id, u32(m_bytes.size()), u32(m_bytes.size())});
    // Appended by copying (a resize would first clear the bytes it adds).
    u8 head[8];
    Put_U32(head, name_id);
    Put_U32(head + 4, size);
    m_bytes.insert(m_bytes.end(), head, head + sizeof head);
    if (size > 0) {
        const u8* bytes = static_cast<const u8*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    m_runs.back().m_end = u32(m_bytes.size());
}

u32 Step_Hash::Finish()
{
    m_order.resize(m_runs.size());
    for (u32 i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    std::stable_sort(m_order.begin(), m_order.end(),
                     [this](u32 a, u32 b) { return m_runs[a].m_owner_id < m_runs[b].m_owner_id; });
    // Each owner's id once, before its first run: values offered in several runs hash as one.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (u32 i = 0; i < m_order.size(); ++i) {
        const Run& run = m_runs[m_order[i]];
        if (i == 0 || m_runs[m_order[i - 1]].m_owner_id != run.m_owner_id) {
            u8 owner[4];
            Put_U32(owner, run.m_owner_id);
            crc = crc32(crc, owner, sizeof owner);
        }
        crc = crc32(crc, m_bytes.data() + run.m_begin, run.m_end - run.m_begin);
    }
    return u32(crc);
}

void Step_Hash::Log_Parts(u32 step) const
{
    // Entities (object ids below the reserved owners) fold into one part; the others one each, in
    // the order Finish left them.
    std::string line;
    uLong crc = crc32(0L, Z_NULL, 0);
    bool entities = true;
    auto flush = [&](u32 owner) {
        char part[40];
        if (entities)
            std::snprintf(part, sizeof part, " entities:%08x", unsigned(crc));
        else
            std::snprintf(part, sizeof part, " %08x:%08x", unsigned(owner), unsigned(crc));
        line += part;
        crc = crc32(0L, Z_NULL, 0);
    };
    for (u32 i = 0; i < m_order.size(); ++i) {
        const Run& run = m_runs[m_order[i]];
        const bool entity = run.m_owner_id < Player_Owner_Base;
        if (i > 0 && (entities != entity || (!entity && m_runs[m_order[i - 1]].m_owner_id != run.m_owner_id))) {
            flush(m_runs[m_order[i - 1]].m_owner_id);
            entities = entity;
        } else if (i == 0) {
            entities = entity;
        }
        crc = crc32(crc, m_bytes.data() + run.m_begin, run.m_end - run.m_begin);
    }
    if (!m_order.empty())
        flush(m_runs[m_order.back()].m_owner_id);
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
        entities->Record_Step_States(*this);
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
    // Each barrage as one value: its id, then each bullet's members end to end (52 bytes, or 48
    // for a bullet without an entity), so the hash folds one run per barrage.
    std::vector<u8>& packed = m_bullet_bytes;
    for (const Barrage_Inst* barrage : barrages) {
        packed.clear();
        const u32 id = barrage->Get_Id();
        auto put = [&packed](const void* member, size_t size) {
            const u8* bytes = static_cast<const u8*>(member);
            packed.insert(packed.end(), bytes, bytes + size);
        };
        put(&id, 4);
        for (u32 i = 0; i < barrage->Get_Bullet_Count(); ++i) {
            const Bullet_Ref& bullet = barrage->Get_Bullet(i);
            if (bullet.m_data == nullptr)
                continue;
            const Bullet_Frequent_Data& data = *bullet.m_data;
            put(&data.m_flags, 4);
            put(&data.m_age, 4);
            put(&data.m_event_timer, 4);
            put(&data.m_position, 8);
            put(&data.m_dir_vec, 8);
            put(&data.m_move_speed, 4);
            put(&data.m_extra_vel, 8);
            put(&data.m_angle, 4);
            put(&data.m_ang_vel, 4);
            if (bullet.m_entity != nullptr)
                put(&bullet.m_entity->m_damage, 4);
        }
        Record(Bullet_Owner, bullet_barrage, packed.data(), u32(packed.size()), 0);
    }
}
