// The shapes every console renderer draws through its lines.
#include "Debug/Debug_Console_Renderer.h"

#include <cstring>

namespace JQZ_Ombrelite_Jul_2007 {

namespace {
// Measures text and builds rectangles out of lines for the renderers derived from it. Draw_Line
// does nothing here, so Draw_Rect and Fill_Rect show something just where a renderer supplies its
// own.
constexpr float Glyph_Advance = 0.6f; // of a line height
}

void Debug_Console_Renderer::Measure_Text(float* out_width, float* out_height, const char* text, float scale)
{
    const size_t length = text ? strlen(text) : 0;
    // Each byte counts as one glyph of equal width: 10 characters at a line height of 16 measure
    // 10 * 16 * 0.6 = 96. Null or empty text measures 0 by 0.
    const float width = length ? static_cast<float>(length) * Get_Line_Height(scale) * Glyph_Advance : 0.0f;
    const float height = length ? Get_Line_Height(scale) : 0.0f;
    if (out_width)
        *out_width = width;
    if (out_height)
        *out_height = height;
}

void Debug_Console_Renderer::Draw_Line(const Debug_Colour&, float, float, float, float, float) {}

void Debug_Console_Renderer::Draw_Rect(const Debug_Colour& colour, float x0, float y0, float x1, float y1, float width)
{
    // The stroke stays inside whichever corner comes first.
    const float hx = x0 > x1 ? -width / 2 : width / 2;
    const float hy = y0 > y1 ? -width / 2 : width / 2;
    Draw_Line(colour, x0 + hx, y0, x0 + hx, y1, width);
    Draw_Line(colour, x1 - hx, y0, x1 - hx, y1, width);
    Draw_Line(colour, x0, y0 + hy, x1, y0 + hy, width);
    Draw_Line(colour, x0, y1 - hy, x1, y1 - hy, width);
}

void Debug_Console_Renderer::Fill_Rect(const Debug_Colour& colour, float x0, float y0, float x1, float y1)
{
    // One thick horizontal line does the filling: y from 10 to 30 gives a line at y = 20, 20 units
    // wide.
    const float m = (y0 + y1) / 2;
    Draw_Line(colour, x0, m, x1, m, y1 - y0);
}

} // namespace JQZ_Ombrelite_Jul_2007
