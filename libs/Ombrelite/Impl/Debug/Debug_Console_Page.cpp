// The page base and the simple line-printing page.
#include "Debug/Debug_Console_Page.h"

#include "Exceptions/Assert.h"

namespace JQZ_Ombrelite_Jul_2007 {

// Gives pages their activation callbacks and offers a page that prints lines down the screen.
// Set_Active calls On_Activate or On_Deactivate on a real change alone. Render lends the renderer
// to the simple page and puts the pen at the top before calling Draw, so Print, Get_Renderer and
// the pen calls belong inside Draw.
void Debug_Console_Page::Set_Active(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        On_Activate();
    else
        On_Deactivate();
}

void Debug_Console_Page::Update(JQZ_Pivrex_Sep_2002::Keyboard&, float) {}
void Debug_Console_Page::Update_Frame(float) {}
void Debug_Console_Page::On_Activate() {}
void Debug_Console_Page::On_Deactivate() {}

namespace {
// The reports name the console's own source, as the engine's other reports do.
const char* const UI_File = "Impl\\Debug\\Debug_Console_UI";
} // namespace

void Debug_Console_UI_Simple::Render(Debug_Console_Renderer& renderer, float top_y)
{
    m_pen_x = 0.0f;
    m_pen_y = top_y;
    m_top_y = top_y;
    m_cur_gfx = &renderer;
    Draw();
    // The renderer is borrowed for this one Draw. Once it is cleared, a later Print reports an
    // assertion and returns instead of drawing through a stale pointer.
    m_cur_gfx = nullptr;
}

void Debug_Console_UI_Simple::Draw() {}

void Debug_Console_UI_Simple::Print(const char* text, float scale, const Debug_Colour& colour)
{
    if (m_cur_gfx == nullptr) {
        JQZ_ORVO::Report_Assertion(UI_File, 42, "m_cur_gfx != 0. ", nullptr);
        return;
    }
    m_cur_gfx->Draw_Text(m_pen_x, m_pen_y, text, scale, colour);
    // x stays put, so the next line starts right under this one, spaced by the line height of its
    // own scale.
    m_pen_y += m_cur_gfx->Get_Line_Height(scale);
}

Debug_Console_Renderer* Debug_Console_UI_Simple::Get_Renderer(float* out_top_y)
{
    if (m_cur_gfx == nullptr)
        JQZ_ORVO::Report_Assertion(UI_File, 51, "m_cur_gfx != 0. ", nullptr);
    if (out_top_y != nullptr)
        *out_top_y = m_top_y;
    return m_cur_gfx;
}

void Debug_Console_UI_Simple::Get_Pen(float* out_x, float* out_y)
{
    if (m_cur_gfx == nullptr)
        JQZ_ORVO::Report_Assertion(UI_File, 60, "m_cur_gfx != 0. ", nullptr);
    if (out_x != nullptr)
        *out_x = m_pen_x;
    if (out_y != nullptr)
        *out_y = m_pen_y;
}

void Debug_Console_UI_Simple::Set_Pen(float x, float y)
{
    if (m_cur_gfx == nullptr)
        JQZ_ORVO::Report_Assertion(UI_File, 66, "m_cur_gfx != 0. ", nullptr);
    m_pen_x = x;
    m_pen_y = y;
}

} // namespace JQZ_Ombrelite_Jul_2007
