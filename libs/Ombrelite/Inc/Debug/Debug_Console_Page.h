// A page of the debug console, and the simple page that prints lines one under another.
#pragma once

#include "Base/Types.h"
#include "Containers/Ref_Counted.h"
#include "Debug/Debug_Console_Renderer.h"

namespace JQZ_Pivrex_Sep_2002 {
class Keyboard;
}

namespace JQZ_Ombrelite_Jul_2007 {

/// One page of diagnostic text; the console shows one page at a time.
class Debug_Console_Page : public JQZ_ORVO::Ref_Counted {
public:
    /// True while the page is the console's current, shown page.
    virtual bool Is_Active() { return m_active; }
    /// Stores active; On_Activate or On_Deactivate when it changes.
    virtual void Set_Active(bool active);
    /// Sort key: lower first.
    virtual JQZ_ORVO::s32 Get_Order() = 0;
    /// The page's title; equal orders sort by it.
    virtual const char* Get_Name() = 0;
    /// Once per step with the keyboard (the real one only while active).
    virtual void Update(JQZ_Pivrex_Sep_2002::Keyboard& keyboard, float seconds);
    /// Once per frame, active or not.
    virtual void Update_Frame(float seconds);
    /// Draws the page below top_y.
    virtual void Render(Debug_Console_Renderer& renderer, float top_y) = 0;
    /// The page became current.
    virtual void On_Activate();
    /// The page stopped being current.
    virtual void On_Deactivate();

private:
    bool m_active = false;
};

/// A page that prints lines one under another while it renders.
class Debug_Console_UI_Simple : public Debug_Console_Page {
public:
    /// Pen at (0, top_y), then Draw.
    void Render(Debug_Console_Renderer& renderer, float top_y) override;
    /// The page's content.
    virtual void Draw();
    /// Draws text at the pen and moves the pen down one line of scale.
    virtual void Print(const char* text, float scale, const Debug_Colour& colour);
    /// The renderer in use; out_top_y gets the top.
    virtual Debug_Console_Renderer* Get_Renderer(float* out_top_y);
    /// The pen.
    virtual void Get_Pen(float* out_x, float* out_y);
    /// Moves the pen.
    virtual void Set_Pen(float x, float y);

private:
    Debug_Console_Renderer* m_cur_gfx = nullptr;
    float m_top_y = 0.0f;
    float m_pen_x = 0.0f;
    float m_pen_y = 0.0f;
};

} // namespace JQZ_Ombrelite_Jul_2007
