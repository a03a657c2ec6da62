// Lobby_Data: lobby texts are untrusted, so they are parsed strictly rather than with atoi.
#include "Network/Session/Lobby_Data.h"

#include "Core/Log.h"
#include "Network/Network_Properties.h"

#include <cstdio>

using namespace JQZ_ORVO;

namespace {

// The order in which the game keys are written and read.
constexpr s32 Game_Keys[] = {npk_game_mode, npk_is_new_game, npk_game_level, npk_arcade_chapter,
                             npk_public_slots, npk_private_slots};

} // namespace

namespace Lobby_Data {

void Format_Value(u32 value, char (&out)[Value_Text_Size])
{
    // Written signed, as every peer writes them: 2^31 and above come out negative.
    std::snprintf(out, sizeof(out), "%d", static_cast<s32>(value));
}

bool Parse_Value(const char* text, u32& out)
{
    out = 0;
    if (text == nullptr)
        return false;
    const bool negative = *text == '-';
    const char* p = negative ? text + 1 : text;
    if (*p < '0' || *p > '9')
        return false;
    u64 magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + static_cast<u64>(*p - '0');
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    if (*p != 0)
        return false;
    // Values are written signed: -2^31 to -1 stand for 2^31 to 2^32 - 1; unsigned text is taken too.
    if (negative) {
        if (magnitude > 0x80000000ull)
            return false;
        out = static_cast<u32>(0x100000000ull - magnitude);
        return true;
    }
    out = static_cast<u32>(magnitude);
    return true;
}

void Write_Game_Data(ISteamMatchmaking& matchmaking, CSteamID lobby, const Network_Properties& properties)
{
    for (s32 key : Game_Keys) {
        u32 value = 0;
        if (!properties.Try_Get_Unsigned(key, value))
            continue;
        char text[Value_Text_Size];
        Format_Value(value, text);
        matchmaking.SetLobbyData(lobby, Network_Properties::Get_Key_Name(key), text);
    }
}

void Read_Game_Data(ISteamMatchmaking& matchmaking, CSteamID lobby, Network_Properties& properties)
{
    for (s32 key : Game_Keys) {
        const char* name = Network_Properties::Get_Key_Name(key);
        const char* text = matchmaking.GetLobbyData(lobby, name);
        u32 value = 0;
        if (text != nullptr && *text != 0 && !Parse_Value(text, value))
            JQZ_LOG_WARNING("Lobby_Data: lobby %llu has '%s' = '%.32s', not a number; read as 0.",
                            static_cast<unsigned long long>(lobby.ConvertToUint64()), name, text);
        properties.Set_Unsigned(key, value);
    }
}

} // namespace Lobby_Data
