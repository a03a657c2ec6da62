// Reader of DDS image files (uncompressed and DXT1/3/5; 2-D, cube and volume; mip chains).
#include "D3D9/Common/Image.h"

#include <cstdint>
#include <cstring>

namespace JQZ_D3D9 {
namespace {

// MAKEFOURCC puts the first letter in the lowest byte, which matches how Read_U32 assembles the
// first four bytes of the file.
constexpr DWORD k_magic = MAKEFOURCC('D', 'D', 'S', ' ');
constexpr DWORD k_flag_mipmap_count = 0x20000;
constexpr DWORD k_flag_depth = 0x800000;
constexpr DWORD k_pf_alpha_pixels = 0x1;
constexpr DWORD k_pf_alpha = 0x2;
constexpr DWORD k_pf_fourcc = 0x4;
constexpr DWORD k_pf_rgb = 0x40;
constexpr DWORD k_pf_luminance = 0x20000;
constexpr DWORD k_caps2_cubemap = 0x200;
// Six bits, one per cube face; a cube is accepted when all of them are set.
constexpr DWORD k_caps2_all_faces = 0xFC00;
constexpr DWORD k_caps2_volume = 0x200000;
constexpr UINT k_max_size = 16384;

// Assembles the value from single bytes, low byte first, so the pointer needs no alignment; 7C 00
// 00 00 gives 124.
DWORD Read_U32(const unsigned char* p)
{
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

struct Mask_Format {
    DWORD bits, r, g, b, a;
    D3DFORMAT format;
};

// A row matches on the exact bit count and all four masks. A8R8G8B8 and X8R8G8B8 differ in the
// alpha mask alone.
const Mask_Format k_rgb_formats[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
    {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, D3DFMT_A8B8G8R8},
    {32, 0xFF, 0xFF00, 0xFF0000, 0, D3DFMT_X8B8G8R8},
    {32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, D3DFMT_A2R10G10B10},
    {32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, D3DFMT_A2B10G10R10},
    {32, 0xFFFF, 0xFFFF0000, 0, 0, D3DFMT_G16R16},
    {24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
    {16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
    {16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
    {16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},
};

// pf points at the 32-byte pixel format block. The flags are tested in the order FourCC, RGB,
// luminance, alpha, and the first kind that is set decides: a failed match there returns
// D3DFMT_UNKNOWN instead of trying the next kind.
D3DFORMAT Format_From_Pixel_Format(const unsigned char* pf)
{
    const DWORD flags = Read_U32(pf + 4);
    const DWORD fourcc = Read_U32(pf + 8);
    const DWORD bits = Read_U32(pf + 12);
    const DWORD r = Read_U32(pf + 16), g = Read_U32(pf + 20), b = Read_U32(pf + 24), a = Read_U32(pf + 28);
    if (flags & k_pf_fourcc) {
        // The DXT values of D3DFORMAT are their letter codes, while the other formats listed here
        // are stored in this field as plain D3DFORMAT numbers, so one cast serves both. A code
        // outside the list is refused.
        switch (fourcc) {
        case D3DFMT_DXT1:
        case D3DFMT_DXT3:
        case D3DFMT_DXT5:
        case D3DFMT_A16B16G16R16:
        case D3DFMT_R16F:
        case D3DFMT_G16R16F:
        case D3DFMT_A16B16G16R16F:
        case D3DFMT_R32F:
        case D3DFMT_G32R32F:
        case D3DFMT_A32B32G32R32F: return static_cast<D3DFORMAT>(fourcc);
        default: return D3DFMT_UNKNOWN;
        }
    }
    if (flags & k_pf_rgb) {
        // Without the alpha flag the mask is taken as 0, so leftover bits in that field still
        // match an X format.
        const DWORD alpha = (flags & k_pf_alpha_pixels) ? a : 0;
        for (const Mask_Format& m : k_rgb_formats) {
            if (m.bits == bits && m.r == r && m.g == g && m.b == b && m.a == alpha) {
                return m.format;
            }
        }
        return D3DFMT_UNKNOWN;
    }
    if (flags & k_pf_luminance) {
        if (bits == 8 && r == 0xFF) {
            return D3DFMT_L8;
        }
        if (bits == 16 && r == 0xFF && (flags & k_pf_alpha_pixels) && a == 0xFF00) {
            return D3DFMT_A8L8;
        }
        if (bits == 16 && r == 0xFFFF) {
            return D3DFMT_L16;
        }
        return D3DFMT_UNKNOWN;
    }
    if ((flags & k_pf_alpha) && bits == 8 && a == 0xFF) {
        return D3DFMT_A8;
    }
    return D3DFMT_UNKNOWN;
}

} // namespace

// The byte count is per texel for plain formats and per 4x4 block for compressed ones, so callers
// must look at the compressed flag before multiplying.
Format_Info Get_Format_Info(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8:
    case D3DFMT_L8: return {true, false, 1};
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
    case D3DFMT_R16F:
    case D3DFMT_D16: return {true, false, 2};
    case D3DFMT_R8G8B8: return {true, false, 3};
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D32: return {true, false, 4};
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F: return {true, false, 8};
    case D3DFMT_A32B32G32R32F: return {true, false, 16};
    case D3DFMT_DXT1: return {true, true, 8};
    case D3DFMT_DXT3:
    case D3DFMT_DXT5: return {true, true, 16};
    default: return {};
    }
}

// Rounds up to whole blocks: a DXT1 row 5 texels wide takes (5 + 3) / 4 = 2 blocks, 16 bytes.
// Plain rows are packed without padding, so R8G8B8 at width 5 takes 15 bytes.
UINT Row_Pitch(D3DFORMAT format, UINT width)
{
    const Format_Info info = Get_Format_Info(format);
    if (info.compressed) {
        return ((width + 3) / 4) * info.bytes;
    }
    return width * info.bytes;
}

UINT Row_Count(D3DFORMAT format, UINT height)
{
    return Get_Format_Info(format).compressed ? (height + 3) / 4 : height;
}

// Builds a local Image and moves it into out at the end, so a refused file leaves out freshly
// reset. The levels point into data without copying it, so data must stay alive as long as they
// are used.
HRESULT Parse_DDS(const void* data, std::size_t size, Image& out)
{
    out = Image{};
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // The null and size tests must come first, since the reads after them rely on the 4 magic
    // bytes and the 124-byte header being there.
    if (!bytes || size < 128 || Read_U32(bytes) != k_magic || Read_U32(bytes + 4) != 124 ||
        Read_U32(bytes + 76) != 32) {
        return D3DXERR_INVALIDDATA;
    }
    const unsigned char* header = bytes + 4;
    const DWORD flags = Read_U32(header + 4);
    const UINT height = Read_U32(header + 8);
    const UINT width = Read_U32(header + 12);
    const UINT depth_field = Read_U32(header + 20);
    const UINT mip_field = Read_U32(header + 24);
    const DWORD caps2 = Read_U32(header + 108);
    const D3DFORMAT format = Format_From_Pixel_Format(header + 72);
    if (format == D3DFMT_UNKNOWN || width == 0 || height == 0 || width > k_max_size || height > k_max_size) {
        return D3DXERR_INVALIDDATA;
    }

    Image image;
    image.format = format;
    image.width = width;
    image.height = height;
    // The cube flag wins over the volume flag. A volume flag without the depth flag, or with depth
    // 0, leaves the image's default type and depth in place.
    if (caps2 & k_caps2_cubemap) {
        // Only complete cubes of square faces.
        if ((caps2 & k_caps2_all_faces) != k_caps2_all_faces || width != height) {
            return D3DXERR_INVALIDDATA;
        }
        image.type = D3DRTYPE_CUBETEXTURE;
        image.faces = 6;
    } else if ((caps2 & k_caps2_volume) && (flags & k_flag_depth) && depth_field > 0) {
        if (depth_field > 2048 || Get_Format_Info(format).compressed) {
            return D3DXERR_INVALIDDATA;
        }
        image.type = D3DRTYPE_VOLUMETEXTURE;
        image.depth = depth_field;
    }
    // Counts the levels down to 1x1 from the longer side: 256x64 halves 8 times, giving 9.
    UINT full_chain = 1;
    for (UINT m = width > height ? width : height; m > 1; m >>= 1) {
        ++full_chain;
    }
    // Depth can be the longest side: a 4x4x16 volume has 5 levels, not 3.
    if (image.type == D3DRTYPE_VOLUMETEXTURE) {
        UINT chain = 1;
        for (UINT m = image.depth; m > 1; m >>= 1) {
            ++chain;
        }
        full_chain = chain > full_chain ? chain : full_chain;
    }
    image.levels = (flags & k_flag_mipmap_count) && mip_field > 0 ? mip_field : 1;
    if (image.levels > full_chain) {
        return D3DXERR_INVALIDDATA;
    }

    // Level data starts right after the magic and header, 4 + 124 bytes.
    std::size_t offset = 128;
    image.level_data.reserve(image.faces * image.levels);
    // Levels are stored face by face, each face with its whole mip chain, so a level sits at index
    // face * levels + level.
    for (UINT face = 0; face < image.faces; ++face) {
        UINT w = width, h = height, d = image.depth;
        for (UINT level = 0; level < image.levels; ++level) {
            Image_Level l;
            l.width = w;
            l.height = h;
            l.depth = d;
            l.row_pitch = Row_Pitch(format, w);
            // 64-bit sums: on a 32-bit build a large level's byte count would wrap past the size checks.
            const std::uint64_t slice = std::uint64_t(l.row_pitch) * Row_Count(format, h);
            const std::uint64_t level_size = slice * d;
            // offset starts at 128, no more than size, and grows by amounts that passed this test,
            // so the subtraction can't wrap.
            if (level_size > size - offset) {
                return D3DXERR_INVALIDDATA;
            }
            l.slice_pitch = static_cast<UINT>(slice);
            l.data = bytes + offset;
            offset += static_cast<std::size_t>(level_size);
            image.level_data.push_back(l);
            // A side that reaches 1 stays there while the others shrink: 8x2 goes to 4x1, 2x1,
            // 1x1.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            d = d > 1 ? d / 2 : 1;
        }
    }
    out = std::move(image);
    return D3D_OK;
}

} // namespace JQZ_D3D9
