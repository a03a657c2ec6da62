// Proto_Pool: loading ahead, handing out and taking back scene helpers.
#include "Game/Entities/Proto/Proto_Pool.h"

#include "Core/Log.h"
#include "Engine/MiniMD5_Registry.h"

using namespace JQZ_ORVO;

namespace {

const float White[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float Zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

} // namespace

Proto_Pool::~Proto_Pool() = default;

void Proto_Pool::Preallocate(u32 proto_id, bool global, u32 mesh_id_attribute, u32 subset_attribute, u32 count)
{
    auto found = m_pools.find(proto_id);
    if (found != m_pools.end() && found->second.m_capacity >= count)
        return;
    Pool_Array& pool = m_pools[proto_id];
    if (pool.m_capacity < count)
        pool.m_capacity = count;
    std::vector<Proto_Pool_Entry>& entries = pool.m_entries;
    entries.reserve(pool.m_capacity);
    for (u32 i = 0; i < count; ++i) {
        // No owner: a pooled scene has no collision body of its own.
        Proto_Pool_Entry entry;
        entry.m_helper = Ref_Ptr<Protoscene_Helper>(new Protoscene_Helper(m_level));
        entry.m_helper->Load(proto_id, global, nullptr, mesh_id_attribute, subset_attribute, {1.0f, 1.0f});
        entry.m_helper->Set_Visible(false, true);
        if (entries.size() >= pool.m_capacity) { // full: grows to 2n + 1
            pool.m_capacity = static_cast<u32>(entries.size()) * 2 + 1;
            entries.reserve(pool.m_capacity);
        }
        entries.push_back(std::move(entry));
    }
}

Ref_Ptr<Protoscene_Helper> Proto_Pool::Acquire(u32 proto_id, bool global, Entity_Base* owner, u32 mesh_id_attribute,
                                               u32 subset_attribute)
{
    auto found = m_pools.find(proto_id);
    if (found != m_pools.end()) {
        for (Proto_Pool_Entry& entry : found->second.m_entries) {
            if (entry.m_in_use)
                continue;
            entry.m_in_use = 1;
            // The counter passes the serial that means "no pool": a helper given it could never
            // be taken back.
            if (m_next_serial == no_serial)
                ++m_next_serial;
            entry.m_serial = m_next_serial++;
            Protoscene_Helper& helper = *entry.m_helper;
            helper.Set_Pool_Serial(entry.m_serial);
            helper.Set_Visible(true, true);
            helper.Restart_Anim_Script();
            helper.Set_Visibility_Colors(White, Zero);
            JQZ_LOG("ASSIGNED proto: %d", static_cast<int>(entry.m_serial));
            return entry.m_helper;
        }
        // The registry keeps no names: the id itself tells which kind ran out.
        char hex[16];
        JQZ_LOG_ERROR("Error! Ran out of pooled protos for type: %s. Spawning on the fly. Increase limit to solve",
                      JQZ_Ombrelite_Jul_2007::Name_For_Log(proto_id, hex));
    }
    Ref_Ptr<Protoscene_Helper> helper(new Protoscene_Helper(m_level));
    helper->Load(proto_id, global, owner, mesh_id_attribute, subset_attribute, {1.0f, 1.0f});
    helper->Set_Visible(true, true);
    return helper;
}

void Proto_Pool::Release(Protoscene_Helper* helper)
{
    // A helper made on the fly has no serial; matching it would free a free entry.
    if (helper == nullptr || helper->Get_Pool_Serial() == no_serial)
        return;
    auto found = m_pools.find(helper->Get_Name_Id());
    if (found == m_pools.end())
        return;
    for (Proto_Pool_Entry& entry : found->second.m_entries) {
        if (entry.m_serial != helper->Get_Pool_Serial() || entry.m_helper.Get() != helper)
            continue;
        JQZ_LOG("RELEASED proto: %d", static_cast<int>(entry.m_serial));
        entry.m_in_use = 0;
        entry.m_serial = no_serial;
        helper->Set_Pool_Serial(no_serial);
        helper->Set_Visible(false, true);
        return;
    }
}

const std::vector<Proto_Pool_Entry>* Proto_Pool::Get_Entries(u32 proto_id) const
{
    auto found = m_pools.find(proto_id);
    return found == m_pools.end() ? nullptr : &found->second.m_entries;
}

Owner_Ptr<Proto_Pool> Create_Proto_Pool(const Level_Services* level)
{
    return Owner_Ptr<Proto_Pool>(new Proto_Pool(level));
}
