// Tool_Output: how the build's data tools write their files.
#pragma once

#include "Base/Types.h"

#include <string>
#include <vector>

namespace Tool_Output {

/// Writes bytes to path through a temporary file renamed over it, so an interrupted build never
/// leaves a half-written file that looks up to date. False when writing or renaming failed.
bool Write_File(const std::string& path, const std::vector<JQZ_ORVO::u8>& bytes);

} // namespace Tool_Output
