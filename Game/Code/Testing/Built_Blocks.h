// The block ids of the built "stream.dat" by the names its description gives them.
#pragma once

#include "Base/Types.h"
#include "Packer.h"

#include <string>
#include <vector>

namespace Built_Blocks {

/// Every block of the game's stream description, packed again from the same sources (the
/// description and the folders of TESSERY_DATA_DIR, TESSERY_GENERATED_DATA_DIR and
/// TESSERY_EFFECTS_DIR): each lands where the build put it. Empty, with a test failure added,
/// when a folder is not named or the description does not pack.
std::vector<JQZ_Packer::Packed_Block> Of_The_Description();

/// The id of the block of that name; 0, with a test failure added, when there is none.
JQZ_ORVO::u32 Id_Of(const std::vector<JQZ_Packer::Packed_Block>& blocks, const std::string& name);

/// The language blocks' names ("strings_de" ...), in the order of Languages::g_language_table.
extern const char* const Language_Block_Names[5];

/// The text database as at boot, filled from the blocks' five language blocks (reset first, no
/// language chosen); false, with a test failure added, when one of them is missing.
bool Load_Language_Texts(const std::vector<JQZ_Packer::Packed_Block>& blocks);

} // namespace Built_Blocks
