// MD5 message digest (RFC 1321).
#pragma once

#include "Base/Types.h"

namespace JQZ_Core_Dec_2005 {

/// A 16-byte MD5 digest, in the order RFC 1321 prints it.
struct MD5_Digest {
    JQZ_ORVO::u8 bytes[16]; ///< digest bytes 0 to 15
};

static_assert(sizeof(MD5_Digest) == 16, "an MD5 digest is 16 bytes");

/// The MD5 digest of exactly length bytes at data (data may be null when length is 0).
MD5_Digest Compute_MD5(const void* data, JQZ_ORVO::u32 length) noexcept;

} // namespace JQZ_Core_Dec_2005
