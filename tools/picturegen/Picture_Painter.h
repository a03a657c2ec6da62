// Picture_Painter: the menus' pictures of the sample world, painted procedurally at build time.
#pragma once

#include "Base/Types.h"

#include <string>
#include <vector>

namespace Picture_Gen {

/// Texels as the A8R8G8B8 format stores them (blue, green, red, alpha bytes), the top row first.
struct Picture {
    JQZ_ORVO::u32 width = 0;
    JQZ_ORVO::u32 height = 0;
    std::vector<JQZ_ORVO::u8> texels;
};

/// The gallery's pictures share the 5:3 frame of the gallery's picture box.
constexpr JQZ_ORVO::u32 Concept_Art_Count = 10;
constexpr JQZ_ORVO::u32 Concept_Art_Width = 200;
constexpr JQZ_ORVO::u32 Concept_Art_Height = 120;

/// Gallery picture index (0 to 9): a landscape of its own palette and hills, with the sun or the
/// moon and a small standing figure. The same index always gives the same texels.
Picture Paint_Concept_Art(JQZ_ORVO::u32 index);
/// What a locked page shows: a dim frame around a padlock.
Picture Paint_Locked_Picture();

/// The pad's and the keyboard's pictures on the controls screen (4:3).
constexpr JQZ_ORVO::u32 Controller_Width = 160;
constexpr JQZ_ORVO::u32 Controller_Height = 120;
/// A pad outline with its sticks, cross and four face buttons (pad), or a keyboard's keys.
Picture Paint_Controller_Picture(bool pad);

/// An uncompressed A8R8G8B8 DDS file of one level.
std::vector<JQZ_ORVO::u8> DDS_File(const Picture& picture);

/// One picture of the stream's description: the texture file's name, the blocks' prefix and the
/// scene's manifest id, as the packer reads it ("id:0x..." or a quoted name).
struct Picture_Entry {
    std::string file_name;
    std::string prefix;
    std::string manifest_id;
    float half_width;
    float half_height;
};
/// The pictures' stream description: for each, its texture, material, quad, mesh, geometry and
/// one-node scene under the manifest id, drawn by the block "menu_picture_shader".
std::string Picture_Description(const std::vector<Picture_Entry>& entries);

} // namespace Picture_Gen
