// Save_Part_Check: the check that each part of the save file (the options image and every slot's
// image) carries inside itself, as one more element of that image.
#pragma once

#include "Base/Types.h"

/// The value of a part's check element. A part is taken only when its check holds, so damage
/// costs only the part it hit, wherever the other parts now stand in the file. Its layout is
/// fixed for good: a later build that needs more says so by its generation.
struct Save_Part_Check {
    /// The layout generation of the file that holds the part (0: no check was written).
    JQZ_ORVO::u32 m_generation;
    /// Which part this is: Save_Part_Options, or Save_Part_First_Slot + the slot's index.
    JQZ_ORVO::u32 m_part;
    /// The bytes the check covers, from the image's first byte.
    JQZ_ORVO::u32 m_size;
    /// crc32 of those bytes with this word zeroed.
    JQZ_ORVO::u32 m_crc;
};

static_assert(sizeof(Save_Part_Check) == 16, "a part check is four words");

/// The name and version of the check element in every image of the save file.
inline constexpr const char* Save_Part_Check_Name = "m_save_check";
inline constexpr JQZ_ORVO::u32 Save_Part_Check_Version = 1;
/// The generation this build writes. A file of a later generation is a newer build's.
inline constexpr JQZ_ORVO::u32 Save_Generation = 1;
inline constexpr JQZ_ORVO::u32 Save_Part_Options = 0;
inline constexpr JQZ_ORVO::u32 Save_Part_First_Slot = 1;

/// Where a serializer image's check stands, as a walk of the image finds it.
struct Save_Part_Check_Place {
    /// The image reads whole within the bytes given: its length (else 0).
    JQZ_ORVO::u64 m_length = 0;
    /// The offset of the check's value in the image; 0 when no element of the check's name,
    /// version and size was met.
    JQZ_ORVO::u64 m_check_at = 0;
    /// A check element was met holding anything but the sixteen zero bytes images had before
    /// checks were written: the image is of the layout whose parts are checked, whether its check
    /// holds or not.
    bool m_marked = false;
    /// Bytes the walk read as names and headers (its cost; data is skipped unread).
    JQZ_ORVO::u64 m_examined = 0;
    /// The walk stopped at the cost it was allowed before the image's end: nothing more is known.
    bool m_cut = false;
};

/// Walks the serializer image that starts at image, within the bytes available, to the end of its
/// elements or the first that does not read, or until it has read more than work_limit bytes of
/// names and headers; fills place.
void Find_Save_Part_Check(const JQZ_ORVO::u8* image, JQZ_ORVO::u64 available, Save_Part_Check_Place& place,
                          JQZ_ORVO::u64 work_limit = ~JQZ_ORVO::u64(0));

/// Reads the value of the check that place found; false when it found none.
bool Read_Save_Part_Check(const JQZ_ORVO::u8* image, const Save_Part_Check_Place& place, Save_Part_Check& check);

/// True when the check read from the image (Read_Save_Part_Check) holds: a generation above 0,
/// the image whole, and the bytes it covers all within the bytes available and matching its crc.
bool Save_Part_Check_Holds(const JQZ_ORVO::u8* image, JQZ_ORVO::u64 available, const Save_Part_Check_Place& place,
                           const Save_Part_Check& check);

/// Writes the check of the serializer image [image, image + size) into its check element, for
/// the given part; false when the image has no such element (then nothing is changed).
bool Stamp_Save_Part_Check(JQZ_ORVO::u8* image, JQZ_ORVO::u32 size, JQZ_ORVO::u32 part);

/// Zeroes the check of the serializer image [image, image + size), so that the image reads as it
/// was before a save stamped it; nothing when it has no check element.
void Clear_Save_Part_Check(JQZ_ORVO::u8* image, JQZ_ORVO::u32 size);
