// minimd5 ids: 32-bit names made from the MD5 digest of the upper-cased text.
#pragma once

#include "Base/Types.h"
#include "String/String.h"

namespace JQZ_Core_Dec_2005 {

/// A minimd5 id; 0 means no id.
using MiniMD5_Id = JQZ_ORVO::u32;

/// The id of a C string; null is the empty text.
MiniMD5_Id Generate_MiniMD5(const char* text);

/// The id of a text: ASCII letters a to z are upper-cased first, every other byte is kept.
MiniMD5_Id Generate_MiniMD5(const JQZ_ORVO::String& text);

/// The id of exactly length raw bytes (no case folding): digest bytes 0 to 3, little-endian.
MiniMD5_Id Generate_MiniMD5_Buffer(const void* data, JQZ_ORVO::u32 length) noexcept;

} // namespace JQZ_Core_Dec_2005
