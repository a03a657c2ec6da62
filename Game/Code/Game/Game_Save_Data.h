// How the level's state flows into and out of the running game's save data, and checkpoints.
#pragma once

#include "Base/Types.h"

class Game_Manager;
class Save_Game_Data;

/// Most keys the entity variables table holds.
constexpr JQZ_ORVO::u32 Entity_Variables_Max_Entries = 4096;

/// Checks what the record's reader cannot: the entity variables image's key count and state.
/// Records from a save slot or from the peer are checked before they are used.
bool Is_Save_Game_Data_Usable(Save_Game_Data& data);

/// Level state into the current save data (nothing from a co-op challenge room).
void Gather_Serializer_Data(Game_Manager& game);
/// Current save data into the level.
void Extract_Serializer_Data(Game_Manager& game);
/// Records a checkpoint (0: resets it) and refreshes the level-start snapshot; with
/// save_to_disk, in story mode, writes the snapshot to the session's save slot.
void Save_Checkpoint_Data(Game_Manager& game, JQZ_ORVO::u32 checkpoint_id, bool save_to_disk);
