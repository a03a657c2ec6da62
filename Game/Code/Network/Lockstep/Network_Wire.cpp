// Network_Wire: encoding and checked decoding of the network's own messages.
#include "Network/Lockstep/Network_Wire.h"

#include <cmath>

using namespace JQZ_ORVO;

namespace Network_Wire {

// Clears the whole field first, so the NUL and the padding are already in place and a null name
// leaves an empty one.
void Put_Name(u8* at, const char* name)
{
    std::memset(at, 0, Name_Size);
    if (name == nullptr)
        return;
    size_t length = std::strlen(name);
    if (length > Name_Size - 1) {
        // Never half of a UTF-8 sequence.
        length = Name_Size - 1;
        // name[length] is the first byte left out; while it is a continuation byte, the cut would
        // split a character. With 30 ASCII bytes and then a 3-byte character, length goes from 31
        // to 30 and the character is dropped whole.
        while (length > 0 && (static_cast<u8>(name[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(at, name, length);
}

bool Get_Name(const u8* at, char (&out)[Name_Size])
{
    // The NUL is looked for before the copy, so out is a terminated string on both paths: the
    // name, or empty on failure.
    if (std::memchr(at, 0, Name_Size) == nullptr) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, at, Name_Size);
    return true;
}

void Join_Message::Encode(u8 (&out)[Join_Size]) const
{
    // Bytes 42 and 43 belong to no field and go out as zeros.
    std::memset(out, 0, sizeof out);
    Put_Name(out, m_name);
    out[32] = m_invited;
    Put_U64(out + 33, m_steam_id);
    out[41] = m_is_new_game;
    Put_U32(out + 44, m_game_mode);
    Put_U32(out + 48, m_game_level);
    Put_U32(out + 52, m_arcade_chapter);
}

bool Join_Message::Decode(const void* data, u32 size)
{
    if (data == nullptr || size != Join_Size)
        return false;
    const u8* bytes = static_cast<const u8*>(data);
    if (!Get_Name(bytes, m_name))
        return false;
    m_invited = bytes[32];
    m_steam_id = Get_U64(bytes + 33);
    m_is_new_game = bytes[41];
    m_game_mode = Get_U32(bytes + 44);
    m_game_level = Get_U32(bytes + 48);
    m_arcade_chapter = Get_U32(bytes + 52);
    return true;
}

void Goodbye_Message::Encode(u8 (&out)[Goodbye_Size]) const
{
    Put_Name(out, m_name);
}

bool Goodbye_Message::Decode(const void* data, u32 size)
{
    return data != nullptr && size == Goodbye_Size && Get_Name(static_cast<const u8*>(data), m_name);
}

void Ping_Message::Encode(u8 (&out)[Ping_Size]) const
{
    std::memset(out, 0, sizeof out);
    out[0] = m_request ? 1 : 0;
    Put_F32(out + 4, m_time);
}

bool Ping_Message::Decode(const void* data, u32 size)
{
    if (data == nullptr || size != Ping_Size)
        return false;
    const u8* bytes = static_cast<const u8*>(data);
    if (bytes[0] > 1)
        return false;
    m_request = bytes[0] == 1;
    m_time = Get_F32(bytes + 4);
    // Get_F32 accepts every bit pattern, so NaN and infinity are caught here, after both fields
    // are written; on false they must not be used.
    return std::isfinite(m_time);
}

} // namespace Network_Wire
