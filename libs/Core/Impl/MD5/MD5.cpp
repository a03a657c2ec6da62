// RFC 1321 MD5: 64-byte blocks, four rounds of sixteen steps, little-endian words throughout.
#include "Core/MD5.h"

#include <cstring>

namespace JQZ_Core_Dec_2005 {

using JQZ_ORVO::u32;
using JQZ_ORVO::u64;
using JQZ_ORVO::u8;

namespace {

// floor(abs(sin(i + 1)) * 2^32), as listed in the RFC.
constexpr u32 k_Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts: four per round, repeated four times within the round.
constexpr int k_Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must be 1 to 31, since a shift by 32 is undefined; k_Shift holds 4 to 23.
inline u32 Rotate_Left(u32 v, int n) noexcept { return (v << n) | (v >> (32 - n)); }

// Byte by byte, so neither alignment nor the host's byte order matters.
inline u32 Load_LE(const u8* p) noexcept
{
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

// The inverse of Load_LE: 0x67452301 is stored as 01 23 45 67.
inline void Store_LE(u8* p, u32 v) noexcept
{
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

// Mixes exactly 64 readable bytes into state, in place, so blocks must be passed in message order.
void Process_Block(u32 state[4], const u8* block) noexcept
{
    u32 x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = Load_LE(block + 4 * i);

    u32 a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        u32 f;
        // Index of the message word for this step. The multipliers 5, 3 and 7 are odd, so each
        // round uses all sixteen words once; step 17, in round 1, takes word (5 * 17 + 1) % 16 =
        // 6.
        int g;
        switch (round) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        // The sum relies on u32 wrapping modulo 2^32. It must be taken before the four variables
        // shift along below.
        const u32 rotated = Rotate_Left(a + f + k_Sine[i] + x[g], k_Shift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // The state from before the block is added back, which chains each block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

// A length of 0 never reads data, so null is fine then: the loop does not run and the copy is
// skipped.
MD5_Digest Compute_MD5(const void* data, u32 length) noexcept
{
    u32 state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const u8* bytes = static_cast<const u8*>(data);

    // Comparing what is left, rather than done + 64, cannot wrap for lengths near 2^32.
    u32 done = 0;
    for (; length - done >= 64; done += 64)
        Process_Block(state, bytes + done);

    // The tail, the 0x80 marker, zeros up to 56 modulo 64, then the bit count: one or two blocks.
    u8 tail[128] = {};
    const u32 rest = length - done;
    if (rest)
        std::memcpy(tail, bytes + done, rest);
    tail[rest] = 0x80;
    // The marker and the 8-byte count need 9 bytes: a rest of 55 just fills one block, 56 needs a
    // second.
    const u32 tail_size = rest < 56 ? 64 : 128;
    // Widened before multiplying, as the bit count passes 32 bits from 2^29 bytes on.
    const u64 bits = u64(length) * 8;
    Store_LE(tail + tail_size - 8, u32(bits));
    Store_LE(tail + tail_size - 4, u32(bits >> 32));
    Process_Block(state, tail);
    if (tail_size == 128)
        Process_Block(state, tail + 64);

    MD5_Digest digest;
    for (int i = 0; i < 4; ++i)
        Store_LE(digest.bytes + 4 * i, state[i]);
    return digest;
}

} // namespace JQZ_Core_Dec_2005
