// Save_Part_Check: finding, writing and testing the check element of a serializer image.
#include "System/Save_Part_Check.h"

#include "Base/Little_Endian.h"
#include "Persistence/Stored_Data_Serializer.h"

#include <cstddef>
#include <cstring>
#include <zlib.h>

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Stored_Data_Serializer;

namespace {

// Where the check element's value lies in an image, and how long the image is.
struct Image_Walk {
    u64 m_length = 0;
    u64 m_check_at = 0;
    bool m_has_check = false;
};

// Reads the serializer image at image element by element within available bytes; false when it
// does not read whole there.
bool Walk_Image(const u8* image, u64 available, Image_Walk& walk)
{
    if (available < 8 || Get_Le_U32(image) != Stored_Data_Serializer::Image_Magic)
        return false;
    const s32 count = static_cast<s32>(Get_Le_U32(image + 4));
    u64 at = 8;
    for (s32 i = 0; i < count; ++i) {
        const void* terminator = std::memchr(image + at, 0, static_cast<size_t>(available - at));
        if (!terminator)
            return false;
        const u64 name_length = static_cast<u64>(static_cast<const u8*>(terminator) - (image + at));
        if (name_length > Stored_Data_Serializer::Max_Name_Length)
            return false;
        const char* name = reinterpret_cast<const char*>(image + at);
        at += name_length + 1;
        if (available - at < 8)
            return false;
        const u32 version = Get_Le_U32(image + at);
        const u32 size = Get_Le_U32(image + at + 4);
        at += 8;
        if (size > available - at)
            return false;
        if (!walk.m_has_check && version == Save_Part_Check_Version && size == sizeof(Save_Part_Check) &&
            std::strcmp(name, Save_Part_Check_Name) == 0) {
            walk.m_has_check = true;
            walk.m_check_at = at;
        }
        at += size;
    }
    walk.m_length = at;
    return true;
}

// crc32 of [image, image + size) with the check's own crc word read as zero.
u32 Part_Crc(const u8* image, u64 size, u64 crc_word_at)
{
    static const u8 zero[4] = {};
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, image, static_cast<uInt>(crc_word_at));
    crc = crc32(crc, zero, 4);
    crc = crc32(crc, image + crc_word_at + 4, static_cast<uInt>(size - crc_word_at - 4));
    return static_cast<u32>(crc);
}

constexpr u64 Crc_Word = offsetof(Save_Part_Check, m_crc);

} // namespace

bool Stamp_Save_Part_Check(u8* image, u32 size, u32 part)
{
    Image_Walk walk;
    if (!image || !Walk_Image(image, size, walk) || !walk.m_has_check)
        return false;
    u8* check = image + walk.m_check_at;
    Put_Le_U32(check + offsetof(Save_Part_Check, m_generation), Save_Generation);
    Put_Le_U32(check + offsetof(Save_Part_Check, m_part), part);
    Put_Le_U32(check + offsetof(Save_Part_Check, m_size), size);
    Put_Le_U32(check + Crc_Word, Part_Crc(image, size, walk.m_check_at + Crc_Word));
    return true;
}

void Clear_Save_Part_Check(u8* image, u32 size)
{
    Image_Walk walk;
    if (image && Walk_Image(image, size, walk) && walk.m_has_check)
        std::memset(image + walk.m_check_at, 0, sizeof(Save_Part_Check));
}

bool Verify_Save_Part_Check(const u8* image, u64 available, Save_Part_Check& check)
{
    Image_Walk walk;
    if (!image || !Walk_Image(image, available, walk) || !walk.m_has_check)
        return false;
    const u8* at = image + walk.m_check_at;
    check.m_generation = Get_Le_U32(at + offsetof(Save_Part_Check, m_generation));
    check.m_part = Get_Le_U32(at + offsetof(Save_Part_Check, m_part));
    check.m_size = Get_Le_U32(at + offsetof(Save_Part_Check, m_size));
    check.m_crc = Get_Le_U32(at + Crc_Word);
    // The check covers its whole image (and any padding after it), and all of that is here.
    if (check.m_generation == 0 || check.m_size < walk.m_length || check.m_size > available)
        return false;
    return Part_Crc(image, check.m_size, walk.m_check_at + Crc_Word) == check.m_crc;
}
