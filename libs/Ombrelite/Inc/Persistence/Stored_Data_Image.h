// Stored_Data_Image: the one walk of the serializer's image format, element by element.
#pragma once

#include "Base/Types.h"

namespace JQZ_Ombrelite_Jul_2007 {

/// Reads a serializer image (magic, element count, then each element's name, version, data size
/// and data) one element at a time, within the bytes given; never reads outside them. A name's
/// terminator is looked for only within the longest name an image may hold, so an element costs
/// at most that name and its header to read, whatever its data size.
class Stored_Data_Image_Walk {
public:
    /// One element as stored; its name and data point into the image.
    struct Element {
        const char* m_name = nullptr;
        JQZ_ORVO::u32 m_name_length = 0;
        JQZ_ORVO::u32 m_version = 0;
        JQZ_ORVO::u32 m_size = 0;
        const JQZ_ORVO::u8* m_data = nullptr;
    };

    /// Starts at image, with available bytes readable from it (null: none).
    Stored_Data_Image_Walk(const void* image, JQZ_ORVO::u64 available);

    /// False when the bytes do not start with the magic and the count.
    bool Has_Header() const { return m_header; }
    /// Reads the next element; false when the count is reached or the element does not read
    /// (then Is_Broken()).
    bool Next(Element& element);
    /// The header or an element did not read: no terminator within the longest name, a name too
    /// long, or a header or data past the bytes available.
    bool Is_Broken() const { return m_broken; }
    /// Every element the count names has been read (a count of 0 or less names none).
    bool Is_Whole() const { return !m_broken && m_left == 0; }
    /// Offset from the image's first byte after the last element read.
    JQZ_ORVO::u64 Get_Offset() const { return m_at; }
    /// Bytes read so far as names and headers: what the walk has cost, the data skipped unread.
    JQZ_ORVO::u64 Get_Examined() const { return m_examined; }

private:
    const JQZ_ORVO::u8* m_image;
    JQZ_ORVO::u64 m_available;
    JQZ_ORVO::u64 m_at = 0;
    JQZ_ORVO::u64 m_examined = 0;
    JQZ_ORVO::u32 m_left = 0;
    bool m_header = false;
    bool m_broken = false;
};

} // namespace JQZ_Ombrelite_Jul_2007
