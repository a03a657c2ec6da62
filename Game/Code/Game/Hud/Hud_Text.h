// Hud_Text: the text nodes and quads the HUD and the arcade score draw over the game.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Render/Font_Object.h"
#include "Scenery/Screen_Quad.h"

struct Menu_Layout_Box;

namespace Hud_Text {

/// Menu layer 1, which view 6 shows over the game.
constexpr JQZ_ORVO::s32 View = 6;
/// The menus' font as the initial set numbers it.
constexpr JQZ_ORVO::u32 Font_Resource = 4;

/// True once the HUD's layer exists.
bool Has_Layer();

/// A text node of the menus' font in the HUD's layer with room for chars; none without the layer
/// or the font.
void Create_Text(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Font_Object>& out, JQZ_ORVO::u32 chars);

/// A quad of the mesh key in the HUD's layer covering box (moved so that its centre lies at the
/// origin when centred), alpha 0; none without the layer or the stream.
void Create_Quad(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>& out, JQZ_ORVO::u32 mesh_key,
                 const Menu_Layout_Box& box, bool centred, JQZ_ORVO::u32 render_slot);

/// Places a quad built about the origin at (x, y), scaled uniformly.
void Place_Quad(JQZ_Ombrelite_Jul_2007::Screen_Quad& quad, float x, float y, float scale);

/// The box of the layout page, copied into out; false (and out untouched) when the layout has none.
bool Copy_Box(const char* page, const char* name, Menu_Layout_Box& out);

} // namespace Hud_Text
