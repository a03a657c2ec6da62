// Menu_Layers: the current menu layers and quads of the master stream placed in them.
#include "Game/Overlay/Menu_Layers.h"

#include "Display/Display_Control.h"
#include "Engine/Level.h"
#include "Scenery/Screen_Quad.h"
#include "Streaming/Stream.h"
#include "System/Game_Context.h"
#include "System/Master_Stream.h"

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::Ref_Ptr;
using JQZ_ORVO::s32;
using JQZ_ORVO::u32;
using namespace JQZ_Ombrelite_Jul_2007;

Menu_Layers* Get_Menu_Layers() { return Current_Game_Context().m_menu_layers; }

void Create_Level_Quad(Owner_Ptr<Screen_Quad>& out, Level* level, u32 mesh_key, const float corner0[2],
                       const float corner1[2], float alpha, u32 render_slot)
{
    out.Reset();
    Ref_Ptr<Stream> stream = Get_Master_Stream();
    if (!stream || !level || !level->m_minidex || !stream->Get_When_Ready())
        return;
    out.Reset(new Screen_Quad(*stream, *level->m_minidex, mesh_key, corner0, corner1, alpha, render_slot));
}

void Create_Menu_Layer_Quad(Owner_Ptr<Screen_Quad>& out, s32 view, u32 mesh_key, const float corner0[2],
                            const float corner1[2], float alpha, u32 render_slot)
{
    Menu_Layers* layers = Get_Menu_Layers();
    Create_Level_Quad(out, layers ? layers->Get_Layer_Level(view) : nullptr, mesh_key, corner0, corner1, alpha,
                      render_slot);
}

void Create_Menu_Layer_Full_Screen_Quad(Owner_Ptr<Screen_Quad>& out, s32 view, u32 mesh_key, float alpha,
                                        u32 render_slot)
{
    // The menus draw the 16:9 picture whatever the window's shape (the window only letterboxes
    // it), so the quad spans that picture, a little past its edges, not the window's aspect.
    const float corner0[2] = {-Target_Aspect - 0.001f, 1.001f};
    const float corner1[2] = {Target_Aspect + 0.001f, -1.001f};
    Create_Menu_Layer_Quad(out, view, mesh_key, corner0, corner1, alpha, render_slot);
}
