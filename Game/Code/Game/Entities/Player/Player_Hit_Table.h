// Player_Hit_Table: the entities one hit pass strikes, each once, in object-id order.
#pragma once

#include "Base/Types.h"
#include "Game/Collision/Collision_Object.h"

class Entity_Base;

/// Kept between passes (cleared at the start of each) so that a pass allocates nothing.
class Player_Hit_Table {
public:
    static constexpr JQZ_ORVO::u32 capacity = Collision_Object::max_overlaps;
    struct Entry {
        JQZ_ORVO::u32 obj_id;
        Entity_Base* entity;
        Collision_Object* object;
    };

    void Clear() { m_count = 0; }
    /// The entity of obj_id struck through object: a later object of the same entity replaces the
    /// earlier one. False when the table is full and the entity is new (it is left out).
    bool Add(JQZ_ORVO::u32 obj_id, Entity_Base* entity, Collision_Object* object);
    JQZ_ORVO::u32 Size() const { return m_count; }
    const Entry& operator[](JQZ_ORVO::u32 i) const { return m_entries[i]; }

private:
    Entry m_entries[capacity] = {};
    JQZ_ORVO::u32 m_count = 0;
};
