// Online_Rankings_Tessery: the game's fifteen leaderboards and their titles.
#pragma once

#include "Base/Types.h"

/// Five challenge rooms, five arcade chapters alone, the same five in co-op.
constexpr JQZ_ORVO::s32 Leaderboard_Count = 15;
/// The language whose titles name the boards on the platform (English), whatever the game shows.
constexpr JQZ_ORVO::s32 Leaderboard_Name_Language = 7;

/// "category: board" in the current language; one shared buffer, overwritten by the next call.
const char* Get_Leaderboard_Title(JQZ_ORVO::s32 board);
/// The same in language key; a second shared buffer.
const char* Get_Leaderboard_Title_In_Language(JQZ_ORVO::s32 board, JQZ_ORVO::s32 language);
/// Hands the fifteen English titles, in board order, to the online rankings (when they exist).
void Register_Leaderboards();
