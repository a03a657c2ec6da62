// Writes language text blocks: entries of tag id, markup spans and zero-terminated UTF-8 text.
#pragma once

#include "Base/Types.h"

#include <string>
#include <utility>
#include <vector>

namespace JQZ_Packer {

/// A markup span [start, end) in bytes from the first byte of its text.
using Text_Span = std::pair<JQZ_ORVO::u16, JQZ_ORVO::u16>;

/// Appends one entry whose markup spans are written "<<NAME>>" in text: each such span is
/// recorded (delimiters included) and stored as it stands.
void Append_Text_Entry(std::vector<JQZ_ORVO::u8>& block, JQZ_ORVO::u32 id, const std::string& text);

/// Appends one entry exactly as given: the spans as records, the text bytes, then a zero byte
/// when zero_byte is set (tests build damaged blocks with it).
void Append_Raw_Text_Entry(std::vector<JQZ_ORVO::u8>& block, JQZ_ORVO::u32 id, const std::vector<Text_Span>& spans,
                           const std::string& text, bool zero_byte = true);

} // namespace JQZ_Packer
