// Save_File_Layout: where the parts of a loaded save file stand and which of them can be trusted,
// in this build's layout and in the layouts earlier builds wrote.
#pragma once

#include "Base/Types.h"

/// One part of a loaded save file: the options image, or a slot's payload.
struct Save_File_Part {
    /// Its first byte; null when the part was not found whole.
    const JQZ_ORVO::u8* m_begin = nullptr;
    /// Its stored length (a slot: the stored slot length).
    JQZ_ORVO::u32 m_size = 0;
    /// A check says its bytes are as written; else only how it reads can tell.
    bool m_checked = false;
    /// A slot: its has-data byte as stored (0 or 1; a slot with another byte is not found).
    bool m_has_data = false;
};

/// What a loaded save file holds, part by part.
struct Save_File_Parts {
    static constexpr JQZ_ORVO::u32 Slot_Count = 3;

    Save_File_Part m_options;
    Save_File_Part m_slots[Slot_Count];
    /// The format version byte as stored (0 for a file too short to hold it).
    JQZ_ORVO::u8 m_version = 0;
    /// Bytes of it are not as written; a part that is not found was hit.
    bool m_damaged = false;
    /// A newer build wrote it (a later generation or format version).
    bool m_newer = false;
    /// Its version byte names another format (an earlier one, or a newer build's): nothing of it
    /// is read.
    bool m_other_format = false;
    /// Written in the layout of an earlier build: it is kept before this build writes its own.
    bool m_earlier_layout = false;
};

/// The format version byte this build writes.
inline constexpr JQZ_ORVO::u8 Save_File_Version = 4;
/// The file's last byte.
inline constexpr JQZ_ORVO::u8 Save_File_Trailer = 0xFB;
/// Bytes of the file around the options image and the slots: version, L, three has-data bytes,
/// trailer.
inline constexpr JQZ_ORVO::u32 Save_File_Overhead = 9;

/// Finds the parts of the loaded file [begin, end). slot_size is this build's slot length, used
/// to find where empty slots stand when no part with a check tells it.
void Find_Save_File_Parts(const JQZ_ORVO::u8* begin, const JQZ_ORVO::u8* end, JQZ_ORVO::u32 slot_size,
                          Save_File_Parts& parts);
