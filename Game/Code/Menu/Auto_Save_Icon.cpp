// The auto-save icon: its two quads, made fully transparent and left so.
#include "Menu/Auto_Save_Icon.h"

#include "Core/Log.h"
#include "Core/MiniMD5.h"
#include "Scripting/Support/Menu_Layout.h"

using JQZ_ORVO::Owner_Ptr;
using JQZ_ORVO::u32;
using namespace JQZ_Ombrelite_Jul_2007;

namespace {

// Builds two screen quads of equal size, centred on their own origin, from a single layout box and
// keeps them for as long as the icon lives. All the work happens in the constructor, which the
// factory at the end calls, so the menu layout has to be loaded before the icon is made. Nothing
// changes the quads afterwards.
constexpr u32 Icon_Render_Slot = 18;

} // namespace

Auto_Save_Icon_Impl::Auto_Save_Icon_Impl(Stream& stream, Minidex& minidex)
{
    const Menu_Layout_Box* box = Find_Menu_Layout_Box("AutoSaveIcon", "Icon");
    if (box == nullptr) {
        JQZ_LOG_ERROR("Auto-save icon: no layout box \"Icon\" on page \"AutoSaveIcon\"");
        return;
    }
    // Only the size of the box counts, not its place: left 10, right 50, top 40 and bottom 20 give
    // w 40 and h 20, so the corners are (-20, 10) and (20, -10).
    const float w = box->right - box->left;
    const float h = box->top - box->bottom;
    const float corner0[2] = {-w / 2, h / 2};
    const float corner1[2] = {w / 2, -h / 2};
    m_inner.Reset(new Screen_Quad(stream, minidex, JQZ_Core_Dec_2005::Generate_MiniMD5("SAVE_ICON_INNER"), corner0, corner1, 0.0f,
                                  Icon_Render_Slot));
    m_outer.Reset(new Screen_Quad(stream, minidex, JQZ_Core_Dec_2005::Generate_MiniMD5("SAVE_ICON_OUTER"), corner0, corner1, 0.0f,
                                  Icon_Render_Slot));
}

Auto_Save_Icon_Impl::~Auto_Save_Icon_Impl()
{
    m_inner.Reset();
    m_outer.Reset();
}

void Auto_Save_Icon_Impl::Step(float)
{
    // Nothing: the quads stay as made, fully transparent, so no indicator ever shows.
}

void Create_Auto_Save_Icon(Owner_Ptr<Auto_Save_Icon>& out, Stream& stream, Minidex& minidex)
{
    out.Reset(new Auto_Save_Icon_Impl(stream, minidex));
}
