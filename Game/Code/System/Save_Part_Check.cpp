// Save_Part_Check: finding, writing and testing the check element of a serializer image.
#include "System/Save_Part_Check.h"

#include "Base/Little_Endian.h"
#include "Persistence/Stored_Data_Image.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <zlib.h>

using namespace JQZ_ORVO;
using JQZ_Ombrelite_Jul_2007::Stored_Data_Image_Walk;

namespace {

// crc32 of [image, image + size) with the check's own crc word read as zero.
u32 Part_Crc(const u8* image, u64 size, u64 crc_word_at)
{
    static const u8 zero[4] = {};
    uLong crc = crc32(0L, Z_NULL, 0);
    // The crc runs in three pieces, with four zeros standing in for the stored word, so the image
    // itself is not touched and a stored crc cannot affect its own result. With the check's value
    // at offset 100, the crc word is at 112: bytes 0 to 111, four zeros, then everything from 116.
    crc = crc32(crc, image, static_cast<uInt>(crc_word_at));
    crc = crc32(crc, zero, 4);
    // size must be at least crc_word_at + 4, or this unsigned subtraction wraps.
    crc = crc32(crc, image + crc_word_at + 4, static_cast<uInt>(size - crc_word_at - 4));
    return static_cast<u32>(crc);
}

constexpr u64 Crc_Word = offsetof(Save_Part_Check, m_crc);
constexpr u32 Check_Name_Length = static_cast<u32>(std::char_traits<char>::length(Save_Part_Check_Name));

bool Is_Blank(const u8* value)
{
    for (u32 i = 0; i < sizeof(Save_Part_Check); ++i)
        if (value[i] != 0)
            return false;
    return true;
}

} // namespace

void Find_Save_Part_Check(const u8* image, u64 available, Save_Part_Check_Place& place, u64 work_limit)
{
    place = Save_Part_Check_Place();
    Stored_Data_Image_Walk walk(image, available);
    Stored_Data_Image_Walk::Element element;
    while (walk.Next(element)) {
        // The limit is tested after the step, so the element that crosses it is counted but not
        // looked at. m_length stays 0 on this path, while a check met earlier remains in place.
        if (walk.Get_Examined() > work_limit) {
            place.m_cut = true;
            place.m_examined = walk.Get_Examined();
            return;
        }
        if (element.m_name_length != Check_Name_Length ||
            std::memcmp(element.m_name, Save_Part_Check_Name, Check_Name_Length) != 0)
            continue;
        // The size test also guarantees the sixteen bytes that Is_Blank and the later reads and
        // writes rely on.
        if (element.m_version != Save_Part_Check_Version || element.m_size != sizeof(Save_Part_Check))
            continue;
        if (!Is_Blank(element.m_data))
            place.m_marked = true;
        // The first match gives the offset, but a later match that isn't blank still sets
        // m_marked.
        if (!place.m_check_at)
            place.m_check_at = static_cast<u64>(element.m_data - image);
    }
    place.m_examined = walk.Get_Examined();
    // If the walk broke off early, m_length stays 0 even though m_check_at may be set, so callers
    // must test both.
    if (walk.Is_Whole())
        place.m_length = walk.Get_Offset();
}

bool Read_Save_Part_Check(const u8* image, const Save_Part_Check_Place& place, Save_Part_Check& check)
{
    // m_length is not required here: the check of an image that breaks off later can still be
    // read, though Save_Part_Check_Holds will refuse it.
    if (!image || !place.m_check_at)
        return false;
    const u8* at = image + place.m_check_at;
    check.m_generation = Get_Le_U32(at + offsetof(Save_Part_Check, m_generation));
    check.m_part = Get_Le_U32(at + offsetof(Save_Part_Check, m_part));
    check.m_size = Get_Le_U32(at + offsetof(Save_Part_Check, m_size));
    check.m_crc = Get_Le_U32(at + Crc_Word);
    return true;
}

bool Save_Part_Check_Holds(const u8* image, u64 available, const Save_Part_Check_Place& place,
                           const Save_Part_Check& check)
{
    // The check covers its whole image (and any padding after it), and all of that is here.
    if (!image || !place.m_check_at || !place.m_length || check.m_generation == 0 || check.m_size < place.m_length ||
        check.m_size > available)
        return false;
    // With m_length 1000 and m_size 1024, 1024 bytes must be available and the 24 after the image
    // count in the crc. m_part is covered by the crc but not compared with an expected part.
    return Part_Crc(image, check.m_size, place.m_check_at + Crc_Word) == check.m_crc;
}

bool Stamp_Save_Part_Check(u8* image, u32 size, u32 part)
{
    Save_Part_Check_Place place;
    Find_Save_Part_Check(image, size, place);
    if (!place.m_length || !place.m_check_at)
        return false;
    u8* check = image + place.m_check_at;
    Put_Le_U32(check + offsetof(Save_Part_Check, m_generation), Save_Generation);
    Put_Le_U32(check + offsetof(Save_Part_Check, m_part), part);
    Put_Le_U32(check + offsetof(Save_Part_Check, m_size), size);
    // The crc goes last because it covers the three words just written.
    Put_Le_U32(check + Crc_Word, Part_Crc(image, size, place.m_check_at + Crc_Word));
    return true;
}

void Clear_Save_Part_Check(u8* image, u32 size)
{
    Save_Part_Check_Place place;
    Find_Save_Part_Check(image, size, place);
    // Once blank again, this element no longer makes Find_Save_Part_Check set m_marked.
    if (place.m_length && place.m_check_at)
        std::memset(image + place.m_check_at, 0, sizeof(Save_Part_Check));
}
