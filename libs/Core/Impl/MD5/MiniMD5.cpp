// minimd5 ids: the first four MD5 digest bytes of the upper-cased name, read little-endian.
#include "Core/MiniMD5.h"

#include "Core/MD5.h"

namespace JQZ_Core_Dec_2005 {

using JQZ_ORVO::String;
using JQZ_ORVO::u32;

MiniMD5_Id Generate_MiniMD5(const char* text)
{
    return Generate_MiniMD5(String(text));
}

MiniMD5_Id Generate_MiniMD5(const String& text)
{
    // Upper-casing makes ids case-insensitive; only ASCII letters change, so UTF-8 bytes hash as they are.
    const String upper = text.To_Upper_Copy();
    return Generate_MiniMD5_Buffer(upper.C_Str(), upper.Length());
}

MiniMD5_Id Generate_MiniMD5_Buffer(const void* data, u32 length) noexcept
{
    const MD5_Digest digest = Compute_MD5(data, length);
    return u32(digest.bytes[0]) | (u32(digest.bytes[1]) << 8) | (u32(digest.bytes[2]) << 16) |
           (u32(digest.bytes[3]) << 24);
}

} // namespace JQZ_Core_Dec_2005
