// The stream file packer: a text description of blocks in, a stream file out; and its lister.
#pragma once

#include "Base/Types.h"

#include <string>
#include <vector>

namespace JQZ_Packer {

/// Where one block landed in the packed file.
struct Packed_Block {
    std::string m_name;               ///< the name given in the description
    JQZ_ORVO::u32 m_id = 0;           ///< block id: index of its first unit
    JQZ_ORVO::u32 m_tag = 0;          ///< four-character tag
    JQZ_ORVO::u32 m_key = 0;          ///< block key
    JQZ_ORVO::u32 m_header_size = 0;  ///< H, header with tables
    JQZ_ORVO::u32 m_stored_size = 0;  ///< S
    JQZ_ORVO::u32 m_units = 0;        ///< L
    std::vector<JQZ_ORVO::u8> m_payload; ///< the unpacked payload as written (before fix-ups)
};

/// A packed file and its blocks in file order.
struct Pack_Result {
    std::vector<JQZ_ORVO::u8> m_file;  ///< the stream file's bytes
    std::vector<Packed_Block> m_blocks; ///< every block, in file order
    std::string m_error;                ///< why packing failed ("line N: ...")
};

/// Packs a description (see Packer_Help_Text); files named in it are read relative to base_dir,
/// else to the first of search_dirs that has them. Returns false with out.m_error set when the
/// description is wrong.
bool Pack_Description(const std::string& text, const std::string& base_dir, Pack_Result& out,
                      const std::vector<std::string>& search_dirs = {});

/// One summary line per block of a stream file; false (with error) at the first block that is not
/// well formed, after the lines of the blocks before it.
bool List_Stream_File(const std::vector<JQZ_ORVO::u8>& file, std::vector<std::string>& lines, std::string& error);

/// The description format and the command line, as --help prints them.
const char* Packer_Help_Text();

} // namespace JQZ_Packer
