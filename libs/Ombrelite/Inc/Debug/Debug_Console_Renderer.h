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
    /// Hands the vertex list to the console's mesh.
    virtual void Commit_Vertices() = 0;
    /// The view the game renderer draws for the console.
    virtual Tridex_View* Get_View() = 0;
};

} // namespace JQZ_Ombrelite_Jul_2007
