// Entity_State_Visitor: the record through which an entity stores and restores its members.
#pragma once

#include "Base/Types.h"
#include "Util/Fast_Random.h"

#include <cstring>
#include <vector>

class Entity_Variables;

/// The bits of a float, for records packed into words (no padding bytes reach a hash).
inline JQZ_ORVO::u32 State_Bits(float value)
{
    JQZ_ORVO::u32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

/// Bytes appended end to end, with no header per value: where a recorder that takes an owner's
/// values as one fixed record lets the visitors write them in place, without a call per value.
class Entity_State_Bytes {
public:
    Entity_State_Bytes() = default;
    Entity_State_Bytes(const Entity_State_Bytes&) = delete;
    Entity_State_Bytes& operator=(const Entity_State_Bytes&) = delete;

    void Put(const void* data, JQZ_ORVO::u32 size)
    {
        JQZ_ORVO::u8* at = Extend(size);
        if (size > 0)
            std::memcpy(at, data, size);
    }
    /// size more bytes at the end, for the caller to write; the room is kept from one use to the next.
    JQZ_ORVO::u8* Extend(JQZ_ORVO::u32 size)
    {
        if (m_room - m_used < size)
            Grow(size);
        JQZ_ORVO::u8* at = m_data + m_used;
        m_used += size;
        return at;
    }
    void Clear() { m_used = 0; }
    JQZ_ORVO::u32 Get_Used() const { return m_used; }
    const JQZ_ORVO::u8* Get_Data() const { return m_data; }

private:
    void Grow(JQZ_ORVO::u32 size);

    std::vector<JQZ_ORVO::u8> m_storage;
    JQZ_ORVO::u8* m_data = nullptr;
    JQZ_ORVO::u32 m_used = 0;
    JQZ_ORVO::u32 m_room = 0;
};

/// Receives the deterministic values that visitors built with the record flag offer (the step
/// hash is one; the game's deterministic-variable recorder another).
class Entity_State_Recorder {
public:
    virtual ~Entity_State_Recorder() = default;
    /// Where a visitor of owner_id writes that owner's values, end to end without their name ids
    /// and sizes (an owner's values are fixed by its class, the same on every machine running the
    /// same build); null: each value comes through Record. Valid until the next call of this or
    /// Record.
    virtual Entity_State_Bytes* Open_Owner(JQZ_ORVO::u32) { return nullptr; }
    /// Room for one value of size bytes, as Record would keep it, for the caller to write there:
    /// a large value built in place rather than on the stack and copied. Null: the value goes
    /// through Record. Valid until the next call of this, Open_Owner or Record.
    virtual JQZ_ORVO::u8* Record_In_Place(JQZ_ORVO::u32, JQZ_ORVO::u32, JQZ_ORVO::u32) { return nullptr; }
    /// One offered value: the entity's item id, the member's name id, its bytes and flags.
    virtual void Record(JQZ_ORVO::u32 entity_id, JQZ_ORVO::u32 name_id, const void* data, JQZ_ORVO::u32 size,
                        JQZ_ORVO::u32 flags) = 0;
    /// A random generator's whole state, its cursor, as one value.
    void Record_Random(JQZ_ORVO::u32 owner_id, JQZ_ORVO::u32 name_id, const Fast_Random& random)
    {
        const JQZ_ORVO::u32 cursor = random.Get_Cursor();
        Record(owner_id, name_id, &cursor, sizeof cursor, 0);
    }
};

/// Built on the stack for one Visit_State or Restore_State call.
class Entity_State_Visitor {
public:
    /// With record set, the deterministic values go to recorder (null: nowhere).
    Entity_State_Visitor(Entity_Variables* variables, JQZ_ORVO::u32 level_id, JQZ_ORVO::u32 entity_id, bool record,
                         Entity_State_Recorder* recorder = nullptr)
        : m_variables(variables), m_entity_id(entity_id), m_level_id(level_id), m_record(record), m_recorder(recorder),
          m_bytes(record && recorder != nullptr ? recorder->Open_Owner(entity_id) : nullptr)
    {
    }
    /// Records in place into bytes, where the caller has opened the owner's run: the step hash's
    /// walk over the entities, without a call to open each one.
    Entity_State_Visitor(Entity_State_Bytes& bytes, JQZ_ORVO::u32 entity_id)
        : m_variables(nullptr), m_entity_id(entity_id), m_level_id(0), m_record(true), m_recorder(nullptr),
          m_bytes(&bytes), m_gather_only(true)
    {
    }

    /// size bytes at the record's end for a fixed value the caller writes there, when the recorder
    /// takes the values in place; null otherwise (the value goes through Add_Deterministic).
    JQZ_ORVO::u8* Extend_In_Place(JQZ_ORVO::u32 size) { return m_bytes != nullptr ? m_bytes->Extend(size) : nullptr; }

    /// A persistent int: with record set, as Add_Deterministic; otherwise stored under (level,
    /// entity). The name id is not part of the key: a second persistent value overwrites the first.
    void Add_Persistent(JQZ_ORVO::u32 name_id, const JQZ_ORVO::s32* value, JQZ_ORVO::u32 size = 4)
    {
        if (m_record)
            Add_Deterministic(name_id, value, size);
        else
            Store_Persistent(value, size);
    }
    /// A deterministic value: handed to the recorder when record is set; otherwise nothing. Inline:
    /// the step hash takes every entity's values each hashed step.
    void Add_Deterministic(JQZ_ORVO::u32 name_id, const void* data, JQZ_ORVO::u32 size)
    {
        if (m_bytes != nullptr)
            m_bytes->Put(data, data != nullptr ? size : 0);
        else if (m_record && m_recorder != nullptr)
            m_recorder->Record(m_entity_id, name_id, data, size, 0);
    }
    /// An object's own random generator, as a deterministic value.
    void Add_Random(JQZ_ORVO::u32 name_id, const Fast_Random& random)
    {
        const JQZ_ORVO::u32 cursor = random.Get_Cursor();
        Add_Deterministic(name_id, &cursor, sizeof cursor);
    }
    /// Writes the stored value of (level, entity) into value and returns true; false (value
    /// untouched) when none is stored.
    bool Get_Persistent(JQZ_ORVO::s32* value, JQZ_ORVO::u32 size = 4) const;

    Entity_Variables* m_variables;
    JQZ_ORVO::u32 m_entity_id;
    JQZ_ORVO::u32 m_level_id;
    bool m_record;
    Entity_State_Recorder* m_recorder;
    /// The recorder's bytes of this owner, when it takes the values in place (one visitor records
    /// at a time).
    Entity_State_Bytes* m_bytes;
    /// Set where the visit only gathers values (the step hash, many times a second): the visited
    /// object then changes nothing outside the record and calls out to nothing, where a store of
    /// its state may also publish what it stands for (the player's money statistic).
    bool m_gather_only = false;

private:
    void Store_Persistent(const JQZ_ORVO::s32* value, JQZ_ORVO::u32 size);
};
