// How the level's state flows into and out of the running game's save data, and checkpoints.
#pragma once

#include "Base/Types.h"

class Game_Manager;

/// Level state into the current save data (nothing from a co-op challenge room).
void Gather_Serializer_Data(Game_Manager& game);
/// Current save data into the level.
void Extract_Serializer_Data(Game_Manager& game);
/// Records a checkpoint (0: resets it) and refreshes the level-start snapshot; with
/// save_to_disk, in story mode, writes the snapshot to the session's save slot.
void Save_Checkpoint_Data(Game_Manager& game, JQZ_ORVO::u32 checkpoint_id, bool save_to_disk);
