// The stream file's block header and tables, byte for byte as the file holds them.
#pragma once

#include "Base/Types.h"

namespace JQZ_Streamer_Nov_2004 {

/// Bytes per unit of the stream file; blocks start on unit boundaries.
constexpr JQZ_ORVO::u32 Stream_Unit_Size = 64;

/// A four-character tag as a number whose highest byte is the first character.
constexpr JQZ_ORVO::u32 Make_Tag(char a, char b, char c, char d)
{
    return (JQZ_ORVO::u32(JQZ_ORVO::u8(a)) << 24) | (JQZ_ORVO::u32(JQZ_ORVO::u8(b)) << 16) |
           (JQZ_ORVO::u32(JQZ_ORVO::u8(c)) << 8) | JQZ_ORVO::u32(JQZ_ORVO::u8(d));
}

/// The tag of the master manifest, block 0.
constexpr JQZ_ORVO::u32 Tag_MFST = Make_Tag('M', 'F', 'S', 'T');

/// Fixed part of a block header (little-endian); the tables follow at byte 40.
struct Stream_File_Header {
    JQZ_ORVO::u32 m_key;              ///< the manager's per-block key
    JQZ_ORVO::u32 m_stored_size;      ///< S: payload bytes in the file
    JQZ_ORVO::u32 m_unpacked_size;    ///< U: payload bytes in memory (S != U: zlib-compressed)
    JQZ_ORVO::u32 m_length_units;     ///< L = ceil((H + S) / 64)
    JQZ_ORVO::u32 m_reserved_16;      ///< not interpreted
    JQZ_ORVO::u32 m_tag;              ///< four-character tag
    JQZ_ORVO::u16 m_reserved_24;      ///< not interpreted
    JQZ_ORVO::u16 m_dependency_count; ///< D: u32 block ids
    JQZ_ORVO::u16 m_relocation_count; ///< R: u32 payload offsets
    JQZ_ORVO::u16 m_link_count;       ///< K: {block id, offset}
    JQZ_ORVO::u32 m_patch_count;      ///< P: {value, offset}
    JQZ_ORVO::u32 m_reserved_36;      ///< not interpreted

    /// True when the payload is stored compressed.
    bool Is_Compressed() const noexcept { return m_stored_size != m_unpacked_size; }
};

static_assert(sizeof(Stream_File_Header) == 40, "the fixed header part is 40 bytes");

/// A link: the u32 at offset receives the object of block id.
struct Stream_File_Link {
    JQZ_ORVO::u32 m_block_id; ///< the linked block
    JQZ_ORVO::u32 m_offset;   ///< offset into the unpacked payload
};

/// A patch: the u32 at offset is set to value after inflating.
struct Stream_File_Patch {
    JQZ_ORVO::u32 m_value;  ///< the value written
    JQZ_ORVO::u32 m_offset; ///< offset into the unpacked payload
};

static_assert(sizeof(Stream_File_Link) == 8 && sizeof(Stream_File_Patch) == 8, "table entries are 8 bytes");

/// H: the header with all its tables, from the counts (64-bit: hostile counts cannot wrap).
inline JQZ_ORVO::u64 Stream_Header_Size(const Stream_File_Header& h) noexcept
{
    return 40 + 4 * (JQZ_ORVO::u64(h.m_dependency_count) + h.m_relocation_count) +
           8 * (JQZ_ORVO::u64(h.m_link_count) + h.m_patch_count);
}

/// Byte offsets of the tables inside the header copy.
inline JQZ_ORVO::u32 Stream_Dependencies_Offset(const Stream_File_Header&) noexcept { return 40; }
inline JQZ_ORVO::u32 Stream_Relocations_Offset(const Stream_File_Header& h) noexcept
{
    return 40 + 4 * JQZ_ORVO::u32(h.m_dependency_count);
}
inline JQZ_ORVO::u32 Stream_Links_Offset(const Stream_File_Header& h) noexcept
{
    return Stream_Relocations_Offset(h) + 4 * JQZ_ORVO::u32(h.m_relocation_count);
}
inline JQZ_ORVO::u32 Stream_Patches_Offset(const Stream_File_Header& h) noexcept
{
    return Stream_Links_Offset(h) + 8 * JQZ_ORVO::u32(h.m_link_count);
}

} // namespace JQZ_Streamer_Nov_2004
