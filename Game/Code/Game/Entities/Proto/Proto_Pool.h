// Proto_Pool: preloaded, hidden protoscene helpers per protoscene id, handed out and taken back.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Containers/Ref_Counted.h"
#include "Game/Entities/Proto/Protoscene_Helper.h"

#include <map>
#include <vector>

class Entity_Base;
struct Level_Services;

/// One pooled helper: its serial while in use (0xFFFF while free).
struct Proto_Pool_Entry {
    JQZ_ORVO::u32 m_serial = 0xFFFF;
    JQZ_ORVO::u32 m_in_use = 0;
    JQZ_ORVO::Ref_Ptr<Protoscene_Helper> m_helper;
};

/// One per level, made while the level is created. Loading happens in Preallocate, at the level's
/// preload; Acquire and Release only flip flags, visibility and colours. Main thread only.
class Proto_Pool {
public:
    /// The serial of a helper that belongs to no pool.
    static constexpr JQZ_ORVO::u32 no_serial = 0xFFFF;

    /// A pool whose helpers instance into level's scenes.
    explicit Proto_Pool(const Level_Services* level) : m_level(level) {}
    Proto_Pool(const Proto_Pool&) = delete;
    Proto_Pool& operator=(const Proto_Pool&) = delete;
    /// Releases every entry's helper (helpers still held by entities live on).
    virtual ~Proto_Pool();
    /// Makes count hidden helpers of the id unless the id already has room for count.
    virtual void Preallocate(JQZ_ORVO::u32 proto_id, bool global, JQZ_ORVO::u32 mesh_id_attribute,
                             JQZ_ORVO::u32 subset_attribute, JQZ_ORVO::u32 count);
    /// A shown helper of the id: a free pooled one, else (an error logged when the id is pooled) a
    /// new one that belongs to no pool, loaded with owner as its collision owner.
    virtual JQZ_ORVO::Ref_Ptr<Protoscene_Helper> Acquire(JQZ_ORVO::u32 proto_id, bool global, Entity_Base* owner,
                                                         JQZ_ORVO::u32 mesh_id_attribute,
                                                         JQZ_ORVO::u32 subset_attribute);
    /// Takes a pooled helper back (hidden, its entry free); a helper of no pool is left alone.
    virtual void Release(Protoscene_Helper* helper);

    /// The entries of an id (null when the id has none).
    const std::vector<Proto_Pool_Entry>* Get_Entries(JQZ_ORVO::u32 proto_id) const;

private:
    struct Pool_Array {
        JQZ_ORVO::u32 m_capacity = 0;
        std::vector<Proto_Pool_Entry> m_entries;
    };

    const Level_Services* m_level;
    // Never no_serial when a helper is handed out.
    JQZ_ORVO::u32 m_next_serial = 0;
    std::map<JQZ_ORVO::u32, Pool_Array> m_pools;
};

/// A new, empty pool for level's scenes.
JQZ_ORVO::Owner_Ptr<Proto_Pool> Create_Proto_Pool(const Level_Services* level);
