// Lobby_Data: the session properties that a lobby advertises, as the lobby's text data.
#pragma once

#include "Base/Types.h"
#include "Online/Online_Interfaces.h"

class Network_Properties;

namespace Lobby_Data {

/// Longest decimal text of a value, zero byte included.
constexpr JQZ_ORVO::u32 Value_Text_Size = 12;

/// The value as signed decimal text, as every peer writes it: 2^31 and above come out negative
/// (3000000000 as "-1294967296").
void Format_Value(JQZ_ORVO::u32 value, char (&out)[Value_Text_Size]);
/// Reads signed decimal text, as values are written, and unsigned decimal text, both as the same 32
/// bits ("-1294967296" and "3000000000" alike). False (out 0) for anything else.
bool Parse_Value(const char* text, JQZ_ORVO::u32& out);

/// Sets the game keys (game_mode, is_new_game, game_level, arcade_chapter, public_slots,
/// private_slots, in that order) that the properties hold as unsigned numbers, each written signed
/// (Format_Value).
void Write_Game_Data(ISteamMatchmaking& matchmaking, CSteamID lobby, const Network_Properties& properties);
/// Sets each game key of the properties from the lobby's text; 0 for a key the lobby lacks or
/// holds as something other than a number (logged).
void Read_Game_Data(ISteamMatchmaking& matchmaking, CSteamID lobby, Network_Properties& properties);

} // namespace Lobby_Data
