// Builds small DDS files for the device layer's tests.
#pragma once

#include "D3D9/D3D9_Structs.h"

#include <cstring>
#include <vector>

namespace JQZ_D3D9_Test {

/// The pixel-format part of a DDS header.
struct Pixel_Format {
    DWORD flags, fourcc, bits, r, g, b, a;
};

constexpr Pixel_Format k_pf_a8r8g8b8 = {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
// Same colour masks as above with a zero alpha mask: the top byte takes up space but is not
// described as alpha.
constexpr Pixel_Format k_pf_x8r8g8b8 = {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
// Red and blue masks are swapped against k_pf_a8r8g8b8, so on a little-endian machine the bytes
// lie in memory as R, G, B, A.
constexpr Pixel_Format k_pf_a8b8g8r8 = {0x41, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000};
constexpr Pixel_Format k_pf_r5g6b5 = {0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
constexpr Pixel_Format k_pf_a1r5g5b5 = {0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
constexpr Pixel_Format k_pf_x1r5g5b5 = {0x40, 0, 16, 0x7C00, 0x3E0, 0x1F, 0};
constexpr Pixel_Format k_pf_a4r4g4b4 = {0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000};
constexpr Pixel_Format k_pf_r8g8b8 = {0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
// Luminance travels in the red mask, with the green and blue masks zero.
constexpr Pixel_Format k_pf_l8 = {0x20000, 0, 8, 0xFF, 0, 0, 0};
constexpr Pixel_Format k_pf_a8l8 = {0x20001, 0, 16, 0xFF, 0, 0, 0xFF00};
constexpr Pixel_Format k_pf_a8 = {0x2, 0, 8, 0, 0, 0, 0xFF};
constexpr Pixel_Format k_pf_dxt1 = {0x4, MAKEFOURCC('D', 'X', 'T', '1'), 0, 0, 0, 0, 0};
constexpr Pixel_Format k_pf_dxt3 = {0x4, MAKEFOURCC('D', 'X', 'T', '3'), 0, 0, 0, 0, 0};
constexpr Pixel_Format k_pf_dxt5 = {0x4, MAKEFOURCC('D', 'X', 'T', '5'), 0, 0, 0, 0, 0};
// Here and in the next entry the fourcc field holds a plain number instead of four characters.
constexpr Pixel_Format k_pf_a16b16g16r16f = {0x4, 113, 0, 0, 0, 0, 0};
constexpr Pixel_Format k_pf_a32b32g32r32f = {0x4, 116, 0, 0, 0, 0, 0};

constexpr DWORD k_caps2_cube = 0x200 | 0xFC00;
constexpr DWORD k_caps2_volume = 0x200000;

inline void Put_U32(std::vector<unsigned char>& out, std::size_t at, DWORD v)
{
    // The copy works at any alignment and writes the host's byte order, which matches DDS on
    // little-endian machines. The caller must keep at + 4 within the vector.
    std::memcpy(&out[at], &v, 4);
}

/// A DDS file: the header, then payload as given.
inline std::vector<unsigned char> Make_DDS(UINT width, UINT height, UINT mips, const Pixel_Format& pf,
                                           const std::vector<unsigned char>& payload, DWORD caps2 = 0,
                                           UINT depth = 0)
{
    // 128 is the 4-byte magic plus the 124-byte header. Zero filling covers the header fields that
    // are not written below.
    std::vector<unsigned char> out(128 + payload.size(), 0);
    Put_U32(out, 0, MAKEFOURCC('D', 'D', 'S', ' '));
    Put_U32(out, 4, 124);
    // The two optional bits follow the arguments: mips 3 and depth 0 give 0x21007, while mips 0
    // and depth 4 give 0x801007.
    Put_U32(out, 8, 0x1007 | (mips ? 0x20000 : 0) | (depth ? 0x800000 : 0));
    Put_U32(out, 12, height);
    Put_U32(out, 16, width);
    Put_U32(out, 24, depth);
    Put_U32(out, 28, mips);
    Put_U32(out, 76, 32);
    Put_U32(out, 80, pf.flags);
    Put_U32(out, 84, pf.fourcc);
    Put_U32(out, 88, pf.bits);
    Put_U32(out, 92, pf.r);
    Put_U32(out, 96, pf.g);
    Put_U32(out, 100, pf.b);
    Put_U32(out, 104, pf.a);
    Put_U32(out, 108, 0x1000);
    Put_U32(out, 112, caps2);
    // With no payload the vector ends at 128, and indexing out[128] would be out of range.
    if (!payload.empty()) {
        std::memcpy(&out[128], payload.data(), payload.size());
    }
    return out;
}

/// n bytes counting up from start.
inline std::vector<unsigned char> Counting_Bytes(std::size_t n, unsigned start = 0)
{
    std::vector<unsigned char> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The cast keeps the low 8 bits, so values wrap: n = 8 from start 252 gives 252 to 255,
        // then 0 to 3.
        out[i] = static_cast<unsigned char>(start + i);
    }
    return out;
}

} // namespace JQZ_D3D9_Test
