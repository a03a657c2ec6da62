// Entity_State_Visitor: the record through which an entity stores and restores its members.
#pragma once

#include "Base/Types.h"
#include "Util/Fast_Random.h"

#include <cstring>

class Entity_Variables;

/// The bits of a float, for records packed into words (no padding bytes reach a hash).
inline JQZ_ORVO::u32 State_Bits(float value)
{
    JQZ_ORVO::u32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

/// Receives the deterministic values that visitors built with the record flag offer (the step
/// hash installs one).
class Entity_State_Recorder {
public:
    virtual ~Entity_State_Recorder() = default;
    /// One offered value: the entity's item id, the member's name id, its bytes and flags.
    virtual void Record(JQZ_ORVO::u32 entity_id, JQZ_ORVO::u32 name_id, const void* data, JQZ_ORVO::u32 size,
                        JQZ_ORVO::u32 flags) = 0;
    /// A random generator's whole state (cursor, key and round) as one value.
    void Record_Random(JQZ_ORVO::u32 owner_id, JQZ_ORVO::u32 name_id, const Fast_Random& random)
    {
        const JQZ_ORVO::u32 state[3] = {random.Get_Cursor(), random.Get_Key(), random.Get_Round()};
        Record(owner_id, name_id, state, sizeof state, 0);
    }
};

/// Built on the stack for one Visit_State or Restore_State call.
class Entity_State_Visitor {
public:
    /// With record set, the deterministic values go to recorder (null: nowhere).
    Entity_State_Visitor(Entity_Variables* variables, JQZ_ORVO::u32 level_id, JQZ_ORVO::u32 entity_id, bool record,
                         Entity_State_Recorder* recorder = nullptr);

    /// A persistent int: with record set, as Add_Deterministic; otherwise stored under (level,
    /// entity). The name id is not part of the key: a second persistent value overwrites the first.
    void Add_Persistent(JQZ_ORVO::u32 name_id, const JQZ_ORVO::s32* value, JQZ_ORVO::u32 size = 4);
    /// A deterministic value: handed to the recorder when record is set; otherwise nothing.
    void Add_Deterministic(JQZ_ORVO::u32 name_id, const void* data, JQZ_ORVO::u32 size);
    /// An object's own random generator, as a deterministic value.
    void Add_Random(JQZ_ORVO::u32 name_id, const Fast_Random& random);
    /// Writes the stored value of (level, entity) into value and returns true; false (value
    /// untouched) when none is stored.
    bool Get_Persistent(JQZ_ORVO::s32* value, JQZ_ORVO::u32 size = 4) const;

    Entity_Variables* m_variables;
    JQZ_ORVO::u32 m_entity_id;
    JQZ_ORVO::u32 m_level_id;
    bool m_record;
    Entity_State_Recorder* m_recorder;
};
