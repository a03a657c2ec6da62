// Step_Hash: one 32-bit hash of the deterministic members of a gameplay step.
#pragma once

#include "Base/Types.h"
#include "Containers/Non_Copyable.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"

#include <cstddef>
#include <vector>

class Barrage_Inst;
class Bullet_Manager;
class Entity_Manager;
class Player_Manager;

/// Folds every offered value into one hash, grouped by owner id (stably, so each owner's own order
/// stays): the hash follows ids, never the order of containers or addresses. The record is compact:
/// each owner's id once, then its values end to end, those offered through Record with their name
/// id and size, an entity's through its visitor as its fixed record without them (the same build
/// on both machines offers the same values in the same order). Owners offered in id order, as the
/// level's parts are, make the record the folding order itself, folded in one call; otherwise the
/// runs are sorted first. The fold is a streaming one of four 64-bit lanes, several times the speed
/// of a crc32.
class Step_Hash : public Entity_State_Recorder, private JQZ_ORVO::Non_Copyable {
public:
    /// Owner ids of the values that are not entities' (entities use their object ids).
    static constexpr JQZ_ORVO::u32 Player_Owner_Base = 0xFFFFFF00u;
    static constexpr JQZ_ORVO::u32 Random_Owner = 0xFFFFFFF0u;
    static constexpr JQZ_ORVO::u32 Bullet_Owner = 0xFFFFFFF1u;
    /// The level's parts beside its entities: what is on screen, the physical particles, the
    /// cut-scene, transition and death machines, the level script and the cameras (one id each);
    /// offered in this order, the owners' order, a step's record needs no sorting.
    static constexpr JQZ_ORVO::u32 Camera_Owner_Base = 0xFFFFFFF8u;
    static constexpr JQZ_ORVO::u32 View_Owner = 0xFFFFFFF2u;
    static constexpr JQZ_ORVO::u32 Physical_Particle_Owner = 0xFFFFFFF3u;
    static constexpr JQZ_ORVO::u32 Cutscene_Owner = 0xFFFFFFF4u;
    static constexpr JQZ_ORVO::u32 Transition_Owner = 0xFFFFFFF5u;
    static constexpr JQZ_ORVO::u32 Death_Owner = 0xFFFFFFF6u;
    static constexpr JQZ_ORVO::u32 Level_Script_Owner = 0xFFFFFFF7u;

    /// Forgets the values of the last step.
    void Begin();
    /// Keeps one value for the hash (null data or size 0: the value is empty).
    void Record(JQZ_ORVO::u32 owner_id, JQZ_ORVO::u32 name_id, const void* data, JQZ_ORVO::u32 size,
                JQZ_ORVO::u32 flags) override;
    /// Room for the value at the record's end, its name id and size written before it.
    JQZ_ORVO::u8* Record_In_Place(JQZ_ORVO::u32 owner_id, JQZ_ORVO::u32 name_id, JQZ_ORVO::u32 size) override;
    /// The record's bytes, owner_id's run open at their end: its visitor's values go there as they are.
    Entity_State_Bytes* Open_Owner(JQZ_ORVO::u32 owner_id) override;
    /// The hash of the values kept since Begin.
    JQZ_ORVO::u32 Finish();
    /// After Finish: logs "Step_Hash: step <step> parts" with a hash of each part of the level that
    /// is not an entity (players, cameras, machines, ...) and one of all entities, so that the logs
    /// of two machines that disagree show where.
    void Log_Parts(JQZ_ORVO::u32 step) const;

    /// Begin, the players, the entities, the bullets and the entities' random generator, Finish.
    /// Any manager may be null. The visitors reach this object as the installed recorder for the
    /// time of the call.
    JQZ_ORVO::u32 Compute(Player_Manager* players, Entity_Manager* entities, Bullet_Manager* bullets);
    /// Compute without Begin and Finish: the caller adds the level's other parts between them.
    void Add_Actors(Player_Manager* players, Entity_Manager* entities, Bullet_Manager* bullets);

private:
    /// One owner's values offered one after another: its id (four bytes) at m_begin in m_bytes, then
    /// the values, up to the next run's m_begin (the last run's: the record's end).
    struct Run {
        JQZ_ORVO::u32 m_owner_id;
        JQZ_ORVO::u32 m_begin;
    };
    void Add_Entities(const Entity_Manager& entities);
    void Add_Bullets(Bullet_Manager& bullets);
    /// Makes owner_id's run the last one (a new run unless the last is already its).
    void Open_Run(JQZ_ORVO::u32 owner_id);
    JQZ_ORVO::u32 Run_End(JQZ_ORVO::u32 index) const
    {
        return index + 1 < m_runs.size() ? m_runs[index + 1].m_begin : m_bytes.Get_Used();
    }
    /// The runs' indices in folding order: by owner id, each owner's runs in their order.
    void Sort_Runs(std::vector<JQZ_ORVO::u32>& order) const;

    std::vector<Run> m_runs;
    Entity_State_Bytes m_bytes;
    /// Whether every run's owner id is above the one before (then the record is in folding order).
    bool m_in_order = true;
    std::vector<JQZ_ORVO::u32> m_order;
    std::vector<const Barrage_Inst*> m_barrages;
    std::vector<JQZ_ORVO::u8> m_bullet_bytes;
};

/// The fold behind Step_Hash: bytes in, a 32-bit hash out, the same for the same bytes however they
/// are split between Add calls. Not for secrets: it only tells two copies of a state apart.
class Step_Hash_Fold {
public:
    Step_Hash_Fold();
    void Add(const void* data, size_t size);
    /// For each record that each_record hands to its argument (a callable taking the record's
    /// address), the record's first record_size bytes (whole blocks of the fold), as Add would fold
    /// them, with the lanes kept in registers across the records: many small records without a call
    /// each. Defined where the fold is (it is used there).
    template <size_t record_size, class Each_Record>
    void Add_Records(Each_Record&& each_record);
    JQZ_ORVO::u32 Finish() const;

private:

    JQZ_ORVO::u64 m_lanes[4];
    JQZ_ORVO::u8 m_pending[32];
    JQZ_ORVO::u32 m_pending_size = 0;
    JQZ_ORVO::u64 m_total = 0;
};
