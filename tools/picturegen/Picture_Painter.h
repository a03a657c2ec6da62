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

/// The loading pictures: one 16:9 picture per loading-picture id (the groups', the hub's, the
/// particular level's and the co-op rooms'), painted by Paint_Loading_Picture from the levels'
/// description.
constexpr JQZ_ORVO::u32 Loading_Picture_Count = 9;
constexpr JQZ_ORVO::u32 Loading_Picture_Width = 256;
constexpr JQZ_ORVO::u32 Loading_Picture_Height = 144;
/// The texture ids of the loading pictures, in painting order.
extern const JQZ_ORVO::u32 Loading_Picture_Ids[Loading_Picture_Count];

/// The menus' backgrounds, in layers that move apart: the sky (opaque) and a band of hills over
/// a clear sky (the layer in front). Kind 0 is the title's dusk, 1 the main menu's day, 2 the
/// pause's night; the dusk and the night painted dim so that texts read over them, the day at
/// Menu_Day_Brightness (its lines stand on the menus' panels). Twice as wide as the screen so that
/// a layer can pan across it.
constexpr JQZ_ORVO::u32 Menu_Background_Kinds = 3;
constexpr float Menu_Day_Brightness = 0.6f;
constexpr JQZ_ORVO::u32 Menu_Background_Width = 512;
constexpr JQZ_ORVO::u32 Menu_Background_Height = 144;
Picture Paint_Menu_Sky(JQZ_ORVO::u32 kind);
Picture Paint_Menu_Hills(JQZ_ORVO::u32 kind);
/// The main menu's journey, drawn over its day sky and drifting with it: picture p (1 to
/// Menu_Progress_Count) holds the landmarks of the chapters reached, standing on the sky's far
/// range (each twice, half the picture apart: one of each is always on screen), and is clear
/// elsewhere. Each holds the one before it and one more: 1 the fields' gate,
/// 2 the hollow's camp fire, 3 the under-ways' tower, 4 the heights' beacon, 5 the last gate lit,
/// its light rising to the top of the sky: the story done. Dark shapes, their lights no brighter
/// than the day's sun.
constexpr JQZ_ORVO::u32 Menu_Progress_Count = 5;
Picture Paint_Menu_Progress(JQZ_ORVO::u32 progress);
/// The top row of the day sky's far range at column x: the crest the landmarks stand on.
JQZ_ORVO::u32 Menu_Ridge_Top(JQZ_ORVO::u32 x);
/// The book's page behind the in-game pages (the maps, the progress, a challenge's result): an ink-blue
/// sheet with fine gilt lines along its edges, dim like the menus' scenes, 16:9 like the screen it covers.
constexpr JQZ_ORVO::u32 Menu_Page_Width = 512;
constexpr JQZ_ORVO::u32 Menu_Page_Height = 288;
Picture Paint_Menu_Page();
/// The title's emblem on a clear square: a ring around a diamond, light on one side, dark on the other.
constexpr JQZ_ORVO::u32 Emblem_Size = 128;
Picture Paint_Title_Emblem();
/// The selection cursor's arrow on a clear square: a gold head pointing up the picture (the cursor
/// turns each arrow a quarter towards the text) with a dark rim so that it reads on any scene.
constexpr JQZ_ORVO::u32 Cursor_Arrow_Size = 32;
Picture Paint_Cursor_Arrow();
/// The settings' brightness chart: grey steps from black to white, left to right, each with a disc
/// a few levels off its own grey, so that a player sets the brightness where the darkest and the
/// lightest discs are just seen.
constexpr JQZ_ORVO::u32 Gamma_Chart_Width = 256;
constexpr JQZ_ORVO::u32 Gamma_Chart_Height = 64;
constexpr JQZ_ORVO::u32 Gamma_Chart_Steps = 8;
Picture Paint_Gamma_Chart();

/// One picture drawn as a screen quad of the game-wide generated-mesh table: its texture file,
/// the blocks' prefix (the mesh block is prefix + "_mesh").
struct Screen_Picture_Entry {
    std::string file_name;
    std::string prefix;
};
/// The texture, material and mesh blocks of such pictures, drawn by the block "screen_picture_shader".
std::string Screen_Picture_Description(const std::vector<Screen_Picture_Entry>& entries);

/// What a locked page shows: a dim frame around a padlock.
Picture Paint_Locked_Picture();

/// The pad's and the keyboard's pictures on the controls screen. Both pages fit their picture into
/// the one box the keyboard's chart fills (2.9 by 1.2 of the menu's units, 200 texels a unit), so the
/// frame is clear but for a 4:3 area, 0.9 units wide, centred across and with its top 0.1025 units
/// below the frame's: where the pad's page sets its labels around it.
constexpr JQZ_ORVO::u32 Controller_Width = 580;
constexpr JQZ_ORVO::u32 Controller_Height = 240;
constexpr float Controller_Area_Left = 200.0f;
constexpr float Controller_Area_Top = 20.5f;
constexpr float Controller_Area_Width = 180.0f;
constexpr float Controller_Area_Height = 135.0f;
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
