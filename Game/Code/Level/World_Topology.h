// World_Topology: the levels of the world, how they connect, and the level a game starts in.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"

class Save_Game_Data;

/// The world's map of levels (shared).
class World_Topology : public JQZ_ORVO::Ref_Counted {
public:
    /// Reads the world status of the save data.
    virtual void Init(Save_Game_Data* save);
    /// The level a new game starts in.
    virtual JQZ_ORVO::u32 Get_Startup_Level() const { return 0; }
    /// The level and object reached from level through the object (0, 0 when none).
    virtual void Get_Destination(JQZ_ORVO::u32 level, JQZ_ORVO::u32 object, JQZ_ORVO::u32& out_level,
                                 JQZ_ORVO::u32& out_object) const;
    /// Index of the level in the co-op challenge room list, -1 when it is none.
    virtual JQZ_ORVO::s32 Get_Coop_Room_Index(JQZ_ORVO::u32) const { return -1; }
    /// Time limit in seconds of co-op room index (0 for an index outside the list).
    virtual float Get_Coop_Room_Time_Limit(JQZ_ORVO::s32) const { return 0.0f; }
    /// The level's extra id (its bloom setting).
    virtual JQZ_ORVO::u32 Get_Level_Extra_Id(JQZ_ORVO::u32) const { return 0; }
    /// Group index of the level: 0 to 5 chapters, 6 boss rooms, 8 unknown.
    virtual JQZ_ORVO::s32 Get_Level_Group(JQZ_ORVO::u32) const { return 8; }
    /// Entry index of the arcade chapter list (0 for an index outside it).
    virtual JQZ_ORVO::u32 Get_Arcade_Chapter_Level(JQZ_ORVO::u32) const { return 0; }
};

void Create_World_Topology(JQZ_ORVO::Ref_Ptr<World_Topology>& out);
