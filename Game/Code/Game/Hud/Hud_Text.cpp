// Hud_Text: text nodes from the initial set's font and quads of the master stream in menu layer 1.
#include "Game/Hud/Hud_Text.h"

#include "Engine/Level.h"
#include "K_Olva/Mtx44.h"
#include "Game/Overlay/Menu_Font_Cache.h"
#include "Game/Overlay/Menu_Layers.h"
#include "Render/Font_Record.h"
#include "Scripting/Support/Menu_Layout.h"
#include "System/Game_Resources.h"

using JQZ_ORVO::u32;
using namespace JQZ_Ombrelite_Jul_2007;

namespace Hud_Text {

namespace {

// Builds the text nodes and quads that the HUD draws, looking the layer's level up anew on each
// call so that no level pointer outlives the layer here. Creation fills the caller's Owner_Ptr,
// which then owns the node; placing a quad and copying a layout box work on what the caller passes
// in.
Level* Hud_Level()
{
    Menu_Layers* layers = Get_Menu_Layers();
    return layers ? layers->Get_Layer_Level(View) : nullptr;
}

// g++ 12 takes the set's release through its second base for a free of a non-heap pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
void Find_Font(Resource_Handle& font)
{
    if (JQZ_ORVO::Ref_Ptr<Resource_Set> set = Get_Initial_Resource_Set())
        set->Find_Font_By_Index(font, Font_Resource);
}
#pragma GCC diagnostic pop

} // namespace

bool Has_Layer()
{
    Level* level = Hud_Level();
    return level && level->m_minidex;
}

void Create_Text(JQZ_ORVO::Owner_Ptr<Font_Object>& out, u32 chars)
{
    // Emptied before the checks, so each early return leaves out null rather than holding the
    // caller's previous node.
    out.Reset();
    Level* level = Hud_Level();
    if (!level || !level->m_minidex)
        return;
    Resource_Handle font;
    Find_Font(font);
    const Font_Record* record = static_cast<const Font_Record*>(font.Value());
    if (!record)
        return;
    level->m_minidex->Create_Font_Writer(out, font, record, chars, Menu_Font_Cache::Text_Render_Slot);
    // A new node starts hidden, so nothing shows until the caller turns it on.
    if (out)
        out->Set_Visible(false);
}

void Create_Quad(JQZ_ORVO::Owner_Ptr<Screen_Quad>& out, u32 mesh_key, const Menu_Layout_Box& box, bool centred,
                 u32 render_slot)
{
    // Centring takes the box's middle off both corners: left 2 and right 6 give cx 4 and corners
    // at -2 and 2.
    const float cx = centred ? (box.left + box.right) / 2 : 0.0f;
    const float cy = centred ? (box.top + box.bottom) / 2 : 0.0f;
    const float corner0[2] = {box.left - cx, box.top - cy};
    const float corner1[2] = {box.right - cx, box.bottom - cy};
    Create_Level_Quad(out, Hud_Level(), mesh_key, corner0, corner1, 0.0f, render_slot);
}

void Place_Quad(Screen_Quad& quad, float x, float y, float scale)
{
    JQZ_ORVO::Mtx44 m = JQZ_ORVO::Mtx44::Identity();
    // The scale sits on the diagonal and the position in elements 12 and 13, so the quad grows
    // about its own origin and x and y stay unscaled.
    m.m[0] = m.m[5] = m.m[10] = scale;
    m.m[12] = x;
    m.m[13] = y;
    quad.Set_Transform(m);
}

bool Copy_Box(const char* page, const char* name, Menu_Layout_Box& out)
{
    const Menu_Layout_Box* box = Find_Menu_Layout_Box(page, name);
    if (!box)
        return false;
    out = *box;
    return true;
}

} // namespace Hud_Text
