// Stored_Data_Image: the walk of a serializer image, bounded by the bytes given and the longest name.
#include "Persistence/Stored_Data_Image.h"

#include "Base/Little_Endian.h"
#include "Persistence/Stored_Data_Serializer.h"

#include <algorithm>

using namespace JQZ_ORVO;

namespace JQZ_Ombrelite_Jul_2007 {

namespace {

// Steps through a serializer image one element at a time without copying. The constructor checks
// the magic and reads the element count; each Next then validates a name, an eight-byte header and
// the data extent before moving m_at forward. Any bound that fails sets m_broken, which ends the
// walk for good.
constexpr u64 Image_Header_Bytes = 8;
constexpr u64 Element_Header_Bytes = 8;

} // namespace

Stored_Data_Image_Walk::Stored_Data_Image_Walk(const void* image, u64 available)
    : m_image(static_cast<const u8*>(image)), m_available(image ? available : 0)
{
    if (m_available < Image_Header_Bytes || Get_Le_U32(m_image) != Stored_Data_Serializer::Image_Magic) {
        m_broken = true;
        return;
    }
    m_header = true;
    m_at = Image_Header_Bytes;
    m_examined = Image_Header_Bytes;
    // The count is read as signed, and a negative one is treated as zero, giving an empty walk
    // that is not broken.
    const s32 count = static_cast<s32>(Get_Le_U32(m_image + 4));
    m_left = count > 0 ? static_cast<u32>(count) : 0;
}

bool Stored_Data_Image_Walk::Next(Element& element)
{
    if (m_broken || m_left == 0)
        return false;
    const u8* name = m_image + m_at;
    const u64 remaining = m_available - m_at;
    // A longer name is refused whatever follows, so its terminator is looked for no further.
    const u64 window = std::min<u64>(remaining, Stored_Data_Serializer::Max_Name_Length + 1);
    const u8* terminator = name;
    const u8* const stop = name + window;
    while (terminator != stop && *terminator)
        ++terminator;
    if (terminator == stop) {
        m_examined += window;
        m_broken = true;
        return false;
    }
    const u64 name_length = static_cast<u64>(terminator - name);
    m_examined += name_length + 1;
    // Cannot wrap below zero, because the terminator was found within the remaining bytes.
    if (remaining - name_length - 1 < Element_Header_Bytes) {
        m_broken = true;
        return false;
    }
    const u8* header = name + name_length + 1;
    const u32 version = Get_Le_U32(header);
    const u32 size = Get_Le_U32(header + 4);
    m_examined += Element_Header_Bytes;
    const u64 data_at = m_at + name_length + 1 + Element_Header_Bytes;
    // Comparing with what is left avoids overflow from a huge size. In a 30-byte image whose first
    // name is "ab", data_at is 8 + 2 + 1 + 8 = 19, so sizes up to 11 pass.
    if (size > m_available - data_at) {
        m_broken = true;
        return false;
    }
    // Name and data point into the caller's image, which must outlive the element.
    element.m_name = reinterpret_cast<const char*>(name);
    element.m_name_length = static_cast<u32>(name_length);
    element.m_version = version;
    element.m_size = size;
    element.m_data = m_image + data_at;
    m_at = data_at + size;
    --m_left;
    return true;
}

} // namespace JQZ_Ombrelite_Jul_2007
