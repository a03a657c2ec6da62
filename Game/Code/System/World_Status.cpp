// World_Status: lookups walk the table in order and take the first match.
#include "System/World_Status.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Engine/MiniMD5_Registry.h"

#include <cstring>

using namespace JQZ_ORVO;

namespace {

struct Savepoint_Names {
    const char* m_locator;
    const char* m_level;
};

// The world's savepoints: each level's teleporter station, named by the station's item id (a
// teleport from the world map arrives at the entity of that id). The table follows the world's
// levels; the rows it leaves empty hold no level (id 0) and match no lookup.
const Savepoint_Names g_savepoint_names[World_Status::Savepoint_Count] = {
    {"meadow_gate_teleporter", "levels.meadow_gate"},
    {"quarry_steps_teleporter", "levels.quarry_steps"},
    {"hollow_camp_teleporter", "levels.hollow_camp"},
    {"spider_arena_teleporter", "levels.spider_arena"},
    {"ch0_hub2_teleporter", "levels.ch0_hub2"},
    {"chaos_arena_teleporter", "levels.chaos_arena"},
};

u32 Id_Of(const char* name) { return name != nullptr ? JQZ_Core_Dec_2005::Generate_MiniMD5(name) : 0; }

// Ids computed once, on first use.
const Savepoint* Savepoint_Table()
{
    static const struct Built {
        Savepoint m_rows[World_Status::Savepoint_Count];
        Built()
        {
            for (u32 i = 0; i < World_Status::Savepoint_Count; ++i)
                m_rows[i] = {Id_Of(g_savepoint_names[i].m_locator), Id_Of(g_savepoint_names[i].m_level)};
        }
    } built;
    return built.m_rows;
}

const char* Level_Name(u32 level_id)
{
    using JQZ_Ombrelite_Jul_2007::MiniMD5_Registry;
    MiniMD5_Registry* registry = MiniMD5_Registry::Instance();
    return registry != nullptr ? registry->Get_Name(level_id, "<unknown>") : "<unknown>";
}

// Chapters are the group indexes 0 to 5; boss rooms (6) and unknown levels (8) never count.
constexpr s32 Last_Chapter_Group = 5;

} // namespace

void Get_Savepoint_Table(const Savepoint*& begin, const Savepoint*& end)
{
    begin = Savepoint_Table();
    end = begin + World_Status::Savepoint_Count;
}

u32 Get_Savepoint_Of_Level(u32 level_id)
{
    const Savepoint* rows = Savepoint_Table();
    for (u32 i = 0; level_id != 0 && i < World_Status::Savepoint_Count; ++i)
        if (rows[i].m_level_id == level_id)
            return rows[i].m_locator_id;
    return 0;
}

World_Status::World_Status()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    const Savepoint* rows = Savepoint_Table();
    for (u32 i = 0; i < Savepoint_Count; ++i)
        m_entries[i].m_level_id = rows[i].m_level_id;
}

const World_Status::Entry* World_Status::Find(u32 level_id) const
{
    if (level_id == 0)
        return nullptr; // an empty entry is no level's
    for (const Entry& entry : m_entries)
        if (entry.m_level_id == level_id)
            return &entry;
    return nullptr;
}

World_Status::Entry* World_Status::Find(u32 level_id)
{
    return const_cast<Entry*>(static_cast<const World_Status*>(this)->Find(level_id));
}

bool World_Status::Has_Level(u32 level_id) const { return Find(level_id) != nullptr; }

bool World_Status::Fill_Empty_Entries()
{
    const Savepoint* rows = Savepoint_Table();
    bool filled = false;
    for (u32 i = 0; i < Savepoint_Count; ++i)
        if (m_entries[i].m_level_id == 0 && rows[i].m_level_id != 0 && !Has_Level(rows[i].m_level_id)) {
            m_entries[i] = Entry{rows[i].m_level_id, 0, {0, 0, 0}};
            filled = true;
        }
    return filled;
}

bool World_Status::Is_Teleport_Active(u32 level_id) const
{
    const Entry* entry = Find(level_id);
    if (entry == nullptr) {
        JQZ_LOG_WARNING("Teleport info for level '%s' (%d) not found in Savepoints.h. Please regenerate the file.",
                        Level_Name(level_id), static_cast<s32>(level_id));
        return false;
    }
    return entry->m_teleport_active != 0;
}

void World_Status::Activate_Teleport(const Level_Groups& groups, u32 level_id)
{
    Entry* entry = Find(level_id);
    if (entry == nullptr) {
        JQZ_LOG_WARNING("Trying to activate teleport in '%s' (%d), but it's not found in Savepoints.h. Please "
                        "regenerate the file.",
                        Level_Name(level_id), static_cast<s32>(level_id));
        return;
    }
    entry->m_teleport_active = 1;
    s32 chapter = 0;
    for (const Entry& e : m_entries) {
        if (e.m_teleport_active == 0)
            continue;
        const s32 group = groups.Get_Level_Group_Index(e.m_level_id);
        if (group <= Last_Chapter_Group && group >= chapter)
            chapter = group;
    }
    m_latest_chapter = chapter;
}
