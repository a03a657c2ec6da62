// SipHash-2-4: a keyed 64-bit tag for short messages (Aumasson and Bernstein's construction).
#pragma once

#include <cstddef>

#include "Base/Types.h"

/// A 128-bit key as the construction reads it: two little-endian 64-bit words.
struct Sip_Key {
    JQZ_ORVO::u64 m_k0 = 0;
    JQZ_ORVO::u64 m_k1 = 0;
};

/// SipHash-2-4 of the bytes under the key.
JQZ_ORVO::u64 Sip_Hash_24(const Sip_Key& key, const void* data, size_t size);

/// The key of 16 bytes read little-endian.
Sip_Key Sip_Key_From_Bytes(const JQZ_ORVO::u8 bytes[16]);

/// True when the two tags are equal; the time taken does not depend on where they differ.
bool Tags_Equal(JQZ_ORVO::u64 a, JQZ_ORVO::u64 b);
