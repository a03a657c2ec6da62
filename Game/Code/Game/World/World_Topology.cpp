// World_Topology: the level records, their lookups and the script functions that fill them.
#include "Game/World/World_Topology.h"

#include "Core/MiniMD5.h"
#include "Localization/Tag_DB.h"
#include "Scripting/Support/Lua_Checked_Number.h"
#include "System/Localization/Localization_Ids.h"
#include "Scripting/Support/Lua_Error.h"
#include "Scripting/Script_Instance.h"
#include "Scripting/Scripting.h"
#include "Util/Lua_Minimd5.h"
#include "System/Game_Resources.h"
#include "System/Save_Game_Data.h"

#include <cstdio>
#include <iterator>

#include "lauxlib.h"
#include "lua.h"

using namespace JQZ_ORVO;
using JQZ_Core_Dec_2005::Generate_MiniMD5;

namespace {

constexpr u32 Topology_Script_Resource = 15;
// The three seven-entry tables run in step: entry i of Group_Ids, Group_Text_Ids and
// Group_Asset_Ids describes the same group. Reordering or extending one means changing the others
// and the literal 7 in the static lookups below.
constexpr u32 Group_Ids[7] = {0xE9C66422, 0x3A692C8C, 0x65CAA379, 0x498D745C, 0x4EC2FCE6, 0xA4AAD355, 0xF33B52F0};
constexpr s32 Group_Text_Ids[7] = {42, 43, 44, 45, 46, 47, 48};
constexpr s32 Unknown_Group_Text_Id = 36;
// Get_Level_Group_Asset_Id picks from this table and the single ids below, while
// Get_Level_Group_Asset_Ids hands out All_Asset_Ids. A picture changed in one place must be
// changed in the other, or a level asks for a picture the list does not hold.
constexpr u32 Group_Asset_Ids[7] = {0x62CE7268, 0x62CE7268, 0xB815E22C, 0x2DE00771, 0x6BD1208E, 0x5BA0D3BF, 0xABB624BB};
// The loading pictures: the seven groups' (the first two groups share one), then the hub's, the
// particular level's and the co-op rooms'.
constexpr u32 All_Asset_Ids[10] = {0x62CE7268, 0x62CE7268, 0xB815E22C, 0x2DE00771, 0x6BD1208E,
                                   0x5BA0D3BF, 0xABB624BB, 0xCF7C449A, 0x0E8676F4, 0x12BC1F67};
constexpr u32 Coop_Room_Asset_Id = 0x12BC1F67;
constexpr u32 Hub_Asset_Id = 0xCF7C449A;
constexpr u32 Special_Level_Id = 0x7481AF23;
constexpr u32 Special_Level_Asset_Id = 0x0E8676F4;
// Marks a room slot the script has not filled. Room_Index compares ids only, so such a slot is
// found only by asking for level 0xFFFFFFFF.
constexpr Room_Entry Unset_Room = {0xFFFFFFFFu, 0.0f, -1};

// The script that fills a topology; lives only while World_Topology::Load runs.
class World_Topology_Script : public JQZ_Ombrelite_Jul_2007::Script_Instance {
public:
    // The topology is held by plain reference and must outlive the script object; Load meets this
    // by keeping the script on its own stack.
    World_Topology_Script(World_Topology& topology, Save_Game_Data* save) : m_topology(topology), m_save(save) {}
    void Register_Functions(lua_State* state) override;

    World_Topology& m_topology;
    Ref_Ptr<Save_Game_Data> m_save;
};

// The cast is unchecked, so a function that calls this may be registered only on a
// World_Topology_Script.
World_Topology& Topology_Of(JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    return static_cast<World_Topology_Script*>(instance)->m_topology;
}

s32 Check_Int(lua_State* state, int arg) { return Lua_Check_S32(state, arg); }

// Only the id of the name is stored, with no lookup, so the script may name the startup level
// before defining it.
int Lua_Set_Startup_Level(lua_State* state, int, JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    Topology_Of(instance).Set_Startup_Level(Generate_MiniMD5(luaL_checkstring(state, 1)));
    return 0;
}

// Script arguments are index, level name, value, time limit. A negative index turns into a huge
// unsigned one (-1 becomes 4294967295) and fails the same range check as 6 does, while the message
// still prints the signed number.
int Lua_Set_Coop_Room_Level(lua_State* state, int, JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    const s32 index = Check_Int(state, 1);
    const char* name = luaL_checkstring(state, 2);
    const s32 value = Check_Int(state, 3);
    const float limit = static_cast<float>(luaL_checknumber(state, 4));
    if (!Topology_Of(instance).Set_Coop_Room(static_cast<u32>(index), Room_Entry{Generate_MiniMD5(name), limit, value}))
        Lua_Error_Printf(state, "Bad index for coop challenge room level (%d, max: %d)", index,
                         static_cast<int>(World_Topology::Room_Count));
    return 0;
}

// Here the time limit is the third argument, not the fourth as for co-op rooms, because chapters
// carry no value and store -1 instead.
int Lua_Set_Arcade_Chapter_Level(lua_State* state, int, JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    const s32 index = Check_Int(state, 1);
    const char* name = luaL_checkstring(state, 2);
    const float limit = static_cast<float>(luaL_checknumber(state, 3));
    if (!Topology_Of(instance).Set_Arcade_Chapter(static_cast<u32>(index), Room_Entry{Generate_MiniMD5(name), limit, -1}))
        Lua_Error_Printf(state, "Bad index for arcade level (%d, max: %d)", index,
                         static_cast<int>(World_Topology::Room_Count));
    return 0;
}

// Only the level name is required. Defaults go by argument count, not by nil: to give a text id
// without a real group, the script has to pass "<ungrouped>" itself, since a nil there fails the
// string check.
int Lua_Define_Level(lua_State* state, int arg_count, JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    const char* name = luaL_checkstring(state, 1);
    // A group may be given by its id (minimd5_from_hex), the way scripts name ids known only by number.
    u32 group_id = 0;
    const bool by_id = arg_count >= 2 && lua_type(state, 2) == LUA_TLIGHTUSERDATA;
    if (by_id && !JQZ_Ombrelite_Jul_2007::Lua_To_Light_Id(state, 2, group_id))
        luaL_argerror(state, 2, "a group name or a 32-bit group id expected");
    // An id arrives as light userdata, which luaL_checkstring would reject, so the string is read
    // only when the group was not given by id.
    const char* group = by_id ? nullptr : arg_count >= 2 ? luaL_checkstring(state, 2) : "<ungrouped>";
    const s32 text_id = arg_count >= 3 ? Check_Int(state, 3) : World_Topology::Default_Text_Id;
    const u32 extra = arg_count >= 4 ? Generate_MiniMD5(luaL_checkstring(state, 4)) : World_Topology::Default_Extra_Id;
    String error;
    World_Topology& topology = Topology_Of(instance);
    const bool defined = by_id ? topology.Define_Level_In_Group(name, group_id, text_id, extra, error)
                               : topology.Define_Level(name, group, text_id, extra, error);
    if (!defined)
        Lua_Error_Printf(state, "%s", error.C_Str());
    return 0;
}

int Lua_Define_Connection(lua_State* state, int, JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    const char* level = luaL_checkstring(state, 1);
    const char* portal = luaL_checkstring(state, 2);
    const char* target = luaL_checkstring(state, 3);
    const char* entry = luaL_checkstring(state, 4);
    String error;
    if (!Topology_Of(instance).Define_Connection(level, portal, target, entry, error))
        Lua_Error_Printf(state, "%s", error.C_Str());
    return 0;
}

int Lua_Disable_Check(lua_State* state, int, JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    String error;
    if (!Topology_Of(instance).Disable_Check(luaL_checkstring(state, 1), error))
        Lua_Error_Printf(state, "%s", error.C_Str());
    return 0;
}

// Drops all that the script has set so far, including the startup level, both room lists and the
// disabled ids, so only calls made after it count.
int Lua_Reset_Level_List(lua_State*, int, JQZ_Ombrelite_Jul_2007::Script_Instance* instance)
{
    Topology_Of(instance).Reset();
    return 0;
}

// Stands in for the begin and end calls around a level list. Each define_level writes its record
// at once, so there is nothing to open or close.
int Lua_Nothing(lua_State*, int, JQZ_Ombrelite_Jul_2007::Script_Instance*) { return 0; }

void World_Topology_Script::Register_Functions(lua_State*)
{
    Set_Owner_Pointer(&m_topology);
    JQZ_Ombrelite_Jul_2007::Register_Engine_Script_Functions(this);
    Localization_Ids::Register_Lua(*this);
    if (m_save) {
        m_save->Register_Lua_Functions(this);
        Set_Global_Bool("IS_COOP", m_save->Is_Coop());
    } else {
        // Set even without a save: an unset Lua global reads as nil, and a script comparing
        // IS_COOP with false would then take the wrong branch.
        Set_Global_Bool("IS_COOP", false);
    }
    Register_Instance_Function("set_startup_level", Lua_Set_Startup_Level);
    Register_Instance_Function("set_coop_room_level", Lua_Set_Coop_Room_Level);
    Register_Instance_Function("set_arcade_chapter_level", Lua_Set_Arcade_Chapter_Level);
    Register_Instance_Function("define_level", Lua_Define_Level);
    Register_Instance_Function("define_connection", Lua_Define_Connection);
    Register_Instance_Function("disable_check", Lua_Disable_Check);
    Register_Instance_Function("reset_level_list", Lua_Reset_Level_List);
    Register_Instance_Function("game_levels_begin", Lua_Nothing);
    Register_Instance_Function("game_levels_end", Lua_Nothing);
    Register_Instance_Function("minimd5_from_hex", Lua_Minimd5_From_Hex);
}

// Scans from the front, so a level entered in two slots is reported at the lower index.
s32 Room_Index(const Vector<Room_Entry>& rooms, u32 level)
{
    for (u32 i = 0; i < rooms.Size(); ++i)
        if (rooms[i].m_level_id == level)
            return static_cast<s32>(i);
    return -1;
}

} // namespace

World_Topology::World_Topology() : m_level_count(0), m_startup_level(0), m_disabled(), m_disabled_count(0)
{
    Reset();
}

World_Topology::~World_Topology() = default;

// Also runs from the constructor, where m_level_count is already 0 and the record loop does
// nothing. The room lists are emptied before resizing so that all six entries are made from
// Unset_Room and index 0 always exists for Get_Room_Entry. Old disabled ids stay in their array
// but are not read once the count is 0.
void World_Topology::Reset()
{
    m_startup_level = 0;
    m_coop_rooms.Clear();
    m_coop_rooms.Resize(Room_Count, Unset_Room);
    m_arcade_chapters.Clear();
    m_arcade_chapters.Resize(Room_Count, Unset_Room);
    for (u32 i = 0; i < m_level_count; ++i)
        m_levels[i] = Level_Record();
    // Must come after the loop above, which uses the old count to know which records to clear.
    m_level_count = 0;
    m_disabled_count = 0;
}

// The script calls the Lua functions above, which write into this object; later queries read only
// those C++ records, so the script object can go when this returns. Without a scripting system the
// topology stays in its reset state: no levels, startup level 0.
void World_Topology::Load(Save_Game_Data* save)
{
    Reset();
    JQZ_Ombrelite_Jul_2007::Scripting* scripting = JQZ_Ombrelite_Jul_2007::Scripting::Instance();
    if (scripting == nullptr)
        return;
    World_Topology_Script script(*this, save);
    scripting->Start_Instance_By_Name("system.base.lua", &script);
    scripting->Run_Script(Get_Game_Resource(Topology_Script_Resource), &script);
    script.Collect_Garbage();
}

bool World_Topology::Set_Coop_Room(u32 index, const Room_Entry& entry)
{
    if (index >= Room_Count)
        return false;
    m_coop_rooms[index] = entry;
    return true;
}

bool World_Topology::Set_Arcade_Chapter(u32 index, const Room_Entry& entry)
{
    if (index >= Room_Count)
        return false;
    m_arcade_chapters[index] = entry;
    return true;
}

// Hashes the group name and lets Define_Level_In_Group do the checks and fill the record, then
// replaces the hex group name written there with the readable one.
bool World_Topology::Define_Level(const char* name, const char* group_name, s32 text_id, u32 extra_id, String& error)
{
    if (!Define_Level_In_Group(name, Generate_MiniMD5(group_name), text_id, extra_id, error))
        return false;
    // The new record is the last one, because the successful call above has just raised the count;
    // after a failure this line is not reached.
    m_levels[m_level_count - 1].m_group_name = group_name;
    return true;
}

// Both checks come before a slot is taken, so a refused level leaves the topology unchanged.
// Duplicates are judged by id and tested first: repeating a name in a full list reports the
// repeat, not the lack of room.
bool World_Topology::Define_Level_In_Group(const char* name, u32 group_id, s32 text_id, u32 extra_id, String& error)
{
    const u32 id = Generate_MiniMD5(name);
    if (Find(id) != nullptr) {
        error = String("define_level: Level ") + name + " defined twice in level topology script, failing.";
        return false;
    }
    // The records have fixed room: a longer list is a script error, not an overrun.
    if (m_level_count >= Max_Levels) {
        error = String("define_level: Too many levels in level topology script (max: 128), cannot add ") + name +
                ", failing.";
        return false;
    }
    Level_Record& record = m_levels[m_level_count++];
    record = Level_Record();
    record.m_name = name;
    record.m_text_id = text_id;
    record.m_level_id = id;
    // The text needs 11 bytes: "0x", eight digits and the terminator. Id 0x1F is written as
    // "0x0000001F".
    char group_name[16];
    std::snprintf(group_name, sizeof(group_name), "0x%08X", group_id);
    record.m_group_name = group_name;
    record.m_group_id = group_id;
    record.m_connection_count = 0;
    record.m_extra_id = extra_id;
    return true;
}

// The source level must already be defined, but the target is stored by id only, so levels may
// connect to ones defined later in the script.
bool World_Topology::Define_Connection(const char* level_name, const char* portal_name, const char* target_level_name,
                                       const char* target_entry_name, String& error)
{
    // Dropping const is allowed because the record lies in this object's own m_levels and this
    // method is not const.
    Level_Record* record = const_cast<Level_Record*>(Find(Generate_MiniMD5(level_name)));
    if (record == nullptr) {
        error = String("define_connection: Could not find the given level '") + level_name + "', failing.";
        return false;
    }
    const u32 portal = Generate_MiniMD5(portal_name);
    // One portal may have one connection, since Get_Connection stops at the first match and would
    // never reach a second.
    for (u32 i = 0; i < record->m_connection_count; ++i) {
        if (record->m_connections[i].m_portal_id == portal) {
            error = String("define_connection: Level '") + level_name + "' already has a connection at portal '" +
                    portal_name + "', failing.";
            return false;
        }
    }
    // With 8 connections stored this refuses the ninth, so the index written below is at most 7.
    if (record->m_connection_count >= Max_Connections) {
        error = String("define_connection: Level '") + level_name + "' has too many connections (max: 8), failing.";
        return false;
    }
    record->m_connections[record->m_connection_count++] =
        Connection{portal, Generate_MiniMD5(target_level_name), Generate_MiniMD5(target_entry_name)};
    return true;
}

// The name is not looked up, so a level may be disabled before it is defined. Naming it twice uses
// two of the 128 slots but changes no result.
bool World_Topology::Disable_Check(const char* name, String& error)
{
    if (m_disabled_count >= Max_Disabled) {
        error = String("disable_check: Too many disabled levels (max: 128), cannot add ") + name + ", failing.";
        return false;
    }
    m_disabled[m_disabled_count++] = Generate_MiniMD5(name);
    return true;
}

// Scans only the counted records, in definition order. The pointer aims into m_levels, so Reset
// empties the record behind it.
const World_Topology::Level_Record* World_Topology::Find(u32 level) const
{
    for (u32 i = 0; i < m_level_count; ++i)
        if (m_levels[i].m_level_id == level)
            return &m_levels[i];
    return nullptr;
}

u32 World_Topology::Get_Startup_Level() const { return m_startup_level; }

// An undefined level has group id 0, which matches no known group, so the result is 8.
s32 World_Topology::Get_Level_Group_Index(u32 level) const { return Get_Group_Index(Get_Level_Group_Id(level)); }

bool World_Topology::Is_Level_Defined(u32 level) const { return Find(level) != nullptr; }

s32 World_Topology::Get_Level_Text_Id(u32 level) const
{
    const Level_Record* record = Find(level);
    return record ? record->m_text_id : Default_Text_Id;
}

s32 World_Topology::Get_Group_Text_Id_Of_Level(u32 level) const
{
    return Get_Group_Text_Id(Get_Group_Index(Get_Level_Group_Id(level)));
}

// Connections to levels that were never defined are skipped and the rest move up: of targets A,
// undefined, B, the output holds A, B and the count is 2. Two portals to one level list it twice,
// and entries past the count are not written.
u32 World_Topology::Get_Connected_Levels(u32 level, u32 (&out)[Max_Connections]) const
{
    const Level_Record* record = Find(level);
    u32 count = 0;
    if (record == nullptr)
        return 0;
    for (u32 i = 0; i < record->m_connection_count; ++i)
        if (Is_Level_Defined(record->m_connections[i].m_target_level_id))
            out[count++] = record->m_connections[i].m_target_level_id;
    return count;
}

// Set both outputs to a fallback before calling. Unlike Get_Connected_Levels, this does not check
// that the target level is defined.
void World_Topology::Get_Connection(u32 level, u32 portal, u32& out_level, u32& out_entry) const
{
    const Level_Record* record = Find(level);
    if (record == nullptr)
        return;
    for (u32 i = 0; i < record->m_connection_count; ++i) {
        if (record->m_connections[i].m_portal_id == portal) {
            out_level = record->m_connections[i].m_target_level_id;
            out_entry = record->m_connections[i].m_target_entry_id;
            return;
        }
    }
}

bool World_Topology::Has_Connection(u32 level, u32 portal) const
{
    const Level_Record* record = Find(level);
    if (record == nullptr)
        return false;
    for (u32 i = 0; i < record->m_connection_count; ++i)
        if (record->m_connections[i].m_portal_id == portal)
            return true;
    return false;
}

// The range includes unset slots, so check for id 0xFFFFFFFF. The pointers lead into the list
// itself, which Reset rebuilds; fetch them again after a Load.
void World_Topology::Get_Arcade_Chapters(const Room_Entry*& begin, const Room_Entry*& end) const
{
    begin = m_arcade_chapters.Begin();
    end = m_arcade_chapters.End();
}

void World_Topology::Get_Coop_Rooms(const Room_Entry*& begin, const Room_Entry*& end) const
{
    begin = m_coop_rooms.Begin();
    end = m_coop_rooms.End();
}

// A level in both lists gets its co-op entry. One in neither still gets chapter 0's entry,
// possibly unset, so compare m_level_id when it matters.
Room_Entry World_Topology::Get_Room_Entry(u32 level) const
{
    s32 index = Room_Index(m_coop_rooms, level);
    if (index >= 0)
        return m_coop_rooms[static_cast<u32>(index)];
    index = Room_Index(m_arcade_chapters, level);
    return m_arcade_chapters[index >= 0 ? static_cast<u32>(index) : 0u];
}

bool World_Topology::Is_Coop_Room(u32 level) const { return Room_Index(m_coop_rooms, level) >= 0; }

s32 World_Topology::Get_Coop_Room_Value(u32 level) const
{
    const s32 index = Room_Index(m_coop_rooms, level);
    return index >= 0 ? m_coop_rooms[static_cast<u32>(index)].m_value : -1;
}

s32 World_Topology::Get_Coop_Room_Index(u32 level) const { return Room_Index(m_coop_rooms, level); }

// Walks the records up to the level's own and counts those with the same group id. For levels
// defined with groups A, B, A the third gets 1. An undefined level gets 0, just like the first of
// a group.
u32 World_Topology::Get_Index_In_Group(u32 level) const
{
    const Level_Record* record = Find(level);
    if (record == nullptr)
        return 0;
    u32 count = 0;
    for (const Level_Record* r = m_levels; r != record; ++r)
        if (r->m_group_id == record->m_group_id)
            ++count;
    return count;
}

u32 World_Topology::Get_Level_Group_Id(u32 level) const
{
    const Level_Record* record = Find(level);
    return record ? record->m_group_id : 0;
}

u32 World_Topology::Get_Level_Extra_Id(u32 level) const
{
    const Level_Record* record = Find(level);
    return record ? record->m_extra_id : Default_Extra_Id;
}

// Items are added after whatever out already holds; clear it first for a fresh list.
void World_Topology::Get_Level_List(Vector<Level_List_Item>& out, bool skip_disabled) const
{
    for (u32 i = 0; i < m_level_count; ++i) {
        const Level_Record& record = m_levels[i];
        bool disabled = false;
        for (u32 d = 0; d < m_disabled_count && !disabled; ++d)
            disabled = m_disabled[d] == record.m_level_id;
        if (skip_disabled && disabled)
            continue;
        // Copied at once: a formatted text lives only until the next one is asked for.
        const String display_name(L10n::Tag_DB::Get_Text(u32(record.m_text_id), true));
        out.Append(Level_List_Item{record.m_name, record.m_group_name, display_name, record.m_level_id});
    }
}

// The text belongs to the level's record, so copy it if it must last beyond the next Reset or
// Load.
const char* World_Topology::Get_Level_Name(u32 level) const
{
    const Level_Record* record = Find(level);
    return record ? record->m_name.C_Str() : nullptr;
}

s32 World_Topology::Get_Group_Index(u32 group_id)
{
    for (s32 i = 0; i < 7; ++i)
        if (Group_Ids[i] == group_id)
            return i;
    return Unknown_Group_Index;
}

// The range test also catches Unknown_Group_Index, 8, which would read past the seven entries; it
// and negative indexes give text 36.
s32 World_Topology::Get_Group_Text_Id(s32 group_index)
{
    return group_index >= 0 && group_index < 7 ? Group_Text_Ids[group_index] : Unknown_Group_Text_Id;
}

u32 World_Topology::Get_Group_Id(s32 group_index)
{
    return group_index >= 0 && group_index < 7 ? Group_Ids[group_index] : 0;
}

// The five ids are hashed once, on the first call. Since other levels also give 1, the result
// cannot tell whether a level is a boss room.
s32 World_Topology::Get_Boss_Room_Number(u32 level)
{
    static const u32 boss_rooms[5] = {
        Generate_MiniMD5("levels.boss_room_01"), Generate_MiniMD5("levels.boss_room_02"),
        Generate_MiniMD5("levels.boss_room_03"), Generate_MiniMD5("levels.boss_room_04"),
        Generate_MiniMD5("levels.boss_room_05")};
    for (s32 i = 0; i < 5; ++i)
        if (boss_rooms[i] == level)
            return i + 1;
    return 1;
}

// The order decides ties: a co-op room gets the co-op picture even if it also belongs to a known
// group, and the hub and the particular level come before their groups. Index 8 for an unknown
// group fails the last range test and yields 0.
u32 World_Topology::Get_Level_Group_Asset_Id(const World_Topology& topology, u32 level)
{
    static const u32 hub = Generate_MiniMD5("levels.ch0_hub2");
    if (topology.Is_Coop_Room(level))
        return Coop_Room_Asset_Id;
    if (level == hub)
        return Hub_Asset_Id;
    if (level == Special_Level_Id)
        return Special_Level_Asset_Id;
    const s32 index = Get_Group_Index(topology.Get_Level_Group_Id(level));
    return index >= 0 && index < 7 ? Group_Asset_Ids[index] : 0;
}

// The pointers lead into a constant table and stay valid for the whole run. The picture shared by
// the first two groups appears twice in the range.
void World_Topology::Get_Level_Group_Asset_Ids(const u32*& begin, const u32*& end)
{
    begin = All_Asset_Ids;
    end = All_Asset_Ids + std::size(All_Asset_Ids);
}

void Create_World_Topology(Ref_Ptr<World_Topology>& out) { out = Ref_Ptr<World_Topology>(new World_Topology); }
