// Deterministic_Variables: a recorder of the values entities report as deterministic.
#pragma once

#include "Base/Types.h"
#include "Containers/Non_Copyable.h"
#include "Game/Entities/Core/Entity_State_Visitor.h"

#include <vector>

/// Appends each offered value while enabled. Nothing in the game enables it: it starts disabled.
class Deterministic_Variables : public Entity_State_Recorder, private JQZ_ORVO::Non_Copyable {
public:
    /// One recorded value with its owner and member name.
    struct Entry {
        JQZ_ORVO::u32 m_owner_id;
        JQZ_ORVO::u32 m_name_id; ///< minimd5 of the member name
        JQZ_ORVO::u32 m_size;
        JQZ_ORVO::u32 m_flag;
        std::vector<JQZ_ORVO::u8> m_data; ///< a copy of the value
    };

    /// When enabled, appends an entry holding a copy of the size bytes at data.
    void Record(JQZ_ORVO::u32 owner_id, JQZ_ORVO::u32 name_id, const void* data, JQZ_ORVO::u32 size,
                JQZ_ORVO::u32 flag) override;

    void Set_Enabled(bool enabled) { m_enabled = enabled; }
    bool Is_Enabled() const { return m_enabled; }
    const std::vector<Entry>& Get_Entries() const { return m_entries; }

private:
    bool m_enabled = false;
    std::vector<Entry> m_entries;
};
