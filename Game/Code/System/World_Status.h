// World_Status: the savepoints with teleporters and which of them the players have activated.
#pragma once

#include "Base/Types.h"

/// The group of each level, numbered as the world's map numbers them: chapters 0 to 5, the boss
/// rooms 6, any other group 8 (the world topology answers it).
class Level_Groups {
public:
    virtual ~Level_Groups() = default;
    virtual JQZ_ORVO::s32 Get_Level_Group_Index(JQZ_ORVO::u32 level) const = 0;
};

/// A savepoint: its locator and its level (minimd5 ids).
struct Savepoint {
    JQZ_ORVO::u32 m_locator_id;
    JQZ_ORVO::u32 m_level_id;
};

/// The fixed savepoint table; its order is the order of the world status entries.
void Get_Savepoint_Table(const Savepoint*& begin, const Savepoint*& end);

/// The locator id of the first savepoint of level, 0 when the level has none.
JQZ_ORVO::u32 Get_Savepoint_Of_Level(JQZ_ORVO::u32 level_id);

/// Per game: which savepoint teleporters are active. Saved as its 140 raw bytes.
struct World_Status {
    /// Number of savepoints.
    static constexpr JQZ_ORVO::u32 Savepoint_Count = 17;

    struct Entry {
        JQZ_ORVO::u32 m_level_id;
        JQZ_ORVO::u8 m_teleport_active;
        JQZ_ORVO::u8 m_zero[3];
    };

    /// The highest level-group index 0 to 5 among the active entries.
    JQZ_ORVO::s32 m_latest_chapter;
    /// Entry i belongs to row i of the savepoint table.
    Entry m_entries[Savepoint_Count];

    /// Latest chapter 0; entry i holds the level id of savepoint i, no teleport active.
    World_Status();
    static World_Status Make_Default() { return World_Status(); }

    /// The active flag of the level's entry; false (with a warning) when it has none.
    bool Is_Teleport_Active(JQZ_ORVO::u32 level_id) const;
    /// True when an entry has the level.
    bool Has_Level(JQZ_ORVO::u32 level_id) const;
    /// Gives each empty entry the level of its savepoint row (inactive), unless another entry
    /// has that level: a status saved while the table had fewer rows gains the rows added since.
    /// Whether an entry changed.
    bool Fill_Empty_Entries();
    /// Activates the level's teleporter and recomputes the latest chapter; a level without an
    /// entry is reported and changes nothing.
    void Activate_Teleport(const Level_Groups& groups, JQZ_ORVO::u32 level_id);

private:
    const Entry* Find(JQZ_ORVO::u32 level_id) const;
    Entry* Find(JQZ_ORVO::u32 level_id);
};
static_assert(sizeof(World_Status) == 140, "the world status is 140 bytes");
