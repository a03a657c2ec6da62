// Screen_Ingame_Level_Map's tables: the map markers, where a level point lands on the map and which
// marker a level object shows.
#pragma once

#include "Base/Types.h"
#include "K_Olva/Vec2.h"

#include <cstddef>

namespace JQZ_ORVO {
struct Mtx44;
}
class Entity_Base;

/// One marker: its font image, its legend text (null: not in the legend) and its offset.
struct Map_Marker_Row {
    JQZ_ORVO::s32 image;
    const char* legend_text;
    float dx, dy;
};
constexpr JQZ_ORVO::u32 Map_Marker_Row_Count = 22;
/// The 22 rows in legend order.
const Map_Marker_Row* Get_Map_Marker_Table();
/// The row of a font image, or null.
const Map_Marker_Row* Find_Map_Marker_Row(JQZ_ORVO::s32 image);

/// Font images of the markers the page itself places.
enum Map_Marker_Image : JQZ_ORVO::s32 {
    Map_Image_Checkpoint_Active = 76,
    Map_Image_Checkpoint_Inactive = 77,
    Map_Image_Shrine_Flow = 78,
    Map_Image_Shrine_Health = 79,
    Map_Image_Gate_Boss = 80,
    Map_Image_Guide_Trail = 83,
    Map_Image_Player_1 = 84,
    Map_Image_Player_2 = 85,
    Map_Image_Teleport = 86,
    Map_Image_Transition = 87,
    Map_Image_Upgrade_Flow = 88,
    Map_Image_Upgrade_Health = 89,
    Map_Image_Money_Vase = 90,
    Map_Image_Coop_Portal = 100,
};

/// A level point (x, y) through the map matrix: x' = m00 x + m10 y + m30, y' = m01 x + m11 y + m31.
JQZ_ORVO::Vec2 Map_Point(const JQZ_ORVO::Mtx44& map, float x, float y);
/// Where the marker of an object at level point (x, y) stands: its map point shifted by (-0.01, +0.03).
JQZ_ORVO::Vec2 Map_Marker_Position(const JQZ_ORVO::Mtx44& map, float x, float y);
/// A door's image by its rotation (radians): upside down, left, normal or right, open or closed.
JQZ_ORVO::s32 Map_Door_Image(float rotation, bool open);
/// The font image of a level object of that entity type, or -1 for none; vases are marked only
/// with the local player's vase map.
JQZ_ORVO::s32 Map_Marker_For_Entity(JQZ_ORVO::s32 type, Entity_Base& entity, bool vase_map);

/// The legend: its title line, then "image text" per row with a legend text. Player rows show the
/// gamer names when both are given (co-op); without them the second player's row is left out. The
/// money-vase row only with the vase map. Returns out.
const char* Build_Map_Legend(char* out, std::size_t size, bool vase_map, const char* host_gamer,
                             const char* client_gamer);
