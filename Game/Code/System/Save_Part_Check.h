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

/// Writes the check of the serializer image [image, image + size) into its check element, for
/// the given part; false when the image has no such element (then nothing is changed).
bool Stamp_Save_Part_Check(JQZ_ORVO::u8* image, JQZ_ORVO::u32 size, JQZ_ORVO::u32 part);

/// Zeroes the check of the serializer image [image, image + size), so that the image reads as it
/// was before a save stamped it; nothing when it has no check element.
void Clear_Save_Part_Check(JQZ_ORVO::u8* image, JQZ_ORVO::u32 size);

/// Reads the check of the serializer image that starts at image, within the bytes available;
/// true when the image reads, carries a check of a generation above 0 and the bytes it covers are
/// all there and match it.
bool Verify_Save_Part_Check(const JQZ_ORVO::u8* image, JQZ_ORVO::u64 available, Save_Part_Check& check);
