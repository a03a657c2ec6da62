// Network_Wire: the message types between the two co-op machines and the records that travel
// under them, written and read byte by byte (little-endian) so no layout or alignment is assumed.
#pragma once

#include "Base/Types.h"

#include <cstring>

namespace Network_Wire {

/// Message types (the first u32 of every packet); a type is also the listener id that accepts it.
enum Message_Type : JQZ_ORVO::u32 {
    type_game_event = 1,
    type_system_event = 2,
    type_input = 3,
    type_world_state = 5,
    type_join = 7,
    type_goodbye = 8,
    type_ping = 11,
    type_step_hash = 12,
};

/// Bytes of the type in front of every payload.
constexpr JQZ_ORVO::u32 Header_Size = 4;
constexpr JQZ_ORVO::u32 Join_Size = 56;
constexpr JQZ_ORVO::u32 Goodbye_Size = 32;
constexpr JQZ_ORVO::u32 Ping_Size = 40;
/// Bytes of a name field, NUL included.
constexpr JQZ_ORVO::u32 Name_Size = 32;

inline void Put_U32(JQZ_ORVO::u8* at, JQZ_ORVO::u32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<JQZ_ORVO::u8>(value >> (8 * i));
}
inline JQZ_ORVO::u32 Get_U32(const JQZ_ORVO::u8* at)
{
    return JQZ_ORVO::u32(at[0]) | (JQZ_ORVO::u32(at[1]) << 8) | (JQZ_ORVO::u32(at[2]) << 16) |
           (JQZ_ORVO::u32(at[3]) << 24);
}
inline void Put_U64(JQZ_ORVO::u8* at, JQZ_ORVO::u64 value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<JQZ_ORVO::u8>(value >> (8 * i));
}
inline JQZ_ORVO::u64 Get_U64(const JQZ_ORVO::u8* at)
{
    JQZ_ORVO::u64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}
inline void Put_F32(JQZ_ORVO::u8* at, float value)
{
    JQZ_ORVO::u32 bits;
    std::memcpy(&bits, &value, 4);
    Put_U32(at, bits);
}
inline float Get_F32(const JQZ_ORVO::u8* at)
{
    const JQZ_ORVO::u32 bits = Get_U32(at);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

/// Writes name into a 32-byte field: at most 31 bytes (cut between UTF-8 characters), NUL, zeros.
void Put_Name(JQZ_ORVO::u8* at, const char* name);
/// Reads a 32-byte name field into out (32 bytes); false when the field holds no NUL.
bool Get_Name(const JQZ_ORVO::u8* at, char (&out)[Name_Size]);

/// The join request (client) and its answer (host).
struct Join_Message {
    char m_name[Name_Size] = {};
    JQZ_ORVO::u8 m_invited = 0;
    JQZ_ORVO::u64 m_steam_id = 0;
    JQZ_ORVO::u8 m_is_new_game = 0;
    JQZ_ORVO::u32 m_game_mode = 0;
    JQZ_ORVO::u32 m_game_level = 0;
    JQZ_ORVO::u32 m_arcade_chapter = 0;

    void Encode(JQZ_ORVO::u8 (&out)[Join_Size]) const;
    /// False for a wrong size or a name without its NUL.
    bool Decode(const void* data, JQZ_ORVO::u32 size);
};

/// The goodbye of a player who leaves.
struct Goodbye_Message {
    char m_name[Name_Size] = {};

    void Encode(JQZ_ORVO::u8 (&out)[Goodbye_Size]) const;
    bool Decode(const void* data, JQZ_ORVO::u32 size);
};

/// A ping request or its echo.
struct Ping_Message {
    bool m_request = false;
    float m_time = 0.0f;

    void Encode(JQZ_ORVO::u8 (&out)[Ping_Size]) const;
    /// False for a wrong size, a flag other than 0 or 1, or a time that is not a finite number.
    bool Decode(const void* data, JQZ_ORVO::u32 size);
};

} // namespace Network_Wire
