// Step_Hash: values gathered per step, grouped by owner id, folded with zlib's crc32.
#include "Game/Step_Hash.h"

#include "Game/Bullets/Gameplay/Barrage_Inst.h"
#include "Game/Bullets/Gameplay/Bullet_Manager.h"
#include "Game/Entities/Core/Entity_Manager.h"
#include "Game/Entities/Player/Player_Actor.h"
#include "Game/Entities/Player/Player_Manager.h"

#include <algorithm>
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
    bullet_flags,
    bullet_age,
    bullet_event_timer,
    bullet_position,
    bullet_dir_vec,
    bullet_move_speed,
    bullet_extra_vel,
    bullet_angle,
    bullet_ang_vel,
    bullet_damage,
    random_cursor,
};

} // namespace

void Step_Hash::Begin()
{
    m_values.clear();
    m_bytes.clear();
}

void Step_Hash::Record(u32 owner_id, u32 name_id, const void* data, u32 size, u32)
{
    if (data == nullptr)
        size = 0;
    const u32 offset = u32(m_bytes.size());
    if (size > 0) {
        const u8* bytes = static_cast<const u8*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    m_values.push_back({owner_id, name_id, size, offset});
}

u32 Step_Hash::Finish()
{
    m_order.resize(m_values.size());
    for (u32 i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    std::stable_sort(m_order.begin(), m_order.end(),
                     [this](u32 a, u32 b) { return m_values[a].m_owner_id < m_values[b].m_owner_id; });
    uLong crc = crc32(0L, Z_NULL, 0);
    for (u32 index : m_order) {
        const Value& value = m_values[index];
        u8 head[12];
        Put_U32(head, value.m_owner_id);
        Put_U32(head + 4, value.m_name_id);
        Put_U32(head + 8, value.m_size);
        crc = crc32(crc, head, sizeof head);
        if (value.m_size > 0)
            crc = crc32(crc, m_bytes.data() + value.m_offset, value.m_size);
    }
    return u32(crc);
}

u32 Step_Hash::Compute(Player_Manager* players, Entity_Manager* entities, Bullet_Manager* bullets)
{
    Begin();
    if (players != nullptr) {
        for (u32 i = 0; i < players->Get_Player_Count(); ++i) {
            Player_Actor* player = players->Get_Player(i);
            if (player == nullptr)
                continue;
            Entity_State_Visitor visitor(nullptr, 0, Player_Owner_Base + i, true, this);
            player->Visit_State(visitor);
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
    return Finish();
}

void Step_Hash::Add_Bullets(Bullet_Manager& bullets)
{
    // Barrages in id order: ids grow with every start on both machines alike.
    std::vector<const Barrage_Inst*> barrages;
    for (u32 i = 0; i < bullets.Get_Barrage_Count(); ++i)
        barrages.push_back(&bullets.Get_Barrage(i));
    std::sort(barrages.begin(), barrages.end(),
              [](const Barrage_Inst* a, const Barrage_Inst* b) { return a->Get_Id() < b->Get_Id(); });
    for (const Barrage_Inst* barrage : barrages) {
        const u32 id = barrage->Get_Id();
        Record(Bullet_Owner, bullet_barrage, &id, 4, 0);
        for (u32 i = 0; i < barrage->Get_Bullet_Count(); ++i) {
            const Bullet_Ref& bullet = barrage->Get_Bullet(i);
            if (bullet.m_data == nullptr)
                continue;
            const Bullet_Frequent_Data& data = *bullet.m_data;
            Record(Bullet_Owner, bullet_flags, &data.m_flags, 4, 0);
            Record(Bullet_Owner, bullet_age, &data.m_age, 4, 0);
            Record(Bullet_Owner, bullet_event_timer, &data.m_event_timer, 4, 0);
            Record(Bullet_Owner, bullet_position, &data.m_position, 8, 0);
            Record(Bullet_Owner, bullet_dir_vec, &data.m_dir_vec, 8, 0);
            Record(Bullet_Owner, bullet_move_speed, &data.m_move_speed, 4, 0);
            Record(Bullet_Owner, bullet_extra_vel, &data.m_extra_vel, 8, 0);
            Record(Bullet_Owner, bullet_angle, &data.m_angle, 4, 0);
            Record(Bullet_Owner, bullet_ang_vel, &data.m_ang_vel, 4, 0);
            if (bullet.m_entity != nullptr)
                Record(Bullet_Owner, bullet_damage, &bullet.m_entity->m_damage, 4, 0);
        }
    }
}
