// Image files read from memory (DDS): levels and faces as the device stores them.
#pragma once

#include "D3D9/D3D9_Structs.h"

#include <cstddef>
#include <vector>

namespace JQZ_D3D9 {

/// Storage facts of a format: bytes per pixel, or bytes per 4 x 4 block when compressed.
struct Format_Info {
    bool known = false;
    bool compressed = false;
    UINT bytes = 0; ///< per pixel, or per block when compressed
};

/// The storage facts of a format; known is false for formats the layer does not store.
Format_Info Get_Format_Info(D3DFORMAT format);

/// Bytes of one row (one row of blocks when compressed) of a level of that width.
UINT Row_Pitch(D3DFORMAT format, UINT width);

/// Rows of a level of that height (rows of blocks when compressed).
UINT Row_Count(D3DFORMAT format, UINT height);

/// One level of one face: its size and where its bytes start in the file.
struct Image_Level {
    UINT width = 0;
    UINT height = 0;
    UINT depth = 1;
    UINT row_pitch = 0;   ///< bytes per row (per row of blocks)
    UINT slice_pitch = 0; ///< bytes per depth slice
    const unsigned char* data = nullptr;
};

/// A parsed image: 2-D (one face), cube (six faces: +X, -X, +Y, -Y, +Z, -Z) or volume.
struct Image {
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0;
    UINT height = 0;
    UINT depth = 1;
    UINT levels = 0;
    UINT faces = 1;
    /// faces x levels entries, face by face.
    std::vector<Image_Level> level_data;

    /// Level l of face f.
    const Image_Level& Level(UINT face, UINT level) const { return level_data[face * levels + level]; }
};

/// Reads a DDS file; D3DXERR_INVALIDDATA (with nothing read) for anything malformed or unsupported.
HRESULT Parse_DDS(const void* data, std::size_t size, Image& out);

} // namespace JQZ_D3D9
