// Audio_Event: the game's sound events by index or minimd5 id, and the calls that play them.
#pragma once

#include "Audio/Audio_Event_Control.h"
#include "Base/Types.h"
#include "Core/MiniMD5.h"
#include "K_Olva/Vec2.h"
#include "K_Olva/Vec3.h"

/// The game's table of sound events: indices 0 to 148 are fixed names the code uses directly; the
/// further events of the loaded project follow, reached by the minimd5 id of their names.
namespace Audio_Event {

/// Number of fixed names (indices 0 to 148).
constexpr JQZ_ORVO::s32 Fixed_Event_Count = 149;
/// Entries the table holds at most; names beyond are refused.
constexpr JQZ_ORVO::s32 Table_Capacity = 1024;

/// Indices of fixed names that the music modes play.
enum Fixed_Event : JQZ_ORVO::s32 {
    Music_Game_Introduction = 145,
    Music_Menu_Title = 146,
    Music_Credits = 147,
    Fx_Loading_Loop = 148,
};

/// The fixed name of index 0 to 148 (null otherwise).
const char* Get_Fixed_Name(JQZ_ORVO::s32 index);

/// Builds the table once from the loaded event project (later calls do nothing).
void Init_Event_Table();
/// Appends an entry for name as index (Init_Event_Table's step); false when the table is full.
bool Register(JQZ_ORVO::s32 index, const char* name);
/// The index of the event with that minimd5 id, or -1.
JQZ_ORVO::s32 Find_By_Id(JQZ_Core_Dec_2005::MiniMD5_Id id);
/// Find_By_Id of the name's minimd5 id.
JQZ_ORVO::s32 Find_By_Name(const char* name);
/// Entries in the table.
JQZ_ORVO::s32 Get_Count();
/// The system event id of an index (-1 when the project lacks it or the index is invalid).
JQZ_ORVO::s32 Get_System_Id(JQZ_ORVO::s32 index);

/// A new instance of the event, not started (the playback limit applies, the sounds volume not).
JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control Get_Control(JQZ_ORVO::s32 index);
/// Plays the event; empty while the sounds volume is 0.001 or below.
JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control Play(JQZ_ORVO::s32 index);
/// Plays the event at a position; empty while the sounds volume is 0.001 or below.
JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control Play_3D(JQZ_ORVO::s32 index, const JQZ_ORVO::Vec3& position);
/// Play_3D at {x, y, 0}.
JQZ_PLAT_Audio_Oct_2004::Audio_Event_Control Play_At(JQZ_ORVO::s32 index, const JQZ_ORVO::Vec2& position);

/// Empties the table so that it can be built again (tests only).
void Reset_Event_Table();

} // namespace Audio_Event
