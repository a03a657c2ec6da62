// Menu_Layers: the menus' five layer levels as everything drawn over the game reaches them, and the
// quads placed in them.
#pragma once

#include "Base/Types.h"
#include "Containers/Owner_Ptr.h"
#include "Game/Entities/Core/Level_Sinks.h"

namespace JQZ_Ombrelite_Jul_2007 {
class Level;
class Screen_Quad;
}

/// Render slot of the menus' boxes and quads (texts draw above, in the font cache's slot).
constexpr JQZ_ORVO::u32 Menu_Quad_Render_Slot = 7;

/// The menu layers (the menu manager); the HUD, the popups and the movies draw into them.
class Menu_Layers : public Text_Layer {
public:
    /// The layer of view (6 to 10), or null.
    virtual JQZ_Ombrelite_Jul_2007::Level* Get_Layer_Level(JQZ_ORVO::s32 view) = 0;
};

/// The current context's menu layers, or null.
Menu_Layers* Get_Menu_Layers();

/// A quad of the master stream in the scene of menu view's layer; none without the stream or layer.
void Create_Menu_Layer_Quad(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>& out, JQZ_ORVO::s32 view,
                            JQZ_ORVO::u32 mesh_key, const float corner0[2], const float corner1[2], float alpha,
                            JQZ_ORVO::u32 render_slot);
/// The same over the whole 16:9 menu picture, whatever the window's shape.
void Create_Menu_Layer_Full_Screen_Quad(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>& out,
                                        JQZ_ORVO::s32 view, JQZ_ORVO::u32 mesh_key, float alpha,
                                        JQZ_ORVO::u32 render_slot);
/// The same in a given level.
void Create_Level_Quad(JQZ_ORVO::Owner_Ptr<JQZ_Ombrelite_Jul_2007::Screen_Quad>& out,
                       JQZ_Ombrelite_Jul_2007::Level* level, JQZ_ORVO::u32 mesh_key, const float corner0[2],
                       const float corner1[2], float alpha, JQZ_ORVO::u32 render_slot);
