// What the debug console draws through: text into a vertex list, handed to its mesh and view.
#pragma once

namespace JQZ_Ombrelite_Jul_2007 {

class Tridex_View;

/// A colour of four floats: red, green, blue, alpha.
struct Debug_Colour {
    float r, g, b, a;
};

/// The console's renderer (made by the render side; the console owns it once created).
class Debug_Console_Renderer {
public:
    virtual ~Debug_Console_Renderer() = default;
    /// Once per fixed step.
    virtual void Step(float seconds) = 0;
    /// Once per frame.
    virtual void Update_Frame(float seconds) = 0;
    /// Empties the vertex list.
    virtual void Clear_Vertices() = 0;
    /// Writes text at (x, y) of the 800 x 600 console screen.
    virtual void Draw_Text(float x, float y, const char* text, float scale, const Debug_Colour& colour) = 0;
    /// Height of a text line at scale (16 x scale).
    virtual float Get_Line_Height(float scale) = 0;
    /// Width and height of text at scale: each byte 0.6 of a line height wide; (0, 0) when empty.
    virtual void Measure_Text(float* out_width, float* out_height, const char* text, float scale);
    /// A band of width |width| centred on the segment from (x0, y0) to (x1, y1); a renderer that
    /// draws only text ignores it.
    virtual void Draw_Line(const Debug_Colour& colour, float x0, float y0, float x1, float y1, float width);
    /// The rectangle's outline, width wide, drawn inside it as four lines.
    virtual void Draw_Rect(const Debug_Colour& colour, float x0, float y0, float x1, float y1, float width);
    /// The filled rectangle, as one line as wide as it is high.
    virtual void Fill_Rect(const Debug_Colour& colour, float x0, float y0, float x1, float y1);
    /// Hands the vertex list to the console's mesh.
    virtual void Commit_Vertices() = 0;
    /// The view the game renderer draws for the console.
    virtual Tridex_View* Get_View() = 0;
};

} // namespace JQZ_Ombrelite_Jul_2007
