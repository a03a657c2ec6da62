// World_Topology: the game's map of levels, their groups, portal connections and room lists.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Containers/Vector.h"
#include "String/String.h"
#include "System/World_Status.h"

class Save_Game_Data;

/// One co-op challenge room or arcade chapter; an unset entry is {0xFFFFFFFF, 0.0, -1}.
struct Room_Entry {
    JQZ_ORVO::u32 m_level_id;  ///< minimd5 id of the level
    float m_time_limit;        ///< seconds
    JQZ_ORVO::s32 m_value;     ///< the room's value (-1 for arcade chapters)
};

static_assert(sizeof(Room_Entry) == 12, "a room entry is {level id, time limit, value}");

/// One item of World_Topology::Get_Level_List.
struct Level_List_Item {
    JQZ_ORVO::String m_name;         ///< the level's name ("levels.ch0_hub2")
    JQZ_ORVO::String m_group_name;   ///< the group's name
    JQZ_ORVO::String m_display_name; ///< the level's name in the current language
    JQZ_ORVO::u32 m_level_id;        ///< minimd5 id of the name
};

/// Filled by the world's topology script at every load; answers queries by level id (the minimd5
/// id of the level's name). Main thread only.
class World_Topology : public JQZ_ORVO::Ref_Counted, public Level_Groups {
public:
    static constexpr JQZ_ORVO::u32 Max_Levels = 128;          ///< room for level records
    static constexpr JQZ_ORVO::u32 Max_Connections = 8;       ///< room for connections per level
    static constexpr JQZ_ORVO::u32 Max_Disabled = 128;        ///< room for disabled level ids
    static constexpr JQZ_ORVO::u32 Room_Count = 6;            ///< entries of each room list
    static constexpr JQZ_ORVO::s32 Unknown_Group_Index = 8;   ///< group index of any other group id
    static constexpr JQZ_ORVO::s32 Default_Text_Id = 414;     ///< `level_name_unknown`
    static constexpr JQZ_ORVO::u32 Default_Extra_Id = 0xB5C8395B; ///< minimd5 of "default"

    /// A portal of a level and where it leads.
    struct Connection {
        JQZ_ORVO::u32 m_portal_id;       ///< the portal in this level
        JQZ_ORVO::u32 m_target_level_id; ///< the level it leads to
        JQZ_ORVO::u32 m_target_entry_id; ///< the entry point there
    };

    /// One defined level.
    struct Level_Record {
        JQZ_ORVO::String m_name;        ///< the name as given
        JQZ_ORVO::s32 m_text_id;        ///< string id of the display name
        JQZ_ORVO::u32 m_level_id;       ///< minimd5 of the name
        JQZ_ORVO::String m_group_name;  ///< "<ungrouped>" by default
        JQZ_ORVO::u32 m_group_id;       ///< minimd5 of the group name
        Connection m_connections[Max_Connections]; ///< in definition order
        JQZ_ORVO::u32 m_connection_count;          ///< 0 to 8
        JQZ_ORVO::u32 m_extra_id;       ///< minimd5 of the extra name
    };

    /// Empty (the reset state), count 1.
    World_Topology();
    /// Destroys the records.
    ~World_Topology() override;

    /// Resets, then runs the world's topology script with save (may be null) for its saved globals.
    virtual void Load(Save_Game_Data* save);
    /// The level a new game starts in (0 when not set).
    virtual JQZ_ORVO::u32 Get_Startup_Level() const;
    /// True when the level was defined.
    virtual bool Is_Level_Defined(JQZ_ORVO::u32 level) const;
    /// String id of the level's display name.
    virtual JQZ_ORVO::s32 Get_Level_Text_Id(JQZ_ORVO::u32 level) const;
    /// String id of the name of the level's group.
    virtual JQZ_ORVO::s32 Get_Group_Text_Id_Of_Level(JQZ_ORVO::u32 level) const;
    /// The defined target levels of the level's connections in order (at most 8); returns the count.
    virtual JQZ_ORVO::u32 Get_Connected_Levels(JQZ_ORVO::u32 level, JQZ_ORVO::u32 (&out)[Max_Connections]) const;
    /// Where the level's portal leads; the outputs stay untouched when it has no such connection.
    virtual void Get_Connection(JQZ_ORVO::u32 level, JQZ_ORVO::u32 portal, JQZ_ORVO::u32& out_level,
                                JQZ_ORVO::u32& out_entry) const;
    /// True when the level has a connection at the portal.
    virtual bool Has_Connection(JQZ_ORVO::u32 level, JQZ_ORVO::u32 portal) const;
    /// The six arcade chapter entries.
    virtual void Get_Arcade_Chapters(const Room_Entry*& begin, const Room_Entry*& end) const;
    /// The six co-op challenge room entries.
    virtual void Get_Coop_Rooms(const Room_Entry*& begin, const Room_Entry*& end) const;
    /// The level's co-op room entry, else its arcade chapter entry, else arcade chapter entry 0.
    virtual Room_Entry Get_Room_Entry(JQZ_ORVO::u32 level) const;
    /// True when the level is a co-op challenge room.
    virtual bool Is_Coop_Room(JQZ_ORVO::u32 level) const;
    /// The value of the level's co-op room entry (-1 when it is none).
    virtual JQZ_ORVO::s32 Get_Coop_Room_Value(JQZ_ORVO::u32 level) const;
    /// Index 0 to 5 of the level's co-op room entry (-1 when it is none).
    virtual JQZ_ORVO::s32 Get_Coop_Room_Index(JQZ_ORVO::u32 level) const;
    /// How many levels of the level's group were defined before it.
    virtual JQZ_ORVO::u32 Get_Index_In_Group(JQZ_ORVO::u32 level) const;
    /// The level's group id (0 for an undefined level).
    virtual JQZ_ORVO::u32 Get_Level_Group_Id(JQZ_ORVO::u32 level) const;
    /// The level's extra id (its bloom setting; the default for an undefined level).
    virtual JQZ_ORVO::u32 Get_Level_Extra_Id(JQZ_ORVO::u32 level) const;
    /// Appends one item per defined level in definition order, without the disabled ones when asked.
    virtual void Get_Level_List(JQZ_ORVO::Vector<Level_List_Item>& out, bool skip_disabled) const;
    /// The level's name (null when it is not defined).
    virtual const char* Get_Level_Name(JQZ_ORVO::u32 level) const;

    /// Get_Group_Index of the level's group.
    JQZ_ORVO::s32 Get_Level_Group_Index(JQZ_ORVO::u32 level) const override;

    /// 0 to 6 for the seven known group ids, 8 for any other.
    static JQZ_ORVO::s32 Get_Group_Index(JQZ_ORVO::u32 group_id);
    /// String id of the group's name by group index.
    static JQZ_ORVO::s32 Get_Group_Text_Id(JQZ_ORVO::s32 group_index);
    /// The group id of index 0 to 6 (0 for any other).
    static JQZ_ORVO::u32 Get_Group_Id(JQZ_ORVO::s32 group_index);
    /// 1 to 5 for the five boss rooms, 1 for any other level.
    static JQZ_ORVO::s32 Get_Boss_Room_Number(JQZ_ORVO::u32 level);
    /// The level's loading picture: the co-op rooms', the hub's or the particular level's, else its
    /// group's (0 for a level of no group).
    static JQZ_ORVO::u32 Get_Level_Group_Asset_Id(const World_Topology& topology, JQZ_ORVO::u32 level);
    /// The ten loading pictures, in the order the game screen lists them.
    static void Get_Level_Group_Asset_Ids(const JQZ_ORVO::u32*& begin, const JQZ_ORVO::u32*& end);

    // Filled by the topology script: false (with the reason in error) when a rule is broken.
    void Reset();
    void Set_Startup_Level(JQZ_ORVO::u32 level) { m_startup_level = level; }
    bool Set_Coop_Room(JQZ_ORVO::u32 index, const Room_Entry& entry);
    bool Set_Arcade_Chapter(JQZ_ORVO::u32 index, const Room_Entry& entry);
    bool Define_Level(const char* name, const char* group_name, JQZ_ORVO::s32 text_id, JQZ_ORVO::u32 extra_id,
                      JQZ_ORVO::String& error);
    /// The same for a group known only by its id (a world of our own names none of the seven known
    /// groups; the group's name is then the id written as "0x%08X").
    bool Define_Level_In_Group(const char* name, JQZ_ORVO::u32 group_id, JQZ_ORVO::s32 text_id,
                               JQZ_ORVO::u32 extra_id, JQZ_ORVO::String& error);
    bool Define_Connection(const char* level_name, const char* portal_name, const char* target_level_name,
                           const char* target_entry_name, JQZ_ORVO::String& error);
    bool Disable_Check(const char* name, JQZ_ORVO::String& error);

private:
    const Level_Record* Find(JQZ_ORVO::u32 level) const;

    Level_Record m_levels[Max_Levels];
    JQZ_ORVO::u32 m_level_count;
    JQZ_ORVO::u32 m_startup_level;
    JQZ_ORVO::Vector<Room_Entry> m_coop_rooms;
    JQZ_ORVO::Vector<Room_Entry> m_arcade_chapters;
    JQZ_ORVO::u32 m_disabled[Max_Disabled];
    JQZ_ORVO::u32 m_disabled_count;
};

/// A new, empty topology (count 1) into out.
void Create_World_Topology(JQZ_ORVO::Ref_Ptr<World_Topology>& out);
